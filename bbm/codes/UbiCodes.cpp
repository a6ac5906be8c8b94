#include "bbm/codes/UbiCodes.h"

#include "bbm/codes/RbaSectorCodes.h"

namespace codes {

void UbiBch4Sector(const uint8_t* data, uint8_t* ecc) {
    static const uint8_t kErased[kRbaBchSpareMessage] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF};
    RbaBch14Sector(data, kErased, ecc);
}

void UbiBch8Sector(const uint8_t* data, uint8_t* ecc) {
    static const BchEncoder& enc = BchEncoder::NarrowSense(13, 0x201B, 8);
    static constexpr BchLayout kLayout{BitOrder::LsbFirst, false, false, true,
                                       BitOrder::LsbFirst, false, 0, false};
    enc.Encode(data, kUbiSectorBytes, kLayout, ecc, kUbiBch8Bytes);
}

}  // namespace codes
