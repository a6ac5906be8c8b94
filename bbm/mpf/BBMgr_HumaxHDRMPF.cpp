// "Humax Multiple Partition style": the QMP partitions; the descriptor from the mark settings,
// one entry per spare byte.
#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_HumaxHDRMPF", "..\\BBMgr_HumaxHDRMPF", partition::kQmpNames, 16, B::List::Gaps, kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on SKT %d \n"};

}  // namespace

BBM_REGISTER_SCHEME(154, "Humax Multiple Partition style", kVariant.file, &B::ConstructWith<kVariant>)
