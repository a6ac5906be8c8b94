// "None": logical block n is physical block n on every socket; any bad blocks are accepted
// (still listed and posted, never failed).
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
public:
    // Reads "Bad Block Marker Offset": 1 selects mark offset 48 on 2048-word pages.
    BBMgr_None(std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
               std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
               FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_dev_start,
               std::uint32_t die_img_start, std::uint32_t die_dev_end, std::uint32_t die_img_end,
               std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // min(device blocks, image blocks)
    std::uint32_t NumBlocksReadGet() override;  // image blocks
    bool BadBlocksReadNotify() override;        // false: nothing is judged
    ~BBMgr_None() override;
};
