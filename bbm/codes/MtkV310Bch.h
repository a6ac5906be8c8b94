// The MTK controller's 4-bit BCH sector code of the V310 scheme: GF(2^13), x^13 + x^4 + x^3 +
// x + 1, t = 4, generator of degree 52.
//
// Sector (528 bytes as stored): 0-511 data, 512-519 the FDM bytes, 520-527 the ECC area. The
// message is bytes 0-519, each byte's bits LSB first, the first bit the highest power. The 52
// parity bits r51 .. r0 fill bytes 520-525 and bits 0-3 of byte 526, each byte from bit 0 up
// (r51 in bit 0 of byte 520, r0 in bit 3 of byte 526).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/codes/Bch.h"

namespace codes {

constexpr size_t kV310SectorBytes = 528;
constexpr size_t kV310MessageBytes = 520;  // data and FDM bytes
constexpr size_t kV310EccOffset = 520;

// The engine and layout behind this code (parity packed as 7 bytes, the last one's high nibble 0).
const BchEncoder& V310BchEncoder();
BchLayout V310BchLayout();

// Parity of sector bytes 0-519 written in place: changes bytes 520-525 and bits 0-3 of byte 526
// only; bits 4-7 of byte 526 and byte 527 keep their values. Allocates nothing and builds no
// table after the first call.
void make_ecc_512_4bit_v31(uint8_t* sector);

}  // namespace codes
