// Scheme 9's layout; a socket fails when its bad blocks anywhere outnumber the padding.
#include "bbm/mpf/BBMgr_QualcommEFS.h"

namespace {

constexpr BBMgr_QualcommEFS::Rules kRules = {"BBMgr_Qualcomm6280EFS", "..\\BBMgr_Qualcomm6280EFS",
                                             BBMgr_QualcommEFS::Rules::Check::AllBad, false};

}  // namespace

BBM_REGISTER_SCHEME(56, "Qualcomm MSM6280 EFS style", kRules.file, &BBMgr_QualcommEFS::ConstructWith<kRules>)
