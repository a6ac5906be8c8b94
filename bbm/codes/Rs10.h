// Reed-Solomon RS(520, 512) over GF(2^10), x^10 + x^3 + 1, roots alpha^1 .. alpha^8: 10 check
// bytes per 512-byte piece. Each byte is one symbol, byte 0 the highest power (x^519). The check
// symbols r0 .. r7 are packed as one 80-bit stream, each from bit 0 to bit 9, stream bit k in
// bit k%8 of byte k/8.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/codes/ReedSolomon.h"

namespace codes {

constexpr unsigned kRs10Poly = 0x409;

const ReedSolomon& Rs10();

// 512 bytes at data -> 10 check bytes at ecc.
void Compute512_ReedSolomon(const uint8_t* data, uint8_t* ecc);

// The inverted form: data bytes inverted before encoding, check symbols inverted after it and
// packed from r7 down to r0 (same stream form). An all-0xFF field gives all-0xFF check bytes.
// `bytes` message bytes (512 table bytes, or a shorter signature field).
void Rs10InvertedEcc(const uint8_t* data, size_t bytes, uint8_t* ecc);

// Packs count 10-bit values (stream form above) into out. Leftover bits of a count that is not a
// multiple of 4 stay in a module-wide accumulator and lead the next call's output.
void co(const int* symbols, uint8_t* out, int count);

// 512 symbols as integers, symbol k the coefficient of x^(k + 8) (masked to 10 bits), packed as
// Compute512_ReedSolomon's output; 10 bytes of 0xFF when the low byte of every symbol is 0xFF.
void SolomonECC(const int* symbols, uint8_t* out);

class BinaryGaloisFieldElement {
public:
    BinaryGaloisFieldElement(uint32_t value = 0) : value_(value) {}
    uint32_t Value() const { return value_; }
    // Index of the highest set bit; -1 for 0.
    int Order() const;

private:
    uint32_t value_;
};

// GF(2^10) as the RS code's field object: p = x^10 + x^3 + 1, alpha = x.
class BinaryGaloisField {
public:
    BinaryGaloisField();
    uint32_t Poly() const { return kRs10Poly; }
    uint32_t Size() const { return 1024; }
    // Carry-less product (bits 0..15 of a), reduced modulo p.
    BinaryGaloisFieldElement Multiply(const BinaryGaloisFieldElement& a,
                                      const BinaryGaloisFieldElement& b) const;
    // alpha^(i mod 1023).
    BinaryGaloisFieldElement AlphaFromIndex(uint32_t i) const;
    uint32_t Log(uint32_t v) const;  // v != 0

private:
    const GaloisField& gf_;
};

}  // namespace codes
