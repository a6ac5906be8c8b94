// Two line-and-column parity codes read off one HammingSum pass.
//
// BitIndexCode: the 32-bit code of the HCC EFFS table page's spare area. Number the data bits
// k = 8 * byte + bit (the bit order of little-endian 32-bit words); the code is the XOR, over every
// bit that is 1, of 0xFFFF * (k + 1) mod 2^32: bits 16-31 the XOR of the indices k, bits 0-15 the
// XOR of their 16-bit complements. A single flipped bit k changes the code by 0xFFFF * (k + 1).
//
// LineColumnParity: the 4-byte parity of the Voicemate2 management page and address words,
// 00 A B C. With LPk(1) / LPk(0) the parity of the bytes whose index has bit k set / clear, over
// the address bits of the length (k < log2 len: 2 bits for 4 bytes, 7 for 128):
//   C bit 2k = LPk(0), bit 2k + 1 = LPk(1), k = 0..3;
//   B bit 2(k - 4) = LPk(0), bit 2(k - 4) + 1 = LPk(1), k = 4..6 (bits 6, 7 zero);
//   A bits 0..5 = CP0..CP5 of the XOR of all bytes (bits 6, 7 zero).
// Nothing is inverted. Bits beyond the length's address bits stay zero.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codes {

// bytes at most 8192 (the bit index fits 16 bits).
uint32_t BitIndexCode(const uint8_t* data, size_t bytes);

// len a power of two from 2 to 128; out[0..3] = 00 A B C.
void LineColumnParity(const uint8_t* data, size_t len, uint8_t out[4]);

}  // namespace codes
