#include "bbm/codes/BootRomBch.h"

namespace codes {

const BchEncoder& BootRomBchEncoder() {
    static const BchEncoder& enc = BchEncoder::NarrowSense(15, 0x8003, 16);
    return enc;
}

BchLayout BootRomBchLayout() {
    BchLayout l;
    l.inputBits = BitOrder::LsbFirst;
    l.highFirst = false;  // x^0 first
    l.outputBits = BitOrder::MsbFirst;
    return l;
}

void CalBootRomEcc(const uint8_t* in, uint8_t* out) {
    static const BchLayout layout = BootRomBchLayout();
    BootRomBchEncoder().Encode(in, kBootRomMessageBytes, layout, out, kBootRomParityBytes);
}

}  // namespace codes
