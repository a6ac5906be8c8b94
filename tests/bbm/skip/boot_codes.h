// Bit-serial references for the boot-area schemes' codes, written from the targets' descriptions
// (generators as given, not derived): they share nothing with the encoders under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/bbm/codes/codes_ref.h"

namespace bootcodes {

using Bytes = std::vector<std::uint8_t>;

// Generator coefficients (entry i = x^i) from a hex number, highest digit first.
inline std::vector<std::uint8_t> Poly(const std::string& hex) {
    std::vector<std::uint8_t> g;
    for (auto it = hex.rbegin(); it != hex.rend(); ++it) {
        const char c = *it;
        const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        for (int b = 0; b < 4; ++b) g.push_back(static_cast<std::uint8_t>((v >> b) & 1));
    }
    while (!g.empty() && g.back() == 0) g.pop_back();
    return g;
}

// 52-bit code of the boot pointers: g = 0x14523043AB86AB (bytes AB 86 AB 43 30 52 14, low
// first); remainder r51 .. r0 then four zero bits, high bit first.
inline Bytes Code7(const std::uint8_t* data, std::size_t n) {
    const auto r = coderef::Remainder(coderef::Bits(Bytes(data, data + n), false),
                                      Poly("14523043AB86AB"));
    Bytes out(7, 0);
    for (unsigned k = 0; k < 52; ++k)  // bit position from the top: r51 is bit 0
        if (r[51 - k]) out[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
    return out;
}

// The 104-bit generator of GF(2^13) x^13+x^4+x^3+x+1, t = 8.
inline const std::vector<std::uint8_t>& G104() {
    static const auto g = Poly("115F914E07B0C138741C5C4FB23");
    return g;
}

// 13 bytes, x^103 first, bit 7 first; message bits MSB first.
inline Bytes Bch13Msb(const std::uint8_t* data, std::size_t n) {
    const auto r = coderef::Remainder(coderef::Bits(Bytes(data, data + n), false), G104());
    Bytes out(13, 0);
    for (unsigned k = 0; k < 104; ++k)
        if (r[103 - k]) out[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
    return out;
}

// 13 bytes, coefficient of x^(8j + k) in bit k of byte j; message bits LSB first.
inline Bytes Bch13Lsb(const Bytes& message) {
    const auto r = coderef::Remainder(coderef::Bits(message, true), G104());
    Bytes out(13, 0);
    for (unsigned j = 0; j < 104; ++j)
        if (r[j]) out[j / 8] |= static_cast<std::uint8_t>(1u << (j % 8));
    return out;
}

// The 52-bit parity register in reflected form, as the target's code runs it: shift right,
// feedback masks 0x8D860000 (low 32 bits) and 0x97479 (high 20 bits), bytes LSB first.
inline void Parity52(const std::uint8_t* data, std::size_t n, std::uint32_t& low,
                     std::uint32_t& high) {
    low = 0;
    high = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (unsigned b = 0; b < 8; ++b) {
            const std::uint32_t in = (data[i] >> b) & 1u;
            const std::uint32_t fb = in ^ (low & 1u);
            low = (low >> 1) | ((high & 1u) << 31);
            high >>= 1;
            if (fb) {
                low ^= 0x8D860000u;
                high ^= 0x97479u;
            }
        }
}

// 14-bit line and column code: XOR of (i << 4) | c(k) over the 1 bits.
inline std::uint16_t Icera14(const std::uint8_t* data, std::size_t n) {
    static const std::uint8_t c[8] = {0xD, 0x7, 0xC, 0xA, 0x6, 0x9, 0x5, 0x3};
    std::uint32_t e = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (unsigned k = 0; k < 8; ++k)
            if ((data[i] >> k) & 1u) e ^= static_cast<std::uint32_t>(i << 4) | c[k];
    return static_cast<std::uint16_t>(e & 0x3FFFu);
}

}  // namespace bootcodes
