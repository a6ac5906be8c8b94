// SmartMedia ECC: the 22-bit Hamming code of one 256-byte piece, three bytes P0, P1, P2.
//
// With LPk(1) / LPk(0) the parity of the bytes whose index has bit k set / clear (k = 0..7) and
// CP0..CP5 the column parities of the XOR of all bytes (Hamming.h):
//   P0 = ~(LP7(1) LP7(0) LP6(1) LP6(0) LP5(1) LP5(0) LP4(1) LP4(0)), bit 7 first;
//   P1 = ~(LP3(1) LP3(0) ... LP0(1) LP0(0)), bit 7 first;
//   P2 = ~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 1 1, bit 7 first.
// All-equal data (all 0x00, all 0xFF) and the ramp 0..255 give FF FF FF.
#pragma once

#include <cstdint>

namespace codes {

// 256 bytes at data -> ecc[0] = P0, ecc[1] = P1, ecc[2] = P2.
void SmartMediaEcc21(const uint8_t* data, uint8_t ecc[3]);

}  // namespace codes
