// The boot-ROM BCH and the V310 sector BCH: the targets' bytes, a bit-serial division of the
// message as each code defines its bit order, and the codeword property.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/codes/BootRomBch.h"
#include "bbm/codes/MtkV310Bch.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;

namespace {

// Generator from hex digits, the first digit's top set bit the highest power.
std::vector<uint8_t> GeneratorFromHex(const std::string& hex) {
    std::vector<uint8_t> highFirst;
    for (char ch : hex) {
        if (ch == ' ') continue;
        const unsigned v = ch <= '9' ? ch - '0' : ch - 'A' + 10;
        for (int b = 3; b >= 0; --b) highFirst.push_back((v >> b) & 1);
    }
    while (!highFirst.empty() && !highFirst.front()) highFirst.erase(highFirst.begin());
    return std::vector<uint8_t>(highFirst.rbegin(), highFirst.rend());
}

std::vector<uint8_t> BootRomGenerator() {
    return GeneratorFromHex("1464A5F8 8435B6FF 6EB11FAB F673F6AE 2F02BF3E CBE322A1 3B6F3E9E E7741");
}

// ---- boot ROM ----

TEST(BootRomBchTest, GeneratorIsTheBootRomsPolynomial) {
    EXPECT_EQ(BootRomBchEncoder().ParityBits(), 240u);
    EXPECT_EQ(BootRomBchEncoder().Generator(), BootRomGenerator());
}

TEST(BootRomBchTest, KnownAnswers) {
    Bytes abc(kBootRomMessageBytes, 0);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    struct Case {
        const char* name;
        Bytes in;
        const char* want;
    };
    const Case cases[] = {
        {"zeros", Bytes(kBootRomMessageBytes, 0), "000000000000000000000000000000000000000000000000000000000000"},
        {"abc", abc, "09db07894a628d3447f6c24dca7bc33dedc016f73046fc314f677f02419b"},
    };
    for (const auto& c : cases) {
        Bytes out(kBootRomParityBytes + 1, 0xA5);
        CalBootRomEcc(c.in.data(), out.data());
        EXPECT_EQ(coderef::ToHex(out.data(), kBootRomParityBytes),
                  coderef::ToHex(coderef::Hex(c.want)))
            << c.name;
        EXPECT_EQ(out[kBootRomParityBytes], 0xA5) << c.name;  // exactly 30 bytes written
    }
}

// Message coefficient of x^(16879 - 8j - k) = bit k of byte j, i.e. bits LSB first; out[j] bit 7
// - n = coefficient of x^(8j + n).
Bytes BootRomReference(const Bytes& in) {
    const auto rem = coderef::Remainder(coderef::Bits(in, true), BootRomGenerator());
    Bytes out(kBootRomParityBytes, 0);
    for (unsigned e = 0; e < 240; ++e)
        if (rem[e]) out[e / 8] |= static_cast<uint8_t>(0x80 >> (e % 8));
    return out;
}

TEST(BootRomBchTest, EqualsBitSerialDivisionAndMakesCodewords) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Bytes in = coderef::Random(kBootRomMessageBytes, seed);
        Bytes out(kBootRomParityBytes);
        CalBootRomEcc(in.data(), out.data());
        EXPECT_EQ(coderef::ToHex(out), coderef::ToHex(BootRomReference(in))) << seed;

        // Message in x^240 .. x^16879, parity (x^239 first) below it: remainder 0.
        auto word = coderef::Bits(in, true);
        for (unsigned e = 240; e-- > 0;) word.push_back((out[e / 8] >> (7 - e % 8)) & 1);
        const std::vector<uint8_t> zero(240, 0);
        EXPECT_EQ(coderef::Remainder(word, BootRomGenerator()), zero) << seed;
    }
}

TEST(BootRomBchTest, ParityOfXorIsXorOfParities) {
    const Bytes a = coderef::Random(kBootRomMessageBytes, 10);
    const Bytes b = coderef::Random(kBootRomMessageBytes, 11);
    Bytes ab(a.size());
    for (size_t i = 0; i < a.size(); ++i) ab[i] = a[i] ^ b[i];
    Bytes pa(30), pb(30), pab(30);
    CalBootRomEcc(a.data(), pa.data());
    CalBootRomEcc(b.data(), pb.data());
    CalBootRomEcc(ab.data(), pab.data());
    for (size_t i = 0; i < 30; ++i) EXPECT_EQ(pab[i], pa[i] ^ pb[i]) << i;
}

