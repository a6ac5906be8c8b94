// "Marvell File System": the QMP partitions without the tail rule behind partition 16 (the
// blocks behind its data stay in the program list) and with one closing update; a fixed
// descriptor of 9 entries (mark at spare 0 and 5).
#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr BBMarkCode kNarrow[] = {{0, SBBM_LOW_AND}, {5, SBBM_LOW_AND}};
constexpr BBMarkCode kWide[] = {{0, SBBM_WORD_AND}, {5, SBBM_WORD_AND}};

constexpr B::Variant kVariant = {
    "BBMgr_Marvell", "..\\BBMgr_Marvell", partition::kQmpNames, 16, B::List::Gaps, {false, partition::GapEdits::Update::Once},
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Fixed, B::Descriptor::Entries::Count, 9, {kNarrow, 6}, {kWide, 6}},
    B::Special::Always, "Not enough blocks in partition %d on DUT%d \n"};

}  // namespace

BBM_REGISTER_SCHEME(105, "Marvell File System", kVariant.file, &B::ConstructWith<kVariant>)
