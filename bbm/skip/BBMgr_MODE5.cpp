#include "bbm/skip/BBMgr_MODE5.h"

#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(72, "Techsonic Mode5 style", "..\\BBMgr_MODE5", &BBMgr_MODE5::Construct)

BadBlockMgr* BBMgr_MODE5::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_MODE5>(params);
}

namespace {
constexpr BBMgr_ModeTable::Layout kLayout{"NAND002GMODE5", BBMgr_ModeTable::Count::TwoBytes,
                                          BBMgr_MODE5::m_spec_func_offset};
static_assert(BBMgr_ModeTable::Check(kLayout), "mode table layout");
}  // namespace

const BBMgr_ModeTable::Layout& BBMgr_MODE5::TableLayout() const { return kLayout; }

BBMgr_MODE5::~BBMgr_MODE5() { dbgprintf("BBMgr_MODE5: dtor\n"); }

void BBMgr_MODE5::Initialize() {
    BBMgr_ModeTable::Initialize();
    const std::uint32_t last = NumBlocksProgGet() - 1u;
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, last, true);
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, last, true);
    m_prog_api_p->BlockEnableUpdate();
}

std::uint32_t BBMgr_MODE5::NumBlocksProgGet() {
    const std::uint32_t cap = Cap();
    if (m_img_blocks < cap) return m_img_blocks;
    return m_dev_blocks_offset == 0 ? cap + 1u : cap;
}
