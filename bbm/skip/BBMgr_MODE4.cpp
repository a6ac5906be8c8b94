#include "bbm/skip/BBMgr_MODE4.h"

#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(53, "Techsonic Mode4 style", "..\\BBMgr_MODE4", &BBMgr_MODE4::Construct)

const char* const BBMgr_MODE4::m_spec_func_offset = "device blocks offset";

namespace {
const BBMgr_ModeTable::Layout kMode4{"NAND128MMODE4", false, BBMgr_MODE4::m_spec_func_offset};
}

BBMgr_MODE4::BBMgr_MODE4(std::uint32_t dev_blks, std::uint32_t img_blks,
                         std::uint32_t pages_per_blk, std::uint32_t blk_bad_max,
                         std::uint32_t page_size, std::uint32_t spare_size,
                         FlashProgAPI* flashapi_p, std::uint8_t dev_width,
                         std::uint32_t die_dev_start, std::uint32_t die_img_start,
                         std::uint32_t die_dev_end, std::uint32_t die_img_end,
                         std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset)
    : BBMgr_ModeTable(dev_blks, img_blks, pages_per_blk, blk_bad_max, page_size, spare_size,
                      flashapi_p, dev_width, die_dev_start, die_img_start, die_dev_end,
                      die_img_end, whole_dev_size, bb_mark_offset, kMode4) {}

BadBlockMgr* BBMgr_MODE4::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_MODE4>(params);
}

BBMgr_MODE4::~BBMgr_MODE4() { dbgprintf("BBMgr_MODE4: dtor\n"); }

std::uint32_t BBMgr_MODE4::NumBlocksProgGet() {
    const std::uint32_t cap = Cap();
    const std::uint32_t n = m_img_blocks < cap ? m_img_blocks : cap;
    return m_dev_blocks_offset == 0 ? n + 1u : n;
}
