// Up to 28 SMP partitions; every block outside their data off, the 64-entry mark descriptor.
#include "bbm/mpf/BBMgr_SkipMPF.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr B::Variant kVariant = {
    "BBMgr_SkipMPF", "..\\BBMgr_Skip_Partition", partition::kSmpNames, 28, B::List::Gaps,
    {true, partition::GapEdits::Update::Once},
    /*page_size_check*/ false, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::Count, 64, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on DUT%d \n"};
constexpr BBMgr_SkipMPF::Smp kSmp = {BBMgr_SkipMPF::Smp::List::Outside, false};

}  // namespace

BBM_REGISTER_SCHEME(66, "Skip with Partition style", kVariant.file,
                    (&BBMgr_SkipMPF::ConstructWith<kVariant, kSmp>))
