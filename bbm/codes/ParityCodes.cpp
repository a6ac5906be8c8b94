#include "bbm/codes/ParityCodes.h"

#include "bbm/codes/Hamming.h"

namespace codes {

uint32_t BitIndexCode(const uint8_t* data, size_t bytes) {
    const HammingSums s = HammingSum(data, bytes);
    unsigned addressBits = 0;
    while ((size_t(1) << addressBits) < bytes) ++addressBits;
    const uint32_t lineMask = (1u << addressBits) - 1u;
    const uint32_t odd = s.lineOdd & lineMask;
    const uint32_t even = (odd ^ (s.total ? ~0u : 0u)) & lineMask;
    // Bit-in-byte bits 0-2 of k: the set bits with that position bit 1 (CP1, CP3, CP5) or 0
    // (CP0, CP2, CP4); byte-index bits from bit 3 up; bits 14, 15 of ~k are 1 for every k.
    uint32_t high = ColumnParity(s.columns, 1) | (ColumnParity(s.columns, 3) << 1) |
                    (ColumnParity(s.columns, 5) << 2) | (odd << 3);
    uint32_t low = ColumnParity(s.columns, 0) | (ColumnParity(s.columns, 2) << 1) |
                   (ColumnParity(s.columns, 4) << 2) | (even << 3);
    const uint32_t allBits = s.total ? 0xFFFFu : 0u;
    low ^= allBits & ~((1u << (addressBits + 3)) - 1u);
    return ((high & 0xFFFFu) << 16) | (low & 0xFFFFu);
}

void LineColumnParity(const uint8_t* data, size_t len, uint8_t out[4]) {
    const HammingSums s = HammingSum(data, len);
    unsigned addressBits = 0;
    while ((size_t(1) << addressBits) < len) ++addressBits;
    uint32_t pairs = 0;  // bit 2k = LPk(0), bit 2k + 1 = LPk(1)
    for (unsigned k = 0; k < addressBits && k < 7; ++k)
        pairs |= (uint32_t(s.Lp(k, 0)) << (2 * k)) | (uint32_t(s.Lp(k, 1)) << (2 * k + 1));
    uint8_t a = 0;
    for (unsigned n = 0; n < 6; ++n) a = static_cast<uint8_t>(a | (ColumnParity(s.columns, n) << n));
    out[0] = 0x00;
    out[1] = a;
    out[2] = static_cast<uint8_t>(pairs >> 8);
    out[3] = static_cast<uint8_t>(pairs);
}

}  // namespace codes
