// "SKIP OMAP4FX7500": "Skip Bad Blocks" with logical block 0 pinned to physical block 0; a bad
// block 0 fails the socket (the base judgement) and, when the host goes on, still receives it.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_SKIP_OMAP4FX7500 : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    using BBMgr_Skip::BlockNumTranslate;
    // Logical 0: block 0 on every socket, unchecked. Any other: the skip translation from
    // `start`, a bad block 0 counted like any other; past the device on any socket: 40.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                           std::uint32_t start) override;
    ~BBMgr_SKIP_OMAP4FX7500() override;
};
