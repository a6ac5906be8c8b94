// BCH ECC of 32 bytes per 1024-byte chunk, as the table family's NAND controller expects it.
//
// Code: GF(2^14), x^14 + x^5 + x^3 + x + 1, t = 18, generator of degree 252 (g_1); a t = 30
// generator of degree 420 (g_2) exists for bch_encoder's selector. Message bit i is bit i%8 of
// chunk byte i/8 and message bit 0 is the highest power; parity bit j (coefficient of x^(251-j))
// goes to bit j%8 of ECC byte j/8; bits 4-7 of ECC byte 31 are 0.
//
// Page layout of a table page (2048-byte main area, 2112-byte page):
//   0-1023 chunk 0 | 1024-1055 its ECC | 1056-2079 chunk 1 | 2080-2111 its ECC
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/codes/Bch.h"

namespace codes {

constexpr size_t kBch1kChunkBytes = 1024;
constexpr size_t kBch1kEccBytes = 32;
constexpr size_t kBch1kSlotBytes = kBch1kChunkBytes + kBch1kEccBytes;  // 1056

// The engine and layout behind this code, for schemes that need the parts.
const BchEncoder& Bch1kEncoder();
BchLayout Bch1kLayout();

// 1024 data bytes in, 32 ECC bytes out; data unchanged. Needs no host memory.
void Ecc_bch_1kIn_Out32Byte(const uint8_t* data, uint8_t* ecc);

// Generator tables, one byte (0/1) per coefficient, entry i = coefficient of x^(deg - i):
// g_1 has 253 entries (t = 18), g_2 421 entries (t = 30).
const uint8_t* g_1();
const uint8_t* g_2();

// One byte per bit: the k message bits, then the n - k parity bits (highest power first).
// selector 0 takes g_1, any other g_2. When n - k is not the generator's degree the division
// runs with a register of n - k entries as the bit-serial form defines it (coefficients past
// the table read as 0).
void bch_encoder(uint8_t* codeword, const uint8_t* message, int selector, int k, int n);
void bch_encoder(uint8_t* codeword, const uint8_t* message, int k, int n);  // always g_1

// Each byte to eight entries (0/1), least significant bit first; and back.
void data_expand_to_bit(const uint8_t* bytes, uint8_t* bits, size_t byteCount);
void data_contract_to_byte(const uint8_t* bits, uint8_t* bytes, size_t byteCount);

// The 2112-byte layout in place: ECC of bytes 0-1023 and 1024-2047, bytes 1024-2047 move to
// 1056-2079, ECC fields at 1024 and 2080. Bytes from 2112 on are not touched.
void GenEccReConstruct(uint8_t* page);

// The same layout built over a 0xFF page of pageBytes: chunk c (1024 bytes at 1024 c) and its
// ECC go to 1056 c; the result replaces the page. Only chunks that fit whole in the page are
// placed (chunks is clipped to pageBytes / 1056).
void CalculateECC(uint8_t* page, size_t pageBytes, size_t chunks);

}  // namespace codes
