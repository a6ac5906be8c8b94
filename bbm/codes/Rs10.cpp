#include "bbm/codes/Rs10.h"

namespace codes {

namespace {

constexpr unsigned kRoots = 8;

// Module-wide accumulator of co(): bits not yet forming a whole byte.
unsigned g_coBits = 0;
unsigned g_coCount = 0;

}  // namespace

const ReedSolomon& Rs10() { return ReedSolomon::Get(10, kRs10Poly, kRoots, 1); }

void co(const int* symbols, uint8_t* out, int count) {
    size_t o = 0;
    for (int i = 0; i < count; ++i) {
        g_coBits |= (static_cast<unsigned>(symbols[i]) & 0x3FFu) << g_coCount;
        g_coCount += 10;
        while (g_coCount >= 8) {
            out[o++] = static_cast<uint8_t>(g_coBits);
            g_coBits >>= 8;
            g_coCount -= 8;
        }
    }
}

void Compute512_ReedSolomon(const uint8_t* data, uint8_t* ecc) {
    uint16_t r[kRoots];
    Rs10().EncodeBytes(data, 512, r);
    PackSymbols(r, kRoots, 10, BitOrder::LsbFirst, ecc);
}

void Rs10InvertedEcc(const uint8_t* data, size_t bytes, uint8_t* ecc) {
    uint16_t r[kRoots];
    Rs10().EncodeBytes(data, bytes, r, 0xFF);
    uint16_t packed[kRoots];
    for (unsigned i = 0; i < kRoots; ++i) packed[i] = static_cast<uint16_t>(r[kRoots - 1 - i] ^ 0x3FF);
    PackSymbols(packed, kRoots, 10, BitOrder::LsbFirst, ecc);
}

void SolomonECC(const int* symbols, uint8_t* out) {
    bool erased = true;
    for (int k = 0; k < 512; ++k) erased = erased && (symbols[k] & 0xFF) == 0xFF;
    if (erased) {
        for (int i = 0; i < 10; ++i) out[i] = 0xFF;
        return;
    }
    uint16_t msg[512];
    for (int k = 0; k < 512; ++k) msg[k] = static_cast<uint16_t>(symbols[511 - k] & 0x3FF);
    uint16_t r[kRoots];
    Rs10().Encode(msg, 512, r);
    PackSymbols(r, kRoots, 10, BitOrder::LsbFirst, out);
}

int BinaryGaloisFieldElement::Order() const {
    int order = -1;
    for (uint32_t v = value_; v; v >>= 1) ++order;
    return order;
}

BinaryGaloisField::BinaryGaloisField() : gf_(GaloisField::Get(10, kRs10Poly)) {}

BinaryGaloisFieldElement BinaryGaloisField::Multiply(const BinaryGaloisFieldElement& a,
                                                     const BinaryGaloisFieldElement& b) const {
    uint32_t product = 0;
    const uint32_t av = a.Value() & 0xFFFF;
    for (unsigned i = 0; i < 16; ++i)
        if (av & (1u << i)) product ^= b.Value() << i;
    for (int i = BinaryGaloisFieldElement(product).Order(); i >= 10; --i)
        if (product & (1u << i)) product ^= kRs10Poly << (i - 10);
    return BinaryGaloisFieldElement(product);
}

BinaryGaloisFieldElement BinaryGaloisField::AlphaFromIndex(uint32_t i) const {
    return BinaryGaloisFieldElement(gf_.Exp(i % 1023));
}

uint32_t BinaryGaloisField::Log(uint32_t v) const { return gf_.Log(v); }

}  // namespace codes
