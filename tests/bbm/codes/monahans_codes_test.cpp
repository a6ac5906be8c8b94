// The relocation-table page codes: the 6-byte two-stream code, the inverted 3-byte code of 256
// bytes and its pair-exchanged double, on worked values and against a per-bit model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbm/codes/Hamming.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;
using coderef::With;

namespace {

Bytes Abc(size_t n) {
    Bytes d(n, 0);
    std::memcpy(d.data(), "abc", 3);
    return d;
}

std::string Six(const Bytes& d, uint8_t wordSize) {
    uint8_t ecc[6];
    ECC_Monahans_6BYTE(d.data(), ecc, wordSize);
    return coderef::ToHex(ecc, 6);
}

unsigned Par(unsigned v) {
    unsigned p = 0;
    for (; v; v >>= 1) p ^= v & 1u;
    return p;
}

// The 6-byte code straight from its definition, one bit at a time.
Bytes SixModel(const Bytes& d, uint8_t wordSize) {
    uint32_t slots[2] = {0, 0};  // even stream, odd stream
    for (unsigned st = 0; st < 2; ++st) {
        unsigned x = 0, lp[16] = {};
        for (unsigned k = 0; k < 256; ++k) {
            const unsigned w = wordSize == 1 ? d[2 * k] | (d[2 * k + 1] << 8)
                                             : (d[2 * k] << 8) | d[2 * k + 1];
            unsigned v = 0;
            for (unsigned i = 0; i < 8; ++i) v |= ((w >> (2 * i + st)) & 1u) << i;
            x ^= v;
            for (unsigned n = 0; n < 8; ++n) lp[2 * n + ((k >> n) & 1u)] ^= Par(v);
        }
        const unsigned cp[6] = {Par(x & 0x55), Par(x & 0xAA), Par(x & 0x33),
                                Par(x & 0xCC), Par(x & 0x0F), Par(x & 0xF0)};
        const unsigned order[22] = {cp[0], cp[2], cp[4], lp[0], lp[2],  lp[4],  lp[6],  lp[8],
                                    lp[10], lp[12], lp[14], cp[1], cp[3], cp[5], lp[1], lp[3],
                                    lp[5], lp[7], lp[9], lp[11], lp[13], lp[15]};
        for (unsigned t = 0; t < 22; ++t) slots[st] |= order[t] << t;
    }
    Bytes ecc(6, 0);
    for (unsigned i = 0; i < 6; ++i)
        for (unsigned m = 0; m < 4; ++m) {
            ecc[i] |= ((slots[0] >> (4 * i + m)) & 1u) << (2 * m);
            ecc[i] |= ((slots[1] >> (4 * i + m)) & 1u) << (2 * m + 1);
        }
    return ecc;
}

// Compute256 from its definition.
Bytes C256Model(const uint8_t* d) {
    unsigned x = 0, a = 0, b = 0;
    for (unsigned i = 0; i < 256; ++i) {
        x ^= d[i];
        if (Par(d[i])) {
            a ^= i;
            b ^= 255 - i;
        }
    }
    unsigned lp[16];
    for (unsigned n = 0; n < 8; ++n) {
        lp[2 * n + 1] = (a >> n) & 1u;
        lp[2 * n] = (b >> n) & 1u;
    }
    const unsigned cp[6] = {Par(x & 0x55), Par(x & 0xAA), Par(x & 0x33),
                            Par(x & 0xCC), Par(x & 0x0F), Par(x & 0xF0)};
    unsigned e0 = 0, e1 = 0, e2 = 0;
    for (unsigned j = 0; j < 8; ++j) {
        e0 |= lp[8 + j] << j;
        e1 |= lp[j] << j;
    }
    for (unsigned n = 0; n < 6; ++n) e2 |= cp[n] << (n + 2);
    return Bytes{static_cast<uint8_t>(~e0), static_cast<uint8_t>(~e1), static_cast<uint8_t>(~e2)};
}

TEST(Monahans6Byte, WorkedValues) {
    struct Case {
        const char* name;
        Bytes data;
        uint8_t wordSize;
        const char* want;
    };
    const Case cases[] = {
        {"zeros8", Bytes(512, 0), 1, "00 00 00 00 00 00"},
        {"zeros16", Bytes(512, 0), 2, "00 00 00 00 00 00"},
        {"erased8", Bytes(512, 0xFF), 1, "00 00 00 00 00 00"},
        {"erased16", Bytes(512, 0xFF), 2, "00 00 00 00 00 00"},
        {"abc8", Abc(512), 1, "E2 FF 7F 07 00 00"},
        {"abc16", Abc(512), 2, "D2 FF 7F 0B 00 00"},
        {"word0Bit0", With(512, 0, {{0, 0x01}}), 1, "55 55 15 00 00 00"},
        {"word0Bit1", With(512, 0, {{0, 0x02}}), 1, "AA AA 2A 00 00 00"},
        // The same device word seen through a 16-bit buffer.
        {"word0Bit0Wide", With(512, 0, {{1, 0x01}}), 2, "55 55 15 00 00 00"},
        {"word0Bit1Wide", With(512, 0, {{1, 0x02}}), 2, "AA AA 2A 00 00 00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Six(c.data, c.wordSize), c.want) << c.name;
}

TEST(Monahans6Byte, MatchesThePerBitDefinition) {
    for (uint32_t seed = 1; seed <= 40; ++seed)
        for (uint8_t ws : {uint8_t{1}, uint8_t{2}}) {
            const Bytes d = coderef::Random(512, seed);
            Bytes got(6);
            ECC_Monahans_6BYTE(d.data(), got.data(), ws);
            EXPECT_EQ(got, SixModel(d, ws)) << "seed " << seed << " wordSize " << int(ws);
            EXPECT_EQ(got[5] & 0xF0, 0) << "slots 22 and 23 are zero";
        }
}

TEST(Monahans6Byte, OneFlippedBitChangesTheCodeByItsAddress) {
    // Flipping bit b of word k changes the stream b % 2 at value bit b / 2 of index k: its slots
    // differ in a pattern that names k and b, so every flip gives a different change.
    const Bytes d = coderef::Random(512, 3);
    Bytes base(6);
    ECC_Monahans_6BYTE(d.data(), base.data(), 1);
    std::vector<Bytes> seen;
    for (unsigned k : {0u, 1u, 77u, 255u})
        for (unsigned b = 0; b < 16; ++b) {
            Bytes e = d;
            e[2 * k + b / 8] ^= static_cast<uint8_t>(1u << (b % 8));
            Bytes got(6);
            ECC_Monahans_6BYTE(e.data(), got.data(), 1);
            for (unsigned i = 0; i < 6; ++i) got[i] ^= base[i];
            for (const Bytes& s : seen) EXPECT_NE(got, s) << "word " << k << " bit " << b;
            seen.push_back(got);
        }
}

TEST(Compute256Test, WorkedValues) {
    struct Case {
        const char* name;
        Bytes data;
        const char* want;
    };
    const Case cases[] = {
        {"zeros", Bytes(256, 0), "FF FF FF"},
        {"erased", Bytes(256, 0xFF), "FF FF FF"},
        {"abc", Abc(256), "FF FC C3"},
    };
    for (const Case& c : cases) {
        uint8_t ecc[3];
        Compute256(c.data.data(), ecc);
        EXPECT_EQ(coderef::ToHex(ecc, 3), c.want) << c.name;
    }
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes d = coderef::Random(256, seed);
        Bytes got(3);
        Compute256(d.data(), got.data());
        EXPECT_EQ(got, C256Model(d.data())) << "seed " << seed;
        EXPECT_EQ(got[2] & 0x03, 0x03) << "the two low bits are always set";
    }
}

TEST(Monahans2x3Byte, WorkedValuesAndPairExchangedHalves) {
    uint8_t ecc[6];
    ECC_Monahans_2_3BByte(Bytes(512, 0).data(), ecc);
    EXPECT_EQ(coderef::ToHex(ecc, 6), "FF FF FF FF FF FF");
    ECC_Monahans_2_3BByte(Abc(512).data(), ecc);
    EXPECT_EQ(coderef::ToHex(ecc, 6), "FF FC C3 FF FF FF");
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes d = coderef::Random(512, seed);
        Bytes swapped = d;
        for (size_t i = 0; i < 512; i += 2) std::swap(swapped[i], swapped[i + 1]);
        ECC_Monahans_2_3BByte(d.data(), ecc);
        EXPECT_EQ(Bytes(ecc, ecc + 3), C256Model(swapped.data())) << "seed " << seed;
        EXPECT_EQ(Bytes(ecc + 3, ecc + 6), C256Model(swapped.data() + 256)) << "seed " << seed;
    }
    // A single odd byte at index 0 reads at index 1 after the exchange.
    ECC_Monahans_2_3BByte(With(512, 0, {{0, 0x01}}).data(), ecc);
    Bytes one(256, 0);
    one[1] = 0x01;
    EXPECT_EQ(Bytes(ecc, ecc + 3), C256Model(one.data()));
}

}  // namespace
