// "Skip SG BBT MPF BCH4": the V2 partitions and table blocks; the table pages are built (without
// ECC) in the work area but never programmed, and nothing is read back.
#pragma once

#include "bbm/frames/BBMgr_SG_Table.h"

class BBMgr_Skip_SG_BBT_MPF_BCH4 : public BBMgr_SG_Scheme<BBMgr_Skip_SG_BBT_MPF_BCH4> {
public:
    static const Variant kVariant;

    using BBMgr_SG_Scheme::BBMgr_SG_Scheme;
};
