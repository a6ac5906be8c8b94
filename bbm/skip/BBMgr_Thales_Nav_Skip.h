// "Thales Navigation Skip": places the image as "Skip Bad Blocks" does, from a class of its own
// (derived from BadBlockMgr directly), so an out-of-range translation names this file.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Thales_Nav_Skip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // On each socket the n-th good block from block 0; a block at or beyond the device on any
    // socket, active or not, throws 40.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    // min(image blocks, device blocks - maximum bad blocks), unsigned.
    std::uint32_t NumBlocksProgGet() override;
    // NumBlocksProgGet through the table.
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Thales_Nav_Skip() override;
};
