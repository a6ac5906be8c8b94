// "Skip Bad Blocks": each socket's image is contiguous over its good blocks; the bad blocks
// found at power-up are judged by the base (maximum, block 0, required good area).
#include "bbm/BBMgr_Skip.h"

#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

const BBMgr_Skip::Names BBMgr_Skip::kNames = {"BBMgr_Skip", "..\\BBMgr_Skip"};

BBM_REGISTER_SCHEME(1, "Skip Bad Blocks", BBMgr_Skip::kNames.file, &BBMgr_Skip::Construct)

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("%s: dtor\n", m_names->class_name); }

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Skip>(params);
}

void BBMgr_Skip::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    BlockNumTranslate(blk, phys, 0);
}

std::uint32_t BBMgr_Skip::NumBlocksProgGet() { return SkipBlockCount(*this); }

std::uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                   std::uint32_t start) {
    SkipTranslate(blk, phys, start);
    if (AnyPastDevice(*this, phys))
        Throw(EXC_ADDR_RANGE, static_cast<std::uint16_t>(__LINE__), m_names->file, nullptr);
}
