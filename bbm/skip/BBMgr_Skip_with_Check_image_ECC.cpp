#include "bbm/skip/BBMgr_Skip_with_Check_image_ECC.h"

#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(254, "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC",
                    &BBMgr_Skip_with_Check_image_ECC::Construct)

BadBlockMgr* BBMgr_Skip_with_Check_image_ECC::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Skip_with_Check_image_ECC>(params);
}

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC() {
    dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                                        std::uint32_t start) {
    if (PinnedBlock0(blk, phys)) return;
    SkipTranslate(blk, phys, start);
    if (AnyPastDevice(*this, phys)) BB_THROW(EXC_ADDR_RANGE, nullptr);
}

bool BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() { return JudgeBadBlocks(false); }

bool BBMgr_Skip_with_Check_image_ECC::NeedBBMStyleErase() { return true; }
