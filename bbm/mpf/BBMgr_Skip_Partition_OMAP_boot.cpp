// Up to 16 SMP partitions; partition 1 holds copies of the image's boot block, one block spare.
#include "bbm/mpf/BBMgr_SkipMPF.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr B::Variant kVariant = {
    "BBMgr_SkipMPF_OMAP", "..\\BBMgr_Skip_Partition_OMAP_boot", partition::kSmpNames, 16, B::List::Gaps,
    {true, partition::GapEdits::Update::Once},
    /*page_size_check*/ false, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::None, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "Not enough blocks in partition %d on DUT%d \n"};
constexpr BBMgr_SkipMPF::Smp kSmp = {BBMgr_SkipMPF::Smp::List::BootCopy, false};

}  // namespace

BBM_REGISTER_SCHEME(120, "Skip with Partition style", kVariant.file,
                    (&BBMgr_SkipMPF::ConstructWith<kVariant, kSmp>))
