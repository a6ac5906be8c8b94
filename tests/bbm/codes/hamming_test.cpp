// The Hamming-type spare codes: worked values, the word-parallel pass against a per-bit count,
// and single-error location by the XOR of two codes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;
using coderef::With;

namespace {

std::string Gen3(const Bytes& d, bool invert) {
    EccGen3(d.data(), invert);
    return coderef::ToHex(ecc_gen, 3);
}

TEST(EccGen3Test, WorkedValues) {
    struct Case {
        const char* name;
        Bytes data;
        bool invert;
        const char* want;
    };
    const Case cases[] = {
        {"zeros", Bytes(512, 0), false, "00 00 00"},
        {"zerosInverted", Bytes(512, 0), true, "FF FF FF"},
        {"erased", Bytes(512, 0xFF), false, "00 00 00"},
        {"erasedInverted", Bytes(512, 0xFF), true, "FF FF FF"},
        {"bit0AtByte0", With(512, 0, {{0, 0x01}}), false, "55 55 55"},
        {"bit0AtByte0Inverted", With(512, 0, {{0, 0x01}}), true, "AA AA AA"},
        {"bit7AtByte0", With(512, 0, {{0, 0x80}}), false, "55 55 A9"},
        {"bit0AtByte511", With(512, 0, {{511, 0x01}}), false, "AA AA 56"},
    };
    for (const auto& c : cases) EXPECT_EQ(Gen3(c.data, c.invert), c.want) << c.name;
}

TEST(EccGen3Test, EccGenSWritesTheInvertedFormToTheCaller) {
    uint8_t dst[4] = {0, 0, 0, 0x42};
    const Bytes one = With(512, 0, {{0, 0x01}});
    ecc_gen[0] = ecc_gen[1] = ecc_gen[2] = 0x33;
    EccGen_S(one.data(), dst);
    EXPECT_EQ(coderef::ToHex(dst, 4), "AA AA AA 42");
    EXPECT_EQ(coderef::ToHex(ecc_gen, 3), "33 33 33");  // shared buffer untouched
    const Bytes zeros(512, 0);
    EccGen_S(zeros.data(), dst);
    EXPECT_EQ(coderef::ToHex(dst, 3), "FF FF FF");
}

TEST(EccGen3Test, MakeEcc512CountsBytesInBigEndianWords) {
    make_ecc_512(With(512, 0, {{0, 0x01}}).data());
    EXPECT_EQ(coderef::ToHex(ecc_gen, 3), "5A 55 55");
    make_ecc_512(With(512, 0, {{3, 0x01}}).data());
    EXPECT_EQ(coderef::ToHex(ecc_gen, 3), "55 55 55");
    // In general: EccGen3 of the data with each 4-byte group reversed.
    const Bytes d = coderef::Random(512, 21);
    Bytes swapped(512);
    for (size_t i = 0; i < 512; ++i) swapped[i] = d[i ^ 3];
    EXPECT_EQ(Gen3(swapped, false), (make_ecc_512(d.data()), coderef::ToHex(ecc_gen, 3)));
}

// The word-parallel pass against a plain count per byte and bit, at the block lengths in use and
// at lengths that take the byte loop.
TEST(HammingSumTest, EqualsAPlainCount) {
    for (size_t n : {size_t(3), size_t(64), size_t(100), size_t(256), size_t(512), size_t(528),
                     size_t(2048), size_t(2112)}) {
        const Bytes d = coderef::Random(n, static_cast<uint32_t>(n));
        uint8_t cols = 0;
        uint32_t odd = 0;
        unsigned total = 0;
        for (size_t i = 0; i < n; ++i) {
            cols ^= d[i];
            unsigned p = 0;
            for (int b = 0; b < 8; ++b) p ^= (d[i] >> b) & 1;
            total ^= p;
            for (unsigned k = 0; k < 32; ++k)
                if ((i >> k) & 1) odd ^= p << k;
        }
        const HammingSums s = HammingSum(d.data(), n);
        EXPECT_EQ(s.columns, cols) << n;
        EXPECT_EQ(s.lineOdd, odd) << n;
        EXPECT_EQ(s.total, total) << n;
    }
}

// The word-swapped sums are the plain sums of the data with each 4-byte group reversed.
TEST(HammingSumTest, WordSwappedSumsCountByteJAtAddressJXor3) {
    for (size_t n : {size_t(4), size_t(256), size_t(512)}) {
        const Bytes d = coderef::Random(n, static_cast<uint32_t>(n + 5));
        Bytes swapped(n);
        for (size_t i = 0; i < n; ++i) swapped[i] = d[i ^ 3];
        const HammingSums a = HammingSumWordSwapped(d.data(), n);
        const HammingSums b = HammingSum(swapped.data(), n);
        EXPECT_EQ(a.columns, b.columns) << n;
        EXPECT_EQ(a.lineOdd, b.lineOdd) << n;
        EXPECT_EQ(a.total, b.total) << n;
    }
}

// The 14-bit fragment code: the XOR over the 1 bits of (byte index << 4) | c(bit).
TEST(FragmentCodeTest, IsTheXorOfTheContributionsOfTheOneBits) {
    static const uint8_t c[8] = {0xD, 0x7, 0xC, 0xA, 0x6, 0x9, 0x5, 0x3};
    auto plain = [](const Bytes& d) {
        uint32_t e = 0;
        for (size_t i = 0; i < d.size(); ++i)
            for (unsigned k = 0; k < 8; ++k)
                if ((d[i] >> k) & 1u) e ^= static_cast<uint32_t>(i << 4) | c[k];
        return e;
    };
    for (size_t n : {size_t(16), size_t(520), size_t(528)}) {
        for (uint32_t seed : {1u, 2u}) {
            const Bytes d = coderef::Random(n, seed);
            EXPECT_EQ(mphalnand_ECCCalculate(d.data(), n), plain(d)) << n;
        }
    }
    // Single bits: the last byte's bit 7, the first byte's bit 0.
    EXPECT_EQ(mphalnand_ECCCalculate(With(528, 0, {{527, 0x80}}).data(), 528), (527u << 4) | 0x3u);
    EXPECT_EQ(mphalnand_ECCCalculate(With(528, 0, {{0, 0x01}}).data(), 528), 0xDu);
    EXPECT_EQ(mphalnand_ECCCalculate(Bytes(528, 0xFF).data(), 528), plain(Bytes(528, 0xFF)));
}

// A single flipped bit changes exactly one bit of every parity pair, and the changed odd bits
// spell its address; two flipped bits do not give that pattern.
struct Locator {
    const char* name;
    unsigned pairs;
    std::function<uint32_t(const Bytes&)> code;                // code as pairs (even, odd)
    std::function<uint32_t(size_t byte, unsigned bit)> odds;   // expected odd bits for an address
};

uint32_t Gen3Code(const Bytes& d) {
    EccGen3(d.data(), false);
    // Pairs in bit order: byte 0 bits 1:0 = LP0, ... byte 2 bits 1:0 = LP8, then CP pairs.
    return ecc_gen[0] | (uint32_t(ecc_gen[1]) << 8) | (uint32_t(ecc_gen[2]) << 16);
}

uint32_t Gen3Odds(size_t byte, unsigned bit) {
    uint32_t v = 0;
    for (unsigned k = 0; k < 9; ++k) v |= uint32_t((byte >> k) & 1) << k;
    for (unsigned k = 0; k < 3; ++k) v |= uint32_t((bit >> k) & 1) << (9 + k);
    return v;
}

uint32_t Ecc512ByteOdds(size_t byte, unsigned bit) {
    uint32_t v = 0;
    for (unsigned k = 1; k < 9; ++k) v |= uint32_t((byte >> k) & 1) << (k - 1);
    for (unsigned k = 0; k < 3; ++k) v |= uint32_t((bit >> k) & 1) << (8 + k);
    v |= uint32_t(byte & 1) << 11;
    return v;
}

class HammingLocatorTest : public ::testing::TestWithParam<Locator> {};

TEST_P(HammingLocatorTest, SingleFlipIsLocatedByTheXorOfCodes) {
    const auto& c = GetParam();
    const Bytes data = coderef::Random(512, 77);
    const uint32_t base = c.code(data);
    for (size_t byte = 0; byte < 512; ++byte) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            Bytes d = data;
            d[byte] ^= static_cast<uint8_t>(1u << bit);
            const uint32_t x = base ^ c.code(d);
            uint32_t odds = 0;
            for (unsigned m = 0; m < c.pairs; ++m) {
                const unsigned pair = (x >> (2 * m)) & 3u;
                ASSERT_TRUE(pair == 1 || pair == 2) << byte << "." << bit << " pair " << m;
                odds |= uint32_t(pair == 2) << m;
            }
            ASSERT_EQ(odds, c.odds(byte, bit)) << byte << "." << bit;
        }
    }
    Bytes two = data;
    two[5] ^= 0x01;
    two[300] ^= 0x10;
    const uint32_t x = base ^ c.code(two);
    bool singlePattern = true;
    for (unsigned m = 0; m < c.pairs; ++m) {
        const unsigned pair = (x >> (2 * m)) & 3u;
        singlePattern = singlePattern && (pair == 1 || pair == 2);
    }
    EXPECT_FALSE(singlePattern);
}

