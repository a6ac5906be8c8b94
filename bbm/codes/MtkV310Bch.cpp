/*
 * Computes the 4-bit BCH parity of a sector into a local buffer, then merges it into the sector's
 * ECC area.
 */
#include "bbm/codes/MtkV310Bch.h"

namespace codes {

const BchEncoder& V310BchEncoder() {
    static const BchEncoder& enc = BchEncoder::NarrowSense(13, 0x201B, 4);
    return enc;
}

BchLayout V310BchLayout() {
    BchLayout l;
    l.inputBits = BitOrder::LsbFirst;
    l.highFirst = true;  // r51 first
    l.outputBits = BitOrder::LsbFirst;
    return l;
}

void make_ecc_512_4bit_v31(uint8_t* sector) {
    static const BchLayout layout = V310BchLayout();
    uint8_t parity[7];
    V310BchEncoder().Encode(sector, kV310MessageBytes, layout, parity, sizeof parity);
    uint8_t* ecc = sector + kV310EccOffset;
    for (unsigned i = 0; i < 6; ++i) ecc[i] = parity[i];
    // The 52 parity bits end halfway through this byte: an old 0xA5 with parity nibble 3 becomes
    // 0xA3.
    ecc[6] = static_cast<uint8_t>((ecc[6] & 0xF0u) | (parity[6] & 0x0Fu));
}

}  // namespace codes
