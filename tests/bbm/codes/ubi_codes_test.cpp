// The erase-counter pages' sector codes: the targets' vectors, and BCH-8 on random sectors
// against the target's own method (the reversed sector shifted as one register, the polynomial
// bytes XORed in whenever a one leaves it), which shares nothing with the engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "bbm/codes/UbiCodes.h"
#include "tests/bbm/codes/codes_ref.h"

namespace {

using coderef::Bytes;
using coderef::Hex;
using coderef::ToHex;

Bytes Bch8ByRegister(const Bytes& sector) {
    static const uint8_t kPoly[13] = {0xC4, 0xDF, 0x23, 0xA3, 0x82, 0xE1, 0xC8,
                                      0x30, 0xDE, 0x07, 0x28, 0x9F, 0xA8};
    Bytes r(sector.rbegin(), sector.rend());
    for (int step = 0; step < 4096; ++step) {
        const bool out = (r[511] & 1u) != 0;
        for (size_t i = 511; i > 0; --i) r[i] = static_cast<uint8_t>((r[i] >> 1) | (r[i - 1] << 7));
        r[0] = static_cast<uint8_t>(r[0] >> 1);
        if (out)
            for (size_t k = 0; k < 13; ++k) r[499 + k] ^= kPoly[k];
    }
    return Bytes(r.rbegin(), r.rbegin() + 13);
}

TEST(UbiCodes, SectorVectors) {
    struct Case {
        const char* name;
        uint8_t fill;
        const char* bch4;  // null: not a message of this code (its nine spare bytes are erased)
        const char* bch8;
    } cases[] = {
        {"erased", 0xFF, "5A 5C A9 0D 3F 49 C0", "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"},
        {"zero", 0x00, nullptr, "00 00 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes sector(512, c.fill);
        uint8_t e4[7], e8[13];
        codes::UbiBch4Sector(sector.data(), e4);
        codes::UbiBch8Sector(sector.data(), e8);
        if (c.bch4 != nullptr) {
            EXPECT_EQ(ToHex(e4, 7), ToHex(Hex(c.bch4)));
        }
        EXPECT_EQ(ToHex(e8, 13), ToHex(Hex(c.bch8)));
    }
}

TEST(UbiCodes, Bch8MatchesTheShiftRegisterOnRandomSectors) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes sector = coderef::Random(512, seed);
        uint8_t e8[13];
        codes::UbiBch8Sector(sector.data(), e8);
        EXPECT_EQ(ToHex(e8, 13), ToHex(Bch8ByRegister(sector))) << seed;
    }
    EXPECT_EQ(ToHex(Bch8ByRegister(Bytes(512, 0xFF))), ToHex(Hex("08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52")));
}

TEST(UbiCodes, HeaderCrcOfTheErasedSequence) {
    const codes::Crc crc(codes::kCrc32LsbNoFinal);
    const Bytes head = Hex("55 42 49 23 01 00 00 00  00 00 00 00 00 00 00 00  00 00 08 00 00 00 10 00");
    Bytes h(60, 0);
    std::copy(head.begin(), head.end(), h.begin());
    EXPECT_EQ(crc(h.data(), 60), 0xDCCE7B55u);
}

}  // namespace
