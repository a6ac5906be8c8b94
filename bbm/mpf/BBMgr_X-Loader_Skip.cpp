// "X-Loader Skip": the generic partition scheme (BBMgr_GenericMPF) under its own name.
#include "bbm/mpf/BBMgr_GenericMPF.h"

BBM_REGISTER_SCHEME(114, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip", &BBMgr_GenericMPF::Construct)
