// "QMP v2.1 Enhance": the v2.1 partition scheme (BBMgr_QualcommMPF_21) under its own name.
#include "bbm/mpf/BBMgr_QualcommMPF_21.h"

BBM_REGISTER_SCHEME(266, "QMP v2.1 Enhance", "..\\BBMgr_QualcommMPF_21_Enhance", &BBMgr_QualcommMPF_21::Construct)
