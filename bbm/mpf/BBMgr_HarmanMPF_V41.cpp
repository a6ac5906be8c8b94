// "Harman Multiple Partition v4.1": the QMP partition scheme (BBMgr_QualcommMPF) under its own name.
#include "bbm/mpf/BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME(294, "Harman Multiple Partition v4.1", "..\\BBMgr_HarmanMPF_V41", &BBMgr_QualcommMPF::Construct)
