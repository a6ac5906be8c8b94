// Scheme 66 with the "SWP" special range mapped in pairs counted from the running position.
#include "bbm/mpf/BBMgr_SkipMPF.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr B::Variant kVariant = {
    "BBMgr_SkipMPF_V21", "..\\BBMgr_Skip_Partition_V21", partition::kSmpNames, 28, B::List::Gaps,
    {true, partition::GapEdits::Update::Once},
    /*page_size_check*/ false, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::Count, 64, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on DUT%d \n"};
constexpr BBMgr_SkipMPF::Smp kSmp = {BBMgr_SkipMPF::Smp::List::Outside, true};

}  // namespace

BBM_REGISTER_SCHEME(215, "Skip with Partition V21 style", kVariant.file,
                    (&BBMgr_SkipMPF::ConstructWith<kVariant, kSmp>))
