// "Skip With 3ByteSAMECC": the QMP partition scheme without its page-size check; it writes no
// spare-area data and computes no ECC, the image pages pass unchanged. The descriptor from the
// mark settings, one entry per spare byte on every main area.
#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_Skip_With_3ByteSAMECC", "..\\BBMgr_Skip_With_3ByteSAMECC", partition::kQmpNames, 16,
    B::List::Gaps, kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on SKT %d \n"};

}  // namespace

BBM_REGISTER_SCHEME(295, "Skip With 3ByteSAMECC", kVariant.file, &B::ConstructWith<kVariant>)
