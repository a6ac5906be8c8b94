// "Skip Bad Blocks": each socket's image is contiguous over its good blocks; the bad blocks
// found at power-up are judged by the base (maximum, block 0, required good area).
#include "bbm/BBMgr_Skip.h"

#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(1, "Skip Bad Blocks", "..\\BBMgr_Skip", &BBMgr_Skip::Construct)

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Skip>(params);
}

void BBMgr_Skip::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    BlockNumTranslate(blk, phys, 0);
}

std::uint32_t BBMgr_Skip::NumBlocksProgGet() {
    // Wraps when the maximum exceeds the device; the image size then decides.
    const std::uint32_t usable = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < usable ? m_img_blocks : usable;
}

std::uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                   std::uint32_t start) {
    SkipTranslate(blk, phys, start);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (phys[s] >= m_dev_blocks) BB_THROW(EXC_ADDR_RANGE, nullptr);
}
