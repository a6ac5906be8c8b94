// "BBM_Visteon": the QMP partitions, 256 of them ("QMP Partition 1 Start" .. "QMP Partition 256
// Length", all required); the descriptor from the mark settings, one entry per spare byte on every
// main area.
#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_Visteon", "..\\BBMgr_Visteon", partition::kQmpNames, 256, B::List::Gaps, kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on SKT %d \n"};

}  // namespace

BBM_REGISTER_SCHEME(265, "BBM_Visteon", kVariant.file, &B::ConstructWith<kVariant>)
