// The software Hamming code of the dBBM header pages (FlashFX Pro 3.3 targets), a packing of
// HammingSum's sums over up to 512 bytes (index bits 0..8).
#pragma once

#include <cstddef>
#include <cstdint>

namespace codes {

// Bits 0..2 = CP1, CP3, CP5; bits 3 + k = LPk(1) and bits 15 + k = LPk(0) for k = 0..8; bits
// 12..14 = CP0, CP2, CP4; bits 24..31 zero. 512 bytes of 0x00 or 0xFF give 0.
uint32_t NANDCalcSwEcc(const uint8_t* data, size_t n);

// The three stored bytes of a sector's code: the low three bytes of NANDCalcSwEcc, inverted.
void SwEccStore(uint32_t code, uint8_t* out);

}  // namespace codes
