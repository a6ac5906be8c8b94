// "QMP v21 En with BB Limitation": the v2.1 partition scheme with 16 special areas ("BBL
// Partition n Start / End / Maximum Num of BB Allowed", n from 1), each a block range with its
// own most bad blocks. Area n + 1 is judged with used partition n, before the partition's own
// shortage test; partitions from index 16 on have no area.
#include <cstdio>

#include "bbm/mpf/BBMgr_QualcommMPF_21.h"
#include "framework/LM_Throw.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kScheme = BBMgr_QualcommMPF_21::Family(
    "BBMgr_QMP_v21_En_with_BB_Limitation", "..\\BBMgr_QMP_v21_En_with_BB_Limitation");

class BBMgr_QMP_v21_En_with_BB_Limitation : public BBMgr_QualcommMPF_21 {
public:
    static constexpr std::uint32_t kAreas = 16;

    explicit BBMgr_QMP_v21_En_with_BB_Limitation(const BB_SCHEME_PARAMS& p)
        : BBMgr_QualcommMPF_21(p, kScheme) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_QMP_v21_En_with_BB_Limitation>(params);
    }

protected:
    // The areas come first, before the partition count.
    std::uint32_t PartitionsWanted() override {
        ReadAreas();
        return BBMgr_QualcommMPF_21::PartitionsWanted();
    }
    bool MapPartition(std::uint32_t s, std::uint32_t n) override;

private:
    void ReadAreas();

    // A missing setting keeps the value before it (0 after construction).
    std::uint32_t m_bbl_start[kAreas] = {};
    std::uint32_t m_bbl_end[kAreas] = {};
    std::uint32_t m_bbl_max_bb[kAreas] = {};
};

void BBMgr_QMP_v21_En_with_BB_Limitation::ReadAreas() {
    char name[64];
    auto read = [&](const char* format, std::uint32_t n, std::uint32_t& member) {
        std::snprintf(name, sizeof name, format, static_cast<int>(n + 1u));
        unsigned long v = member;
        if (m_prog_api_p->SFValueGet(name, &v)) member = static_cast<std::uint32_t>(v);
    };
    for (std::uint32_t n = 0; n < kAreas; ++n) {
        read("BBL Partition %d Start", n, m_bbl_start[n]);
        read("BBL Partition %d End", n, m_bbl_end[n]);
        read("BBL Partition %d Maximum Num of BB Allowed", n, m_bbl_max_bb[n]);
        if (m_bbl_end[n] > m_dev_blocks && m_bbl_end[n] != partition::kUnused)
            Fail(EXC_GENERAL, __LINE__, "BBL Partition End Address exceeds device size.");
    }
}

bool BBMgr_QMP_v21_En_with_BB_Limitation::MapPartition(std::uint32_t s, std::uint32_t n) {
    if (n < kAreas) {
        const std::uint32_t bad =
            partition::CountBad(m_bad_blk_list[s], m_bad_blk_listed[s], m_bbl_start[n], m_bbl_end[n]);
        if (bad > m_bbl_max_bb[n]) {
            char msg[128];
            std::snprintf(msg, sizeof msg,
                          "Actual numbers of BB are over max number of BB allowed in the Special "
                          "Area  %d on DUT%d \n",
                          static_cast<int>(n + 1u), static_cast<int>(SocketNumChange(s + 1u)));
            m_prog_api_p->EvtLogPost(msg);
            m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
        }
    }
    return BBMgr_QualcommMPF_21::MapPartition(s, n);
}

}  // namespace

BBM_REGISTER_SCHEME(298, "QMP v21 En with BB Limitation", kScheme.file,
                    &BBMgr_QMP_v21_En_with_BB_Limitation::Construct)
