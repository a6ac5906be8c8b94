// The word-parity 3-byte code in both views and its three output rotations: worked values, a
// per-bit count of the definition on random sectors, and the single-error pattern.
#include <gtest/gtest.h>

#include <string>

#include "bbm/codes/Hamming.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;

namespace {

// Pairs a bit-addressing view with its output rotation, so that each test can run the same sector
// through all three forms; the name only labels failures.
struct Form {
    const char* name;
    WordParityView view;
    unsigned rotate;
};

const Form kByte8{"bytes8Bit", WordParityView::Bytes, kWordParityRotate8Bit};
const Form kByte16{"bytes16Bit", WordParityView::Bytes, kWordParityRotate16Bit};
const Form kWords{"words16", WordParityView::Words16, kWordParityRotateWords};
const Form kForms[] = {kByte8, kByte16, kWords};

std::string Code(const Bytes& d, const Form& f) {
    uint8_t ecc[3];
    ECC_Word32_3BYTE(d.data(), ecc, f.view, f.rotate);
    return coderef::ToHex(ecc, 3);
}

Bytes OneByte(size_t at, uint8_t v) { return coderef::With(512, 0, {{at, v}}); }

TEST(WordParityTest, WorkedValues) {
    struct Case {
        const char* name;
        Bytes data;
        Form form;
        const char* want;
    };
    // Byte 1 bit 0 has address 8 in the byte view, so pair 3 reads 10 and the other pairs 01:
    // 0x555595. Turned right by 2 this is 0x555565, and complementing gives 9A in the last stored
    // byte. The word view swaps the bytes of each pair, so there byte 0 has address 8 and byte 1
    // address 0.
    const Case cases[] = {
        {"byte1Bit0On8Bit", OneByte(1, 0x01), kByte8, "AA AA 9A"},
        {"byte1Bit0On16Bit", OneByte(1, 0x01), kByte16, "AA AA A6"},
        {"byte0Bit0On8Bit", OneByte(0, 0x01), kByte8, "AA AA AA"},
        {"byte0Bit0Words", OneByte(0, 0x01), kWords, "AA AA 6A"},
        {"byte1Bit0Words", OneByte(1, 0x01), kWords, "AA AA AA"},
    };
    for (const auto& c : cases) EXPECT_EQ(Code(c.data, c.form), c.want) << c.name;
    for (const auto& f : kForms) {
        // No set bits means no toggles. With all 4096 bits set, each half of a pair is toggled
        // 2048 times and cancels. Both give zero, stored complemented as FF.
        EXPECT_EQ(Code(Bytes(512, 0x00), f), "FF FF FF") << f.name;
        EXPECT_EQ(Code(Bytes(512, 0xFF), f), "FF FF FF") << f.name;
    }
}

// The definition bit by bit: every set data bit toggles one bit of each of the 12 pairs.
std::string Reference(const Bytes& d, const Form& f) {
    uint32_t v = 0;
    for (size_t i = 0; i < 512; ++i)
        for (unsigned k = 0; k < 8; ++k) {
            if (!((d[i] >> k) & 1)) continue;
            const size_t a = f.view == WordParityView::Bytes ? 8 * i + k : 8 * (i ^ 1) + k;
            // The even bit of pair b counts addresses whose bit b is 0, the odd bit those where it
            // is 1.
            for (unsigned b = 0; b < 12; ++b) v ^= 1u << (2 * b + ((a >> b) & 1));
        }
    uint32_t r = v;
    // The value is 24 bits wide, so bit 0 has to re-enter at bit 23.
    for (unsigned n = 0; n < f.rotate; ++n) r = (r >> 1) | ((r & 1) << 23);
    // Stored order is middle, high, low byte, each complemented.
    const uint8_t out[3] = {static_cast<uint8_t>(~(r >> 8)), static_cast<uint8_t>(~(r >> 16)),
                            static_cast<uint8_t>(~r)};
    return coderef::ToHex(out, 3);
}

TEST(WordParityTest, EqualsTheDefinitionOnRandomSectors) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const Bytes d = coderef::Random(512, seed * 101);
        for (const auto& f : kForms) EXPECT_EQ(Code(d, f), Reference(d, f)) << f.name << seed;
    }
}

// One flipped data bit changes 12 of the 24 stored bits, one in each pair (pairs are read back
// through the rotation).
TEST(WordParityTest, OneFlippedBitChangesOneBitOfEveryPair) {
    const Bytes data = coderef::Random(512, 9);
    for (const auto& f : kForms) {
        uint8_t base[3];
        ECC_Word32_3BYTE(data.data(), base, f.view, f.rotate);
        // 37 is odd, so the samples pass through all eight bit positions of a byte.
        for (size_t bit = 0; bit < 4096; bit += 37) {
            Bytes d = data;
            d[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            uint8_t ecc[3];
            ECC_Word32_3BYTE(d.data(), ecc, f.view, f.rotate);
            // The XOR cancels the complement; the shifts undo the middle, high, low byte order.
            const uint32_t x = uint32_t(base[2] ^ ecc[2]) | (uint32_t(base[0] ^ ecc[0]) << 8) |
                               (uint32_t(base[1] ^ ecc[1]) << 16);
            // Turning left reverses the right rotation. For a rotation of 0 the second term shifts
            // all 24 bits out and adds nothing.
            const uint32_t v = ((x << f.rotate) | (x >> (24 - f.rotate))) & 0xFFFFFFu;
            for (unsigned p = 0; p < 12; ++p) {
                const unsigned pair = (v >> (2 * p)) & 3u;
                ASSERT_TRUE(pair == 1 || pair == 2) << f.name << " bit " << bit << " pair " << p;
            }
        }
    }
}

}  // namespace
