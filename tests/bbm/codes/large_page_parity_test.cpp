// The two large-page parity codes of the remap schemes: the 4-byte sector code (GetECC) and the
// eight half-sector values of a 2048-byte page (UpdateECCLargeBlk). Worked values, and both
// against a bit-by-bit count of their definitions on random data.
#include <gtest/gtest.h>

#include <string>

#include "bbm/codes/Hamming.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;

namespace {

std::string Ecc4(const Bytes& d) {
    uint8_t ecc[4];
    GetECC(d.data(), ecc);
    return coderef::ToHex(ecc, 4);
}

// Parity of the bits whose address (8 x byte + bit) has bit k equal to v.
unsigned AddressParity(const uint8_t* d, size_t bytes, unsigned k, unsigned v) {
    unsigned p = 0;
    for (size_t i = 0; i < bytes; ++i)
        for (unsigned b = 0; b < 8; ++b)
            if (((d[i] >> b) & 1u) && (((8 * i + b) >> k) & 1u) == v) p ^= 1u;
    return p;
}

std::string Ecc4Reference(const Bytes& d) {
    // Line parities over the byte index are address bits 3..11, column parities bits 0..2.
    uint8_t out[4] = {0, 0, 0, 0};
    for (unsigned k = 0; k < 9; ++k)
        for (unsigned v = 0; v < 2; ++v) {
            const unsigned bit = AddressParity(d.data(), 512, k + 3, v) ^ 1u;
            if (k < 4) out[0] |= bit << (2 * k + v);
            else if (k < 8) out[1] |= bit << (2 * (k - 4) + v);
            else out[2] |= bit << v;
        }
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned v = 0; v < 2; ++v)
            out[2] |= (AddressParity(d.data(), 512, c, v) ^ 1u) << (2 + 2 * c + v);
    const unsigned t = AddressParity(d.data(), 512, 0, 0) ^ AddressParity(d.data(), 512, 0, 1);
    out[3] = static_cast<uint8_t>(0xA0 | (t ? 0 : 0x50));
    return coderef::ToHex(out, 4);
}

TEST(GetEccTest, WorkedValues) {
    EXPECT_EQ(Ecc4(Bytes(512, 0x00)), "FF FF FF F0");
    EXPECT_EQ(Ecc4(Bytes(512, 0xFF)), "FF FF FF F0");
    EXPECT_EQ(Ecc4(coderef::With(512, 0, {{1, 0x01}})), "A9 AA AA A0");
}

TEST(GetEccTest, EqualsTheDefinitionOnRandomSectors) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const Bytes d = coderef::Random(512, seed * 31);
        EXPECT_EQ(Ecc4(d), Ecc4Reference(d)) << seed;
    }
    // An odd number of set bits shows in byte 3.
    EXPECT_EQ(Ecc4(coderef::With(512, 0, {{300, 0x07}})).substr(9), "A0");
}

Bytes Spare(const Bytes& page, uint8_t fill = 0x5A) {
    Bytes spare(64, fill);
    UpdateECCLargeBlk(page.data(), spare.data());
    return spare;
}

TEST(UpdateEccLargeBlkTest, WorkedValues) {
    // Zeros: every field 00; the bytes between the fields are not touched.
    const Bytes zero = Spare(Bytes(2048, 0x00));
    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(zero[i], (i % 16) >= 8 ? 0x00 : 0x5A) << "spare byte " << i;
    // Bit 0 of byte 1: E1 = 0x008, E2 = 0x7F7 in half 0; the other halves 00.
    const Bytes one = Spare(coderef::With(2048, 0, {{1, 0x01}}), 0xFF);
    EXPECT_EQ(coderef::ToHex(&one[8], 4), "08 00 F7 07");
    for (size_t at : {12u, 24u, 28u, 40u, 44u, 56u, 60u})
        EXPECT_EQ(coderef::ToHex(&one[at], 4), "00 00 00 00") << at;
    EXPECT_EQ(coderef::ToHex(&one[0], 8), "FF FF FF FF FF FF FF FF");
}

TEST(UpdateEccLargeBlkTest, EachHalfInItsFieldAsDefined) {
    const Bytes page = coderef::Random(2048, 77);
    const Bytes spare = Spare(page);
    for (unsigned h = 0; h < 8; ++h) {
        uint32_t e1 = 0, e2 = 0;
        for (unsigned k = 0; k < 11; ++k) {
            e1 |= AddressParity(&page[256 * h], 256, k, 1) << k;
            e2 |= AddressParity(&page[256 * h], 256, k, 0) << k;
        }
        const size_t at = 16 * (h / 2) + (h % 2 ? 12 : 8);
        EXPECT_EQ(spare[at] | (spare[at + 1] << 8), e1) << "half " << h;
        EXPECT_EQ(spare[at + 2] | (spare[at + 3] << 8), e2) << "half " << h;
    }
}

}  // namespace
