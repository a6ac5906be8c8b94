#include "bbm/codes/Bch8Lib.h"

#include <cstring>
#include <vector>

#include "bbm/codes/Bch.h"

namespace codes {

namespace {

constexpr uint32_t kPoly = 0x201B;
constexpr uint32_t kOrder = 8191;
constexpr uint32_t kParityBytes = 13;

const BchEncoder& Engine() { return BchEncoder::NarrowSense(13, kPoly, 8); }

BchLayout PlainLayout() { return BchLayout{}; }

void FillEncoderFields(codeparams* cp) {
    std::memcpy(cp->genpoly, _bgenpoly_data, sizeof cp->genpoly);
    cp->lut_rows = 256;
    cp->lut_row_bytes = kParityBytes;
    cp->lut_bits_per_step = 8;
    cp->encode_lut = _encode_LUT_data();
    cp->code_bits = 4200;
    cp->data_bits = 4096;
    cp->parity_bits = 104;
    cp->code_bytes = 525;
    cp->data_bytes = 512;
    cp->parity_bytes = kParityBytes;
}

uint32_t TimesAlpha(uint32_t r) {
    r <<= 1;
    if (r & 0x2000) r ^= kPoly;
    return r & 0x1FFF;
}

uint32_t ReduceExponent(int i) {
    const int n = static_cast<int>(kOrder);
    return static_cast<uint32_t>(((i % n) + n) % n);
}

}  // namespace

const uint8_t _bgenpoly_data[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                                    0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};

const uint8_t* _encode_LUT_data() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(256 * kParityBytes);
        const BchEncoder& enc = Engine();
        for (unsigned b = 0; b < 256; ++b) {
            const uint8_t byte = static_cast<uint8_t>(b);
            enc.Encode(&byte, 1, PlainLayout(), &t[b * kParityBytes], kParityBytes);
        }
        return t;
    }();
    return table.data();
}

int initialize_BCH(codeparams* cp, decparams*) {
    cp->m = 13;
    cp->syndromes = 16;
    cp->two_t_plus_1 = 17;
    cp->t = 8;
    cp->one = 1;
    cp->code_bytes2 = 525;
    cp->data_bytes2 = 512;
    cp->field_order = kOrder;
    FillEncoderFields(cp);
    return 0;
}

int build_bch_encoder(codeparams* cp) {
    FillEncoderFields(cp);
    return 0;
}

void bch_compute_checks(const codeparams* cp, const uint8_t* data, uint8_t* parity) {
    const size_t bytes = cp->data_bits / 8;
    const size_t rowBytes = cp->parity_bytes;
    if (cp->encode_lut == _encode_LUT_data() && rowBytes == kParityBytes &&
        cp->parity_bits == 104) {
        Engine().Encode(data, bytes, PlainLayout(), parity, kParityBytes);
        return;
    }
    // A caller-supplied table: the byte-wise register as the table defines it.
    std::vector<uint8_t> p(rowBytes, 0);
    for (size_t i = 0; i < bytes && rowBytes; ++i) {
        const uint8_t x = static_cast<uint8_t>(p[0] ^ data[i]);
        std::memmove(p.data(), p.data() + 1, rowBytes - 1);
        p[rowBytes - 1] = 0;
        const uint8_t* row = cp->encode_lut + size_t(x) * rowBytes;
        for (size_t j = 0; j < rowBytes; ++j) p[j] ^= row[j];
    }
    if (rowBytes) std::memcpy(parity, p.data(), rowBytes);
}

void free_bch_encoder(codeparams*) {}

int make_gf_tables(int m, int**, int**, int**, int) { return m == 13 ? 0 : -1; }
int make_gf_explicit(int m) { return m == 13 ? 0 : -1; }
int build_gf(int m) { return m == 13 ? 0 : -1; }
void free_gf_tables() {}

uint32_t gfmul_explicit(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    while (a) {
        if (a & 1) r ^= b;
        a >>= 1;
        const bool top = (b & 0x1000) != 0;
        b = (b << 1) ^ (top ? kPoly : 0);
    }
    return r & 0x1FFF;
}

uint32_t alphapower_explicit(int i) {
    const uint32_t e = ReduceExponent(i);
    uint32_t r = 1;
    for (int k = 12; k >= 0; --k) {
        r = gfmul_explicit(r, r);
        if (e & (1u << k)) r = TimesAlpha(r);
    }
    return r;
}

uint32_t gfpow_explicit(uint32_t a, int i) {
    uint32_t e = ReduceExponent(i);
    if (e == 0) return 1;
    uint32_t r = 1;
    while (e) {
        if (e & 1) r = gfmul_explicit(r, a);
        a = gfmul_explicit(a, a);
        e >>= 1;
    }
    return r;
}

void xor_chunks_n(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t nbits) {
    const uint32_t bytes = (nbits + 7) / 8;
    for (uint32_t j = 0; j < bytes; ++j) out[j] = static_cast<uint8_t>(a[j] ^ b[j]);
}

void shift_chunkarray_left(const uint8_t* src, uint32_t shift, uint8_t* dst, uint32_t nbits) {
    const uint32_t bytes = (nbits + 7) / 8;
    if (bytes == 0) return;
    const uint32_t q = shift / 8;
    const uint32_t r = shift % 8;
    if (q >= bytes) {
        std::memset(dst, 0, bytes);
        return;
    }
    std::memmove(dst, src + q, bytes - q);
    std::memset(dst + (bytes - q), 0, q);
    if (r == 0) return;
    for (uint32_t j = 0; j + 1 < bytes; ++j)
        dst[j] = static_cast<uint8_t>((dst[j] << r) | (dst[j + 1] >> (8 - r)));
    dst[bytes - 1] = static_cast<uint8_t>(dst[bytes - 1] << r);
}

void shift_chunkarray_left_limited(const uint8_t* src, uint32_t shift, uint8_t* dst,
                                   uint32_t nbits) {
    const uint32_t bytes = (nbits + 7) / 8;
    const uint32_t r = shift % 8;
    if (bytes == 0 || r == 0) return;
    for (uint32_t j = 0; j + 1 < bytes; ++j)
        dst[j] = static_cast<uint8_t>((src[j] << r) | (src[j + 1] >> (8 - r)));
    dst[bytes - 1] = static_cast<uint8_t>(src[bytes - 1] << r);
}

}  // namespace codes
