// The 4-byte MECC of a 512-byte table sector: worked values, and a bitwise reference (row
// parities over runs of 2^k bytes, column parities of the XOR of all bytes) on random sectors.
#include <gtest/gtest.h>

#include <string>

#include "bbm/codes/Hamming.h"
#include "codes_ref.h"

using coderef::Bytes;
using coderef::With;

namespace {

std::string Mecc(const Bytes& d, size_t offset = 0) {
    uint8_t e[4];
    codes::ComputeECC_V1(d.data(), e, offset);
    return coderef::ToHex(e, 4);
}

unsigned Parity(unsigned v) {
    unsigned p = 0;
    for (; v != 0; v >>= 1) p ^= v & 1u;
    return p;
}

// Straight from the definition, one byte at a time.
std::string Reference(const uint8_t* d) {
    unsigned x = 0;
    for (int i = 0; i < 512; ++i) x ^= d[i];
    unsigned e = Parity(x & 0x55) | Parity(x & 0x33) << 1 | Parity(x & 0x0F) << 2;
    unsigned o = Parity(x & 0xAA) | Parity(x & 0xCC) << 1 | Parity(x & 0xF0) << 2;
    for (unsigned k = 0; k < 9; ++k) {
        const unsigned run = 1u << k;
        unsigned ek = 0, ok = 0;
        for (unsigned start = 0; start < 512; start += 2 * run)
            for (unsigned i = 0; i < run; ++i) {
                ek ^= Parity(d[start + i]);
                ok ^= Parity(d[start + run + i]);
            }
        e |= ek << (k + 3);
        o |= ok << (k + 3);
    }
    const uint8_t out[4] = {static_cast<uint8_t>(~(o >> 8)), static_cast<uint8_t>(~o),
                            static_cast<uint8_t>(~(e >> 8)), static_cast<uint8_t>(~e)};
    return coderef::ToHex(out, 4);
}

TEST(MeccTest, WorkedValues) {
    struct Case {
        const char* name;
        Bytes data;
        const char* want;
    };
    const Case cases[] = {
        {"Erased", Bytes(512, 0xFF), "FF FF FF FF"},
        {"Zeros", Bytes(512, 0x00), "FF FF FF FF"},
        {"Byte0Bit0", With(512, 0, {{0, 0x01}}), "FF FF F0 00"},
        {"Byte511Bit7", With(512, 0, {{511, 0x80}}), "F0 00 FF FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Mecc(c.data), c.want) << c.name;
}

TEST(MeccTest, MatchesBitwiseReference) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes d = coderef::Random(512, seed);
        EXPECT_EQ(Mecc(d), Reference(d.data())) << seed;
    }
    // A single bit anywhere: every position of the 4096 gives its own code.
    for (size_t bit = 0; bit < 4096; bit += 97) {
        Bytes d(512, 0);
        d[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
        EXPECT_EQ(Mecc(d), Reference(d.data())) << bit;
    }
}

TEST(MeccTest, OffsetPicksTheSector) {
    Bytes page(1056, 0xFF);
    page[528] = 0x01;
    EXPECT_EQ(Mecc(page, 528), "FF FF F0 00");
    EXPECT_EQ(Mecc(page, 0), "FF FF FF FF");
}

}  // namespace
