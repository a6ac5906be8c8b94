// Registration only: "Skip Bad Blocks". The ECC of the name comes with the image.
#include "bbm/BBMgr_Skip.h"

BBM_REGISTER_SCHEME(299, "Skip Bad Blocks with ECC", "..\\BBMgr_SkipWithECC",
                    &BBMgr_Skip::Construct)