const Locator kLocators[] = {
    {"EccGen3", 12, Gen3Code, Gen3Odds},
    {"MakeEcc512Byte", 12, [](const Bytes& d) { return uint32_t(make_ecc_512byte(d.data())); },
     Ecc512ByteOdds},
};

INSTANTIATE_TEST_SUITE_P(Codes, HammingLocatorTest, ::testing::ValuesIn(kLocators),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MakeEcc512ByteTest, WorkedValues) {
    Bytes ramp(512);
    for (size_t i = 0; i < 512; ++i) ramp[i] = static_cast<uint8_t>(i);
    struct Case {
        const char* name;
        Bytes data;
        int want;
    };
    const Case cases[] = {
        {"zeros", Bytes(512, 0), 0xFFFFFF},
        {"erased", Bytes(512, 0xFF), 0xFFFFFF},
        {"ramp", ramp, 0xFFFFFF},
        {"byte0FE", With(512, 0xFF, {{0, 0xFE}}), 0xAAAAAA},
        {"byte511Is7F", With(512, 0xFF, {{511, 0x7F}}), 0x555555},
    };
    for (const auto& c : cases) EXPECT_EQ(make_ecc_512byte(c.data.data()), c.want) << c.name;
}

TEST(MakeEcc512ByteTest, ThreeByteCode) {
    EXPECT_EQ(make_ecc_3byte(reinterpret_cast<const uint8_t*>("Bbt")), 0x1AA);
    EXPECT_EQ(make_ecc_3byte(reinterpret_cast<const uint8_t*>("1tb")), 0x30C);
    EXPECT_EQ(make_ecc_3byte(reinterpret_cast<const uint8_t*>("BbtX")),
              make_ecc_3byte(reinterpret_cast<const uint8_t*>("Bbt0")));
    int bits[9];
    parity_code(0xB1, bits);
    const int want[9] = {1, 0, 0, 0, 1, 1, 0, 1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bits[i], want[i]) << i;
}

