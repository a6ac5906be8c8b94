// DclEccGenerate, the FlashFX 4.1 map-page code: worked values and a byte-at-a-time model
// (column-parity table, line parities P and Q over the byte index, interleave, shift).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/codes/Hamming.h"

namespace {

unsigned Bit(unsigned v, unsigned k) { return v >> k & 1u; }

// The target's tool, step by step.
std::uint32_t Model(const std::uint8_t* d, std::uint32_t n) {
    std::uint8_t table[256];
    for (unsigned x = 0; x < 256; ++x) {
        const unsigned cp[6] = {
            Bit(x, 0) ^ Bit(x, 2) ^ Bit(x, 4) ^ Bit(x, 6), Bit(x, 1) ^ Bit(x, 3) ^ Bit(x, 5) ^ Bit(x, 7),
            Bit(x, 0) ^ Bit(x, 1) ^ Bit(x, 4) ^ Bit(x, 5), Bit(x, 2) ^ Bit(x, 3) ^ Bit(x, 6) ^ Bit(x, 7),
            Bit(x, 0) ^ Bit(x, 1) ^ Bit(x, 2) ^ Bit(x, 3), Bit(x, 4) ^ Bit(x, 5) ^ Bit(x, 6) ^ Bit(x, 7)};
        unsigned t = (cp[0] ^ cp[1]) << 6;
        for (unsigned k = 0; k < 6; ++k) t |= cp[k] << k;
        table[x] = static_cast<std::uint8_t>(t);
    }
    unsigned col = 0xFF;
    std::uint32_t p = 0xFFFFFFFFu, q = 0xFFFFFFFFu;
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned t = table[d[i]];
        col ^= t;
        if (t & 0x40u) {
            p ^= i;
            q ^= ~i;
        }
    }
    std::uint32_t w = 0;
    for (unsigned k = 0; k < 16; ++k) w |= (Bit(q, k) << (2 * k)) | (Bit(p, k) << (2 * k + 1));
    return (w << 6) | (col & 0x3Fu);
}

TEST(DclEccGenerate, WorkedValues) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::uint32_t code;
    };
    std::vector<std::uint8_t> one(512, 0x00);
    one[0] = 0x01;
    const Case cases[] = {
        {"zeros", std::vector<std::uint8_t>(512, 0x00), 0xFFFFFFFFu},
        {"ones", std::vector<std::uint8_t>(512, 0xFF), 0xFFFFFFFFu},
        {"one bit at byte 0", one, 0xAAAAAAAAu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t e = codes::DclEccGenerate(c.data.data(), 512);
        EXPECT_EQ(e, c.code);
        EXPECT_EQ(e, Model(c.data.data(), 512));
    }
    // The three stored bytes of the one-bit sector.
    const std::uint32_t e = codes::DclEccGenerate(one.data(), 512);
    EXPECT_EQ(e >> 14 & 0xFFu, 0xAAu);
    EXPECT_EQ(e >> 6 & 0xFFu, 0xAAu);
    EXPECT_EQ(((e << 2) | 3u) & 0xFFu, 0xABu);
}

TEST(DclEccGenerate, MatchesTheModelOnAnyDataAndLength) {
    std::mt19937 rng(46);
    for (const std::uint32_t n : {1u, 3u, 64u, 100u, 256u, 512u, 513u, 2048u}) {
        std::vector<std::uint8_t> d(n);
        for (int round = 0; round < 20; ++round) {
            for (auto& b : d) b = static_cast<std::uint8_t>(rng());
            ASSERT_EQ(codes::DclEccGenerate(d.data(), n), Model(d.data(), n)) << n;
        }
    }
}

// The index-bit-8 pair of a 512-byte sector is in the 32-bit code but not in the stored bytes.
TEST(DclEccGenerate, IndexBit8ParitiesStayOutOfTheStoredBytes) {
    std::vector<std::uint8_t> low(512, 0x00), high(512, 0x00);
    low[0] = 0x01;
    high[256] = 0x01;
    const std::uint32_t a = codes::DclEccGenerate(low.data(), 512);
    const std::uint32_t b = codes::DclEccGenerate(high.data(), 512);
    EXPECT_NE(a, b);
    EXPECT_EQ(a & 0x3FFFFFu, b & 0x3FFFFFu);
}

}  // namespace
