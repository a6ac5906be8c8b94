// "Infinion Multiple Partitions style": the QMP partitions under "IMP Partition n ..." names;
// a fixed descriptor of 55 entries, offered only above 512-word pages.
#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::SettingNames kImpNames = {"IMP Partition %d Start", "IMP Partition %d End",
                                               "IMP Partition %d Length", nullptr};
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_InfinionMPF", "..\\BBMgr_InfinionMPF", kImpNames, 16, B::List::Gaps, kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Fixed, B::Descriptor::Entries::Count, 55, {3, 3, {0, 52, 53}, 54}, {1, 3, {0, 26, 27}, 28}},
    B::Special::AboveSmallPage, "Not enough blocks in partition %d on DUT%d \n"};

}  // namespace

BBM_REGISTER_SCHEME(136, "Infinion Multiple Partitions style", kVariant.file, &B::ConstructWith<kVariant>)
