// "Harman Multiple Partition V2 style": the partitions of "Harman Multiple Partition style", and
// partitions 5 and up of the leading used ones (from partition 1 up to the first unused) carry
// "QMP Partition n validpagecnt": in the last image block of such a partition the pages behind
// that count are left out on every socket while programming and verifying; reading hands out
// every page.
#include <cstdio>

#include "bbm/frames/PartitionBody.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_HarmanMPF_V2", "..\\BBMgr_HarmanMPF_V2", partition::kQmpNames, 16, B::List::Gaps,
    kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::Count, 64, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on DUT%d \n"};

constexpr std::uint32_t kFirstCounted = 4;  // partition 5

class BBMgr_HarmanMPF_V2 : public BBMgr_PartitionBody {
public:
    explicit BBMgr_HarmanMPF_V2(const BB_SCHEME_PARAMS& p) : BBMgr_PartitionBody(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_HarmanMPF_V2>(params);
    }

    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override {
        BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
        for (std::uint32_t i = kFirstCounted; i < m_NumLeadingParts; ++i) {
            const partition::Partition& p = m_part[i];
            if (blk != p.start + p.length - 1u) continue;
            // A count below the block's first page wraps: nothing is left out.
            const std::uint32_t lim = m_ValidPageCnt[i] - (p.length - 1u) * m_pages_per_blk;
            if (page > lim && page < m_pages_per_blk) {
                mode = DATA_COMMON;
                for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
            }
            return;
        }
    }

protected:
    void ReadSettings() override {
        BBMgr_PartitionBody::ReadSettings();
        m_NumLeadingParts = 0;
        while (m_NumLeadingParts < m_count && IsPartitionUsed(m_NumLeadingParts)) ++m_NumLeadingParts;
        for (std::uint32_t i = kFirstCounted; i < m_NumLeadingParts; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, "QMP Partition %d validpagecnt", static_cast<int>(i + 1u));
            SFValueGetPrivate(name, &m_ValidPageCnt[i], __LINE__, kVariant.file);
        }
    }

private:
    std::uint32_t m_ValidPageCnt[16] = {};
    std::uint32_t m_NumLeadingParts = 0;
};

}  // namespace

BBM_REGISTER_SCHEME(221, "Harman Multiple Partition V2 style", kVariant.file, &BBMgr_HarmanMPF_V2::Construct)
