/*
 * Fills the MTK parity fields of a page's spare area, in two placements that share the page
 * geometry and the bounds check. Both pick the sector count and field offsets from the page size
 * and the header flag, then compute each code from the main area and store it where it fits whole.
 * The first placement ends with either a value (headers) or a checksum over the spare; the second
 * protects 256-byte halves and, on headers, some spare bytes too.
 */
#include "bbm/codes/MtkSpare.h"

#include <cstddef>
#include <cstring>

#include "bbm/codes/Hamming.h"

namespace codes {

namespace {

size_t SpareBytes(const MtkPageGeometry& g) { return size_t(g.spareSizeWords) * g.devWordSize; }

// The offset is compared first so that the subtraction cannot wrap below zero.
bool Fits(size_t offset, size_t length, size_t spareBytes) {
    return offset <= spareBytes && length <= spareBytes - offset;
}

void StoreLe32(uint8_t* p, uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void SetSpareAreaValues(const MtkPageGeometry& geometry, const uint8_t* page, uint8_t* spare,
                        bool header, uint32_t value) {
    const size_t spareBytes = SpareBytes(geometry);
    const bool sectored = geometry.pageSizeWords == kMtkSectoredPageWords;
    const unsigned sectors = sectored ? (header ? 2 : 4) : 1;
    for (unsigned i = 0; i < sectors; ++i) {
        const size_t at = sectored ? (header ? 8 + 16 * i : 44 + 4 * i) : (header ? 0 : 8);
        if (!Fits(at, 4, spareBytes)) continue;
        uint8_t ecc[4];
        GetECCVal(page + 512 * size_t(i), ecc);
        std::memcpy(spare + at, ecc, 4);
    }
    if (header) {
        const size_t at = sectored ? 4 : 12;
        if (Fits(at, 4, spareBytes)) StoreLe32(spare + at, value);
        return;
    }
    // The checksum must come after the parity bytes and any other spare content, since it sums
    // them. A 64-byte spare has 32 words: words 0 to 30 are summed and the result goes to bytes 62
    // and 63.
    const size_t words = spareBytes / 2;
    if (words == 0) return;
    uint32_t sum = 0;
    for (size_t w = 0; w + 1 < words; ++w) sum += spare[2 * w] | (uint32_t(spare[2 * w + 1]) << 8);
    spare[2 * (words - 1)] = static_cast<uint8_t>(sum);
    spare[2 * (words - 1) + 1] = static_cast<uint8_t>(sum >> 8);
}

void SetSpareAreaValues_Ver2(const MtkPageGeometry& geometry, const uint8_t* page,
                             uint8_t* spare, bool header, uint32_t /*value*/) {
    const size_t spareBytes = SpareBytes(geometry);
    const bool sectored = geometry.pageSizeWords == kMtkSectoredPageWords;
    const unsigned sectors = sectored ? (header ? 2 : 4) : 1;
    for (unsigned i = 0; i < sectors; ++i) {
        const size_t at = sectored ? 16 * size_t(i) + 8 : 8;
        if (!Fits(at, header ? 8 : 6, spareBytes)) continue;
        const uint8_t* sector = page + 512 * size_t(i);
        make_ecc_256_ECC2(spare + at, sector);
        make_ecc_256_ECC2(spare + at + 3, sector + 256);
        // at is never below 8, so the source stays inside the spare. For sector 1 it is bytes 16
        // to 23, clear of sector 0's field at 8 to 15; these bytes must be set before the call.
        if (header) make_ecc_8_ECC2(spare + at + 6, spare + at - 8);
    }
}

}  // namespace codes
