// "Skip with mixed ECC": the partitions of "Humax Multiple Partition style" without a mark
// descriptor; the device's on-chip ECC is off for the logical blocks below the Start of
// partition 2 and on, on all four sockets, from there up (none when partition 2 is not used).
// The answer follows the logical block, not the block it lands on.
#include "bbm/frames/PartitionBody.h"
#include "framework/LM_Throw.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_Skip_MixedECC", "..\\BBMgr_Skip_MixedECC", partition::kQmpNames, 16, B::List::Gaps,
    kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::None, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "Not enough blocks in partition %d on SKT %d \n"};

class BBMgr_Skip_MixedECC : public BBMgr_PartitionBody {
public:
    explicit BBMgr_Skip_MixedECC(const BB_SCHEME_PARAMS& p) : BBMgr_PartitionBody(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Skip_MixedECC>(params);
    }

    void Initialize() override {
        BBMgr_PartitionBody::Initialize();
        if (m_dev_word_size != 1 && m_dev_word_size != 2)
            Fail(EXC_GENERAL, __LINE__, "device data width specified niether 16 nor 8!?");
    }

    std::uint8_t QueryExpOnChipECCState(int blk) override {
        if (m_count < 2 || !IsPartitionUsed(1)) return 0;
        return static_cast<std::uint32_t>(blk) >= m_part[1].start ? 0x0F : 0;
    }
};

}  // namespace

BBM_REGISTER_SCHEME(259, "Skip with mixed ECC", kVariant.file, &BBMgr_Skip_MixedECC::Construct)
