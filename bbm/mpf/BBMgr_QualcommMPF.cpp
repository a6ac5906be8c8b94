/*
 * Supplies the settings table that turns the shared partition body into scheme 26; the class adds
 * no behaviour of its own, so a change to kVariant is a change to the scheme.
 */
#include "bbm/mpf/BBMgr_QualcommMPF.h"

namespace {
using B = BBMgr_PartitionBody;
}

const BBMgr_PartitionBody::Variant BBMgr_QualcommMPF::kVariant = {
    "BBMgr_QualcommMPF", "..\\BBMgr_QualcommMPF", partition::kQmpNames, 16, B::List::Gaps,
    {true, partition::GapEdits::Update::EachIndex},
    /*page_size_check*/ true, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on SKT %d \n"};

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_QualcommMPF>(params);
}

BBM_REGISTER_SCHEME(26, "Qualcomm Multiple Partition style", BBMgr_QualcommMPF::kVariant.file,
                    &BBMgr_QualcommMPF::Construct)
