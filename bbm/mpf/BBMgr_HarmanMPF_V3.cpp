// "Harman Multiple Partition V3 Qoros": the QMP partition scheme (BBMgr_QualcommMPF) under its own name.
#include "bbm/mpf/BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME(256, "Harman Multiple Partition V3 Qoros", "..\\BBMgr_HarmanMPF_V3", &BBMgr_QualcommMPF::Construct)
