// The BCH engine against the generators, parity bytes and codeword algebra the targets rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/codes/Bch.h"
#include "bbm/codes/GaloisField.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;
using coderef::Hex;

namespace {

// Generator from a hex number, bit i = coefficient of x^i.
std::vector<uint8_t> GenFromHex(const std::string& hex) {
    const Bytes be = Hex(hex.size() % 2 ? "0" + hex : hex);
    std::vector<uint8_t> g;
    for (size_t i = be.size(); i-- > 0;)
        for (int b = 0; b < 8; ++b) g.push_back((be[i] >> b) & 1);
    while (!g.empty() && g.back() == 0) g.pop_back();
    return g;
}

struct GeneratorCase {
    const char* name;
    unsigned m;
    uint32_t poly;
    unsigned t;
    const char* hex;  // empty: only the degree is known
    unsigned degree;
};

class BchGeneratorTest : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(BchGeneratorTest, MatchesPublishedGenerator) {
    const auto& c = GetParam();
    const auto g = BchGenerator(c.m, c.poly, c.t);
    EXPECT_EQ(g.size() - 1, c.degree);
    EXPECT_EQ(g.front(), 1);
    EXPECT_EQ(g.back(), 1);
    if (*c.hex) {
        EXPECT_EQ(g, GenFromHex(c.hex));
    }
}

// Each root alpha^1 .. alpha^2t of the code is a root of g (checked by slow evaluation).
TEST_P(BchGeneratorTest, VanishesAtTheDesignedRoots) {
    const auto& c = GetParam();
    const auto g = BchGenerator(c.m, c.poly, c.t);
    const std::vector<uint8_t> highFirst(g.rbegin(), g.rend());
    for (unsigned i = 1; i <= 2 * c.t; ++i)
        EXPECT_EQ(coderef::EvalBinary(highFirst, i, c.m, c.poly), 0u) << "alpha^" << i;
}

const GeneratorCase kGenerators[] = {
    {"m13t4", 13, 0x201B, 4, "14523043AB86AB", 52},
    {"m13t8", 13, 0x201B, 8, "115F914E07B0C138741C5C4FB23", 104},
    {"m13t12", 13, 0x201B, 12, "1E4873256115A56784A6940A4C6E6D7E1205E051", 156},
    {"m13t4Alt", 13, 0x25AF, 4, "1000061B19E2E9", 52},
    {"m13t4Poly2E91", 13, 0x2E91, 4, "1381A10BDA2D8F", 52},
    {"m14t18", 14, 0x402B, 18, "", 252},
    {"m14t30", 14, 0x402B, 30, "", 420},
    {"m14t12Alt", 14, 0x4443, 12, "", 168},
    {"m14t40", 14, 0x402B, 40, "", 560},
    {"m15t16", 15, 0x8003, 16, "", 240},
};

INSTANTIATE_TEST_SUITE_P(Codes, BchGeneratorTest, ::testing::ValuesIn(kGenerators),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BchGenerator, FourBitCodeOverGf16384HasTheListedExponents) {
    const unsigned ones[] = {0,  2,  4,  5,  6,  8,  9,  11, 12, 14, 16, 17, 18, 20, 21, 25,
                             26, 33, 35, 36, 37, 40, 41, 43, 47, 48, 51, 52, 53, 55, 56};
    std::vector<uint8_t> expected(57, 0);
    for (unsigned e : ones) expected[e] = 1;
    EXPECT_EQ(BchGenerator(14, 0x5803, 4), expected);
}

TEST(GaloisFieldTest, RejectsPolynomialsThatAreNotPrimitive) {
    EXPECT_THROW(GaloisField(8, 0x11B), std::invalid_argument);  // irreducible, alpha has order 51
    EXPECT_THROW(GaloisField(9, 0x11), std::invalid_argument);   // degree is not m
    EXPECT_NO_THROW(GaloisField(8, 0x11D));
}

// Parity bytes of the targets, each one engine plus one layout.
struct KnownAnswer {
    const char* name;
    unsigned m;
    uint32_t poly;
    unsigned t;
    BchLayout layout;
    Bytes data;
    const char* expected;
};

BchLayout Layout(BitOrder in, bool highFirst, BitOrder out) {
    BchLayout l;
    l.inputBits = in;
    l.highFirst = highFirst;
    l.outputBits = out;
    return l;
}

Bytes Fill(size_t n, uint8_t v) { return Bytes(n, v); }
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Abc() {
    Bytes d(2080, 0);
    d[0] = 'a';
    d[1] = 'b';
    d[2] = 'c';
    return d;
}
// Bytes 0..255 four times, then nine 0xFF.
Bytes Counting1033() {
    Bytes d(1033, 0xFF);
    for (size_t i = 0; i < 1024; ++i) d[i] = static_cast<uint8_t>(i);
    return d;
}

class BchKnownAnswerTest : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(BchKnownAnswerTest, GivesTheTargetsBytes) {
    const auto& c = GetParam();
    const Bytes want = Hex(c.expected);
    Bytes got(want.size(), 0xA5);
    BchEncoder::NarrowSense(c.m, c.poly, c.t)
        .Encode(c.data.data(), c.data.size(), c.layout, got.data(), got.size());
    EXPECT_EQ(coderef::ToHex(got), coderef::ToHex(want));
}

const auto kMsb = BitOrder::MsbFirst;
const auto kLsb = BitOrder::LsbFirst;

const KnownAnswer kKnownAnswers[] = {
    {"Chunk1kErased", 14, 0x402B, 18, Layout(kLsb, true, kLsb), Fill(1024, 0xFF),
     "4E 58 0C 7D 69 8F 04 46 3C 7C C2 8E 2A 3E E1 BA EF 92 DD EC E5 65 8C C8 8E F1 65 C0 03 33 "
     "D9 00"},
    {"Chunk1kZero", 14, 0x402B, 18, Layout(kLsb, true, kLsb), Fill(1024, 0x00),
     "00000000000000000000000000000000 00000000000000000000000000000000"},
    {"T8Erased", 13, 0x201B, 8, Layout(kMsb, true, kMsb), Fill(512, 0xFF),
     "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A"},
    {"T8LastBitIsTheGenerator", 13, 0x201B, 8, Layout(kMsb, true, kMsb),
     Concat(Fill(511, 0), {0x01}), "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23"},
    {"T12SectorErased", 14, 0x4443, 12, Layout(kLsb, true, kLsb), Fill(1033, 0xFF),
     "E5 70 D0 61 CE 39 8E 4F 90 F2 65 1C 92 78 B1 42 B3 54 9C B3 4B"},
    {"T8Lsb524Erased", 13, 0x201B, 8, Layout(kLsb, true, kLsb), Fill(524, 0xFF),
     "9C D3 A4 F7 6B B6 CD C8 80 0E C8 FA 47"},
    {"T8Lsb512Erased", 13, 0x201B, 8, Layout(kLsb, true, kLsb), Fill(512, 0xFF),
     "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"},
    {"BootRomAbc", 15, 0x8003, 16, Layout(kLsb, false, kMsb), Abc(),
     "09db07894a628d3447f6c24dca7bc33dedc016f73046fc314f677f02419b"},
    {"T4Gf16384BlankSector", 14, 0x5803, 4, Layout(kMsb, true, kMsb),
     Concat(Fill(512, 0x00), Fill(9, 0xFF)), "EE 94 23 4B A3 78 19"},
    {"InvertedPairsErased", 13, 0x201B, 8, kInvertedLe16Words, Fill(524, 0xFF),
     "FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
    // The two-group table's 4-bit code: 52 bits most significant first, then zero bits.
    {"T4Poly2E91Erased", 13, 0x2E91, 4, Layout(kMsb, true, kMsb), Fill(512, 0xFF),
     "E6 AB A8 AE 6F 98 90 00"},
    {"T4Poly2E91LastBitIsTheGenerator", 13, 0x2E91, 4, Layout(kMsb, true, kMsb),
     Concat(Fill(511, 0), {0x01}), "38 1A 10 BD A2 D8 F0 00"},
    {"T4Poly2E91Zero", 13, 0x2E91, 4, Layout(kMsb, true, kMsb), Fill(512, 0x00),
     "00 00 00 00 00 00 00 00"},
    {"T12SectorCounting", 14, 0x4443, 12, Layout(kLsb, true, kLsb), Counting1033(),
     "F4 05 AC 95 6D 59 43 03 B2 BC 99 49 80 19 54 3F 17 9E 6F D1 FD"},
};

INSTANTIATE_TEST_SUITE_P(Targets, BchKnownAnswerTest, ::testing::ValuesIn(kKnownAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// The inverted 16-bit-word form, bit by bit from its description: the message as little-endian
// words, each most significant bit first, every bit inverted; the parity bits from x^(r-1) down,
// inverted, then ones, packed most significant bit first into 16-bit words stored little-endian.
Bytes InvertedWordsReference(const Bytes& data, const std::vector<uint8_t>& g, size_t outBytes) {
    std::vector<uint8_t> bits;
    for (size_t w = 0; w + 1 < data.size(); w += 2) {
        const unsigned word = data[w] | (data[w + 1] << 8);
        for (int i = 15; i >= 0; --i) bits.push_back(((word >> i) & 1u) ^ 1u);
    }
    const auto rem = coderef::Remainder(bits, g);
    std::vector<uint8_t> out;
    for (size_t j = rem.size(); j-- > 0;) out.push_back(rem[j] ^ 1u);
    while (out.size() < outBytes * 8) out.push_back(1);
    Bytes bytes(outBytes, 0);
    for (size_t w = 0; w < outBytes / 2; ++w) {
        unsigned word = 0;
        for (unsigned i = 0; i < 16; ++i) word = (word << 1) | out[16 * w + i];
        bytes[2 * w] = static_cast<uint8_t>(word);
        bytes[2 * w + 1] = static_cast<uint8_t>(word >> 8);
    }
    return bytes;
}

TEST(BchInvertedWords, MatchesTheBitSerialFormOnTheTargetsLengths) {
    struct Case {
        unsigned t;
        const char* generatorHex;
        size_t bytes, outBytes;
    };
    const Case cases[] = {{8, "115F914E07B0C138741C5C4FB23", 524, 14},
                          {4, "14523043AB86AB", 520, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const auto g = GenFromHex(c.generatorHex);
        for (uint32_t seed : {1u, 2u, 3u}) {
            Bytes data = coderef::Random(c.bytes, seed);
            if (seed == 3) data.assign(c.bytes, 0x00);
            Bytes got(c.outBytes, 0xA5);
            BchEncoder::NarrowSense(13, 0x201B, c.t)
                .Encode(data.data(), data.size(), kInvertedLe16Words, got.data(), got.size());
            EXPECT_EQ(coderef::ToHex(got), coderef::ToHex(InvertedWordsReference(data, g, c.outBytes)))
                << "seed " << seed;
        }
    }
}

// The fast engine against the bit-serial division on random data of the lengths the targets use.
struct EngineCase {
    unsigned m;
    uint32_t poly;
    unsigned t;
    bool lsbFirst;
};

class BchEngineTest : public ::testing::TestWithParam<EngineCase> {};

TEST_P(BchEngineTest, EqualsBitSerialDivisionOnRandomData) {
    const auto& c = GetParam();
    const BchEncoder& enc = BchEncoder::NarrowSense(c.m, c.poly, c.t);
    const auto& g = enc.Generator();
    const unsigned r = enc.ParityBits();
    const size_t lengths[] = {1, 3, 7, 9, 512, 515, 518, 519, 520, 521, 524, 1024, 1033, 2080};
    for (size_t len : lengths) {
        const Bytes data = coderef::Random(len, static_cast<uint32_t>(len * 31 + r));
        const auto ref = coderef::Remainder(coderef::Bits(data, c.lsbFirst), g);
        BchLayout l;
        l.inputBits = c.lsbFirst ? BitOrder::LsbFirst : BitOrder::MsbFirst;
        Bytes out((r + 7) / 8);
        enc.Encode(data.data(), data.size(), l, out.data(), out.size());
        Bytes want(out.size(), 0);
        for (unsigned j = 0; j < r; ++j)  // x^(r-1) first, MSB first
            if (ref[r - 1 - j]) want[j / 8] |= static_cast<uint8_t>(0x80 >> (j % 8));
        ASSERT_EQ(coderef::ToHex(out), coderef::ToHex(want)) << "length " << len;
    }
}

// data + parity is a codeword: every syndrome at alpha^1 .. alpha^2t is 0, by slow evaluation;
// one flipped bit anywhere in it makes a syndrome non-zero.
TEST_P(BchEngineTest, ParityMakesACodewordThatOneBitFlipBreaks) {
    const auto& c = GetParam();
    const BchEncoder& enc = BchEncoder::NarrowSense(c.m, c.poly, c.t);
    const unsigned r = enc.ParityBits();
    const Bytes data = coderef::Random(64, r);
    BchEncoder::State s;
    enc.Reset(s);
    enc.Feed(s, data.data(), data.size());
    std::vector<uint8_t> word = coderef::Bits(data, false);
    for (unsigned j = 0; j < r; ++j) word.push_back(static_cast<uint8_t>(enc.Coefficient(s, r - 1 - j)));

    auto syndromesZero = [&](const std::vector<uint8_t>& w) {
        for (unsigned i = 1; i <= 2 * c.t; ++i)
            if (coderef::EvalBinary(w, i, c.m, c.poly) != 0) return false;
        return true;
    };
    EXPECT_TRUE(syndromesZero(word));
    for (size_t pos : {size_t(0), size_t(200), word.size() - r, word.size() - 1}) {
        auto bad = word;
        bad[pos] ^= 1;
        EXPECT_FALSE(syndromesZero(bad)) << "flip at " << pos;
    }
}

// Linearity: one flipped message bit moves the parity by the parity of that bit alone.
TEST_P(BchEngineTest, SingleBitFlipAddsThatBitsParity) {
    const auto& c = GetParam();
    const BchEncoder& enc = BchEncoder::NarrowSense(c.m, c.poly, c.t);
    const size_t outBytes = (enc.ParityBits() + 7) / 8;
    const Bytes data = coderef::Random(521, 7);
    Bytes base(outBytes), flipped(outBytes), alone(outBytes);
    const BchLayout l;
    enc.Encode(data.data(), data.size(), l, base.data(), outBytes);
    for (size_t bit : {size_t(0), size_t(1234), size_t(521 * 8 - 1)}) {
        Bytes d = data;
        d[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        Bytes e(data.size(), 0);
        e[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        enc.Encode(d.data(), d.size(), l, flipped.data(), outBytes);
        enc.Encode(e.data(), e.size(), l, alone.data(), outBytes);
        for (size_t j = 0; j < outBytes; ++j) EXPECT_EQ(flipped[j] ^ base[j], alone[j]);
    }
}

const EngineCase kEngines[] = {
    {13, 0x201B, 4, false}, {13, 0x201B, 8, false}, {13, 0x201B, 8, true},
    {13, 0x201B, 12, false}, {13, 0x25AF, 4, true},  {14, 0x402B, 18, true},
    {14, 0x4443, 12, true}, {14, 0x5803, 4, false},  {14, 0x402B, 24, false},
    {14, 0x402B, 40, false}, {15, 0x8003, 16, true},
};

INSTANTIATE_TEST_SUITE_P(Codes, BchEngineTest, ::testing::ValuesIn(kEngines),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return "m" + std::to_string(p.m) + "p" + std::to_string(p.poly) +
                                    "t" + std::to_string(p.t) + (p.lsbFirst ? "Lsb" : "Msb");
                         });

// Every layout option against the plain engine fed with the transformed bytes by hand; odd
// lengths take the byte-wise tail of the transform.
TEST(BchLayoutTest, InputAndOutputOptionsTransformAsDescribed) {
    const BchEncoder& enc = BchEncoder::NarrowSense(13, 0x201B, 4);  // 52 parity bits
    for (size_t len : {size_t(515), size_t(520), size_t(9)}) {
        const Bytes data = coderef::Random(len, static_cast<uint32_t>(len));
        Bytes manual = data;
        for (size_t i = 0; i + 1 < len; i += 2) std::swap(manual[i], manual[i + 1]);
        for (auto& b : manual) b = static_cast<uint8_t>(~b);
        uint8_t plain[8];
        enc.Encode(manual.data(), manual.size(), BchLayout{}, plain, 8);

        BchLayout l;
        l.swapInputPairs = true;
        l.invertInput = true;
        uint8_t got[8];
        enc.Encode(data.data(), data.size(), l, got, 8);
        EXPECT_EQ(coderef::ToHex(got, 8), coderef::ToHex(plain, 8)) << len;

        // Inverted parity, twelve 1 pad bits, pairs exchanged.
        l.invertParity = true;
        l.padBit = 1;
        l.swapOutputPairs = true;
        enc.Encode(data.data(), data.size(), l, got, 8);
        uint8_t want[8];
        for (int i = 0; i < 8; ++i) want[i] = static_cast<uint8_t>(~plain[i]);
        want[6] |= 0x0F;  // bits 52..55 are pad
        want[7] = 0xFF;
        for (int i = 0; i < 8; i += 2) std::swap(want[i], want[i + 1]);
        EXPECT_EQ(coderef::ToHex(got, 8), coderef::ToHex(want, 8)) << len;
    }
}

// Each of the eight input forms (bit order x inversion x pair exchange), on registers of one, two,
// four and nine words, against the bit-serial division of the bytes transformed by hand; the
// LSB-first forms run in the engine's reflected domain, odd lengths end in the byte-wise tail.
TEST(BchLayoutTest, EveryInputFormEqualsBitSerialDivision) {
    struct Code {
        unsigned m;
        uint32_t poly;
        unsigned t;
    };
    const Code codes[] = {{13, 0x201B, 4}, {13, 0x201B, 8}, {14, 0x402B, 18}, {14, 0x402B, 40}};
    for (const auto& c : codes) {
        const BchEncoder& enc = BchEncoder::NarrowSense(c.m, c.poly, c.t);
        const unsigned r = enc.ParityBits();
        for (size_t len : {size_t(9), size_t(520), size_t(1033)}) {
            const Bytes data = coderef::Random(len, static_cast<uint32_t>(len + r));
            for (unsigned form = 0; form < 8; ++form) {
                const bool lsb = form & 1, invert = form & 2, swap = form & 4;
                Bytes manual = data;
                if (swap)
                    for (size_t i = 0; i + 1 < len; i += 2) std::swap(manual[i], manual[i + 1]);
                if (invert)
                    for (auto& b : manual) b = static_cast<uint8_t>(~b);
                const auto ref = coderef::Remainder(coderef::Bits(manual, lsb), enc.Generator());
                Bytes want((r + 7) / 8, 0);
                for (unsigned j = 0; j < r; ++j)
                    if (ref[r - 1 - j]) want[j / 8] |= static_cast<uint8_t>(0x80 >> (j % 8));

                BchLayout l;
                l.inputBits = lsb ? BitOrder::LsbFirst : BitOrder::MsbFirst;
                l.invertInput = invert;
                l.swapInputPairs = swap;
                Bytes got(want.size(), 0xA5);
                enc.Encode(data.data(), len, l, got.data(), got.size());
                ASSERT_EQ(coderef::ToHex(got), coderef::ToHex(want))
                    << "r " << r << " length " << len << " form " << form;
            }
        }
    }
}

TEST(BchLayoutTest, LowFirstEmitsFromXToTheZero) {
    const BchEncoder& enc = BchEncoder::NarrowSense(13, 0x201B, 8);
    const Bytes data = coderef::Random(512, 3);
    BchEncoder::State s;
    enc.Reset(s);
    enc.Feed(s, data.data(), data.size());
    uint8_t out[16];
    enc.Pack(s, Layout(kMsb, false, kLsb), out, sizeof out);
    for (unsigned e = 0; e < 128; ++e) {
        const unsigned want = e < 104 ? enc.Coefficient(s, e) : 0;
        EXPECT_EQ((out[e / 8] >> (e % 8)) & 1u, want) << e;
    }
}

TEST(BchEncoderTest, FeedingInPiecesEqualsOneFeed) {
    const BchEncoder& enc = BchEncoder::NarrowSense(14, 0x402B, 18);
    const Bytes data = coderef::Random(1033, 11);
    BchEncoder::State whole, pieces;
    enc.Reset(whole);
    enc.Feed(whole, data.data(), data.size());
    enc.Reset(pieces);
    enc.Feed(pieces, data.data(), 13);
    enc.Feed(pieces, data.data() + 13, 1000);
    for (size_t i = 1013; i < data.size(); ++i) enc.FeedBits(pieces, data[i], 8);
    for (unsigned p = 0; p < enc.ParityBits(); ++p)
        ASSERT_EQ(enc.Coefficient(pieces, p), enc.Coefficient(whole, p)) << p;
}

TEST(BchEncoderTest, ExplicitGeneratorTimesXPlusOne) {
    // (x + 1) times the 4-error generator, degree 53: one more parity bit, an even-weight code.
    const auto g = GenFromHex("3CF650C4FC8BFD");
    const BchEncoder& enc = BchEncoder::ForGenerator(g);
    EXPECT_EQ(enc.ParityBits(), 53u);
    EXPECT_EQ(&enc, &BchEncoder::ForGenerator(g));
    const Bytes data = coderef::Random(512, 5);
    const auto ref = coderef::Remainder(coderef::Bits(data, false), g);
    BchEncoder::State s;
    enc.Reset(s);
    enc.Feed(s, data.data(), data.size());
    for (unsigned p = 0; p < 53; ++p) EXPECT_EQ(enc.Coefficient(s, p), ref[p]) << p;
}

TEST(BchEncoderTest, RejectsGeneratorsItCannotHold) {
    EXPECT_THROW(BchEncoder(std::vector<uint8_t>{1}), std::invalid_argument);
    EXPECT_THROW(BchEncoder(std::vector<uint8_t>{1, 0}), std::invalid_argument);
    EXPECT_THROW(BchEncoder(std::vector<uint8_t>(642, 1)), std::invalid_argument);
    EXPECT_EQ(&BchEncoder::NarrowSense(13, 0x201B, 8), &BchEncoder::NarrowSense(13, 0x201B, 8));
}

// The lookup that does not throw: the kept engine, or null for a set the engine refuses.
TEST(BchEncoderTest, FindNarrowSenseAnswersNullForRefusedParameters) {
    EXPECT_EQ(BchEncoder::FindNarrowSense(13, 0x201B, 8), &BchEncoder::NarrowSense(13, 0x201B, 8));
    EXPECT_EQ(BchEncoder::FindNarrowSense(13, 0x201B, 0), nullptr);      // t = 0
    EXPECT_EQ(BchEncoder::FindNarrowSense(13, 0x2001, 8), nullptr);      // not primitive
    EXPECT_EQ(BchEncoder::FindNarrowSense(14, 0x402B, 100), nullptr);    // r above 640
    EXPECT_EQ(BchEncoder::FindNarrowSense(13, 0x201B, 5000), nullptr);   // 2t past the length
}

}  // namespace
