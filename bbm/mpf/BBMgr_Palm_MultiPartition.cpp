// "Palm MultiPartition": three partitions at fixed blocks from "PMP:" settings, a boot code
// partition from block 0, a tokens partition and an OS image partition to the device's end. The
// first two end in reserved blocks that take up their bad blocks; each partition's image blocks
// go to its good blocks from its first block, translated on demand (no map). A reserved block
// that is asked for goes to the highest block good on every socket.
#include <cstdio>

#include "bbm/frames/PartitionBody.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

class BBMgr_PalmMP : public BadBlockMgr {
public:
    explicit BBMgr_PalmMP(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {
        dbgprintf("BBMgr_PalmMP: contruct\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_PalmMP>(params);
    }
    ~BBMgr_PalmMP() override { dbgprintf("BBMgr_PalmMP: dtor\n"); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override {
        const std::uint32_t room = m_dev_blocks - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
        return m_img_blocks < room ? m_img_blocks : room;
    }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;

private:
    bool Reserved(std::uint32_t b) const {
        return (b >= m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB && b < m_dwTokensPhyStartBlock) ||
               (b >= m_dwOSImagePhyStartBlock - m_dwTokensMaxBB && b < m_dwOSImagePhyStartBlock);
    }
    bool ListedOnAnySocket(std::uint32_t b) const {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
                if (m_bad_blk_list[s][i].block == b) return true;
        return false;
    }
    std::uint32_t Listed(std::uint32_t s, std::uint32_t lo, std::uint32_t hi) const {
        return partition::CountBad(m_bad_blk_list[s], m_bad_blk_listed[s], lo, hi);
    }

    std::uint32_t m_dwBootCodeMaxBB = 0;
    std::uint32_t m_dwTokensMaxBB = 0;
    std::uint32_t m_dwTokensPhyStartBlock = 0;
    std::uint32_t m_dwOSImagePhyStartBlock = 0;
};

void BBMgr_PalmMP::Initialize() {
    BadBlockMgr::Initialize();
    struct Setting {
        const char* name;
        std::uint32_t* member;
        const char* missing;
    } const settings[] = {
        {"PMP: BootCode Parition MaxBB", &m_dwBootCodeMaxBB,
         "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
        {"PMP: Tokens Parition MaxBB", &m_dwTokensMaxBB,
         "Missed Special Feature 'PMP: Tokens Parition MaxBB'"},
        {"PMP: Tokens Parition Physical Block starts", &m_dwTokensPhyStartBlock,
         "Missed PMP: Tokens Parition Physical Block starts'"},
        {"PMP: OS Image Parition Physical Block starts", &m_dwOSImagePhyStartBlock,
         "Missed PMP: OS Image Parition Physical Block starts'"},
    };
    for (const Setting& s : settings) {
        unsigned long v = 0;
        if (!m_prog_api_p->SFValueGet(s.name, &v)) BB_THROW(EXC_GENERAL, s.missing);
        *s.member = static_cast<std::uint32_t>(v);
    }
    if (m_dwBootCodeMaxBB > m_dwTokensPhyStartBlock)
        BB_THROW(EXC_GENERAL, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    // The difference below would wrap, and blocks past the device would be disabled.
    if (m_dwOSImagePhyStartBlock < m_dwTokensPhyStartBlock || m_dwOSImagePhyStartBlock > m_dev_blocks)
        BB_THROW(EXC_GENERAL, "ERROR: OS Image Parition Physical Block starts is invalid value.");
    if (m_dwTokensMaxBB >= m_dwOSImagePhyStartBlock - m_dwTokensPhyStartBlock)
        BB_THROW(EXC_GENERAL,
                 "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
    for (std::uint32_t b = m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB; b < m_dwTokensPhyStartBlock; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    for (std::uint32_t b = m_dwOSImagePhyStartBlock - m_dwTokensMaxBB; b < m_dwOSImagePhyStartBlock; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();
    dbgprintf("BBMgr_PalmMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", static_cast<int>(m_dwBootCodeMaxBB),
              static_cast<int>(m_dwTokensMaxBB), static_cast<int>(m_dwTokensPhyStartBlock),
              static_cast<int>(m_dwOSImagePhyStartBlock));
}

bool BBMgr_PalmMP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t boot = Listed(s, 0, m_dwTokensPhyStartBlock - 1u);
        const std::uint32_t tokens = m_dwOSImagePhyStartBlock > m_dwTokensPhyStartBlock
                                         ? Listed(s, m_dwTokensPhyStartBlock, m_dwOSImagePhyStartBlock - 1u)
                                         : 0;
        const char* format = nullptr;
        std::uint32_t count = 0;
        if (m_dwTokensPhyStartBlock > 0 && boot > m_dwBootCodeMaxBB) {
            format = "There are too many bad blocks#%d in bootcode partition on DUT%d \n";
            count = boot;
        } else if (tokens > m_dwTokensMaxBB) {
            format = "There are too many bad blocks#%d in tokens partition on DUT%d \n";
            count = tokens;
        }
        if (format == nullptr) continue;
        char msg[100];
        std::snprintf(msg, sizeof msg, format, static_cast<int>(count),
                      static_cast<int>(SocketNumChange(s + 1u)));
        m_prog_api_p->EvtLogPost(msg);
        if (m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1) == 0)
            stop = true;
    }
    return stop;
}

void BBMgr_PalmMP::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (Reserved(blk)) {
        std::uint32_t x = m_dev_blocks - 1u;
        while (x > 0 && ListedOnAnySocket(x)) --x;
        if (NumBlocksProgGet() > x)
            BB_THROW(EXC_GENERAL, "Too many BadBlocks ERROR: Please use another chip to load!");
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = x;
        return;
    }
    const std::uint32_t start = blk < m_dwTokensPhyStartBlock    ? 0
                                : blk < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                                 : m_dwOSImagePhyStartBlock;
    BadBlockMgr::BlockNumTranslate_Skip(blk, phys, start);
    // The skip throws for the sockets in the job only; here every socket counts.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (phys[s] >= m_dev_blocks) BB_THROW(EXC_ADDR_RANGE, nullptr);
}

}  // namespace

BBM_REGISTER_SCHEME(93, "Palm MultiPartition", "..\\BBMgr_Palm_MultiPartition", &BBMgr_PalmMP::Construct)
