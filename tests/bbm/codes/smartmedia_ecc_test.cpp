// SmartMediaEcc21: the worked values and a bitwise model (the 256-entry table of column parities
// and the line flag, the two index registers, their interleave) on random pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/codes/SmartMedia.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

unsigned Bit(unsigned v, unsigned k) { return v >> k & 1u; }

// The target's routine: per byte its table entry; reg1 the column bits, reg3 / reg2 the index
// and its complement of every byte with odd parity; trans_result interleaves reg3 over reg2.
Bytes Model(const std::uint8_t* d) {
    unsigned table[256];
    for (unsigned v = 0; v < 256; ++v) {
        const unsigned bits[7] = {
            Bit(v, 0) ^ Bit(v, 2) ^ Bit(v, 4) ^ Bit(v, 6), Bit(v, 1) ^ Bit(v, 3) ^ Bit(v, 5) ^ Bit(v, 7),
            Bit(v, 0) ^ Bit(v, 1) ^ Bit(v, 4) ^ Bit(v, 5), Bit(v, 2) ^ Bit(v, 3) ^ Bit(v, 6) ^ Bit(v, 7),
            Bit(v, 0) ^ Bit(v, 1) ^ Bit(v, 2) ^ Bit(v, 3), Bit(v, 4) ^ Bit(v, 5) ^ Bit(v, 6) ^ Bit(v, 7),
            Bit(v, 0) ^ Bit(v, 1) ^ Bit(v, 2) ^ Bit(v, 3) ^ Bit(v, 4) ^ Bit(v, 5) ^ Bit(v, 6) ^ Bit(v, 7)};
        table[v] = 0;
        for (unsigned k = 0; k < 7; ++k) table[v] |= bits[k] << k;
    }
    unsigned reg1 = 0, reg2 = 0, reg3 = 0;
    for (unsigned j = 0; j < 256; ++j) {
        const unsigned e = table[d[j]];
        reg1 ^= e & 0x3Fu;
        if (e & 0x40u) {
            reg3 ^= j;
            reg2 ^= ~j & 0xFFu;
        }
    }
    unsigned t1 = 0, t2 = 0;
    for (int k = 7; k >= 4; --k) t1 = (t1 << 2) | (Bit(reg3, k) << 1) | Bit(reg2, k);
    for (int k = 3; k >= 0; --k) t2 = (t2 << 2) | (Bit(reg3, k) << 1) | Bit(reg2, k);
    return {static_cast<std::uint8_t>(~t1), static_cast<std::uint8_t>(~t2),
            static_cast<std::uint8_t>((~reg1 << 2) | 3u)};
}

Bytes Ecc(const Bytes& d) {
    Bytes e(3);
    codes::SmartMediaEcc21(d.data(), e.data());
    return e;
}

TEST(SmartMediaEcc21, WorkedValues) {
    Bytes ramp(256);
    for (unsigned i = 0; i < 256; ++i) ramp[i] = static_cast<std::uint8_t>(i);
    Bytes at0(256, 0x00), at1(256, 0x00);
    at0[0] = 0x01;
    at1[1] = 0x01;
    struct Case {
        const char* name;
        Bytes data;
        Bytes p0p1p2;
    };
    const Case cases[] = {
        {"zeros", Bytes(256, 0x00), {0xFF, 0xFF, 0xFF}},
        {"ones", Bytes(256, 0xFF), {0xFF, 0xFF, 0xFF}},
        {"ramp", ramp, {0xFF, 0xFF, 0xFF}},
        {"01 at index 0", at0, {0xAA, 0xAA, 0xAB}},
        {"01 at index 1", at1, {0xAA, 0xA9, 0xAB}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ecc(c.data), c.p0p1p2) << c.name;
        EXPECT_EQ(Model(c.data.data()), c.p0p1p2) << c.name;
    }
}

TEST(SmartMediaEcc21, MatchesTheBitwiseModel) {
    std::mt19937 rng(2611);
    for (int round = 0; round < 300; ++round) {
        Bytes d(256);
        for (auto& b : d) b = static_cast<std::uint8_t>(rng());
        // Sparse pieces too: a few set bits exercise single line parities.
        if (round % 3 == 0)
            for (auto& b : d) b = static_cast<std::uint8_t>(b & (rng() % 16 == 0 ? 0xFF : 0x00));
        ASSERT_EQ(Ecc(d), Model(d.data())) << round;
    }
}

TEST(SmartMediaEcc21, EveryFlippedBitChangesTheCodeItsOwnWay) {
    // A single-bit error is located by the code: 256 x 8 distinct syndromes, none zero.
    const Bytes base(256, 0x5A);
    const Bytes e0 = Ecc(base);
    std::vector<std::uint32_t> seen;
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned k = 0; k < 8; ++k) {
            Bytes d = base;
            d[i] = static_cast<std::uint8_t>(d[i] ^ (1u << k));
            const Bytes e = Ecc(d);
            const std::uint32_t syn = static_cast<std::uint32_t>((e[0] ^ e0[0]) << 16 | (e[1] ^ e0[1]) << 8 |
                                                                 (e[2] ^ e0[2]));
            ASSERT_NE(syn, 0u);
            seen.push_back(syn);
        }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

}  // namespace