// ---- V310 ----

Bytes Sector(uint8_t fill, std::initializer_list<std::pair<size_t, uint8_t>> set = {}) {
    return coderef::With(kV310SectorBytes, fill, set);
}

TEST(V310BchTest, KnownAnswers) {
    struct Case {
        const char* name;
        Bytes sector;
        const char* want;  // bytes 520-527 after encoding
    };
    const Case cases[] = {
        {"zeros", Sector(0), "00 00 00 00 00 00 00 00"},
        {"erased", Sector(0xFF), "26 20 98 1B 87 6E FC FF"},
        {"byte0Bit0", Sector(0, {{0, 0x01}}), "2E E9 E9 94 B3 1F 0E 00"},
        {"byte0Bit7", Sector(0, {{0, 0x80}}), "10 52 8E E0 CF 14 0E 00"},
        {"fdm519Bit7", Sector(0, {{519, 0x80}}), "A2 C4 20 5C 1D 56 0D 00"},
    };
    for (const auto& c : cases) {
        Bytes s = c.sector;
        make_ecc_512_4bit_v31(s.data());
        EXPECT_EQ(coderef::ToHex(s.data() + kV310EccOffset, 8), c.want) << c.name;
        EXPECT_TRUE(std::equal(s.begin(), s.begin() + kV310MessageBytes, c.sector.begin()))
            << c.name;
    }
}

TEST(V310BchTest, EqualsBitSerialDivisionAndMakesCodewords) {
    const auto& g = V310BchEncoder().Generator();
    EXPECT_EQ(g, GeneratorFromHex("14523043AB86AB"));
    for (uint32_t seed : {5u, 6u, 7u}) {
        Bytes s = coderef::Random(kV310SectorBytes, seed);
        const Bytes before = s;
        make_ecc_512_4bit_v31(s.data());

        const Bytes msg(before.begin(), before.begin() + kV310MessageBytes);
        const auto rem = coderef::Remainder(coderef::Bits(msg, true), g);
        Bytes want(before.begin() + kV310EccOffset, before.end());
        for (unsigned j = 0; j < 52; ++j) {  // r51 .. r0 from bit 0 of byte 520 up
            const uint8_t bit = static_cast<uint8_t>(1u << (j % 8));
            want[j / 8] = static_cast<uint8_t>(rem[51 - j] ? want[j / 8] | bit : want[j / 8] & ~bit);
        }
        EXPECT_EQ(coderef::ToHex(s.data() + kV310EccOffset, 8), coderef::ToHex(want)) << seed;

        auto word = coderef::Bits(msg, true);
        for (unsigned j = 0; j < 52; ++j) word.push_back((s[kV310EccOffset + j / 8] >> (j % 8)) & 1);
        EXPECT_EQ(coderef::Remainder(word, g), std::vector<uint8_t>(52, 0)) << seed;
    }
}

// Byte 527 and the high nibble of byte 526 are outside the code; every FDM byte is inside it.
TEST(V310BchTest, FdmBytesAreCoveredAndTheEccTailIsNot) {
    const Bytes base = coderef::Random(kV310SectorBytes, 12);
    Bytes ref = base;
    make_ecc_512_4bit_v31(ref.data());
    const std::string parity = coderef::ToHex(ref.data() + kV310EccOffset, 6) +
                               std::to_string(ref[526] & 0x0F);

    Bytes tail = base;
    tail[527] ^= 0xFF;
    tail[526] ^= 0xF0;
    make_ecc_512_4bit_v31(tail.data());
    EXPECT_EQ(coderef::ToHex(tail.data() + kV310EccOffset, 6) + std::to_string(tail[526] & 0x0F),
              parity);
    EXPECT_EQ(tail[527], static_cast<uint8_t>(base[527] ^ 0xFF));
    EXPECT_EQ(tail[526] & 0xF0, (base[526] ^ 0xF0) & 0xF0);

    for (size_t fdm = 512; fdm < 520; ++fdm) {
        Bytes s = base;
        s[fdm] ^= 0x01;
        make_ecc_512_4bit_v31(s.data());
        EXPECT_NE(coderef::ToHex(s.data() + kV310EccOffset, 6) + std::to_string(s[526] & 0x0F),
                  parity)
            << fdm;
    }
}

}  // namespace
