// Scheme 9's layout with the middle image blocks walked on from the boot/code part; those that
// reach the EFS start come out of the erase list.
#include "bbm/mpf/BBMgr_QualcommEFS.h"

namespace {

constexpr BBMgr_QualcommEFS::Rules kRules = {"BBMgr_QualcommSkipEFS", "..\\BBMgr_QualcommSkipEFS",
                                             BBMgr_QualcommEFS::Rules::Check::PaddingInclusive, true};

}  // namespace

BBM_REGISTER_SCHEME(43, "Qualcomm MSM EFS Skip", kRules.file, &BBMgr_QualcommEFS::ConstructWith<kRules>)
