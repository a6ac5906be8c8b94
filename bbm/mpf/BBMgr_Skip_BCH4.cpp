// "Skip BCH4": the QMP partitions without a mark descriptor.
#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_Skip_BCH4", "..\\BBMgr_Skip_BCH4", partition::kQmpNames, 16, B::List::Gaps, kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::None, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "Not enough blocks in partition %d on SKT %d \n"};

}  // namespace

BBM_REGISTER_SCHEME(311, "Skip BCH4", kVariant.file, &B::ConstructWith<kVariant>)
