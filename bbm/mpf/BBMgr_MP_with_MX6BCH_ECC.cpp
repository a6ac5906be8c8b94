// "MP with MX6 BCH ECC": the QMP partition scheme (BBMgr_QualcommMPF) under its own name.
#include "bbm/mpf/BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME(296, "MP with MX6 BCH ECC", "..\\BBMgr_MP_with_MX6BCH_ECC", &BBMgr_QualcommMPF::Construct)
