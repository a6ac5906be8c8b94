// What module code may include still compiles with the module's include roots.
#include "bbm/BadBlockMgr.h"
#include "framework/LM_Phapi.h"
#include "platform/hw/plat_hw.h"
#include "platform/ose/ose.h"
