// Registration only: "Skip Bad Blocks". The Hamming ECC of the name comes with the image.
#include "bbm/BBMgr_Skip.h"

BBM_REGISTER_SCHEME(315, "Skip BB With Hamming Ecc", "..\\BBMgr_Skip_BB_With_Hamming_Ecc",
                    &BBMgr_Skip::Construct)
