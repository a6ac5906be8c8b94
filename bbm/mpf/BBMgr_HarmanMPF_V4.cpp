// "Harman Multiple Partition v4": the QMP partition scheme (BBMgr_QualcommMPF) under its own name.
#include "bbm/mpf/BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME(292, "Harman Multiple Partition v4", "..\\BBMgr_HarmanMPF_V4", &BBMgr_QualcommMPF::Construct)
