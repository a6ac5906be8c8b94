// "Skip BCH24-EC": "Skip Bad Blocks" with a destructor of its own. The BCH code of the name is
// the target's; every page comes from the image unchanged.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    ~BBMgr_Skip_BCH24EC() override;
};
