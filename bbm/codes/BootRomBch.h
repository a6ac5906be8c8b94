// BCH code the boot ROM checks its relocation table page with: GF(2^15), x^15 + x + 1, t = 16,
// generator of degree 240. 2080 message bytes (the 2048-byte main area and spare bytes 0-31),
// 30 parity bytes.
//
// Bit order: bit k of message byte j is the coefficient of x^(16879 - 8j - k), so byte 0 bit 0
// is the highest power; parity byte j holds the remainder's coefficients x^(8j) in bit 7 down to
// x^(8j+7) in bit 0. Where the parity goes in the spare area (reversed, at 32-61) is the schemes'.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/codes/Bch.h"

namespace codes {

constexpr size_t kBootRomMessageBytes = 2080;
constexpr size_t kBootRomParityBytes = 30;

// The engine and layout behind this code, for schemes that need the parts.
const BchEncoder& BootRomBchEncoder();
BchLayout BootRomBchLayout();

// 2080 bytes in, 30 parity bytes out; in unchanged. Builds the encoder on the first call and
// keeps it; needs no host memory.
void CalBootRomEcc(const uint8_t* in, uint8_t* out);

}  // namespace codes
