// "Skip_SG_BBT": the image skip-placed over the device from block 0; each socket carries its
// bad-block table (two copies, header and map page each) on its two top good blocks, with the
// 16-bit parity code of every 256 bytes in the spare area unless "Hardware ECC" is non-zero.
#pragma once

#include "bbm/frames/BBMgr_SG_Table.h"

class BBMgr_SG_BBT : public BBMgr_SG_Scheme<BBMgr_SG_BBT> {
public:
    static const Variant kVariant;

    using BBMgr_SG_Scheme::BBMgr_SG_Scheme;
};
