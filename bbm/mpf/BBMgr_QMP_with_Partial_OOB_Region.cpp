// "QMP with Partial OOB Region": the v2.1 partition scheme (BBMgr_QualcommMPF_21) under its own name.
#include "bbm/mpf/BBMgr_QualcommMPF_21.h"

BBM_REGISTER_SCHEME(293, "QMP with Partial OOB Region", "..\\BBMgr_QMP_with_Partial_OOB_Region", &BBMgr_QualcommMPF_21::Construct)
