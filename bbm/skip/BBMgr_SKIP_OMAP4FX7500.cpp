#include "bbm/skip/BBMgr_SKIP_OMAP4FX7500.h"

#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(228, "SKIP OMAP4FX7500", "..\\BBMgr_SKIP_OMAP4FX7500",
                    &BBMgr_SKIP_OMAP4FX7500::Construct)

BadBlockMgr* BBMgr_SKIP_OMAP4FX7500::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_SKIP_OMAP4FX7500>(params);
}

BBMgr_SKIP_OMAP4FX7500::~BBMgr_SKIP_OMAP4FX7500() { dbgprintf("BBMgr_SKIP_OMAP4FX7500: dtor\n"); }

void BBMgr_SKIP_OMAP4FX7500::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                               std::uint32_t start) {
    if (PinnedBlock0(blk, phys)) return;
    SkipTranslate(blk, phys, start);
    if (AnyPastDevice(*this, phys)) BB_THROW(EXC_ADDR_RANGE, nullptr);
}
