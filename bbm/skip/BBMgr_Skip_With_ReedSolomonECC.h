// "Skip With ReedSolomonECC": "Skip Bad Blocks" that programs and reads one block more than the
// skip scheme's count; its translation's throw names its own file. The Reed-Solomon ECC of the
// name comes with the image.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // min(image blocks, device blocks - maximum bad blocks) + 1, unsigned. Reads follow it
    // (NumBlocksReadGet of BBMgr_Skip asks this through the table).
    std::uint32_t NumBlocksProgGet() override;
    ~BBMgr_Skip_With_ReedSolomonECC() override;
    // Exchanges the two bytes of every whole byte pair below `len`, in place.
    virtual void SwapBuff(std::uint8_t* buf, std::uint32_t len);  // 44
};
