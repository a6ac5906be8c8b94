// "Qualcomm Multiple Partition style" (the name of ID 26 too): the QMP partitions; the
// descriptor from the mark settings with 16, 64 or 224 entries for 512, 2048 or 4096-byte main
// areas, the spare area's size on others.
#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_Skip_MPF_OMAP", "..\\BBMgr_Skip_MPF_OMAP", partition::kQmpNames, 16, B::List::Gaps, kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::ByMainArea, 0, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on SKT %d \n"};

}  // namespace

BBM_REGISTER_SCHEME(217, "Qualcomm Multiple Partition style", kVariant.file, &B::ConstructWith<kVariant>)
