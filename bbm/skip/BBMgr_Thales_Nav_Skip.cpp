#include "bbm/skip/BBMgr_Thales_Nav_Skip.h"

#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(23, "Thales Navigation Skip", "..\\BBMgr_Thales_Nav_Skip",
                    &BBMgr_Thales_Nav_Skip::Construct)

BadBlockMgr* BBMgr_Thales_Nav_Skip::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Thales_Nav_Skip>(params);
}

BBMgr_Thales_Nav_Skip::~BBMgr_Thales_Nav_Skip() { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }

void BBMgr_Thales_Nav_Skip::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    SkipTranslate(blk, phys, 0);
    if (AnyPastDevice(*this, phys)) BB_THROW(EXC_ADDR_RANGE, nullptr);
}

std::uint32_t BBMgr_Thales_Nav_Skip::NumBlocksProgGet() {
    return SkipBlockCount(*this);
}

std::uint32_t BBMgr_Thales_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }
