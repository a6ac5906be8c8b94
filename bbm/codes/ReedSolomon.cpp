#include "bbm/codes/ReedSolomon.h"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace codes {

ReedSolomon::ReedSolomon(unsigned m, uint32_t poly, unsigned roots, unsigned firstRoot)
    : gf_(GaloisField::Get(m, poly)), roots_(roots) {
    if (roots == 0 || roots > kMaxRoots || roots >= gf_.Order())
        throw std::invalid_argument("ReedSolomon: roots out of range");
    gen_.assign(roots + 1, 0);
    gen_[0] = 1;
    for (unsigned j = 0; j < roots; ++j) {
        const uint32_t root = gf_.Exp(static_cast<int64_t>(firstRoot) + j);
        // g := g * (x + root), from the top down so that old values are read before written.
        for (unsigned n = j + 1; n > 0; --n) gen_[n] = gen_[n - 1] ^ gf_.Mul(gen_[n], root);
        gen_[0] = gf_.Mul(gen_[0], root);
    }
    // Row f: f * g_i for every check position, packed four 16-bit lanes per word, lane 0 (the
    // top bits of word 0) holding x^(roots-1) and the last used lane x^0.
    words_ = (roots_ + 3) / 4;
    const size_t size = size_t(gf_.Order()) + 1;
    rows_.assign(size * words_, 0);
    for (size_t f = 1; f < size; ++f) {
        for (unsigned lane = 0; lane < roots_; ++lane) {
            const uint64_t v = gf_.Mul(static_cast<uint32_t>(f), gen_[roots_ - 1 - lane]);
            rows_[f * words_ + lane / 4] |= v << (48 - 16 * (lane % 4));
        }
    }
}

const ReedSolomon& ReedSolomon::Get(unsigned m, uint32_t poly, unsigned roots,
                                    unsigned firstRoot) {
    struct Entry {
        unsigned m;
        uint32_t poly;
        unsigned roots, first;
        std::unique_ptr<ReedSolomon> rs;
    };
    static std::vector<Entry> cache;
    for (const auto& e : cache)
        if (e.m == m && e.poly == poly && e.roots == roots && e.first == firstRoot) return *e.rs;
    cache.push_back({m, poly, roots, firstRoot, std::make_unique<ReedSolomon>(m, poly, roots, firstRoot)});
    return *cache.back().rs;
}

namespace {

// Each symbol: f = symbol ^ top lane; the register moves up one lane (multiplied by x); row f
// adds f * g. W words of four lanes each.
template <unsigned W, typename Next>
void DivideLanes(const uint64_t* rows, size_t count, Next next, uint64_t* state) {
    uint64_t w[W];
    for (unsigned i = 0; i < W; ++i) w[i] = 0;
    for (size_t k = 0; k < count; ++k) {
        const unsigned f = next(k) ^ static_cast<unsigned>(w[0] >> 48);
        for (unsigned i = 0; i + 1 < W; ++i) w[i] = (w[i] << 16) | (w[i + 1] >> 48);
        w[W - 1] <<= 16;
        const uint64_t* row = rows + size_t(f) * W;
        for (unsigned i = 0; i < W; ++i) w[i] ^= row[i];
    }
    for (unsigned i = 0; i < W; ++i) state[i] = w[i];
}

template <typename Next>
void Divide(const uint64_t* rows, unsigned roots, unsigned words, size_t count, Next next,
            uint16_t* parity) {
    uint64_t state[ReedSolomon::kMaxRoots / 4];
    switch (words) {
        case 1: DivideLanes<1>(rows, count, next, state); break;
        case 2: DivideLanes<2>(rows, count, next, state); break;
        case 3: DivideLanes<3>(rows, count, next, state); break;
        case 4: DivideLanes<4>(rows, count, next, state); break;
        default: {
            uint64_t w[ReedSolomon::kMaxRoots / 4] = {};
            for (size_t k = 0; k < count; ++k) {
                const unsigned f = next(k) ^ static_cast<unsigned>(w[0] >> 48);
                for (unsigned i = 0; i + 1 < words; ++i) w[i] = (w[i] << 16) | (w[i + 1] >> 48);
                w[words - 1] <<= 16;
                const uint64_t* row = rows + size_t(f) * words;
                for (unsigned i = 0; i < words; ++i) w[i] ^= row[i];
            }
            for (unsigned i = 0; i < words; ++i) state[i] = w[i];
        }
    }
    for (unsigned lane = 0; lane < roots; ++lane)
        parity[roots - 1 - lane] = static_cast<uint16_t>(state[lane / 4] >> (48 - 16 * (lane % 4)));
}

}  // namespace

void ReedSolomon::Encode(const uint16_t* symbols, size_t count, uint16_t* parity) const {
    const unsigned mask = gf_.Order();
    Divide(rows_.data(), roots_, words_, count, [&](size_t k) { return symbols[k] & mask; }, parity);
}

void ReedSolomon::EncodeBytes(const uint8_t* bytes, size_t count, uint16_t* parity,
                              uint8_t invert) const {
    const unsigned mask = gf_.Order();
    Divide(rows_.data(), roots_, words_, count,
           [&](size_t k) { return static_cast<unsigned>(bytes[k] ^ invert) & mask; }, parity);
}

size_t PackSymbols(const uint16_t* symbols, size_t count, unsigned bitsPerSymbol, BitOrder order,
                   uint8_t* out) {
    const uint32_t mask = (1u << bitsPerSymbol) - 1;
    uint32_t acc = 0;  // pending bits, the next output bit first in the stream's order
    unsigned pending = 0;
    size_t o = 0;
    for (size_t s = 0; s < count; ++s) {
        const uint32_t v = symbols[s] & mask;
        if (order == BitOrder::LsbFirst) {
            acc |= v << pending;
            pending += bitsPerSymbol;
            for (; pending >= 8; pending -= 8, acc >>= 8) out[o++] = static_cast<uint8_t>(acc);
        } else {
            acc = (acc << bitsPerSymbol) | v;
            pending += bitsPerSymbol;
            for (; pending >= 8; pending -= 8) out[o++] = static_cast<uint8_t>(acc >> (pending - 8));
        }
    }
    if (pending)
        out[o++] = static_cast<uint8_t>(order == BitOrder::LsbFirst ? acc : acc << (8 - pending));
    return o;
}

void UnpackSymbols(const uint8_t* stream, size_t bytes, unsigned bitsPerSymbol, BitOrder order,
                   uint16_t* symbols, size_t count) {
    const uint32_t mask = (1u << bitsPerSymbol) - 1;
    uint32_t acc = 0;
    unsigned have = 0;
    size_t i = 0;
    for (size_t s = 0; s < count; ++s) {
        while (have < bitsPerSymbol && i < bytes) {
            if (order == BitOrder::LsbFirst) acc |= uint32_t(stream[i++]) << have;
            else acc = (acc << 8) | stream[i++];
            have += 8;
        }
        const unsigned take = have < bitsPerSymbol ? have : bitsPerSymbol;  // short last symbol
        if (order == BitOrder::LsbFirst) {
            symbols[s] = static_cast<uint16_t>(acc & mask);
            acc >>= take;
        } else {
            symbols[s] = static_cast<uint16_t>(((acc >> (have - take)) << (bitsPerSymbol - take)) & mask);
            acc &= (1u << (have - take)) - 1;
        }
        have -= take;
    }
}

}  // namespace codes
