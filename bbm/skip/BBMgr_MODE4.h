// "Techsonic Mode4 style": the bad-block table page ("NAND128MMODE4", one-byte count) on the first
// good block as an extra logical block after the image (see BBMgr_ModeTable.h).
#pragma once

#include "bbm/skip/BBMgr_ModeTable.h"

class BBMgr_MODE4 : public BBMgr_ModeTable {
public:
    BBMgr_MODE4(std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
                std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_dev_start,
                std::uint32_t die_img_start, std::uint32_t die_dev_end, std::uint32_t die_img_end,
                std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // min(image blocks, cap), plus the table block when the offset is 0.
    std::uint32_t NumBlocksProgGet() override;
    ~BBMgr_MODE4() override;

    static const char* const m_spec_func_offset;  // "device blocks offset"
};
