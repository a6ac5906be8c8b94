// "Qualcomm MSM6100 style": the skip scheme under another class, the root of the partition
// schemes. It adds no data; its destructor names it and new image data need no work.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    void NewImageDataNotify() override;
    ~BBMgr_Qualcomm() override;
};
