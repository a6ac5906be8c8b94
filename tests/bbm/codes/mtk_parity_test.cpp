// The three MTK controller parity codes: worked values, and on random blocks the bit tables of
// the codes filled from a per-byte count of the parities.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;
using coderef::With;

namespace {

Bytes Abc(size_t n) { return With(n, 0, {{0, 'a'}, {1, 'b'}, {2, 'c'}}); }

std::string Ecc512(const Bytes& d) {
    uint8_t e[4];
    GetECCVal(d.data(), e);
    return coderef::ToHex(e, 4);
}
std::string Ecc256(const Bytes& d) {
    uint8_t e[3];
    make_ecc_256_ECC2(e, d.data());
    return coderef::ToHex(e, 3);
}
std::string Ecc8(const Bytes& d) {
    uint8_t e[2];
    make_ecc_8_ECC2(e, d.data());
    return coderef::ToHex(e, 2);
}

TEST(MtkParityTest, WorkedValues) {
    struct Case {
        const char* name;
        std::string (*code)(const Bytes&);
        Bytes data;
        const char* want;
    };
    const Case cases[] = {
        {"512Zeros", Ecc512, Bytes(512, 0x00), "00 00 00 00"},
        {"512Erased", Ecc512, Bytes(512, 0xFF), "00 00 00 00"},
        {"512Byte0Bit0", Ecc512, With(512, 0, {{0, 0x01}}), "FF 0F 00 00"},
        {"512Byte511Bit7", Ecc512, With(512, 0, {{511, 0x80}}), "00 00 FF 0F"},
        {"512Abc", Ecc512, Abc(512), "0B 00 0B 00"},
        {"256Zeros", Ecc256, Bytes(256, 0x00), "7F F7 FF"},
        {"256Erased", Ecc256, Bytes(256, 0xFF), "7F F7 FF"},
        {"256Byte0Bit0", Ecc256, With(256, 0, {{0, 0x01}}), "00 07 FF"},
        {"256Byte255Bit7", Ecc256, With(256, 0, {{255, 0x80}}), "7F F0 00"},
        {"8Zeros", Ecc8, Bytes(8, 0x00), "7F 7F"},
        {"8Erased", Ecc8, Bytes(8, 0xFF), "7F 7F"},
        {"8Byte0Bit0", Ecc8, With(8, 0, {{0, 0x01}}), "00 7F"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code(c.data), c.want) << c.name;
}

// Symbols of the bit tables: the column parities, then LE0..LE8 and LO0..LO8.
enum Sym : int { CE1, CO1, CE2, CO2, CE4, CO4, LE0, LO0 = LE0 + 9, Zero = LO0 + 9 };
constexpr int LE(int k) { return LE0 + k; }
constexpr int LO(int k) { return LO0 + k; }

// The parities counted per byte and per bit.
std::vector<unsigned> Parities(const Bytes& d) {
    std::vector<unsigned> s(Zero + 1, 0);
    unsigned x = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        x ^= d[i];
        unsigned p = 0;
        for (int b = 0; b < 8; ++b) p ^= (d[i] >> b) & 1;
        for (int k = 0; k < 9; ++k) s[((i >> k) & 1) ? LO(k) : LE(k)] ^= p;
    }
    auto c = [&](int b) { return (x >> b) & 1u; };
    s[CE1] = c(0) ^ c(2) ^ c(4) ^ c(6);
    s[CO1] = c(1) ^ c(3) ^ c(5) ^ c(7);
    s[CE2] = c(0) ^ c(1) ^ c(4) ^ c(5);
    s[CO2] = c(2) ^ c(3) ^ c(6) ^ c(7);
    s[CE4] = c(0) ^ c(1) ^ c(2) ^ c(3);
    s[CO4] = c(4) ^ c(5) ^ c(6) ^ c(7);
    return s;
}

// Bytes from a table of symbols (bit 0 first); Zero bits are 0 whether inverted or not.
std::string Pack(const std::vector<unsigned>& s, const std::vector<std::array<int, 8>>& table,
                 bool invert) {
    Bytes out;
    for (const auto& row : table) {
        uint8_t v = 0;
        for (int b = 0; b < 8; ++b)
            if (row[b] != Zero && (s[row[b]] ^ (invert ? 1u : 0u))) v |= static_cast<uint8_t>(1 << b);
        out.push_back(v);
    }
    return coderef::ToHex(out);
}

TEST(MtkParityTest, EqualsTheBitTablesOnRandomBlocks) {
    const std::vector<std::array<int, 8>> t512 = {
        {CE1, CE2, CE4, LE(0), LE(1), LE(2), LE(3), LE(4)},
        {LE(5), LE(6), LE(7), LE(8), Zero, Zero, Zero, Zero},
        {CO1, CO2, CO4, LO(0), LO(1), LO(2), LO(3), LO(4)},
        {LO(5), LO(6), LO(7), LO(8), Zero, Zero, Zero, Zero}};
    const std::vector<std::array<int, 8>> t256 = {
        {LE(1), LE(2), LE(3), LE(4), LE(5), LE(6), LE(7), Zero},
        {LO(5), LO(6), LO(7), Zero, CE1, CE2, CE4, LE(0)},
        {CO1, CO2, CO4, LO(0), LO(1), LO(2), LO(3), LO(4)}};
    const std::vector<std::array<int, 8>> t8 = {
        {CE1, CE2, CE4, LE(0), LE(1), LE(2), LE(3), Zero},
        {CO1, CO2, CO4, LO(0), LO(1), LO(2), LO(3), Zero}};
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const Bytes d512 = coderef::Random(512, seed);
        const Bytes d256(d512.begin(), d512.begin() + 256);
        const Bytes d8(d512.begin() + 100, d512.begin() + 108);
        EXPECT_EQ(Ecc512(d512), Pack(Parities(d512), t512, false)) << seed;
        EXPECT_EQ(Ecc256(d256), Pack(Parities(d256), t256, true)) << seed;
        EXPECT_EQ(Ecc8(d8), Pack(Parities(d8), t8, true)) << seed;
    }
}

// With an even number of one bits in the block, every LOk equals LEk and the column pairs
// agree, so GetECCVal's odd word repeats its even word.
TEST(MtkParityTest, EvenBlockRepeatsTheEvenWord) {
    Bytes d = coderef::Random(512, 3);
    unsigned p = 0;
    for (uint8_t b : d)
        for (int k = 0; k < 8; ++k) p ^= (b >> k) & 1;
    if (p) d[17] ^= 0x20;
    uint8_t e[4];
    GetECCVal(d.data(), e);
    EXPECT_EQ(coderef::ToHex(e, 2), coderef::ToHex(e + 2, 2));
}

}  // namespace
