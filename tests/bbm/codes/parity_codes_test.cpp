// The bit-index code and the 4-byte line/column parity: worked values and a per-bit reference
// over random data.
#include <gtest/gtest.h>

#include <string>

#include "bbm/codes/ParityCodes.h"
#include "codes_ref.h"

using coderef::Bytes;
using coderef::With;

namespace {

// XOR of 0xFFFF * (k + 1) over the set bits k.
uint32_t BitIndexRef(const Bytes& d) {
    uint32_t code = 0;
    for (size_t i = 0; i < d.size(); ++i)
        for (unsigned b = 0; b < 8; ++b)
            if ((d[i] >> b) & 1u) code ^= 0xFFFFu * (uint32_t(8 * i + b) + 1u);
    return code;
}

// Bit by bit from the definition of 00 A B C.
Bytes LineColumnRef(const Bytes& d) {
    unsigned addressBits = 0;
    while ((size_t(1) << addressBits) < d.size()) ++addressBits;
    auto lp = [&](unsigned k, unsigned v) {
        unsigned p = 0;
        for (size_t i = 0; i < d.size(); ++i)
            if (((i >> k) & 1u) == v)
                for (unsigned b = 0; b < 8; ++b) p ^= (d[i] >> b) & 1u;
        return p;
    };
    uint8_t x = 0;
    for (uint8_t c : d) x ^= c;
    auto bits = [&](std::initializer_list<unsigned> at) {
        unsigned p = 0;
        for (unsigned b : at) p ^= (x >> b) & 1u;
        return p;
    };
    const unsigned a = bits({0, 2, 4, 6}) | bits({1, 3, 5, 7}) << 1 | bits({0, 1, 4, 5}) << 2 |
                       bits({2, 3, 6, 7}) << 3 | bits({0, 1, 2, 3}) << 4 | bits({4, 5, 6, 7}) << 5;
    unsigned b = 0, c = 0;
    for (unsigned k = 0; k < addressBits && k < 7; ++k) {
        const unsigned pair = lp(k, 0) | (lp(k, 1) << 1);
        if (k < 4) c |= pair << (2 * k);
        else b |= pair << (2 * (k - 4));
    }
    return {0x00, static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)};
}

Bytes Parity(const Bytes& d) {
    Bytes out(4, 0xEE);
    codes::LineColumnParity(d.data(), d.size(), out.data());
    return out;
}

TEST(BitIndexCodeTest, OneClearedBitChangesTheCodeByItsIndexTerm) {
    const Bytes ff(2048, 0xFF);
    const uint32_t all = codes::BitIndexCode(ff.data(), ff.size());
    EXPECT_EQ(all, BitIndexRef(ff));
    struct Case {
        size_t byte;
        uint8_t value;
        uint32_t change;
    };
    const Case cases[] = {{0, 0xFE, 0x0000FFFFu},  // bit 0 of byte 0
                          {0, 0xFD, 0x0001FFFEu},  // bit 1
                          {0, 0x7F, 0x0007FFF8u},  // bit 7
                          {1, 0xFE, 0x0008FFF7u},  // bit 8
                          {2047, 0x7F, 0x3FFFC000u}};  // the last bit, k = 16383
    for (const Case& c : cases) {
        Bytes d = ff;
        d[c.byte] = c.value;
        EXPECT_EQ(codes::BitIndexCode(d.data(), d.size()) ^ all, c.change)
            << "byte " << c.byte << " = " << int(c.value);
    }
}

TEST(BitIndexCodeTest, MatchesThePerBitXorOnRandomPages) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Bytes d = coderef::Random(2048, seed);
        EXPECT_EQ(codes::BitIndexCode(d.data(), d.size()), BitIndexRef(d)) << seed;
    }
    const Bytes odd = coderef::Random(100, 4);  // a length off the word-parallel path
    EXPECT_EQ(codes::BitIndexCode(odd.data(), odd.size()), BitIndexRef(odd));
    EXPECT_EQ(codes::BitIndexCode(Bytes(2048, 0).data(), 2048), 0u);
}

TEST(LineColumnParityTest, WorkedValues) {
    struct Case {
        const char* name;
        Bytes data;
        const char* want;
    };
    const Case cases[] = {
        {"abcd", {'a', 'b', 'c', 'd'}, "00 19 00 09"},
        {"erased128", Bytes(128, 0xFF), "00 00 00 00"},
        {"zeros4", Bytes(4, 0x00), "00 00 00 00"},
        // One bit: every address pair names its side, A names bit 0's columns.
        {"bit0AtByte0Of128", With(128, 0, {{0, 0x01}}), "00 15 15 55"},
        {"bit7AtByte127Of128", With(128, 0, {{127, 0x80}}), "00 2A 2A AA"},
        // A word: only two address bits count, whatever the bytes' total parity.
        {"bit0AtByte3Of4", With(4, 0, {{3, 0x01}}), "00 15 00 0A"},
    };
    for (const Case& c : cases) EXPECT_EQ(coderef::ToHex(Parity(c.data)), c.want) << c.name;
}

TEST(LineColumnParityTest, MatchesTheDefinitionOnRandomData) {
    for (size_t len : {size_t(4), size_t(128)})
        for (uint32_t seed : {11u, 12u, 13u}) {
            const Bytes d = coderef::Random(len, seed);
            EXPECT_EQ(coderef::ToHex(Parity(d)), coderef::ToHex(LineColumnRef(d)))
                << "len " << len << " seed " << seed;
        }
}

}  // namespace
