#include "bbm/skip/BBMgr_Skip_Monahans_ECC.h"

#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(192, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC",
                    &BBMgr_Skip_Monahans_ECC::Construct)

BadBlockMgr* BBMgr_Skip_Monahans_ECC::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Skip_Monahans_ECC>(params);
}

BBMgr_Skip_Monahans_ECC::~BBMgr_Skip_Monahans_ECC() {
    dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n");
}

void BBMgr_Skip_Monahans_ECC::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    BlockNumTranslate(blk, phys, 0);
}

std::uint32_t BBMgr_Skip_Monahans_ECC::NumBlocksProgGet() {
    return SkipBlockCount(*this);
}

std::uint32_t BBMgr_Skip_Monahans_ECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_Monahans_ECC::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                                std::uint32_t start) {
    SkipTranslate(blk, phys, start);
    if (AnyPastDevice(*this, phys)) BB_THROW(EXC_ADDR_RANGE, nullptr);
}
