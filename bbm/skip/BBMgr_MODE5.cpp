#include "bbm/skip/BBMgr_MODE5.h"

#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(72, "Techsonic Mode5 style", "..\\BBMgr_MODE5", &BBMgr_MODE5::Construct)

const char* const BBMgr_MODE5::m_spec_func_offset = "device blocks offset";

namespace {
const BBMgr_ModeTable::Layout kMode5{"NAND002GMODE5", true, BBMgr_MODE5::m_spec_func_offset};
}

BBMgr_MODE5::BBMgr_MODE5(std::uint32_t dev_blks, std::uint32_t img_blks,
                         std::uint32_t pages_per_blk, std::uint32_t blk_bad_max,
                         std::uint32_t page_size, std::uint32_t spare_size,
                         FlashProgAPI* flashapi_p, std::uint8_t dev_width,
                         std::uint32_t die_dev_start, std::uint32_t die_img_start,
                         std::uint32_t die_dev_end, std::uint32_t die_img_end,
                         std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset)
    : BBMgr_ModeTable(dev_blks, img_blks, pages_per_blk, blk_bad_max, page_size, spare_size,
                      flashapi_p, dev_width, die_dev_start, die_img_start, die_dev_end,
                      die_img_end, whole_dev_size, bb_mark_offset, kMode5) {}

BadBlockMgr* BBMgr_MODE5::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_MODE5>(params);
}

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
