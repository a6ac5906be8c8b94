// Binary extension fields GF(2^m) shared by the BCH and Reed-Solomon engines.
//
// Elements are integers in the polynomial basis (bit i stands for x^i); the primitive element
// alpha is x (the value 2). A field is built once per (m, polynomial) and kept for the life of
// the module, so codes that share a field share its tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace codes {

class GaloisField {
public:
    // m = 2..16; poly includes the x^m term (0x211 for x^9 + x^4 + 1). Throws
    // std::invalid_argument when poly is not primitive of degree m.
    GaloisField(unsigned m, uint32_t poly);

    // The shared instance for (m, poly), built on first use. Not thread-safe: the module runs
    // one call at a time.
    static const GaloisField& Get(unsigned m, uint32_t poly);

    unsigned Degree() const { return m_; }
    uint32_t Poly() const { return poly_; }
    uint32_t Order() const { return order_; }  // 2^m - 1

    // alpha^i for any i (negative i gives inverse powers).
    uint32_t Exp(int64_t i) const {
        int64_t e = i % static_cast<int64_t>(order_);
        if (e < 0) e += order_;
        return exp_[static_cast<size_t>(e)];
    }
    // log_alpha(v), v != 0.
    uint32_t Log(uint32_t v) const { return log_[v]; }
    uint32_t Mul(uint32_t a, uint32_t b) const {
        if (a == 0 || b == 0) return 0;
        return exp_[log_[a] + log_[b]];  // exp_ is doubled, no reduction needed
    }

private:
    unsigned m_;
    uint32_t poly_;
    uint32_t order_;
    std::vector<uint16_t> exp_;  // 2 * order entries
    std::vector<uint16_t> log_;  // 2^m entries, log_[0] unused
};

// Generator of the narrow-sense binary BCH code over GF(2^m) correcting t errors: the least
// common multiple of the minimal polynomials of alpha^1 .. alpha^(2t). Entry i is the
// coefficient (0 or 1) of x^i; the size is degree + 1.
std::vector<uint8_t> BchGenerator(unsigned m, uint32_t poly, unsigned t);

}  // namespace codes
