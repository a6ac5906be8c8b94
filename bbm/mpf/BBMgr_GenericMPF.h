// "Generic Multiple Partition": the 16 QMP partitions ("QMP Partition 1 Start" ...) with each
// used partition's Start and data checked against the device; the program list built from all
// off, then every used partition's data on, with one update; a fixed mark descriptor (spare
// position 0 and 5) offered only on pages of at most 512 bus words. ID 114 is this class under
// another name, 129 a layer on it.
#pragma once

#include "bbm/frames/PartitionBody.h"

class BBMgr_GenericMPF : public BBMgr_PartitionBody {
public:
    static const Variant kVariant;

    explicit BBMgr_GenericMPF(const BB_SCHEME_PARAMS& p, const Variant& v = kVariant)
        : BBMgr_PartitionBody(p, v) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

protected:
    // The build line first, then the partitions.
    void ReadSettings() override;
};