TEST(YaffsTest, StreamsAndInterleaving) {
    Bytes zero(256, 0), one = With(256, 0, {{0, 0x01}});
    uint8_t dst[16];
    yaffs_ECCCalculate(zero.data(), zero.data(), dst);
    EXPECT_EQ(coderef::ToHex(dst, 16), "FF FF FF FF FF FF FF FF 00 00 00 00 00 00 FF FF");
    yaffs_ECCCalculate(one.data(), zero.data(), dst);
    EXPECT_EQ(coderef::ToHex(dst + 8, 6), "AA AA 00 2A 00 00");
    yaffs_ECCCalculate(zero.data(), one.data(), dst);
    EXPECT_EQ(coderef::ToHex(dst + 8, 6), "55 55 00 15 00 00");
    // A lone bit at byte 255 bit 7 lands in the plain LP and odd column halves.
    const Bytes last = With(256, 0, {{255, 0x80}});
    yaffs_ECCCalculate(last.data(), zero.data(), dst);
    EXPECT_EQ(coderef::ToHex(dst + 8, 6), "00 00 AA 80 0A AA");
}

TEST(YaffsTest, Imi6bSplitsWordsIntoOddAndEvenBits) {
    Bytes words(512, 0);
    uint8_t dst[16];
    words[0] = 0x02;
    EccGen_IMI6B(words.data(), dst);
    EXPECT_EQ(coderef::ToHex(dst + 8, 6), "AA AA 00 2A 00 00");
    words[0] = 0x01;
    EccGen_IMI6B(words.data(), dst);
    EXPECT_EQ(coderef::ToHex(dst + 8, 6), "55 55 00 15 00 00");

    Bytes a(256), b(256);
    words[7] = 0x80;  // word 3 bit 15 -> stream A byte 3 bit 7
    stream_split(words.data(), a.data(), b.data());
    EXPECT_EQ(a[3], 0x80);
    EXPECT_EQ(b[0], 0x01);
}

// Every bit of random words to its place: word bit 2j + 1 to A bit j, bit 2j to B bit j.
TEST(YaffsTest, StreamSplitMovesEveryBitOfRandomWords) {
    const Bytes words = coderef::Random(512, 41);
    Bytes a(256, 0xA5), b(256, 0xA5);
    stream_split(words.data(), a.data(), b.data());
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned w = words[2 * i] | (unsigned(words[2 * i + 1]) << 8);
        unsigned wantA = 0, wantB = 0;
        for (unsigned j = 0; j < 8; ++j) {
            if (w & (1u << (2 * j + 1))) wantA |= 1u << j;
            if (w & (1u << (2 * j))) wantB |= 1u << j;
        }
        ASSERT_EQ(a[i], wantA) << "word " << i;
        ASSERT_EQ(b[i], wantB) << "word " << i;
    }
}

TEST(ColumnParityTableTest, FollowsTheRule) {
    const uint8_t* t = ColumnParityTable();
    EXPECT_EQ(t[0x00], 0x00);
    EXPECT_EQ(t[0x01], 0x55);  // parity, CP0, CP2, CP4
    EXPECT_EQ(t[0x80], 0xA9);  // parity, CP1, CP3, CP5
    EXPECT_EQ(t[0xFF], 0x00);
    for (unsigned v = 0; v < 256; ++v) EXPECT_EQ(t[v] & 0x02, 0) << v;
}

}  // namespace
