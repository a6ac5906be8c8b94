// "Block 0 Only" (BBMgr_Block0OnlyType): "Skip Bad Blocks" with the host's program list cut to
// block 0 at the device's front: blocks 1 to D - 2 are disabled, the last block keeps the state
// the host gave it and the erase list is not touched.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    // Writes the construction debug line.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // The base Initialize, then the program-list edits.
    void Initialize() override;
    // min(device blocks, image blocks).
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Block0OnlyType() override;
};
