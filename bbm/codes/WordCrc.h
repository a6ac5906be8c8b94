// The check word of the ZIMG block heads: the CRC-32 table of 0x04C11DB7 in its most-significant-
// bit-first form (T[i] = i(x) x^32 mod the polynomial: T[1] = 0x04C11DB7, T[128] = 0x690CE0EE)
// driven by the right-shifting update, one 32-bit word at a time:
//   c = ~w[0]; for each later word w: four times c = T[c & 0xFF] ^ (c >> 8), then c ^= w;
//   the check word is ~c.
// Table and shift direction do not belong together, so this is no catalogue CRC (and no
// CrcParams of Crc.h); the targets compute it this way and compare it as such. Words are values,
// not bytes: the result does not depend on host byte order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codes {

// The 256-entry table T.
const uint32_t* WordCrcTable();

// The check word of words[0 .. count - 1]; no words give 0.
uint32_t WordCheck(const uint32_t* words, size_t count);

// WordCheck over `bytes` bytes of words; a length that is not a whole number of words (or 0)
// gives 0xFFFFFFFF.
uint32_t crc32word(const uint32_t* words, size_t bytes);

}  // namespace codes
