#include "bbm/skip/BBMgr_Block0Only.h"

#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(209, "Block 0 Only", "..\\BBMgr_Block0Only", &BBMgr_Block0OnlyType::Construct)

BadBlockMgr* BBMgr_Block0OnlyType::Construct(BB_SCHEME_PARAMS* params) {
    BadBlockMgr* obj = ConstructScheme<BBMgr_Block0OnlyType>(params);
    if (obj != nullptr) dbgprintf("BBMgr_Block0OnlyType: construct\n");
    return obj;
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

void BBMgr_Block0OnlyType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    BadBlockMgr::Initialize();
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
    for (std::uint32_t b = 1; b + 1u < m_dev_blocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();
}

std::uint32_t BBMgr_Block0OnlyType::NumBlocksProgGet() {
    return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}

std::uint32_t BBMgr_Block0OnlyType::NumBlocksReadGet() { return NumBlocksProgGet(); }
