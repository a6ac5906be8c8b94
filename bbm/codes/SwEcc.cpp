#include "bbm/codes/SwEcc.h"

#include "bbm/codes/Hamming.h"

namespace codes {

uint32_t NANDCalcSwEcc(const uint8_t* data, size_t n) {
    const HammingSums s = HammingSum(data, n);
    uint32_t r = 0;
    r |= ColumnParity(s.columns, 1) << 0 | ColumnParity(s.columns, 3) << 1 |
         ColumnParity(s.columns, 5) << 2;
    r |= ColumnParity(s.columns, 0) << 12 | ColumnParity(s.columns, 2) << 13 |
         ColumnParity(s.columns, 4) << 14;
    for (unsigned k = 0; k < 9; ++k) {
        r |= static_cast<uint32_t>(s.Lp(k, 1)) << (3 + k);
        r |= static_cast<uint32_t>(s.Lp(k, 0)) << (15 + k);
    }
    return r;
}

void SwEccStore(uint32_t code, uint8_t* out) {
    out[0] = static_cast<uint8_t>(~code);
    out[1] = static_cast<uint8_t>(~code >> 8);
    out[2] = static_cast<uint8_t>(~code >> 16);
}

}  // namespace codes
