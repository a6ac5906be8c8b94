// "BBM_Visteon_UBI": the 256 partitions of "BBM_Visteon" with the page-size check, where the
// partitions from "MTD1 Start block" on may run short: a socket short of good blocks there is not
// reported, and the image blocks that do not fit get a null page on that socket only. Without
// the setting every partition is judged as in the QMP scheme.
#include "bbm/frames/PartitionBody.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_Visteon_UBI", "..\\BBMgr_Visteon_UBI", partition::kQmpNames, 256, B::List::Gaps,
    kStandard,
    /*page_size_check*/ true, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on SKT %d \n"};

class BBMgr_Visteon_UBI : public BBMgr_PartitionBody {
public:
    explicit BBMgr_Visteon_UBI(const BB_SCHEME_PARAMS& p) : BBMgr_PartitionBody(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Visteon_UBI>(params);
    }

    void Initialize() override {
        BBMgr_PartitionBody::Initialize();
        // Absent: the device's end, so that every partition is judged.
        unsigned long v = m_dev_blocks;
        m_prog_api_p->SFValueGet("MTD1 Start block", &v);
        m_MTD1_StartBLK = static_cast<std::uint32_t>(v);
    }

    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override {
        if (blk >= NumBlocksProgGet() || !PageInBlock(page))
            Fail(EXC_ADDR_RANGE, __LINE__, nullptr);
        BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    }

protected:
    const char* ShortageLine(std::uint32_t n) const override {
        return m_part[n].start < m_MTD1_StartBLK ? kVariant.shortage : nullptr;
    }

    bool MapPartition(std::uint32_t s, std::uint32_t n) override {
        if (!BBMgr_PartitionBody::MapPartition(s, n)) return false;
        const partition::Partition& p = m_part[n];
        if (p.end + 1u < m_MTD1_StartBLK) return true;
        // The blocks that did not fit would lie behind End, in the area allowed to run short.
        for (std::uint32_t l = p.end + 1u; l-- > p.start && m_pBlockMap[s][l] == kNoBlock;)
            dbgprintf("Logical block %d of partition %d does not fit on DUT%d\n",
                      static_cast<int>(l), static_cast<int>(n),
                      static_cast<int>(SocketNumChange(s + 1u)));
        return true;
    }

private:
    std::uint32_t m_MTD1_StartBLK = 0;
};

}  // namespace

BBM_REGISTER_SCHEME(276, "BBM_Visteon_UBI", kVariant.file, &BBMgr_Visteon_UBI::Construct)
