// "Harman Multiple Partition V2.1": the QMP partition scheme (BBMgr_QualcommMPF) under its own name.
#include "bbm/mpf/BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME(167, "Harman Multiple Partition V2.1", "..\\BBMgr_HarmanMPF_V21", &BBMgr_QualcommMPF::Construct)
