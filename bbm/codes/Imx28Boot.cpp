/*
 * Produces the redundancy for i.MX28 boot pages: BCH parity per chunk, an inverted byte-sum
 * checksum and a 5-bit parity per byte. Imx28EncodePage takes the chunk count from Imx28PageChunks
 * and hands each chunk to BCH_8bits_m13, whose offset argument singles out chunk 0. The byte
 * parities come from one table built at compile time, which the single lookup, the run and the
 * mismatch search share.
 */
#include "bbm/codes/Imx28Boot.h"

#include <array>

namespace codes {

namespace {

// Data bits of each parity bit (bit k of the mask = d_k).
constexpr uint8_t kFcbMasks[5] = {0x6C, 0xB6, 0xE3, 0x99, 0x5F};

// Bit k of an entry is the parity of d under mask k. For d = 1, bit 0 occurs only in masks 2, 3
// and 4 (0xE3, 0x99, 0x5F), so the entry is 0x1C.
constexpr std::array<uint8_t, 256> FcbTable() {
    std::array<uint8_t, 256> t{};
    for (unsigned d = 0; d < 256; ++d) {
        uint8_t p = 0;
        for (unsigned k = 0; k < 5; ++k) {
            unsigned v = d & kFcbMasks[k], bit = 0;
            // v &= v - 1 clears the lowest set bit, so bit toggles once per set bit and ends as
            // their parity.
            for (; v != 0; v &= v - 1) bit ^= 1u;
            p = static_cast<uint8_t>(p | bit << k);
        }
        t[d] = p;
    }
    return t;
}
constexpr std::array<uint8_t, 256> kFcbTable = FcbTable();

}  // namespace

const BchEncoder& Imx28BchEncoder() {
    static const BchEncoder& enc = BchEncoder::NarrowSense(13, 0x201B, 8);
    return enc;
}

// Bit 0 of each byte first in, x^103 first out into bit 0 first.
BchLayout Imx28BchLayout() { return {BitOrder::LsbFirst, false, false, true, BitOrder::LsbFirst}; }

void BCH_8bits_m13(const uint8_t* data, uint8_t* parity_out, int offset) {
    static const BchLayout layout = Imx28BchLayout();
    // offset is only tested for zero, never added to data. For chunk 0 the 10 bytes in front of
    // data must be readable.
    if (offset == 0)
        Imx28BchEncoder().Encode(data - kImx28Metadata, kImx28Metadata + kImx28ChunkData, layout,
                                 parity_out, kImx28ChunkParity);
    else
        Imx28BchEncoder().Encode(data, kImx28ChunkData, layout, parity_out, kImx28ChunkParity);
}

unsigned Imx28PageChunks(size_t bytes) {
    // The quotient ignores metadata and parity, so it can be too high. With 2048 bytes it is 4,
    // but chunk 3's parity would end at 2110, so 3 remain.
    unsigned c = static_cast<unsigned>(bytes / kImx28ChunkData);
    while (c != 0 && Imx28ParityOffset(c - 1u) + kImx28ChunkParity > bytes) --c;
    return c;
}

void Imx28EncodePage(uint8_t* page, size_t bytes) {
    const unsigned chunks = Imx28PageChunks(bytes);
    // Metadata and data must be final by now, because the parity is computed from them as they
    // stand.
    for (unsigned j = 0; j < chunks; ++j)
        BCH_8bits_m13(page + kImx28Metadata + kImx28ChunkStride * j, page + Imx28ParityOffset(j),
                      static_cast<int>(kImx28ChunkData * j));
}

uint32_t Imx28CheckSum(const uint8_t* data, size_t count) {
    // Four running sums: no carried dependency from one byte to the next.
    uint32_t s[4] = {0, 0, 0, 0};
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        s[0] += data[i];
        s[1] += data[i + 1];
        s[2] += data[i + 2];
        s[3] += data[i + 3];
    }
    // The tail of up to three bytes goes into s[0]; only the total of the four sums matters,
    // modulo 2^32.
    for (; i < count; ++i) s[0] += data[i];
    return ~(s[0] + s[1] + s[2] + s[3]);
}

void ComputeCheckSum_IMX28(const uint8_t* page, uint8_t* out, int pos, int count) {
    // A zero or negative count sums nothing, which stores FF FF FF FF.
    const uint32_t sum = Imx28CheckSum(page + pos, count > 0 ? static_cast<size_t>(count) : 0u);
    for (unsigned k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(sum >> (8 * k));
}

uint8_t Imx28FcbParity(uint8_t d) { return kFcbTable[d]; }

void Imx28FcbParityRun(const uint8_t* data, uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = kFcbTable[data[i]];
}

size_t Imx28FcbParityMismatch(const uint8_t* data, const uint8_t* parity, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (kFcbTable[data[i]] != parity[i]) return i;
    return count;
}

}  // namespace codes
