// "Qualcomm Multiple Partition style": up to 16 partitions from "QMP Partition n Start / End /
// Length", each skip-mapped on every socket from its Start; only the partitions' image data stay
// in the program list (the gap rule, an update per partition index); the mark descriptor from
// "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad Block Mark Masks", one entry per
// spare byte. IDs 167, 256, 292, 294 and 296 are this class under other names.
#pragma once

#include "bbm/frames/PartitionBody.h"

class BBMgr_QualcommMPF : public BBMgr_PartitionBody {
public:
    static const Variant kVariant;

    explicit BBMgr_QualcommMPF(const BB_SCHEME_PARAMS& p) : BBMgr_PartitionBody(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
