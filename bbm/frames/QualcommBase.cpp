/*
 * Provides the scheme's factory, a new-image hook that does nothing, and a destructor that logs.
 */
#include "bbm/frames/QualcommBase.h"

#include "platform/ose/ose.h"

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Qualcomm>(params);
}

void BBMgr_Qualcomm::NewImageDataNotify() {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }
