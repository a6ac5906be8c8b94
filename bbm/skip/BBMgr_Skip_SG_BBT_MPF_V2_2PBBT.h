// "Skip SG BBT MPF V2 2PBBT": "Skip SG BBT MPF V2" with only pages 0-1 of each table block taken
// from the table; pages 2 and up come from the image.
#pragma once

#include "bbm/skip/BBMgr_SG_Table.h"

class BBMgr_Skip_SG_BBT_MPF_V2_2PBBT : public BBMgr_SG_Table {
public:
    static const Variant kVariant;

    BBMgr_Skip_SG_BBT_MPF_V2_2PBBT(
        std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_dev_start,
        std::uint32_t die_img_start, std::uint32_t die_dev_end, std::uint32_t die_img_end,
        std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
