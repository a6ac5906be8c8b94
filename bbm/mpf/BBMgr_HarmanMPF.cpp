// "Harman Multiple Partition style": the QMP partitions; the descriptor from the mark settings
// with 64 entries on every device.
#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_HarmanMPF", "..\\BBMgr_HarmanMPF", partition::kQmpNames, 16, B::List::Gaps, kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::Count, 64, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on DUT%d \n"};

}  // namespace

BBM_REGISTER_SCHEME(190, "Harman Multiple Partition style", kVariant.file, &B::ConstructWith<kVariant>)
