// NANDCalcSwEcc against a byte-by-byte model of the code's definition, and its stored bytes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/codes/SwEcc.h"

namespace {

unsigned Bit(unsigned x, unsigned k) { return (x >> k) & 1u; }

// Per byte i with value x and parity p: column bits from x, then p into bit 3 + k or 15 + k by
// bit k of i.
std::uint32_t Model(const std::vector<std::uint8_t>& d) {
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        const unsigned x = d[i];
        unsigned p = 0;
        for (unsigned k = 0; k < 8; ++k) p ^= Bit(x, k);
        r ^= (Bit(x, 1) ^ Bit(x, 3) ^ Bit(x, 5) ^ Bit(x, 7)) << 0;
        r ^= (Bit(x, 2) ^ Bit(x, 3) ^ Bit(x, 6) ^ Bit(x, 7)) << 1;
        r ^= (Bit(x, 4) ^ Bit(x, 5) ^ Bit(x, 6) ^ Bit(x, 7)) << 2;
        r ^= (Bit(x, 0) ^ Bit(x, 2) ^ Bit(x, 4) ^ Bit(x, 6)) << 12;
        r ^= (Bit(x, 0) ^ Bit(x, 1) ^ Bit(x, 4) ^ Bit(x, 5)) << 13;
        r ^= (Bit(x, 0) ^ Bit(x, 1) ^ Bit(x, 2) ^ Bit(x, 3)) << 14;
        for (unsigned k = 0; k < 9; ++k) r ^= p << (Bit(static_cast<unsigned>(i), k) ? 3 + k : 15 + k);
    }
    return r;
}

TEST(SwEcc, MatchesTheModel) {
    std::mt19937 rng(5);
    for (const std::size_t n : {512u, 256u, 8u, 32u, 100u}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::uint8_t> d(n);
            for (auto& b : d) b = static_cast<std::uint8_t>(rng());
            ASSERT_EQ(codes::NANDCalcSwEcc(d.data(), n), Model(d)) << n;
        }
    }
}

TEST(SwEcc, KnownValuesAndStoredBytes) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::uint32_t code;
        std::uint8_t stored[3];
    };
    std::vector<std::uint8_t> one(512, 0x00);
    one[0] = 0x01;
    const Case cases[] = {
        {"all 0x00", std::vector<std::uint8_t>(512, 0x00), 0, {0xFF, 0xFF, 0xFF}},
        {"all 0xFF", std::vector<std::uint8_t>(512, 0xFF), 0, {0xFF, 0xFF, 0xFF}},
        {"0x01 then zeros", one, 0x00FFF000u, {0xFF, 0x0F, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t code = codes::NANDCalcSwEcc(c.data.data(), c.data.size());
        EXPECT_EQ(code, c.code);
        std::uint8_t out[3] = {};
        codes::SwEccStore(code, out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + 3), std::vector<std::uint8_t>(c.stored, c.stored + 3));
    }
}

}  // namespace
