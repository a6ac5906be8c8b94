// An independent check of the 32-bytes-per-1-KB BCH fields: the syndromes of the codeword at the
// odd powers alpha^1 .. alpha^35 of GF(2^14) (x^14 + x^5 + x^3 + x + 1) must all vanish.
// Codeword bit order: chunk bit i (bit i%8 of byte i/8) is the coefficient of x^(8443 - i),
// parity bit j (bit j%8 of ECC byte j/8, j < 252) the coefficient of x^(251 - j).
#pragma once

#include <cstdint>
#include <vector>

namespace stcheck {

class Gf14 {
public:
    Gf14() : exp_(2 * kOrder), log_(kOrder + 1) {
        std::uint32_t v = 1;
        for (std::uint32_t i = 0; i < kOrder; ++i) {
            exp_[i] = exp_[i + kOrder] = static_cast<std::uint16_t>(v);
            log_[v] = i;
            v <<= 1;
            if (v & 0x4000u) v ^= 0x402Bu;
        }
    }
    // alpha^e for any e >= 0.
    std::uint16_t pow(std::uint64_t e) const { return exp_[e % kOrder]; }
    static constexpr std::uint32_t kOrder = 16383;

private:
    std::vector<std::uint16_t> exp_;
    std::vector<std::uint32_t> log_;
};

// True when data (1024 bytes) and ecc (32 bytes, bits 4-7 of byte 31 ignored) form a codeword.
inline bool IsCodeword(const std::uint8_t* data, const std::uint8_t* ecc) {
    static const Gf14 gf;
    std::vector<std::uint32_t> exps;
    for (std::uint32_t i = 0; i < 8192; ++i)
        if (data[i / 8] >> (i % 8) & 1u) exps.push_back(8443u - i);
    for (std::uint32_t j = 0; j < 252; ++j)
        if (ecc[j / 8] >> (j % 8) & 1u) exps.push_back(251u - j);
    for (std::uint32_t k = 1; k <= 35; k += 2) {
        std::uint16_t s = 0;
        for (std::uint32_t e : exps) s ^= gf.pow(static_cast<std::uint64_t>(k) * e);
        if (s != 0) return false;
    }
    return true;
}

}  // namespace stcheck
