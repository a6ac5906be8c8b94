// Codes of the file-system schemes: the 53-bit VFL parity, the HiFFS spare code and the
// bit-reversed Reed-Solomon code over GF(2^10).
#include <gtest/gtest.h>

#include "bbm/codes/FsCodes.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;

namespace {

std::vector<uint8_t> FromValue(uint64_t v, unsigned degree) {
    std::vector<uint8_t> g(degree + 1);
    for (unsigned i = 0; i <= degree; ++i) g[i] = static_cast<uint8_t>(v >> i & 1u);
    return g;
}

TEST(VflParity, GeneratorIsXPlusOneTimesTheBch4Generator) {
    EXPECT_EQ(VflParityCode().Generator(), FromValue(0x3CF650C4FC8BFDull, 53));
    EXPECT_EQ(VflParityCode().ParityBits(), 53u);
}

TEST(VflParity, KnownSectors) {
    struct Case {
        uint8_t fill;
        const char* parity;
    } cases[] = {{0xFF, "D7 EC 33 C6 69 53 80"}, {0x00, "00 00 00 00 00 00 00"}};
    for (const Case& c : cases) {
        const Bytes data(512, c.fill);
        uint8_t out[kVflParityBytes];
        VflParity(data.data(), data.size(), out);
        EXPECT_EQ(coderef::ToHex(out, sizeof out), c.parity) << int(c.fill);
    }
}

// The remainder bit by bit, x^52 first from bit 7 of byte 0, three 0 bits at the end.
TEST(VflParity, MatchesTheBitSerialRemainder) {
    const std::vector<uint8_t> g = FromValue(0x3CF650C4FC8BFDull, 53);
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Bytes data = coderef::Random(512, seed);
        const std::vector<uint8_t> rem = coderef::Remainder(coderef::Bits(data, false), g);
        Bytes want(7, 0);
        for (unsigned k = 0; k < 53; ++k)
            if (rem[52 - k]) want[k / 8] = static_cast<uint8_t>(want[k / 8] | 0x80u >> (k % 8));
        uint8_t out[kVflParityBytes];
        VflParity(data.data(), data.size(), out);
        EXPECT_EQ(Bytes(out, out + 7), want) << seed;
    }
}

TEST(EccSpareGen, Cases) {
    struct Case {
        Bytes in;
        const char* out;
    } cases[] = {
        {Bytes(6, 0xFF), "FF FF 00"},
        {Bytes(6, 0x00), "FF FF 30"},
        // V = 1: masks 0x3C993C99, 0xD1E1D1E1, 0xC713C713 hold bit 0; the low half and V odd.
        {{0, 0, 0, 1, 0, 0}, "D9 EC 2F"},
        // V = 0x00010000: only the high half odd; masks with bit 16 set.
        {{0, 1, 0, 0, 0xFF, 0xFF}, "D9 DC 1F"},
    };
    for (const Case& c : cases) {
        uint8_t out[3];
        ECC_SpareGen(c.in.data(), out);
        EXPECT_EQ(coderef::ToHex(out, 3), c.out) << coderef::ToHex(c.in);
    }
}

TEST(Rs10Reflected, GeneratorHasRootsAlpha0To5) {
    const ReedSolomon& rs = Rs10Reflected();
    const GaloisField& f = rs.Field();
    const uint32_t logs[6] = {15, 976, 308, 603, 303, 966};
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(rs.GeneratorCoefficient(i), f.Exp(logs[i])) << i;
    EXPECT_EQ(rs.GeneratorCoefficient(6), 1u);
}

TEST(Rs10Reflected, KnownSectors) {
    struct Case {
        uint8_t fill;
        const char* ecc;
    } cases[] = {{0xFF, "0A DD C5 F4 61 41 F2 CB"}, {0x00, "00 00 00 00 00 00 00 00"}};
    for (const Case& c : cases) {
        const Bytes data(520, c.fill);
        uint8_t out[kRs10ReflectedBytes];
        Rs10ReflectedEcc(data.data(), data.size(), out);
        EXPECT_EQ(coderef::ToHex(out, sizeof out), c.ecc) << int(c.fill);
    }
}

// Unpacked from the stream (four 0 bits, then each check from its bit 0 up), the checks close
// the codeword: it vanishes at alpha^0 .. alpha^5.
TEST(Rs10Reflected, PackedChecksCloseTheCodeword) {
    for (uint32_t seed : {4u, 5u}) {
        const Bytes data = coderef::Random(520, seed);
        uint8_t out[kRs10ReflectedBytes];
        Rs10ReflectedEcc(data.data(), data.size(), out);
        uint64_t v = 0;
        for (uint8_t b : out) v = v << 8 | b;
        EXPECT_EQ(v >> 60, 0u);
        std::vector<uint32_t> word;
        for (uint8_t b : data) {
            uint32_t s = 0;
            for (unsigned i = 0; i < 8; ++i) s |= ((b >> i) & 1u) << (9 - i);
            word.push_back(s);
        }
        for (unsigned r = 0; r < 6; ++r) {
            uint32_t c = 0;
            for (unsigned i = 0; i < 10; ++i) c |= static_cast<uint32_t>(v >> (59 - 10 * r - i) & 1u) << i;
            word.push_back(c);
        }
        for (unsigned root = 0; root < 6; ++root)
            EXPECT_EQ(coderef::EvalSymbols(word, root, 10, 0x409), 0u) << seed << " root " << root;
    }
}

TEST(Rs10Reflected, RefusesMessagesLongerThanACodeword) {
    const Bytes data(1018, 0);
    uint8_t out[kRs10ReflectedBytes];
    EXPECT_THROW(Rs10ReflectedEcc(data.data(), data.size(), out), std::invalid_argument);
}

}  // namespace
