// "Skip SG BBT MPF BCH8": the V2 partitions only: no page-size check, no table pages, no work
// area, no read-back.
#pragma once

#include "bbm/skip/BBMgr_SG_Table.h"

class BBMgr_Skip_SG_BBT_MPF_BCH8 : public BBMgr_SG_Table {
public:
    static const Variant kVariant;

    BBMgr_Skip_SG_BBT_MPF_BCH8(
        std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_dev_start,
        std::uint32_t die_img_start, std::uint32_t die_dev_end, std::uint32_t die_img_end,
        std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
