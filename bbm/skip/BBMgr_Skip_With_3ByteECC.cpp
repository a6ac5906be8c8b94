// Registration only: "Skip Bad Blocks". The 3-byte ECC of the name comes with the image.
#include "bbm/BBMgr_Skip.h"

BBM_REGISTER_SCHEME(278, "Skip With 3 ByteECC", "..\\BBMgr_Skip_With_3ByteECC",
                    &BBMgr_Skip::Construct)
