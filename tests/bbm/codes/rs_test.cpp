// The Reed-Solomon engine and its two target forms: GF(2^10) check bytes per 512 bytes and the
// GF(2^9) NFC sector ECC.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bbm/codes/NfcRs9.h"
#include "bbm/codes/ReedSolomon.h"
#include "bbm/codes/Rs10.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;

namespace {

// Long division of the symbol polynomial by g, symbol by symbol, with the test's own field.
std::vector<uint32_t> SlowRemainder(const std::vector<uint32_t>& msg, unsigned m, uint32_t poly,
                                    unsigned roots) {
    std::vector<uint32_t> g{1};  // g[i] = coefficient of x^i
    for (unsigned j = 1; j <= roots; ++j) {
        const uint32_t a = coderef::GfPowAlpha(j, m, poly);
        std::vector<uint32_t> n(g.size() + 1, 0);
        for (size_t i = 0; i < g.size(); ++i) {
            n[i + 1] ^= g[i];
            n[i] ^= coderef::GfMul(g[i], a, m, poly);
        }
        g.swap(n);
    }
    std::vector<uint32_t> work(msg);
    work.resize(msg.size() + roots, 0);  // work[k] = coefficient of x^(size - 1 - k)
    for (size_t k = 0; k < msg.size(); ++k) {
        const uint32_t c = work[k];
        if (!c) continue;
        for (unsigned l = 0; l <= roots; ++l) work[k + l] ^= coderef::GfMul(c, g[roots - l], m, poly);
    }
    std::vector<uint32_t> r(roots);
    for (unsigned i = 0; i < roots; ++i) r[i] = work[work.size() - 1 - i];
    return r;
}

std::vector<uint16_t> Unpack10(const uint8_t* ecc) {
    std::vector<uint16_t> r(8);
    UnpackSymbols(ecc, 10, 10, BitOrder::LsbFirst, r.data(), 8);
    return r;
}

TEST(Rs10Test, GeneratorAsLogarithmsAndValues) {
    const ReedSolomon& rs = Rs10();
    const unsigned logs[8] = {36, 567, 403, 407, 607, 398, 385, 540};
    const unsigned values[8] = {836, 587, 58, 928, 663, 323, 51, 510};
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(rs.GeneratorCoefficient(i), values[i]) << i;
        EXPECT_EQ(rs.Field().Log(rs.GeneratorCoefficient(i)), logs[i]) << i;
    }
    EXPECT_EQ(rs.GeneratorCoefficient(8), 1u);
}

TEST(Rs10Test, WorkedValues) {
    uint8_t ecc[10];
    const Bytes zeros(512, 0), erased(512, 0xFF);
    Compute512_ReedSolomon(zeros.data(), ecc);
    EXPECT_EQ(coderef::ToHex(ecc, 10), "00 00 00 00 00 00 00 00 00 00");
    Compute512_ReedSolomon(erased.data(), ecc);
    EXPECT_EQ(coderef::ToHex(ecc, 10), "3F 27 56 F5 29 D8 61 D9 9D 14");
}

// The data symbols and r0..r7 form a codeword vanishing at alpha^1..alpha^8 (slow evaluation),
// the engine equals plain long division, and the code is linear.
TEST(Rs10Test, CodewordDivisionAndLinearity) {
    const Bytes a = coderef::Random(512, 1), b = coderef::Random(512, 2);
    uint8_t ea[10], eb[10], ex[10];
    Compute512_ReedSolomon(a.data(), ea);
    Compute512_ReedSolomon(b.data(), eb);
    Bytes x(512);
    for (size_t i = 0; i < 512; ++i) x[i] = a[i] ^ b[i];
    Compute512_ReedSolomon(x.data(), ex);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ex[i], ea[i] ^ eb[i]) << i;

    const auto r = Unpack10(ea);
    std::vector<uint32_t> word(a.begin(), a.end());
    EXPECT_EQ(SlowRemainder(word, 10, 0x409, 8), std::vector<uint32_t>(r.begin(), r.end()));
    for (int i = 7; i >= 0; --i) word.push_back(r[i]);
    for (unsigned j = 1; j <= 8; ++j) EXPECT_EQ(coderef::EvalSymbols(word, j, 10, 0x409), 0u) << j;
    word[100] ^= 1;
    EXPECT_NE(coderef::EvalSymbols(word, 1, 10, 0x409), 0u);
}

