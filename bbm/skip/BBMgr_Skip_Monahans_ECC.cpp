// "Skip With Monahans ECC": "Skip Bad Blocks" under its own class and file name; the Monahans
// ECC of the name comes with the image.
#include "bbm/BBMgr_Skip.h"

namespace {
constexpr BBMgr_Skip::Names kOwnNames = {"BBMgr_Skip_Monahans_ECC", "..\\BBMgr_Skip_Monahans_ECC"};
}  // namespace

BBM_REGISTER_SCHEME(192, "Skip With Monahans ECC", kOwnNames.file,
                    &BBMgr_Skip::ConstructNamed<kOwnNames>)
