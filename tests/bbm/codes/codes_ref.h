// Slow, obviously-correct references for the code tests: bitwise field arithmetic, bit-serial
// polynomial division and syndrome evaluation. They share nothing with the engines under test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace coderef {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(const std::string& text) {
    Bytes out;
    int hi = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<uint8_t>(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

// n bytes of fill with the listed (index, value) bytes set.
inline Bytes With(size_t n, uint8_t fill, std::initializer_list<std::pair<size_t, uint8_t>> set) {
    Bytes d(n, fill);
    for (const auto& [i, v] : set) d[i] = v;
    return d;
}

inline Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Shift-and-add multiply in GF(2^m) modulo poly.
inline uint32_t GfMul(uint32_t a, uint32_t b, unsigned m, uint32_t poly) {
    uint32_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        b >>= 1;
        a <<= 1;
        if (a >> m) a ^= poly;
    }
    return r;
}

inline uint32_t GfPowAlpha(uint64_t e, unsigned m, uint32_t poly) {
    uint32_t r = 1;
    for (uint64_t i = 0; i < e; ++i) r = GfMul(r, 2, m, poly);
    return r;
}

// Message bits in order (first = highest power) from bytes, bit 7 or bit 0 of each byte first.
inline std::vector<uint8_t> Bits(const Bytes& data, bool lsbFirst) {
    std::vector<uint8_t> bits;
    for (uint8_t b : data)
        for (int i = 0; i < 8; ++i) bits.push_back((b >> (lsbFirst ? i : 7 - i)) & 1);
    return bits;
}

// Bit-serial remainder of m(x) x^r mod g(x); g[i] = coefficient of x^i, r = g.size() - 1.
// Result entry j = coefficient of x^j.
inline std::vector<uint8_t> Remainder(const std::vector<uint8_t>& msgBits,
                                      const std::vector<uint8_t>& g) {
    const size_t r = g.size() - 1;
    std::vector<uint8_t> reg(r, 0);  // reg[j] = coefficient of x^j
    for (uint8_t bit : msgBits) {
        const uint8_t fb = bit ^ reg[r - 1];
        for (size_t j = r - 1; j > 0; --j) reg[j] = reg[j - 1] ^ (fb & g[j]);
        reg[0] = fb & g[0];
    }
    return reg;
}

// Parity bytes of the LSB-first form: message bits LSB first, x^(r-1) first out, each output
// byte filled from bit 0 (byte j bit b = coefficient of x^(r - 1 - 8j - b)).
inline Bytes LsbParity(const Bytes& data, const std::vector<uint8_t>& g) {
    const size_t r = g.size() - 1;
    const std::vector<uint8_t> rem = Remainder(Bits(data, true), g);
    Bytes p((r + 7) / 8, 0);
    for (size_t k = 0; k < r; ++k)
        if (rem[r - 1 - k]) p[k / 8] = static_cast<uint8_t>(p[k / 8] | (1u << (k % 8)));
    return p;
}

// Evaluates the binary polynomial sum c[k] x^(deg - k) (c[0] highest) at alpha^i.
inline uint32_t EvalBinary(const std::vector<uint8_t>& coeffsHighFirst, uint64_t i, unsigned m,
                           uint32_t poly) {
    const uint32_t x = GfPowAlpha(i, m, poly);
    uint32_t acc = 0;
    for (uint8_t c : coeffsHighFirst) acc = GfMul(acc, x, m, poly) ^ c;  // Horner
    return acc;
}

// Evaluates the symbol polynomial sum s[k] x^(n - 1 - k) at alpha^i.
inline uint32_t EvalSymbols(const std::vector<uint32_t>& highFirst, uint64_t i, unsigned m,
                            uint32_t poly) {
    const uint32_t x = GfPowAlpha(i, m, poly);
    uint32_t acc = 0;
    for (uint32_t s : highFirst) acc = GfMul(acc, x, m, poly) ^ s;
    return acc;
}

inline std::string ToHex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

}  // namespace coderef