TEST(Rs10Test, EngineEqualsLongDivisionOnRandomSymbols) {
    const ReedSolomon& rs = ReedSolomon::Get(10, 0x409, 8);
    for (size_t len : {size_t(1), size_t(8), size_t(518), size_t(522)}) {
        const Bytes raw = coderef::Random(2 * len, static_cast<uint32_t>(len));
        std::vector<uint16_t> sym(len);
        std::vector<uint32_t> ref(len);
        for (size_t i = 0; i < len; ++i) ref[i] = sym[i] = (raw[2 * i] | raw[2 * i + 1] << 8) & 0x3FF;
        uint16_t r[8];
        rs.Encode(sym.data(), len, r);
        const auto want = SlowRemainder(ref, 10, 0x409, 8);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(r[i], want[i]) << len << "/" << i;
    }
}

TEST(Rs10Test, InvertedFormErasedAndAgainstThePlainCode) {
    uint8_t ecc[10];
    const Bytes erased(512, 0xFF);
    Rs10InvertedEcc(erased.data(), erased.size(), ecc);
    EXPECT_EQ(coderef::ToHex(ecc, 10), "FF FF FF FF FF FF FF FF FF FF");
    // Inverting the data and the check symbols and reversing their order.
    const Bytes d = coderef::Random(8, 4);
    Bytes inv(d);
    for (auto& v : inv) v = static_cast<uint8_t>(~v);
    uint16_t r[8];
    Rs10().EncodeBytes(inv.data(), inv.size(), r);
    Rs10InvertedEcc(d.data(), d.size(), ecc);
    const auto got = Unpack10(ecc);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], (r[7 - i] ^ 0x3FF)) << i;
}

TEST(Rs10Test, CoPacksAndCarriesLeftoverBits) {
    const int syms[8] = {0x3FF, 0x001, 0x200, 0x155, 0x2AA, 0x000, 0x3FF, 0x123};
    uint8_t whole[10];
    co(syms, whole, 8);
    uint16_t s16[8];
    for (int i = 0; i < 8; ++i) s16[i] = static_cast<uint16_t>(syms[i]);
    uint8_t want[10];
    PackSymbols(s16, 8, 10, BitOrder::LsbFirst, want);
    EXPECT_EQ(coderef::ToHex(whole, 10), coderef::ToHex(want, 10));
    EXPECT_EQ(whole[0], 0xFF);
    EXPECT_EQ(whole[1], 0x07);  // bits 8, 9 of r0 and bits 0..5 of r1

    uint8_t split[10];
    std::memset(split, 0xEE, sizeof split);
    co(syms, split, 3);          // 30 bits: three bytes out, six bits held back
    co(syms + 3, split + 3, 5);  // 50 more bits: seven bytes, nothing left
    EXPECT_EQ(coderef::ToHex(split, 10), coderef::ToHex(want, 10));
}

