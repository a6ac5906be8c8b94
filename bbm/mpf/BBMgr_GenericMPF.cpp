#include "bbm/mpf/BBMgr_GenericMPF.h"

#include <cstdio>

namespace {

using B = BBMgr_PartitionBody;
constexpr BBMarkCode kNarrow[] = {{0, SBBM_LOW_AND}, {5, SBBM_LOW_AND}};
constexpr BBMarkCode kWide[] = {{0, SBBM_WORD_AND}, {5, SBBM_WORD_AND}};

}  // namespace

// The descriptor's buffer has room for 9 codes; the end code stands at 6.
const BBMgr_PartitionBody::Variant BBMgr_GenericMPF::kVariant = {
    "BBMgr_GenericMPF", "..\\BBMgr_GenericMPF", partition::kQmpNames, 16, B::List::DataOnly,
    {false, partition::GapEdits::Update::Once},
    /*page_size_check*/ false, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::Fixed, B::Descriptor::Entries::Count, 9, {kNarrow, 6}, {kWide, 6}},
    B::Special::UpToSmallPage, "Not enough blocks in partition %d on DUT%d \n"};

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_GenericMPF>(params);
}

void BBMgr_GenericMPF::ReadSettings() {
    char msg[96];
    std::snprintf(msg, sizeof msg, "Generic Multiple Partition was built on %s %s", __DATE__, __TIME__);
    m_prog_api_p->EvtLogPost(msg);
    BBMgr_PartitionBody::ReadSettings();
}

BBM_REGISTER_SCHEME(116, "Generic Multiple Partition", BBMgr_GenericMPF::kVariant.file,
                    &BBMgr_GenericMPF::Construct)
