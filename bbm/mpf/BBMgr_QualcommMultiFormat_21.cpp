// "Qualcomm Multi PartFormat 2.1": the v2.1 partition scheme that posts "QMP Max Partitions",
// "QMP Data Offset" and each partition's Length, and ignores bit 31 of every Length.
#include "bbm/mpf/BBMgr_QualcommMPF_21.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kScheme = BBMgr_QualcommMPF_21::Family(
    "BBMgr_QualcommMultiFormat_21", "..\\BBMgr_QualcommMultiFormat_21");

BadBlockMgr* Construct(BadBlockMgr::BB_SCHEME_PARAMS* params) {
    return BadBlockMgr::ConstructScheme<BBMgr_QualcommMPF_21>(params, kScheme, true);
}

}  // namespace

BBM_REGISTER_SCHEME(306, "Qualcomm Multi PartFormat 2.1", kScheme.file, &Construct)
