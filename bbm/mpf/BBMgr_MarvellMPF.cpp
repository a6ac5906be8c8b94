// "Marvell Multiple Partition style": the QMP partitions under "MMP Partition n ..." names; a
// fixed descriptor of 225 entries (mark at spare byte 0 and 90, words 0 and 45).
#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr BBMarkCode kNarrow[] = {{0, SBBM_LOW_AND}, {90, SBBM_LOW_AND}};
constexpr BBMarkCode kWide[] = {{0, SBBM_WORD_AND}, {45, SBBM_WORD_AND}};
constexpr partition::SettingNames kMmpNames = {"MMP Partition %d Start", "MMP Partition %d End",
                                               "MMP Partition %d Length", nullptr};
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "MarvellMPF", "..\\BBMgr_MarvellMPF", kMmpNames, 16, B::List::Gaps, kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Fixed, B::Descriptor::Entries::Count, 225, {kNarrow, 224}, {kWide, 112}},
    B::Special::Always, "Not enough blocks in partition %d on SKT %d \n"};

}  // namespace

BBM_REGISTER_SCHEME(283, "Marvell Multiple Partition style", kVariant.file, &B::ConstructWith<kVariant>)
