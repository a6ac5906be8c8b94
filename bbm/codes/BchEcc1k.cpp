#include "bbm/codes/BchEcc1k.h"

#include <cstring>
#include <vector>

namespace codes {

namespace {

constexpr unsigned kM = 14;
constexpr uint32_t kPoly = 0x402B;

const BchEncoder& Bch1kT30() { return BchEncoder::NarrowSense(kM, kPoly, 30); }

// Entry i = coefficient of x^(deg - i).
std::vector<uint8_t> HighFirstTable(const BchEncoder& enc) {
    const auto& g = enc.Generator();
    return std::vector<uint8_t>(g.rbegin(), g.rend());
}

}  // namespace

const BchEncoder& Bch1kEncoder() { return BchEncoder::NarrowSense(kM, kPoly, 18); }

BchLayout Bch1kLayout() {
    BchLayout l;
    l.inputBits = BitOrder::LsbFirst;
    l.highFirst = true;
    l.outputBits = BitOrder::LsbFirst;
    return l;
}

void Ecc_bch_1kIn_Out32Byte(const uint8_t* data, uint8_t* ecc) {
    Bch1kEncoder().Encode(data, kBch1kChunkBytes, Bch1kLayout(), ecc, kBch1kEccBytes);
}

const uint8_t* g_1() {
    static const std::vector<uint8_t> table = HighFirstTable(Bch1kEncoder());
    return table.data();
}

const uint8_t* g_2() {
    static const std::vector<uint8_t> table = HighFirstTable(Bch1kT30());
    return table.data();
}

void bch_encoder(uint8_t* codeword, const uint8_t* message, int selector, int k, int n) {
    if (k < 0 || n < k) return;
    const BchEncoder& enc = selector == 0 ? Bch1kEncoder() : Bch1kT30();
    const unsigned deg = enc.ParityBits();
    const size_t parity = static_cast<size_t>(n - k);
    std::memmove(codeword, message, static_cast<size_t>(k));
    if (parity == deg) {
        BchEncoder::State s;
        enc.Reset(s);
        int i = 0;
        for (; i + 64 <= k; i += 64) {
            uint64_t word = 0;
            for (int b = 0; b < 64; ++b) word = (word << 1) | (message[i + b] & 1u);
            enc.FeedBits(s, word, 64);
        }
        for (; i < k; ++i) enc.FeedBits(s, message[i] & 1u, 1);
        for (unsigned j = 0; j < deg; ++j)
            codeword[k + j] = static_cast<uint8_t>(enc.Coefficient(s, deg - 1 - j));
        return;
    }
    // Register of n - k entries, entry 0 the highest degree; generator entries 1 .. n - k.
    const uint8_t* g = selector == 0 ? g_1() : g_2();
    std::vector<uint8_t> reg(parity, 0);
    for (int i = 0; i < k; ++i) {
        const uint8_t fb = parity ? static_cast<uint8_t>((message[i] ^ reg[0]) & 1u) : 0;
        for (size_t j = 0; j + 1 < parity; ++j) reg[j] = reg[j + 1];
        if (parity) reg[parity - 1] = 0;
        if (fb)
            for (size_t j = 0; j < parity; ++j)
                reg[j] ^= (j + 1 <= deg) ? g[j + 1] : 0;
    }
    for (size_t j = 0; j < parity; ++j) codeword[k + j] = reg[j];
}

void bch_encoder(uint8_t* codeword, const uint8_t* message, int k, int n) {
    bch_encoder(codeword, message, 0, k, n);
}

void data_expand_to_bit(const uint8_t* bytes, uint8_t* bits, size_t byteCount) {
    for (size_t i = 0; i < byteCount; ++i)
        for (unsigned b = 0; b < 8; ++b) bits[8 * i + b] = (bytes[i] >> b) & 1u;
}

void data_contract_to_byte(const uint8_t* bits, uint8_t* bytes, size_t byteCount) {
    for (size_t i = 0; i < byteCount; ++i) {
        unsigned v = 0;
        for (unsigned b = 0; b < 8; ++b) v |= (bits[8 * i + b] & 1u) << b;
        bytes[i] = static_cast<uint8_t>(v);
    }
}

void GenEccReConstruct(uint8_t* page) {
    uint8_t ecc0[kBch1kEccBytes];
    uint8_t ecc1[kBch1kEccBytes];
    Ecc_bch_1kIn_Out32Byte(page, ecc0);
    Ecc_bch_1kIn_Out32Byte(page + kBch1kChunkBytes, ecc1);
    std::memmove(page + kBch1kSlotBytes, page + kBch1kChunkBytes, kBch1kChunkBytes);
    std::memcpy(page + kBch1kChunkBytes, ecc0, kBch1kEccBytes);
    std::memcpy(page + kBch1kSlotBytes + kBch1kChunkBytes, ecc1, kBch1kEccBytes);
}

void CalculateECC(uint8_t* page, size_t pageBytes, size_t chunks) {
    if (chunks > pageBytes / kBch1kSlotBytes) chunks = pageBytes / kBch1kSlotBytes;
    // From the last chunk down, so that no chunk is overwritten before it is moved.
    for (size_t c = chunks; c-- > 0;) {
        uint8_t ecc[kBch1kEccBytes];
        Ecc_bch_1kIn_Out32Byte(page + c * kBch1kChunkBytes, ecc);
        std::memmove(page + c * kBch1kSlotBytes, page + c * kBch1kChunkBytes, kBch1kChunkBytes);
        std::memcpy(page + c * kBch1kSlotBytes + kBch1kChunkBytes, ecc, kBch1kEccBytes);
    }
    std::memset(page + chunks * kBch1kSlotBytes, 0xFF, pageBytes - chunks * kBch1kSlotBytes);
}

}  // namespace codes
