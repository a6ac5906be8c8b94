// "NFC MPF": the generic partition scheme with a 64-entry mark descriptor of its own (8-bit bus:
// spare bytes 0 and 53, end at 54; 16-bit bus: words 0 and 5, end at 6), offered on every
// device, and pages 0 and 1 of every bad block filled with zeros by the first program run.
#include "bbm/mpf/BBMgr_GenericMPF.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr BBMarkCode kNarrow[] = {{0, SBBM_LOW_AND}, {53, SBBM_LOW_AND}};
constexpr BBMarkCode kWide[] = {{0, SBBM_WORD_AND}, {5, SBBM_WORD_AND}};

constexpr B::Variant kScheme = {
    "BBMgr_GenericMPF", "..\\BBMgr_GenericMPF", partition::kQmpNames, 16, B::List::DataOnly,
    {false, partition::GapEdits::Update::Once},
    /*page_size_check*/ false, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::Fixed, B::Descriptor::Entries::Count, 64, {kNarrow, 54}, {kWide, 6}},
    B::Special::Always, "Not enough blocks in partition %d on DUT%d \n"};

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    explicit BBMgr_NFC_ECC_Multiple_Parition(const BB_SCHEME_PARAMS& p)
        : BBMgr_GenericMPF(p, kScheme) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_NFC_ECC_Multiple_Parition>(params);
    }
    int FillBadBlocksWithZeros() override { return 1; }
};

}  // namespace

BBM_REGISTER_SCHEME(129, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition",
                    &BBMgr_NFC_ECC_Multiple_Parition::Construct)
