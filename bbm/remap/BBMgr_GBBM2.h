// "Samsung GBBM2": the XSR frame's GBBM 2 form with three management blocks per socket: the
// first two good RBA blocks (the first carries "ULOCKPCH" and the unlocked-area map) and the
// last good block of the device ("LOCKPCHD", the image's own pages 2-3 and the locked-area map).
// 512-word pages are handed out as built; 1024-word pages (16-bit bus) are put together from
// 512-byte sectors without ECC; 2048-word pages are refused.
#pragma once

#include "bbm/frames/BBMgr_XSR.h"

class BBMgr_GBBM2 : public BBMgr_XSR {
public:
    explicit BBMgr_GBBM2(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
};
