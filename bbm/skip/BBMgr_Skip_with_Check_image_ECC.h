// "Skip with Check image ECC": "Skip Bad Blocks" with logical block 0 pinned to physical block
// 0 whatever its state: a bad block 0 fails nothing (it still counts as a skipped block for the
// others), and the erase walks the scheme's own blocks only.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    using BBMgr_Skip::BlockNumTranslate;
    // Logical 0: block 0 on every socket, unchecked. Any other: the skip translation from
    // `start`, a bad block 0 counted like any other; past the device on any socket: 40.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                           std::uint32_t start) override;
    // The base judgement (too many bad blocks, required good area) without the block-0 rule.
    bool BadBlocksReadNotify() override;
    // True: the erase covers the blocks the translation gives, nothing else.
    bool NeedBBMStyleErase() override;
    ~BBMgr_Skip_with_Check_image_ECC() override;
};
