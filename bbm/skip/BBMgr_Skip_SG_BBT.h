// "Skip_SG_BBT": the image skip-placed over the device from block 0; each socket carries its
// bad-block table (two copies, header and map page each) on its two top good blocks, with the
// 16-bit parity code of every 256 bytes in the spare area unless "Hardware ECC" is non-zero.
#pragma once

#include "bbm/skip/BBMgr_SG_Table.h"

class BBMgr_SG_BBT : public BBMgr_SG_Table {
public:
    static const Variant kVariant;

    BBMgr_SG_BBT(
        std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_dev_start,
        std::uint32_t die_img_start, std::uint32_t die_dev_end, std::uint32_t die_img_end,
        std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
