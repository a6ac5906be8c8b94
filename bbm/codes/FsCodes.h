// Spare-area codes of the file-system format schemes (bbm/fs/), on the shared engines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/codes/Bch.h"
#include "bbm/codes/ReedSolomon.h"

namespace codes {

// The 53-bit parity of the VFL pages: g(x) = (x + 1) times the 4-error-correcting BCH generator
// over GF(2^13), x^13 + x^4 + x^3 + x + 1 (0x3CF650C4FC8BFD). Message bytes MSB first; the parity
// is written MSB first into 7 bytes, the last 3 bits 0.
constexpr unsigned kVflParityBytes = 7;
const BchEncoder& VflParityCode();
void VflParity(const uint8_t* data, size_t bytes, uint8_t out[kVflParityBytes]);

// The HiFFS short code of 6 spare bytes: byte 0 bits 5-0 and byte 1 bits 5, 4, 1, 0 inverted
// parities of masks over the first four bytes read big-endian, the other bits 1; byte 2 the
// number of 0 bits in the six bytes.
void ECC_SpareGen(const uint8_t* in, uint8_t* out);

// Reed-Solomon over GF(2^10), x^10 + x^3 + 1, six checks with roots alpha^0 .. alpha^5. Each byte
// is a symbol with its bits reversed into symbol bits 9..2 (bits 1, 0 zero). The checks, x^5
// first, go out each from its bit 0 up, MSB first into 8 bytes after four 0 bits. At most 1017
// bytes (one codeword); longer throws std::invalid_argument.
constexpr unsigned kRs10ReflectedBytes = 8;
const ReedSolomon& Rs10Reflected();
void Rs10ReflectedEcc(const uint8_t* data, size_t bytes, uint8_t out[kRs10ReflectedBytes]);

}  // namespace codes
