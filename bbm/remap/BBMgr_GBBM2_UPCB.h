// "Samsung GBBM2_UPCB": GBBM 2 for targets that expect "ULOCKPCH" in both unlocked PCB blocks
// on large pages (the second names the first) and take the locked-area PCB block's page 0 from
// the image's last block ("LPCB location in image file" 1 or 2) or from its own place (0).
// Large pages (1024 words on 16 bits, 2048 on 8) lay the PCB sector over the image page; read
// jobs also read the three management blocks back.
#pragma once

#include "bbm/frames/BBMgr_XSR.h"

class BBMgr_GBBM2_UPCB : public BBMgr_XSR {
public:
    explicit BBMgr_GBBM2_UPCB(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // Location 1: the locked-area PCB block reads back into the image's last block.
    void PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                         ImagePageInfo& ipi) override;
    // The image page of any logical block, also past the scheme's counts (code 40 past the
    // image; a page outside the window comes through the checked image read).
    virtual void PageDataGetExtra(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& ipi);
};
