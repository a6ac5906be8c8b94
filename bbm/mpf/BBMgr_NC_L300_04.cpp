// "NComputing L300 0.4": the v2.1 partition scheme with partition 0 kept in place (image block
// Off + Start + i on block Start + i, a bad one left without a block: a hole, no skip, no
// shortage test) and every socket failed on which block 7 is bad, once for each used partition
// after partition 0. On a 16-bit bus "BB Mark position" counts bus words.
#include <cstdio>

#include "bbm/mpf/BBMgr_QualcommMPF_21.h"
#include "framework/LM_Throw.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kScheme = BBMgr_QualcommMPF_21::Family(
    "BBMgr_NC_L300_04", "..\\BBMgr_NC_L300_04", BBMgr_QualcommMPF_21::kNames,
    "Not enough blocks in partition %d on DUT%d \n", /*position_in_words*/ true);

class BBMgr_NC_L300_04 : public BBMgr_QualcommMPF_21 {
public:
    explicit BBMgr_NC_L300_04(const BB_SCHEME_PARAMS& p) : BBMgr_QualcommMPF_21(p, kScheme) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_NC_L300_04>(params);
    }

protected:
    void ReadSettings() override {
        BBMgr_QualcommMPF_21::ReadSettings();
        // Partition 0 is always mapped: it must be there.
        if (!IsPartitionUsed(0)) Fail(EXC_GENERAL, __LINE__, "Partition Start Address is invalid value.");
    }
    partition::Walk WalkOf(std::uint32_t n) const override {
        partition::Walk w = BBMgr_QualcommMPF_21::WalkOf(n);
        if (n == 0) w.mode = partition::Walk::Mode::InPlace;
        return w;
    }
    bool MapPartition(std::uint32_t s, std::uint32_t n) override;
};

bool BBMgr_NC_L300_04::MapPartition(std::uint32_t s, std::uint32_t n) {
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    if (n == 0) {
        // No shortage test; the range checks still bound the walk.
        const partition::Partition& p = m_part[0];
        if (p.end >= m_dev_blocks)
            ExcErrorMsg(EXC_ASSERT, __LINE__, variant().file, "assert failed: endPart<m_dev_blocks");
        if (static_cast<std::int32_t>(p.start) < 0)
            ExcErrorMsg(EXC_ASSERT, __LINE__, variant().file, "assert failed: logBlock>=0");
        partition::WalkPartition(list, listed, WalkOf(0), m_pBlockMap[s], m_dev_blocks);
        return true;
    }
    if (!BBMgr_QualcommMPF_21::MapPartition(s, n)) return false;
    if (partition::CountBad(list, listed, 7, 7) != 0) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "Block#7 is bad on DUT%d \n",
                      static_cast<int>(SocketNumChange(s + 1u)));
        m_prog_api_p->EvtLogPost(msg);
        m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
    }
    return true;
}

}  // namespace

BBM_REGISTER_SCHEME(182, "NComputing L300 0.4", kScheme.file, &BBMgr_NC_L300_04::Construct)
