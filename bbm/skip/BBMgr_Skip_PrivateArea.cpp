#include "bbm/skip/BBMgr_Skip_PrivateArea.h"

#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(107, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PrivateArea",
                    &BBMgr_Skip_PRA::Construct)

BadBlockMgr* BBMgr_Skip_PRA::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Skip_PRA>(params);
}

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

void BBMgr_Skip_PRA::Initialize() {
    BadBlockMgr::Initialize();
    if (m_spare_sz_words != 64)
        BB_THROW(EXC_GENERAL, "Only Large page devices supportted by this BBM now");
    m_private_blocks = 33;
    unsigned long value = 0;
    if (!m_prog_api_p->SFValueGet("Blocks of Private Area", &value))
        BB_THROW(EXC_GENERAL, "Missed Special Feature 'Blocks of Private Area'");
    // Compared in full, so that a value beyond 32 bits is not taken for a small one.
    if (value > static_cast<unsigned long>(m_dev_blocks - m_blk_bad_max))
        BB_THROW(EXC_GENERAL, "the value of 'Blocks of Private Area' is over range!");
    m_private_blocks = static_cast<std::uint32_t>(value);
    dbgprintf("BBMgr_Skip_PRA: %d blocks of private area\n", static_cast<int>(m_private_blocks));
}

void BBMgr_Skip_PRA::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    BlockNumTranslate(blk, phys, 0);
}

void BBMgr_Skip_PRA::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                       std::uint32_t start) {
    SkipTranslate(blk, phys, start);
    if (AnyPastDevice(*this, phys)) BB_THROW(EXC_ADDR_RANGE, nullptr);
}

std::uint32_t BBMgr_Skip_PRA::NumBlocksProgGet() {
    return m_img_blocks < m_private_blocks ? m_img_blocks : m_private_blocks;
}

std::uint32_t BBMgr_Skip_PRA::NumBlocksReadGet() { return NumBlocksProgGet(); }
