#include "bbm/skip/BBMgr_Thales_Nav_Skip.h"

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
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (phys[s] >= m_dev_blocks) BB_THROW(EXC_ADDR_RANGE, nullptr);
}

std::uint32_t BBMgr_Thales_Nav_Skip::NumBlocksProgGet() {
    const std::uint32_t usable = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < usable ? m_img_blocks : usable;
}

std::uint32_t BBMgr_Thales_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }
