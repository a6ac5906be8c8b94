// "Thales Navigation Skip": "Skip Bad Blocks" under its own class and file name.
#include "bbm/BBMgr_Skip.h"

namespace {
constexpr BBMgr_Skip::Names kOwnNames = {"BBMgr_Thales_Nav_Skip", "..\\BBMgr_Thales_Nav_Skip"};
}  // namespace

BBM_REGISTER_SCHEME(23, "Thales Navigation Skip", kOwnNames.file,
                    &BBMgr_Skip::ConstructNamed<kOwnNames>)
