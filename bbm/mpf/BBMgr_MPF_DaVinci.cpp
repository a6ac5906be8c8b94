// "MPF - Davinci": the generic partition frame without a table partition, for targets whose
// boot images in partitions 1 and 2 stay in their own blocks: there every logical block is its
// own physical block, and below "Kernel Block #" a socket's bad block gets no data (and, with
// BBMDisturbBlankCheck, no blank check) on that socket. From partition 3 on bad blocks are
// skipped. Below the kernel block the image must carry the boot descriptor's signature in block
// 1, page 0, bytes 1-3: ED AC A1, or any of them zero.
#include "ImagePageInfo.h"
#include "bbm/mpf/PartitionFrame.h"
#include "framework/LM_Throw.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_MPF_DaVinci", "..\\BBMgr_MPF_DaVinci");

constexpr BBMgr_MPF_Frame::Frame kFrame = {"BBMgr_MPF_DaVinci", BBMgr_MPF_Frame::FirstSetting::KernelBlock,
                                           BBMgr_MPF_Frame::Mapped::NotUsedDebug, 0, false};

constexpr std::uint32_t kBootPartitions = 2;

class BBMgr_MPF_DaVinci : public BBMgr_MPF_Frame {
public:
    explicit BBMgr_MPF_DaVinci(const BB_SCHEME_PARAMS& p) : BBMgr_MPF_Frame(p, kVariant, kFrame) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_MPF_DaVinci>(params);
    }
    bool BBMDisturbBlankCheck() override { return true; }
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;

protected:
    void MapSocket(std::uint32_t s) override;
};

void BBMgr_MPF_DaVinci::MapSocket(std::uint32_t s) {
    std::uint32_t* map = m_pBlockMap[s];
    if (map == nullptr) return;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
    for (std::uint32_t n = 0; n < m_count; ++n) m_bad_in_part[s * m_count + n] = 0;
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = list != nullptr ? m_bad_blk_listed[s] : 0u;
    for (std::uint32_t n = 0; n < m_NumPartsUsed; ++n) {
        if (!IsPartitionUsed(n)) continue;
        const partition::Partition& p = m_part[n];
        if (n >= kBootPartitions) {
            // The frame's skip, never past End.
            if (p.end < m_dev_blocks && static_cast<std::int32_t>(p.start) >= 0)
                for (std::uint32_t b = p.start; b <= p.end; ++b) map[b] = kNoBlock;
            if (!MapPartition(s, n)) return;
            continue;
        }
        std::uint32_t& bad = m_bad_in_part[s * m_count + n];
        bad = partition::CountBad(list, listed, p.start, p.end);
        if (bad >= p.size) {
            Post("Not enough good blocks in partition %d on DUT%d \n", static_cast<int>(n),
                 static_cast<int>(SocketNumChange(s + 1u)));
            m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
        }
        if (p.end >= m_dev_blocks)
            ExcErrorMsg(EXC_ASSERT, static_cast<std::uint16_t>(__LINE__), variant().file,
                        "assert failed: endPart<m_dev_blocks");
        if (static_cast<std::int32_t>(p.start) < 0)
            ExcErrorMsg(EXC_ASSERT, static_cast<std::uint16_t>(__LINE__), variant().file,
                        "assert failed: logBlock>=0");
        // In place: each logical block is its own physical block, bad or not.
        if (m_DebugLevel <= 1) continue;
        std::uint32_t k = 0;
        for (; k < listed; ++k) {
            const std::uint32_t b = list[k].block;
            if (b < p.start) continue;
            if (b > p.end) break;
            Post("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d",
                 static_cast<int>(4u - s), static_cast<int>(n), static_cast<int>(k + 1u),
                 static_cast<int>(b), static_cast<int>(b), static_cast<int>(p.end));
        }
    }
}

void BBMgr_MPF_DaVinci::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                    std::uint8_t* data[4], ImagePageInfo& ipi) {
    BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    if (blk >= m_first) return;
    if (blk == 1 && page == 0 && data[0] != nullptr) {
        // The sockets share the image pointer here (no bad block is dropped yet).
        const std::uint8_t* d = data[0];
        const bool allSet = d[1] != 0 && d[2] != 0 && d[3] != 0;
        if (allSet && !(d[1] == 0xED && d[2] == 0xAC && d[3] == 0xA1)) {
            Post("Image does not have proper Signature- %2X %2X %2X %2X!", d[1], d[2], d[3], d[4]);
            Fail(EXC_CONFIG, __LINE__, "Signature missing in image.");
        }
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_bad_blk_list[s] == nullptr) continue;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            if (m_bad_blk_list[s][i].block != blk) continue;
            mode = DATA_PER_DUT;
            data[s] = nullptr;
            if (m_DebugLevel != 0 && page == 0)
                Post("Device bad block igored DUT %x block#: %x", 4u - s, blk);
        }
    }
}

}  // namespace

BBM_REGISTER_SCHEME(284, "MPF - Davinci", "..\\BBMgr_MPF_DaVinci", &BBMgr_MPF_DaVinci::Construct)
