// Registration only: "Skip Bad Blocks" under the name the Atmel large-page targets know it by.
#include "bbm/BBMgr_Skip.h"

BBM_REGISTER_SCHEME(181, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip_Atmel_Largepage",
                    &BBMgr_Skip::Construct)
