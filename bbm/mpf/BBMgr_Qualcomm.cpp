// "Qualcomm MSM6100 style": the skip scheme as the root class of the partition schemes
// (bbm/frames/QualcommBase.h); on every socket logical block n goes to its (n+1)-th good block.
#include "bbm/frames/QualcommBase.h"

BBM_REGISTER_SCHEME(6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm", &BBMgr_Qualcomm::Construct)