// Both stream orders round-trip, a short last symbol included, and place bits as described.
TEST(SymbolPackingTest, StreamOrders) {
    const uint16_t syms[5] = {0x3FF, 0x001, 0x2AA, 0x155, 0x0F0};
    for (BitOrder order : {BitOrder::LsbFirst, BitOrder::MsbFirst}) {
        uint8_t out[7];
        EXPECT_EQ(PackSymbols(syms, 5, 10, order, out), 7u);
        uint16_t back[5];
        UnpackSymbols(out, 7, 10, order, back, 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(back[i], syms[i]) << i;
    }
    uint8_t msb[7];
    PackSymbols(syms, 5, 10, BitOrder::MsbFirst, msb);
    EXPECT_EQ(msb[0], 0xFF);        // top 8 bits of 0x3FF
    EXPECT_EQ(msb[1], 0xC0);        // its low 2 bits, then the top 6 bits of 0x001
    EXPECT_EQ(msb[5], 0x3C);        // 0x0F0 = 00111100 00
    EXPECT_EQ(msb[6], 0x00);        // its last two bits, then six pad bits
    uint16_t shortLast[2];
    const uint8_t stream[2] = {0xFF, 0x81};  // 16 bits: one 9-bit symbol and 7 bits left
    UnpackSymbols(stream, 2, 9, BitOrder::LsbFirst, shortLast, 2);
    EXPECT_EQ(shortLast[0], 0x1FF);
    EXPECT_EQ(shortLast[1], 0x40);
    UnpackSymbols(stream, 2, 9, BitOrder::MsbFirst, shortLast, 2);
    EXPECT_EQ(shortLast[0], 0x1FF);   // 11111111 1
    EXPECT_EQ(shortLast[1], 0x004);   // 0000001 then two missing 0 bits
}

TEST(Rs10Test, SolomonEccTakesSymbolsLowestPowerFirst) {
    const Bytes d = coderef::Random(512, 6);
    std::vector<int> syms(512);
    for (int k = 0; k < 512; ++k) syms[k] = d[511 - k];
    uint8_t a[10], b[10];
    SolomonECC(syms.data(), a);
    Compute512_ReedSolomon(d.data(), b);
    EXPECT_EQ(coderef::ToHex(a, 10), coderef::ToHex(b, 10));
    std::vector<int> erased(512, 0x3FF);
    SolomonECC(erased.data(), a);
    EXPECT_EQ(coderef::ToHex(a, 10), "FF FF FF FF FF FF FF FF FF FF");
}

TEST(Rs10Test, FieldObjectMultipliesByReduction) {
    const BinaryGaloisField f;
    for (uint32_t a : {1u, 2u, 0x3FFu, 0x155u})
        for (uint32_t b : {1u, 3u, 0x200u, 0x2AAu})
            EXPECT_EQ(f.Multiply(a, b).Value(), coderef::GfMul(a, b, 10, 0x409)) << a << "*" << b;
    EXPECT_EQ(f.AlphaFromIndex(0).Value(), 1u);
    EXPECT_EQ(f.AlphaFromIndex(1023).Value(), 1u);
    EXPECT_EQ(f.AlphaFromIndex(10).Value(), 0x009u);
    EXPECT_EQ(BinaryGaloisFieldElement(0x200).Order(), 9);
    EXPECT_EQ(BinaryGaloisFieldElement(1).Order(), 0);
}

// NFC sector code.
Bytes Sector(uint8_t fill) { return Bytes(kNfcSectorBytes, fill); }

TEST(NfcRs9Test, ReferenceRows) {
    Bytes bbt0 = Sector(0xFF);
    std::memcpy(&bbt0[512], "Bbt0", 4);
    bbt0[516] = 0x01;
    Bytes mirror = bbt0;
    std::memcpy(&mirror[512], "1tbB", 4);
    struct Case {
        const char* name;
        Bytes sector;
        const char* want;
    };
    const Case cases[] = {
        {"erased", Sector(0xFF), "FF FF FF FF FF FF FF FF FF"},
        {"zeros", Sector(0x00), "0F BD B0 78 C0 40 41 B5 28"},
        {"main", bbt0, "C8 7C A1 AC F5 D9 62 B7 EB"},
        {"mirror", mirror, "C8 2B 8B C6 30 9A EB 9B 35"},
    };
    for (const auto& c : cases) {
        uint8_t ecc[9];
        ECC_NfcRS_9BYTE(c.sector.data(), ecc);
        EXPECT_EQ(coderef::ToHex(ecc, 9), c.want) << c.name;
    }
}

TEST(NfcRs9Test, EveryCoveredBitCountsAndNothingAfterIt) {
    const Bytes base = coderef::Random(kNfcSectorBytes, 9);
    uint8_t ref[9], ecc[9];
    ECC_NfcRS_9BYTE(base.data(), ref);
    for (size_t byte : {size_t(0), size_t(511), size_t(512), size_t(518)}) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            Bytes s = base;
            s[byte] ^= static_cast<uint8_t>(1u << bit);
            ECC_NfcRS_9BYTE(s.data(), ecc);
            EXPECT_NE(0, std::memcmp(ecc, ref, 9)) << byte << "." << bit;
        }
    }
    Bytes s = base;
    for (size_t i = 519; i < kNfcSectorBytes; ++i) s[i] ^= 0x5A;
    ECC_NfcRS_9BYTE(s.data(), ecc);
    EXPECT_EQ(0, std::memcmp(ecc, ref, 9));
}

