// The spare codes of the UBI erase-counter header pages, one per 512-byte sector:
//   - UbiBch4Sector: BCH-4 over GF(2^14) (the reserved-block-area code, RbaBch14Sector) of the
//     512 data bytes followed by nine erased spare bytes; 7 parity bytes, x^55 first, MSB first;
//   - UbiBch8Sector: BCH-8 over GF(2^13), x^13 + x^4 + x^3 + x + 1 (the Bch8Lib generator), the
//     sector taken byte 0 first, each byte least significant bit first, x^4095 first; 13 parity
//     bytes, x^103 first, each byte filled from bit 0 up. The target computes it by reversing the
//     sector and shifting it as one register, which comes to the same bits.
// The header CRC is codes::Crc over kCrc32LsbNoFinal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/codes/Bch.h"
#include "bbm/codes/Crc.h"

namespace codes {

constexpr size_t kUbiSectorBytes = 512;
constexpr size_t kUbiBch4Bytes = 7;
constexpr size_t kUbiBch8Bytes = 13;

// Reflected CRC-32 (0xEDB88320) from all ones without the final complement: the bitwise
// complement of the usual CRC-32 ("123456789": 0x340BC6D9).
constexpr CrcParams kCrc32LsbNoFinal = {32, 0xEDB88320u, true, 0xFFFFFFFFu, 0};

// data: 512 bytes; ecc: 7 bytes out.
void UbiBch4Sector(const uint8_t* data, uint8_t* ecc);
// data: 512 bytes; ecc: 13 bytes out.
void UbiBch8Sector(const uint8_t* data, uint8_t* ecc);

}  // namespace codes
