// One systematic Reed-Solomon encoder over GF(2^m) for every scheme's RS variant.
//
// Generator g(x) = (x + alpha^b)(x + alpha^(b+1)) ... (x + alpha^(b+n-1)), n check symbols, b the
// first root (1 in every target here). The first message symbol is the highest power; the
// check symbols r0 .. r(n-1) are the remainder of M(x) x^n mod g(x), r_i the coefficient of x^i.
// The encoder keeps the check register as 16-bit lanes in 64-bit words and, per feedback value,
// the whole row of products with g's coefficients in the same form, so each symbol costs one
// row lookup and a few word operations.
//
// Variants differ in how bytes become symbols (one byte per symbol, inverted, pair-exchanged,
// or a bit stream cut into m-bit symbols) and how the check symbols are packed; the packing
// helpers below cover the stream forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bbm/codes/Bch.h"  // BitOrder
#include "bbm/codes/GaloisField.h"

namespace codes {

class ReedSolomon {
public:
    static constexpr unsigned kMaxRoots = 64;

    ReedSolomon(unsigned m, uint32_t poly, unsigned roots, unsigned firstRoot = 1);
    // Built once per parameter set and kept.
    static const ReedSolomon& Get(unsigned m, uint32_t poly, unsigned roots,
                                  unsigned firstRoot = 1);

    const GaloisField& Field() const { return gf_; }
    unsigned Roots() const { return roots_; }
    // Coefficient of x^i of the monic generator, i = 0 .. Roots().
    uint32_t GeneratorCoefficient(unsigned i) const { return gen_[i]; }

    // symbols[0] is the highest power; parity[i] = r_i, i < Roots(). Symbols are masked to m bits.
    void Encode(const uint16_t* symbols, size_t count, uint16_t* parity) const;
    // Each byte is one symbol (XOR `invert` first, 0xFF inverts the byte).
    void EncodeBytes(const uint8_t* bytes, size_t count, uint16_t* parity,
                     uint8_t invert = 0) const;

private:
    const GaloisField& gf_;
    unsigned roots_;
    std::vector<uint32_t> gen_;   // roots_ + 1 coefficients
    unsigned words_;
    std::vector<uint64_t> rows_;  // [2^m][words_]: f * g as packed 16-bit lanes
};

// Writes `count` symbols of `bitsPerSymbol` bits as one bit stream. LsbFirst: each symbol from its
// bit 0 up, filling each byte from bit 0 up; MsbFirst: from the symbol's top bit down, filling
// each byte from bit 7 down. A partial last byte is padded with 0 bits. Returns bytes written.
size_t PackSymbols(const uint16_t* symbols, size_t count, unsigned bitsPerSymbol, BitOrder order,
                   uint8_t* out);
// The reverse for a stream of `count` symbols (a short last symbol takes what is left; its
// missing bits are 0). `bytes` is the stream length.
void UnpackSymbols(const uint8_t* stream, size_t bytes, unsigned bitsPerSymbol, BitOrder order,
                   uint16_t* symbols, size_t count);

}  // namespace codes
