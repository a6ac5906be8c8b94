// "QMP v2.1 with Max Bad Blocks": the v2.1 partition scheme with a fourth setting per partition,
// "QMP Partition %d Attribute", the most bad blocks the partition may hold on a socket; only the
// sockets in the job are mapped (the others' maps stay as they were).
#include "bbm/mpf/BBMgr_QualcommMPF_21.h"
#include "framework/LM_Phapi.h"

namespace {

constexpr partition::SettingNames kNames = {"QMP Partition %d Start", "QMP Partition %d End",
                                            "QMP Partition %d Length",
                                            "QMP Partition %d Attribute", 0};

constexpr BBMgr_PartitionBody::Variant kScheme =
    BBMgr_QualcommMPF_21::Family("BBMgr_QualcommMPF_21_MaxBB", "..\\BBMgr_QualcommMPF_21_MaxBB",
                                 kNames, "Not enough blocks in partition %d on Skt%d \n");

class BBMgr_QualcommMPF_21_MaxBB : public BBMgr_QualcommMPF_21 {
public:
    explicit BBMgr_QualcommMPF_21_MaxBB(const BB_SCHEME_PARAMS& p) : BBMgr_QualcommMPF_21(p, kScheme) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_QualcommMPF_21_MaxBB>(params);
    }

protected:
    void MapSocket(std::uint32_t s) override {
        if ((ActiveDUTMaskGet() >> s & 1u) != 0) BBMgr_QualcommMPF_21::MapSocket(s);
    }
    bool MapPartition(std::uint32_t s, std::uint32_t n) override {
        const std::uint16_t here = static_cast<std::uint16_t>(__LINE__);
        const partition::Partition& p = m_part[n];
        if (!partition::CheckPartition(*this, s, n, p, variant().shortage, {here, here},
                                       variant().file, &m_bad_in_part[s * m_count + n], p.attribute))
            return false;
        partition::WalkPartition(m_bad_blk_list[s], m_bad_blk_listed[s], WalkOf(n), m_pBlockMap[s],
                                 m_dev_blocks);
        return true;
    }
};

}  // namespace

BBM_REGISTER_SCHEME(316, "QMP v2.1 with Max Bad Blocks", kScheme.file,
                    &BBMgr_QualcommMPF_21_MaxBB::Construct)
