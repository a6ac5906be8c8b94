// "Skip_SG_BBT_MPF": the SG table of "Skip_SG_BBT", with the image in up to 16 partitions from
// the "QMP Partition" settings, skip-mapped inside each; only the partitions' data and the two
// table blocks are programmed.
#pragma once

#include "bbm/frames/BBMgr_SG_Table.h"

class BBMgr_SG_BBT_MPF : public BBMgr_SG_Scheme<BBMgr_SG_BBT_MPF> {
public:
    static const Variant kVariant;

    using BBMgr_SG_Scheme::BBMgr_SG_Scheme;
};
