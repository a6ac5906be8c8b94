#include "bbm/skip/BBMgr_Skip_With_ReedSolomonECC.h"

#include "platform/ose/ose.h"

namespace {
// The base's destructor line after this class's own; the translation's throw names this file.
constexpr BBMgr_Skip::Names kOwnNames = {"BBMgr_Skip", "..\\BBMgr_Skip_With_ReedSolomonECC"};
}  // namespace

BBM_REGISTER_SCHEME(242, "Skip With ReedSolomonECC", kOwnNames.file,
                    &BBMgr_Skip_With_ReedSolomonECC::Construct)

BadBlockMgr* BBMgr_Skip_With_ReedSolomonECC::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructNamed<kOwnNames, BBMgr_Skip_With_ReedSolomonECC>(params);
}

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() {
    dbgprintf("BBMgr_Skip_With_ReedSolomonECC: dtor\n");
}

std::uint32_t BBMgr_Skip_With_ReedSolomonECC::NumBlocksProgGet() {
    // The target's layout takes one block beyond the skip scheme's count: on a full image
    // that is one more image block, so it stays.
    return BBMgr_Skip::NumBlocksProgGet() + 1u;
}

void BBMgr_Skip_With_ReedSolomonECC::SwapBuff(std::uint8_t* buf, std::uint32_t len) {
    // A trailing odd byte has no partner inside the buffer and stays as it is.
    for (std::uint32_t i = 0; i + 1u < len; i += 2u) {
        const std::uint8_t t = buf[i];
        buf[i] = buf[i + 1u];
        buf[i + 1u] = t;
    }
}
