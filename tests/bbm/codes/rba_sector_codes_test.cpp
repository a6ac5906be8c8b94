// The map-page sector codes: the targets' vectors, and random sectors against a bit-serial
// division by the generators as the targets' drivers list them (not derived from the engine).
#include <gtest/gtest.h>

#include <vector>

#include "bbm/codes/RbaSectorCodes.h"
#include "bbm/codes/Rs10.h"
#include "tests/bbm/codes/codes_ref.h"

namespace {

using coderef::Bytes;
using coderef::Hex;
using coderef::ToHex;

std::vector<uint8_t> Generator(unsigned degree, std::initializer_list<unsigned> ones) {
    std::vector<uint8_t> g(degree + 1, 0);
    for (unsigned e : ones) g[e] = 1;
    return g;
}

const std::vector<uint8_t>& G14() {
    static const auto g = Generator(56, {0,  2,  4,  5,  6,  8,  9,  11, 12, 14, 16,
                                         17, 18, 20, 21, 25, 26, 33, 35, 36, 37, 40,
                                         41, 43, 47, 48, 51, 52, 53, 55, 56});
    return g;
}
const std::vector<uint8_t>& G13() {
    static const auto g = Generator(52, {0,  1,  3,  5,  7,  9,  10, 15, 16, 17, 19, 21,
                                         23, 24, 25, 30, 36, 37, 41, 44, 46, 50, 52});
    return g;
}

// Remainder coefficients x^(r-1) .. x^0 as bits, left-aligned in bytes after `lead` zero bits.
Bytes PackHighFirst(const std::vector<uint8_t>& rem, unsigned lead, size_t bytes) {
    Bytes out(bytes, 0);
    const size_t r = rem.size();
    for (size_t k = 0; k < r; ++k) {
        const size_t bit = lead + k;
        if (rem[r - 1 - k]) out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | (0x80u >> (bit % 8)));
    }
    return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RbaSectorCodes, Bch14BlankSector) {
    const Bytes data(512, 0x00), spare(9, 0xFF);
    Bytes ecc(7, 0xA5);
    codes::RbaBch14Sector(data.data(), spare.data(), ecc.data());
    EXPECT_EQ(ToHex(ecc), "EE 94 23 4B A3 78 19");
}

TEST(RbaSectorCodes, Bch13BlankSector) {
    const Bytes data(512, 0x00);
    Bytes ecc(7, 0xA5);
    codes::RbaBch13Sector(data.data(), ecc.data());
    EXPECT_EQ(ToHex(ecc), "09 2F 23 D9 17 CE F6");
}

TEST(RbaSectorCodes, Bch14MatchesTheListedGenerator) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Bytes data = coderef::Random(512, seed), spare = coderef::Random(9, seed + 100);
        Bytes ecc(7);
        codes::RbaBch14Sector(data.data(), spare.data(), ecc.data());
        const auto rem = coderef::Remainder(coderef::Bits(Concat(data, spare), false), G14());
        EXPECT_EQ(ToHex(ecc), ToHex(PackHighFirst(rem, 0, 7))) << "seed " << seed;
    }
}

TEST(RbaSectorCodes, Bch13MatchesTheListedGeneratorRightAligned) {
    for (uint32_t seed : {4u, 5u, 6u}) {
        const Bytes data = coderef::Random(512, seed);
        Bytes ecc(7);
        codes::RbaBch13Sector(data.data(), ecc.data());
        auto bits = coderef::Bits(Concat(data, Bytes(9, 0xFF)), false);
        bits.insert(bits.end(), 4, 0);  // k = 4172
        const auto rem = coderef::Remainder(bits, G13());
        EXPECT_EQ(ToHex(ecc), ToHex(PackHighFirst(rem, 4, 7))) << "seed " << seed;
        EXPECT_EQ(ecc[0] & 0xF0, 0);
    }
}

TEST(RbaSectorCodes, Rs10Vectors) {
    struct Case {
        const char* name;
        uint8_t spare;
        const char* want;
    };
    const Case cases[] = {{"blank page sector", 0xFF, "83 5D 1B FB F9 E3 C5 0A D1 CA"},
                          {"all zero", 0x00, "00 00 00 00 00 00 00 00 00 00"}};
    for (const Case& c : cases) {
        Bytes sector(528, 0x00);
        for (size_t i = 512; i < 528; ++i) sector[i] = c.spare;
        codes::RbaRs10Sector(sector.data());
        EXPECT_EQ(ToHex(sector.data() + 518, 10), c.want) << c.name;
        EXPECT_EQ(ToHex(sector.data() + 512, 6), ToHex(Bytes(6, c.spare))) << c.name;
    }
}

TEST(RbaSectorCodes, Rs10GeneratorIsTheTargetsTable) {
    const uint32_t gx[9] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 0x001};
    for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(codes::Rs10().GeneratorCoefficient(i), gx[i]) << i;
}

// The symbols in their swapped order followed by R7 .. R0 (unpacked from the five little-endian
// words) form a codeword: zero at alpha^1 .. alpha^8.
TEST(RbaSectorCodes, Rs10WritesACodewordOfTheSwappedSymbols) {
    Bytes sector = coderef::Random(528, 9);
    codes::RbaRs10Sector(sector.data());
    std::vector<uint32_t> word;
    for (size_t i = 0; i < 518; i += 2) {
        word.push_back(sector[i + 1]);
        word.push_back(sector[i]);
    }
    uint8_t stream[10];
    for (size_t w = 0; w < 5; ++w) {
        stream[2 * w] = sector[518 + 2 * w + 1];
        stream[2 * w + 1] = sector[518 + 2 * w];
    }
    uint16_t r[8];
    codes::UnpackSymbols(stream, 10, 10, codes::BitOrder::MsbFirst, r, 8);
    for (uint16_t v : r) word.push_back(v);  // R7 first: the highest check power
    for (unsigned i = 1; i <= 8; ++i)
        EXPECT_EQ(coderef::EvalSymbols(word, i, 10, codes::kRs10Poly), 0u) << "alpha^" << i;
}

}  // namespace
