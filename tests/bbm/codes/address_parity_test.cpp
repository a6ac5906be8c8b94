// The two packings of the 12 address-bit parity pairs of a 512-byte sector (the Motorola table
// code ECC_Hamming_3BYTE and the Lexmark sector word EccWord_512), against a bit-by-bit reference
// of the definition; and the CRC byte the Lexmark sectors carry.
#include <gtest/gtest.h>

#include <cstdint>

#include "bbm/codes/Crc.h"
#include "bbm/codes/Hamming.h"
#include "tests/bbm/codes/codes_ref.h"

namespace {

using coderef::Bytes;

// E(k) and O(k) over every 1 bit at A = 8 x (byte index, bit 0 inverted when swap16) + bit.
void Reference(const Bytes& d, bool swap16, uint32_t& e, uint32_t& o) {
    e = o = 0;
    for (uint32_t i = 0; i < d.size(); ++i)
        for (uint32_t b = 0; b < 8; ++b) {
            if (((d[i] >> b) & 1u) == 0) continue;
            const uint32_t a = 8u * (swap16 ? i ^ 1u : i) + b;
            for (uint32_t k = 0; k < 12; ++k) {
                if ((a >> k) & 1u) o ^= 1u << k;
                else e ^= 1u << k;
            }
        }
}

struct Sector {
    const char* name;
    Bytes data;
};
void PrintTo(const Sector& s, std::ostream* os) { *os << s.name; }

class AddressParity : public ::testing::TestWithParam<Sector> {};

TEST_P(AddressParity, BothPackingsFollowTheDefinition) {
    const Bytes& d = GetParam().data;
    for (bool swap16 : {false, true}) {
        uint32_t e = 0, o = 0;
        Reference(d, swap16, e, o);
        uint8_t out[3];
        codes::ECC_Hamming_3BYTE(d.data(), out, swap16);
        EXPECT_EQ(out[0], e & 0xFFu) << "swap16 " << swap16;
        EXPECT_EQ(out[1], o & 0xFFu) << "swap16 " << swap16;
        EXPECT_EQ(out[2], ((e >> 8) & 0xFu) | (((o >> 8) & 0xFu) << 4)) << "swap16 " << swap16;
        if (!swap16) {
            EXPECT_EQ(codes::EccWord_512(d.data()), (e << 16) | o);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sectors, AddressParity,
    ::testing::Values(Sector{"Zero", Bytes(512, 0)}, Sector{"Erased", Bytes(512, 0xFF)},
                      Sector{"LastBit", coderef::With(512, 0, {{511, 0x80}})},
                      Sector{"FirstBit", coderef::With(512, 0, {{0, 0x01}})},
                      Sector{"OddBytes", coderef::With(512, 0, {{1, 0x10}, {3, 0x03}, {257, 0xFF}})},
                      Sector{"Random1", coderef::Random(512, 1)}, Sector{"Random2", coderef::Random(512, 2)}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(AddressParity, ZeroSectorGivesZeroCodes) {
    const Bytes z(512, 0);
    uint8_t out[3] = {1, 1, 1};
    codes::ECC_Hamming_3BYTE(z.data(), out, false);
    EXPECT_EQ(coderef::ToHex(out, 3), "00 00 00");
    EXPECT_EQ(codes::EccWord_512(z.data()), 0u);
}

TEST(AddressParity, SectorCrcByteOfAZeroSectorIs68) {
    const codes::Crc crc(codes::kCrc16Lsb8408);
    const Bytes z(512, 0);
    EXPECT_EQ(crc(z.data(), z.size()) & 0xFFu, 0x68u);
}

}  // namespace
