#include "bbm/codes/SmartMedia.h"

#include "bbm/codes/Hamming.h"

namespace codes {

namespace {

// Bits 0..7 of v spread to the even bits 0, 2, .., 14.
unsigned Spread8(unsigned v) {
    v = (v | (v << 4)) & 0x0F0Fu;
    v = (v | (v << 2)) & 0x3333u;
    return (v | (v << 1)) & 0x5555u;
}

}  // namespace

void SmartMediaEcc21(const uint8_t* data, uint8_t ecc[3]) {
    const HammingSums s = HammingSum(data, 256);
    const unsigned odd = s.lineOdd & 0xFFu;              // LPk(1)
    const unsigned even = odd ^ (s.total ? 0xFFu : 0u);  // LPk(0)
    const unsigned line = (Spread8(odd) << 1) | Spread8(even);
    ecc[0] = static_cast<uint8_t>(~(line >> 8));
    ecc[1] = static_cast<uint8_t>(~line);
    // The table's bits 2..7 are CP0..CP5; bits 0 and 1 of the code are always 1.
    ecc[2] = static_cast<uint8_t>(~ColumnParityTable()[s.columns] | 0x03u);
}

}  // namespace codes
