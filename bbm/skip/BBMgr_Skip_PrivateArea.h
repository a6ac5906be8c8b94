// "Skip Bad Blocks within PrivateArea" (BBMgr_Skip_PRA): "Skip Bad Blocks" limited to the first
// "Blocks of Private Area" logical blocks, on large-page devices (64 spare words) only.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Skip_PRA : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // The base Initialize, then the private area: 553 on a spare area other than 64 words, a
    // missing "Blocks of Private Area" or one above device blocks - maximum bad blocks.
    void Initialize() override;
    // The start-block form from block 0.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    // min(image blocks, private blocks).
    std::uint32_t NumBlocksProgGet() override;
    // NumBlocksProgGet through the table.
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip_PRA() override;
    // The skip translation from `start`; past the device on any socket: 40.
    virtual void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                   std::uint32_t start);  // 43

    std::uint32_t m_private_blocks = 33;
};
