// BCH library over GF(2^13) for 8-bit correction: 13 parity bytes per 512 data bytes.
//
// Code: x^13 + x^4 + x^3 + x + 1 (0x201B), t = 8, generator of degree 104. Data byte 0 bit 7 is
// the highest power; parity byte 0 bit 7 is the coefficient of x^103. No inversion, no padding.
// Encoding only; the GF(2^13) helpers and bit-array helpers complete the library's interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codes {

// Code-parameter record, fields in the library's order.
struct codeparams {
    uint32_t m;                 // 13
    uint32_t syndromes;         // 2t = 16
    uint32_t parity_bits;       // 104
    uint32_t two_t_plus_1;      // 17
    uint32_t t;                 // 8
    uint32_t data_bits;         // 4096
    uint32_t code_bits;         // 4200
    uint32_t one;               // 1
    uint32_t code_bytes;        // 525
    uint32_t data_bytes;        // 512
    uint32_t parity_bytes;      // 13, also the encode table's row length
    uint32_t code_bytes2;       // 525
    uint32_t data_bytes2;       // 512
    uint8_t genpoly[13];        // copy of _bgenpoly_data
    uint32_t lut_rows;          // 256
    uint32_t lut_row_bytes;     // 13
    uint32_t lut_bits_per_step; // 8
    const uint8_t* encode_lut;  // _encode_LUT_data()
    uint32_t field_order;       // 8191
};

// Decoder state the callers carry alongside; the library never touches it.
struct decparams {
    uint32_t unused;
};

// g(x) without x^104, highest coefficient first: 15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23.
extern const uint8_t _bgenpoly_data[13];
// 256 rows of 13 bytes: row b = b(x) * x^104 mod g(x) (bit 7 of b is x^7), generator bit order.
const uint8_t* _encode_LUT_data();

int initialize_BCH(codeparams* cp, decparams* dp);
int build_bch_encoder(codeparams* cp);
// Parity of data_bits / 8 bytes into parity_bytes bytes (cleared first).
void bch_compute_checks(const codeparams* cp, const uint8_t* data, uint8_t* parity);
void free_bch_encoder(codeparams* cp);

int make_gf_tables(int m, int** exp_table, int** log_table, int** extra_table, int size);
int make_gf_explicit(int m);
int build_gf(int m);
void free_gf_tables();
uint32_t gfmul_explicit(uint32_t a, uint32_t b);
uint32_t alphapower_explicit(int i);
uint32_t gfpow_explicit(uint32_t a, int i);

// Bit arrays: most significant byte first, nbits bits in ceil(nbits / 8) bytes.
void xor_chunks_n(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t nbits);
void shift_chunkarray_left(const uint8_t* src, uint32_t shift, uint8_t* dst, uint32_t nbits);
void shift_chunkarray_left_limited(const uint8_t* src, uint32_t shift, uint8_t* dst,
                                   uint32_t nbits);

}  // namespace codes
