#include "bbm/codes/GaloisField.h"

#include <memory>
#include <stdexcept>

namespace codes {

GaloisField::GaloisField(unsigned m, uint32_t poly)
    : m_(m), poly_(poly), order_((1u << m) - 1) {
    if (m < 2 || m > 16 || (poly >> m) != 1)
        throw std::invalid_argument("GaloisField: poly must have degree m, m = 2..16");
    exp_.assign(2 * static_cast<size_t>(order_), 0);
    log_.assign(static_cast<size_t>(order_) + 1, 0);
    uint32_t v = 1;
    for (uint32_t i = 0; i < order_; ++i) {
        if (v == 1 && i != 0)
            throw std::invalid_argument("GaloisField: poly is not primitive");
        exp_[i] = static_cast<uint16_t>(v);
        exp_[i + order_] = static_cast<uint16_t>(v);
        log_[v] = static_cast<uint16_t>(i);
        v <<= 1;
        if (v >> m) v ^= poly;
    }
    if (v != 1) throw std::invalid_argument("GaloisField: poly is not primitive");
}

const GaloisField& GaloisField::Get(unsigned m, uint32_t poly) {
    static std::vector<std::unique_ptr<GaloisField>> fields;
    for (const auto& f : fields)
        if (f->m_ == m && f->poly_ == poly) return *f;
    fields.push_back(std::make_unique<GaloisField>(m, poly));
    return *fields.back();
}

std::vector<uint8_t> BchGenerator(unsigned m, uint32_t poly, unsigned t) {
    const GaloisField& gf = GaloisField::Get(m, poly);
    const uint32_t n = gf.Order();
    if (t == 0 || 2ull * t >= n) throw std::invalid_argument("BchGenerator: t out of range");

    // g over GF(2), coefficient of x^i at index i.
    std::vector<uint8_t> g{1};
    std::vector<bool> used(n, false);
    for (uint32_t i = 1; i <= 2 * t; ++i) {
        if (used[i]) continue;
        // Minimal polynomial of alpha^i: product of (x + alpha^c) over the cyclotomic coset of i.
        std::vector<uint32_t> mp{1};  // coefficients in GF(2^m)
        uint32_t c = i;
        do {
            used[c] = true;
            const uint32_t root = gf.Exp(c);
            std::vector<uint32_t> next(mp.size() + 1, 0);
            for (size_t k = 0; k < mp.size(); ++k) {
                next[k + 1] ^= mp[k];
                next[k] ^= gf.Mul(mp[k], root);
            }
            mp.swap(next);
            c = static_cast<uint32_t>((2ull * c) % n);
        } while (c != i);
        std::vector<uint8_t> prod(g.size() + mp.size() - 1, 0);
        for (size_t a = 0; a < g.size(); ++a) {
            if (!g[a]) continue;
            for (size_t b = 0; b < mp.size(); ++b) {
                if (mp[b] > 1) throw std::logic_error("BchGenerator: minimal polynomial not binary");
                prod[a + b] ^= static_cast<uint8_t>(mp[b]);
            }
        }
        g.swap(prod);
    }
    return g;
}

}  // namespace codes