// The 462 symbols (inverted bytes, 9-bit LSB-first cuts) and the remainder form a codeword.
TEST(NfcRs9Test, SymbolsAndRemainderFormACodeword) {
    const Bytes s = coderef::Random(kNfcSectorBytes, 12);
    Bytes inv(s.begin(), s.begin() + 519);
    for (auto& v : inv) v = static_cast<uint8_t>(~v);
    std::vector<uint32_t> word;
    for (size_t j = 0; j < 462; ++j) {
        uint32_t v = 0;
        for (unsigned t = 0; t < 9; ++t) {
            const size_t k = 9 * j + t;
            if (k < 519 * 8) v |= uint32_t((inv[k / 8] >> (k % 8)) & 1) << t;
        }
        word.push_back(v);
    }
    uint8_t ecc[9];
    ECC_NfcRS_9BYTE(s.data(), ecc);
    // Undo the output form: invert, then registers r7..r0 LSB first.
    uint8_t raw[9];
    for (int i = 0; i < 9; ++i) raw[i] = static_cast<uint8_t>(~ecc[i]);
    uint16_t regs[8];
    UnpackSymbols(raw, 9, 9, BitOrder::LsbFirst, regs, 8);  // regs[0] = r7
    for (int i = 0; i < 8; ++i) word.push_back(regs[i]);
    for (unsigned j = 1; j <= 8; ++j) EXPECT_EQ(coderef::EvalSymbols(word, j, 9, 0x211), 0u) << j;
}

TEST(NfcRs9Test, TablesAndGenerator) {
    const uint32_t* e = dec2gf();
    const uint32_t* l = gf2dec();
    EXPECT_EQ(e[0], 1u);
    EXPECT_EQ(e[8], 256u);
    EXPECT_EQ(e[9], 17u);
    EXPECT_EQ(e[511], 1u);
    EXPECT_EQ(l[0], 0u);
    EXPECT_EQ(l[1], 511u);
    for (uint32_t i = 1; i < 511; ++i) ASSERT_EQ(l[e[i]], i);
    const unsigned logs[8] = {36, 427, 227, 130, 112, 121, 209, 400};
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(NfcRs9().Field().Log(NfcRs9().GeneratorCoefficient(i)), logs[i]);
}

TEST(NfcRs9Test, CallerFormsPlaceTheSameBytes) {
    Bytes page = coderef::Random(2112, 13);
    uint8_t ecc[9];
    ECC_NfcRS_9BYTE(page.data() + 1056, ecc);

    uint8_t out[9];
    const Bytes before = page;
    EXPECT_EQ(ComputeNFC_ECC_IMX35(page.data(), out, 1056), 0);
    EXPECT_EQ(coderef::ToHex(out, 9), coderef::ToHex(ecc, 9));
    EXPECT_EQ(page, before);

    uint8_t spare[16];
    std::memset(spare, 0x11, sizeof spare);
    EXPECT_EQ(calc_ecc(page.data() + 1056, spare), 0);
    EXPECT_EQ(coderef::ToHex(spare, 7), "11 11 11 11 11 11 11");
    EXPECT_EQ(coderef::ToHex(spare + 7, 9), coderef::ToHex(ecc, 9));

    // calc_spare packs registers r0..r7 (r7 first) and stores them inverted from byte 519.
    const uint32_t regs[8] = {0x1FF, 0x000, 0x155, 0x0AA, 0x100, 0x001, 0x0F0, 0x10F};
    Bytes sector = Sector(0x00);
    EXPECT_EQ(calc_spare(0, 4, regs, sector.data()), 0);
    uint16_t ordered[8];
    for (int i = 0; i < 8; ++i) ordered[i] = static_cast<uint16_t>(regs[7 - i]);
    uint8_t want[9];
    PackSymbols(ordered, 8, 9, BitOrder::LsbFirst, want);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(sector[519 + i], static_cast<uint8_t>(~want[i])) << i;
    EXPECT_EQ(sector[518], 0x00);
    EXPECT_EQ(sector[519], static_cast<uint8_t>(~0x0F));  // low 8 bits of r7 = 0x10F
    Bytes untouched = Sector(0x00);
    calc_spare(1, 4, regs, untouched.data());
    EXPECT_EQ(untouched, Sector(0x00));
    calc_spare(4, regs, untouched.data());
    EXPECT_EQ(untouched, sector);
}

}  // namespace
