#include "bbm/codes/FsCodes.h"

#include <stdexcept>
#include <vector>

#include "bbm/codes/GaloisField.h"

namespace codes {

namespace {

constexpr unsigned kRsRoots = 6;

std::vector<uint8_t> TimesXPlusOne(const std::vector<uint8_t>& g) {
    std::vector<uint8_t> out(g.size() + 1, 0);
    for (size_t i = 0; i < g.size(); ++i) {
        out[i] ^= g[i];
        out[i + 1] ^= g[i];
    }
    return out;
}

unsigned Parity32(uint32_t v) {
    v ^= v >> 16;
    v ^= v >> 8;
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return v & 1u;
}

unsigned Reverse10(unsigned v) {
    unsigned r = 0;
    for (unsigned i = 0; i < 10; ++i) r |= ((v >> i) & 1u) << (9u - i);
    return r;
}

}  // namespace

const BchEncoder& VflParityCode() {
    static const BchEncoder& enc = BchEncoder::ForGenerator(TimesXPlusOne(BchGenerator(13, 0x201B, 4)));
    return enc;
}

void VflParity(const uint8_t* data, size_t bytes, uint8_t out[kVflParityBytes]) {
    static const BchLayout kLayout;  // MSB first in and out, x^52 first, zero padding
    VflParityCode().Encode(data, bytes, kLayout, out, kVflParityBytes);
}

void ECC_SpareGen(const uint8_t* in, uint8_t* out) {
    static const uint32_t kMasks[6] = {0x3C993C99u, 0x8A3E8A3Eu, 0x60EE60EEu,
                                       0xD1E1D1E1u, 0xC713C713u, 0x3F443F44u};
    const uint32_t v = (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
    unsigned b0 = 0xC0u;
    for (unsigned i = 0; i < 6; ++i) b0 |= (Parity32(v & kMasks[i]) ^ 1u) << (5u - i);
    const unsigned all = Parity32(v) ^ 1u;
    unsigned b1 = 0xCCu;
    b1 |= (Parity32(v & 0xFFFF0000u) ^ 1u) << 5;
    b1 |= (Parity32(v & 0x0000FFFFu) ^ 1u) << 4;
    b1 |= all << 1 | all;
    unsigned zeros = 0;
    for (unsigned i = 0; i < 6; ++i) zeros += 8u - static_cast<unsigned>(__builtin_popcount(in[i]));
    out[0] = static_cast<uint8_t>(b0);
    out[1] = static_cast<uint8_t>(b1);
    out[2] = static_cast<uint8_t>(zeros);
}

const ReedSolomon& Rs10Reflected() {
    static const ReedSolomon& rs = ReedSolomon::Get(10, 0x409, kRsRoots, 0);
    return rs;
}

void Rs10ReflectedEcc(const uint8_t* data, size_t bytes, uint8_t out[kRs10ReflectedBytes]) {
    // One symbol per byte: the byte's bits reversed, moved up to symbol bits 9..2.
    static const struct Table {
        uint16_t sym[256];
        Table() {
            for (unsigned b = 0; b < 256; ++b) sym[b] = static_cast<uint16_t>(ReverseBits8(static_cast<uint8_t>(b)) << 2);
        }
    } table;
    // A codeword holds 1023 symbols, six of them checks.
    uint16_t symbols[1023 - kRsRoots];
    if (bytes > sizeof symbols / sizeof symbols[0])
        throw std::invalid_argument("Rs10ReflectedEcc: message longer than a codeword");
    uint16_t r[kRsRoots];
    for (size_t i = 0; i < bytes; ++i) symbols[i] = table.sym[data[i]];
    Rs10Reflected().Encode(symbols, bytes, r);
    uint64_t v = 0;
    for (unsigned i = 0; i < kRsRoots; ++i) v = (v << 10) | Reverse10(r[kRsRoots - 1u - i]);
    for (unsigned i = 0; i < kRs10ReflectedBytes; ++i)
        out[i] = static_cast<uint8_t>(v >> (8u * (kRs10ReflectedBytes - 1u - i)));
}

}  // namespace codes
