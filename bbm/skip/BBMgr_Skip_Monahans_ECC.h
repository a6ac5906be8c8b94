// "Skip With Monahans ECC": places the image as "Skip Bad Blocks" does, from a class of its own
// (derived from BadBlockMgr directly), so an out-of-range translation names this file. The
// Monahans ECC of the name comes with the image.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Skip_Monahans_ECC : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // The three-argument form with start block 0, through the table.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    // min(image blocks, device blocks - maximum bad blocks), unsigned.
    std::uint32_t NumBlocksProgGet() override;
    // NumBlocksProgGet through the table.
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip_Monahans_ECC() override;
    // Skip translation from start block `start`; a block at or beyond the device on any socket,
    // active or not, throws 40.
    virtual void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                   std::uint32_t start);  // 43
};
