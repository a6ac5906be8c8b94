/*
 * Computes the 9-byte Reed-Solomon ECC of NFC sectors and offers the field's log and antilog
 * tables. The sector functions lead to Remainder, which inverts the covered bytes, cuts them into
 * symbols and encodes them, and then to PackRegisters, which reverses, packs and inverts the
 * registers. calc_spare uses the packing step alone, on registers the caller supplies.
 */
#include "bbm/codes/NfcRs9.h"

#include <vector>

namespace codes {

namespace {

constexpr uint32_t kPoly = 0x211;
constexpr unsigned kRoots = 8;
constexpr size_t kSymbols = 462;  // ceil(519 * 8 / 9)
constexpr size_t kSectorEccOffset = 519;
constexpr size_t kSpareEccOffset = 7;

// Packs 2n 9-bit registers, the last (r(2n-1)) first, LSB first; returns the byte count.
size_t PackRegisters(int n, const uint32_t* regs, uint8_t* out) {
    const size_t count = static_cast<size_t>(2 * n);
    uint16_t ordered[2 * 32];
    // Reverses the registers and keeps 9 bits of each. The local arrays hold 64 registers, so n
    // must not exceed 32.
    for (size_t i = 0; i < count; ++i) ordered[i] = static_cast<uint16_t>(regs[count - 1 - i] & 0x1FF);
    uint8_t packed[(2 * 32 * 9 + 7) / 8];
    PackSymbols(ordered, count, 9, BitOrder::LsbFirst, packed);
    // Rounds down, so leftover bits are dropped: n = 4 gives 72 bits and 9 whole bytes, while n =
    // 1 gives 18 bits and 2 bytes, losing the top two bits of r0.
    const size_t bytes = static_cast<size_t>(9 * n / 4);
    for (size_t k = 0; k < bytes; ++k) out[k] = static_cast<uint8_t>(~packed[k]);
    return bytes;
}

}  // namespace

const ReedSolomon& NfcRs9() { return ReedSolomon::Get(9, kPoly, kRoots, 1); }

const uint32_t* dec2gf() {
    static const std::vector<uint32_t> table = [] {
        const GaloisField& gf = GaloisField::Get(9, kPoly);
        std::vector<uint32_t> t(512);
        for (unsigned i = 0; i < 511; ++i) t[i] = gf.Exp(i);
        // The nonzero elements form a cycle of 511, so alpha^511 is 1 again.
        t[511] = 1;
        return t;
    }();
    return table.data();
}

const uint32_t* gf2dec() {
    static const std::vector<uint32_t> table = [] {
        const GaloisField& gf = GaloisField::Get(9, kPoly);
        std::vector<uint32_t> t(512);
        // Starts at 2 because zero has no logarithm and 1 is stored as 511 instead of 0, which
        // keeps its entry distinct from that of zero.
        for (unsigned v = 2; v < 512; ++v) t[v] = gf.Log(v);
        t[0] = 0;
        t[1] = 511;
        return t;
    }();
    return table.data();
}

namespace {

void Remainder(const uint8_t* sector, uint32_t* regs) {
    uint8_t inverted[kNfcCoveredBytes];
    // Inverting here and again in PackRegisters makes an all-0xFF sector a zero message with a
    // zero remainder, which is stored as 0xFF bytes.
    for (size_t i = 0; i < kNfcCoveredBytes; ++i) inverted[i] = static_cast<uint8_t>(~sector[i]);
    uint16_t symbols[kSymbols];
    UnpackSymbols(inverted, kNfcCoveredBytes, 9, BitOrder::LsbFirst, symbols, kSymbols);
    uint16_t r[kRoots];
    NfcRs9().Encode(symbols, kSymbols, r);
    for (unsigned i = 0; i < kRoots; ++i) regs[i] = r[i];
}

}  // namespace

void ECC_NfcRS_9BYTE(const uint8_t* sector, uint8_t* ecc) {
    uint32_t regs[kRoots];
    Remainder(sector, regs);
    PackRegisters(kRoots / 2, regs, ecc);
}

int calc_ecc(const uint8_t* sector, uint8_t* spare) {
    ECC_NfcRS_9BYTE(sector, spare + kSpareEccOffset);
    return 0;
}

int calc_spare(char flag, int n, const uint32_t* regs, uint8_t* sector) {
    // An n outside 1 to 32 writes nothing and still returns 0, so the result does not tell the
    // caller.
    if (n <= 0 || n > 32) return 0;
    uint8_t packed[(2 * 32 * 9) / 8];
    const size_t bytes = PackRegisters(n, regs, packed);
    // The sector buffer must reach 519 + 9n/4 bytes; n = 4 ends exactly at byte 527.
    if (flag == 0)
        for (size_t k = 0; k < bytes; ++k) sector[kSectorEccOffset + k] = packed[k];
    return 0;
}

int calc_spare(int n, const uint32_t* regs, uint8_t* sector) { return calc_spare(0, n, regs, sector); }

int ComputeNFC_ECC_IMX35(const uint8_t* page, uint8_t* out, int offset) {
    ECC_NfcRS_9BYTE(page + offset, out);
    return 0;
}

}  // namespace codes
