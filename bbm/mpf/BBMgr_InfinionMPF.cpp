// "Infinion Multiple Partitions style": the QMP partitions under "IMP Partition n ..." names;
// a fixed descriptor of 55 entries, offered only above 512-word pages.
#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr BBMarkCode kNarrow[] = {{0, SBBM_LOW_AND}, {52, SBBM_LOW_AND}, {53, SBBM_LOW_AND}};
constexpr BBMarkCode kWide[] = {{0, SBBM_WORD_AND}, {26, SBBM_WORD_AND}, {27, SBBM_WORD_AND}};
constexpr partition::SettingNames kImpNames = {"IMP Partition %d Start", "IMP Partition %d End",
                                               "IMP Partition %d Length", nullptr};
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_InfinionMPF", "..\\BBMgr_InfinionMPF", kImpNames, 16, B::List::Gaps, kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Fixed, B::Descriptor::Entries::Count, 55, {kNarrow, 54}, {kWide, 28}},
    B::Special::AboveSmallPage, "Not enough blocks in partition %d on DUT%d \n"};

}  // namespace

BBM_REGISTER_SCHEME(136, "Infinion Multiple Partitions style", kVariant.file, &B::ConstructWith<kVariant>)
