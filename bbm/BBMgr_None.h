// "None": logical block n is physical block n on every socket; any bad blocks are accepted
// (still listed and posted, never failed).
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
public:
    // Reads "Bad Block Marker Offset": 1 selects mark offset 48 on 2048-word pages.
    explicit BBMgr_None(const BB_SCHEME_PARAMS& p, std::uint32_t bb_mark_offset = 0);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // "Bad Block Marker Offset" 1: mark offset 48, on 2048-word pages only (else 553 with the
    // caller's line and file). Shared with the other scheme that keeps blocks in place.
    static void ReadMarkOffsetSetting(BadBlockMgr& mgr, std::uint16_t line, const char* file);

    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // min(device blocks, image blocks)
    std::uint32_t NumBlocksReadGet() override;  // image blocks
    bool BadBlocksReadNotify() override;        // false: nothing is judged
    ~BBMgr_None() override;
};
