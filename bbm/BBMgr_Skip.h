// "Skip Bad Blocks": logical block n goes to the n-th good block of each socket.
//
// The base of most skip-family schemes: they inherit the translation through the
// three-argument BlockNumTranslate, so overriding it changes the two-argument form too.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    // The base constructor only (the fourteen values of BadBlockMgr).
    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // The three-argument form with start block 0, through the table.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    // min(image blocks, device blocks - maximum bad blocks), unsigned.
    std::uint32_t NumBlocksProgGet() override;
    // NumBlocksProgGet through the table.
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip() override;
    // Skip translation from start block `start`; a block at or beyond the device on any socket,
    // active or not, throws 40.
    virtual void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                   std::uint32_t start);  // 43
};
