// The GF(2^13), t = 8 BCH library: records, encoder, tables and helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bbm/codes/Bch8Lib.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;

namespace {

TEST(Bch8Lib, InitializeFillsEveryField) {
    codeparams cp;
    std::memset(&cp, 0xEE, sizeof cp);
    decparams dp{0x12345678};
    EXPECT_EQ(initialize_BCH(&cp, &dp), 0);
    const uint32_t want[] = {13, 16, 104, 17, 8, 4096, 4200, 1, 525, 512, 13, 525, 512};
    const uint32_t got[] = {cp.m,         cp.syndromes,   cp.parity_bits, cp.two_t_plus_1,
                            cp.t,         cp.data_bits,   cp.code_bits,   cp.one,
                            cp.code_bytes, cp.data_bytes, cp.parity_bytes, cp.code_bytes2,
                            cp.data_bytes2};
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i + 1;
    EXPECT_EQ(coderef::ToHex(cp.genpoly, 13), "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23");
    EXPECT_EQ(cp.lut_rows, 256u);
    EXPECT_EQ(cp.lut_row_bytes, 13u);
    EXPECT_EQ(cp.lut_bits_per_step, 8u);
    EXPECT_EQ(cp.encode_lut, _encode_LUT_data());
    EXPECT_EQ(cp.field_order, 8191u);
    EXPECT_EQ(dp.unused, 0x12345678u);
}

TEST(Bch8Lib, BuildEncoderLeavesTheCallersFields) {
    codeparams cp;
    std::memset(&cp, 0, sizeof cp);
    cp.m = 13;
    cp.syndromes = 77;
    cp.field_order = 5;
    EXPECT_EQ(build_bch_encoder(&cp), 0);
    EXPECT_EQ(cp.syndromes, 77u);
    EXPECT_EQ(cp.field_order, 5u);
    EXPECT_EQ(cp.parity_bytes, 13u);
    EXPECT_EQ(cp.data_bits, 4096u);
    EXPECT_EQ(cp.encode_lut, _encode_LUT_data());
    free_bch_encoder(&cp);
}

TEST(Bch8Lib, ParityOfKnownBlocksWhateverTheOutputHeld) {
    codeparams cp;
    decparams dp;
    initialize_BCH(&cp, &dp);
    struct Case {
        Bytes data;
        const char* want;
    };
    Bytes last(512, 0);
    last[511] = 0x01;
    const Case cases[] = {
        {Bytes(512, 0x00), "00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {Bytes(512, 0xFF), "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A"},
        {last, "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23"},
    };
    for (const auto& c : cases) {
        uint8_t parity[13];
        std::memset(parity, 0x77, sizeof parity);
        bch_compute_checks(&cp, c.data.data(), parity);
        EXPECT_EQ(coderef::ToHex(parity, 13), c.want);
    }
}

// Row b of the table is b(x) x^104 mod g(x) by bit-serial division; and a caller's own copy of
// the table drives the byte-wise register to the same parity as the library's fast path.
TEST(Bch8Lib, EncodeTableFollowsItsRuleAndDrivesTheSameParity) {
    std::vector<uint8_t> g(105, 0);
    g[104] = 1;
    for (unsigned i = 0; i < 104; ++i) g[103 - i] = (_bgenpoly_data[i / 8] >> (7 - i % 8)) & 1;
    const uint8_t* lut = _encode_LUT_data();
    for (unsigned b = 0; b < 256; ++b) {
        const auto ref = coderef::Remainder(coderef::Bits(Bytes{static_cast<uint8_t>(b)}, false), g);
        for (unsigned i = 0; i < 104; ++i)
            ASSERT_EQ((lut[b * 13 + i / 8] >> (7 - i % 8)) & 1, ref[103 - i]) << b << "/" << i;
    }
    EXPECT_EQ(0, std::memcmp(lut + 13, _bgenpoly_data, 13));

    codeparams fast, own;
    decparams dp;
    initialize_BCH(&fast, &dp);
    own = fast;
    const std::vector<uint8_t> copy(lut, lut + 256 * 13);
    own.encode_lut = copy.data();
    const Bytes data = coderef::Random(512, 8);
    uint8_t a[13], b[13];
    bch_compute_checks(&fast, data.data(), a);
    bch_compute_checks(&own, data.data(), b);
    EXPECT_EQ(coderef::ToHex(a, 13), coderef::ToHex(b, 13));
}

TEST(Bch8Lib, FieldHelpers) {
    EXPECT_EQ(alphapower_explicit(0), 1u);
    EXPECT_EQ(alphapower_explicit(1), 2u);
    EXPECT_EQ(alphapower_explicit(13), 0x1Bu);
    EXPECT_EQ(alphapower_explicit(-1), 0x100Du);
    EXPECT_EQ(gfmul_explicit(alphapower_explicit(-1), 2), 1u);
    for (int i : {5, 777, 8190, -3, -9000}) {
        EXPECT_EQ(alphapower_explicit(i), alphapower_explicit(i + 8191)) << i;
        EXPECT_EQ(gfpow_explicit(0x1234, i), gfpow_explicit(0x1234, i + 8191)) << i;
        EXPECT_EQ(gfmul_explicit(gfpow_explicit(0x1234, i), gfpow_explicit(0x1234, -i)), 1u) << i;
        EXPECT_EQ(gfpow_explicit(2, i), alphapower_explicit(i)) << i;
    }
    EXPECT_EQ(gfpow_explicit(0, 0), 1u);
    EXPECT_EQ(gfmul_explicit(0x1FFF, 0x1FFF), coderef::GfMul(0x1FFF, 0x1FFF, 13, 0x201B));
    EXPECT_EQ(make_gf_tables(13, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(make_gf_tables(14, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(make_gf_explicit(13), 0);
    EXPECT_EQ(build_gf(12), -1);
    free_gf_tables();
}

TEST(Bch8Lib, BitArrayHelpers) {
    const uint8_t a[3] = {0xF0, 0x0F, 0xAA};
    const uint8_t b[3] = {0xFF, 0xFF, 0xFF};
    uint8_t out[3] = {0, 0, 0x99};
    xor_chunks_n(a, b, out, 12);  // two bytes
    EXPECT_EQ(coderef::ToHex(out, 3), "0F F0 99");

    struct Case {
        uint32_t shift;
        const char* want;
    };
    const uint8_t src[4] = {0x81, 0x42, 0x24, 0x18};
    for (const Case c : {Case{0, "81 42 24 18"}, Case{4, "14 22 41 80"}, Case{8, "42 24 18 00"},
                         Case{12, "22 41 80 00"}, Case{33, "00 00 00 00"}}) {
        uint8_t dst[4];
        shift_chunkarray_left(src, c.shift, dst, 32);
        EXPECT_EQ(coderef::ToHex(dst, 4), c.want) << c.shift;
    }
    uint8_t dst[4] = {1, 2, 3, 4};
    shift_chunkarray_left_limited(src, 0, dst, 32);
    EXPECT_EQ(coderef::ToHex(dst, 4), "01 02 03 04");
    shift_chunkarray_left_limited(src, 4, dst, 32);
    EXPECT_EQ(coderef::ToHex(dst, 4), "14 22 41 80");
}

}  // namespace
