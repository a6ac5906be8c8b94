#include "bbm/skip/BBMgr_MODE4.h"

#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(53, "Techsonic Mode4 style", "..\\BBMgr_MODE4", &BBMgr_MODE4::Construct)

BadBlockMgr* BBMgr_MODE4::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_MODE4>(params);
}

namespace {
constexpr BBMgr_ModeTable::Layout kLayout{"NAND128MMODE4", BBMgr_ModeTable::Count::OneByte,
                                          BBMgr_MODE4::m_spec_func_offset};
static_assert(BBMgr_ModeTable::Check(kLayout), "mode table layout");
}  // namespace

const BBMgr_ModeTable::Layout& BBMgr_MODE4::TableLayout() const { return kLayout; }

BBMgr_MODE4::~BBMgr_MODE4() { dbgprintf("BBMgr_MODE4: dtor\n"); }

std::uint32_t BBMgr_MODE4::NumBlocksProgGet() {
    const std::uint32_t n = ImageBlocksPlaced();
    return m_dev_blocks_offset == 0 ? n + 1u : n;
}
