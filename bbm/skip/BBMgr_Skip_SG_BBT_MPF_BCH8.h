// "Skip SG BBT MPF BCH8": the V2 partitions only: no page-size check, no table pages, no work
// area, no read-back.
#pragma once

#include "bbm/frames/BBMgr_SG_Table.h"

class BBMgr_Skip_SG_BBT_MPF_BCH8 : public BBMgr_SG_Scheme<BBMgr_Skip_SG_BBT_MPF_BCH8> {
public:
    static const Variant kVariant;

    using BBMgr_SG_Scheme::BBMgr_SG_Scheme;
};
