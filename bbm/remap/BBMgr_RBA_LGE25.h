// "RBALGE25" (ID 275) and its subclass "RBALGE22" (ID 280, BBMgr_RBA_LGE22.cpp): a fixed layout
// (user blocks from 0, table blocks T1 and T1 + 1, reserve from R to the device's end), the walk
// of variant 275 and map page layout A in page 0 of two good blocks of T1 .. R - 1; the other
// pages of those blocks are blank pages. Every page the scheme builds carries BCH-4 over
// GF(2^14) in each sector's 16-byte spare chunk (bytes 9..15, over the data and bytes 0..8).
#pragma once

#include "bbm/remap/RbaMapPage.h"

class BBMgrRBALGE25 : public BBMgr_RbaMapPage {
public:
    // The fixed blocks of one registration.
    struct Fixed {
        std::uint32_t t1;
        std::uint32_t rbaStart;
    };

    // The walk both registrations run.
    static const Walk kWalk;

    explicit BBMgrRBALGE25(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    ~BBMgrRBALGE25() override;

    void Initialize() override;
    void SetSpareAreaValues(std::uint8_t* page) override;

protected:
    BBMgrRBALGE25(const BB_SCHEME_PARAMS& p, const Scheme& scheme);
    void InitializeFixed(const Fixed& f);
    void PlaceTableBlocks(std::uint32_t s) override;
};
