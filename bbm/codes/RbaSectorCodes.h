// The spare codes of the reserved-block-area map pages, one per 512-byte sector, each a parameter
// set of a shared engine (no table is built per call):
//   - BCH-4 over GF(2^14), x^14 + x^12 + x^11 + x + 1: 512 data bytes then 9 spare bytes, MSB
//     first, 56 parity bits x^55 .. x^0 in 7 bytes, MSB first;
//   - BCH-4 over GF(2^13), x^13 + x^4 + x^3 + x + 1: 512 data bytes, 9 bytes 0xFF and four 0 bits
//     (k = 4172), MSB first; 7 bytes holding four 0 bits then x^51 .. x^0 (right-aligned);
//   - RS over GF(2^10) (Rs10()): a 528-byte sector's data bytes and spare bytes 0..5 as 518
//     one-byte symbols, the two bytes of each 16-bit little-endian word high byte first; the
//     check symbols R7 .. R0 as one 80-bit string cut into five 16-bit words stored
//     little-endian at spare bytes 6..15.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/codes/Bch.h"

namespace codes {

constexpr size_t kRbaSectorData = 512;
constexpr size_t kRbaBchSpareMessage = 9;  // spare bytes the BCH message takes
constexpr size_t kRbaBchEccBytes = 7;

const BchEncoder& RbaBch14Encoder();  // NarrowSense(14, 0x5803, 4)
const BchEncoder& RbaBch13Encoder();  // NarrowSense(13, 0x201B, 4)

// data: 512 bytes; spare: the 9 message bytes; ecc: 7 bytes out.
void RbaBch14Sector(const uint8_t* data, const uint8_t* spare, uint8_t* ecc);
// data: 512 bytes (the 9 spare message bytes are 0xFF); ecc: 7 bytes out.
void RbaBch13Sector(const uint8_t* data, uint8_t* ecc);
// sector: 528 bytes; writes bytes 518..527 (spare bytes 6..15) from bytes 0..517.
void RbaRs10Sector(uint8_t* sector);

}  // namespace codes
