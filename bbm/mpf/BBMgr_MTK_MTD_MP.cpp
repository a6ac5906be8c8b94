// "MTK_MTD_MP": up to 32 partitions packed one after the other in the image ("Partition n
// Physical Start" and "Partition n Data Size", n from 0, bytes of main-area data), each written
// from its physical start with the plain skip counted from block 0; no map, nothing of its own
// written. Image blocks outside every partition leave the program list. Partitions whose device
// ranges overlap (two image blocks on one block) are refused.
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kParts = 32;
constexpr std::uint32_t kUnused = 0xFFFFFFFFu;

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
public:
    explicit BBMgr_MTK_MTD_MP(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {
        dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_MTK_MTD_MP>(params);
    }
    ~BBMgr_MTK_MTD_MP() override { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    bool IsPartitionUsed(std::uint32_t i) const { return m_PartPhyStartBlk[i] != kUnused; }

private:
    // The lowest used partition whose image data hold blk; kParts when none.
    std::uint32_t PartitionOf(std::uint32_t blk) const {
        for (std::uint32_t i = 0; i < kParts; ++i)
            if (IsPartitionUsed(i) && blk >= m_PartDataStartBlk[i] &&
                blk - m_PartDataStartBlk[i] < m_PartDataBlks[i])
                return i;
        return kParts;
    }

    std::uint32_t m_PartPhyStartBlk[kParts] = {};
    std::uint32_t m_PartDataStartBlk[kParts] = {};
    std::uint32_t m_PartDataBlks[kParts] = {};
};

void BBMgr_MTK_MTD_MP::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
    const std::uint32_t blockBytes = m_mainarea_sz_bytes * m_pages_per_blk;
    if (blockBytes == 0) BB_THROW(EXC_GENERAL, "Block size is not supported");
    for (std::uint32_t i = 0; i < kParts; ++i) {
        char name[40];
        unsigned long start = 0, size = 0;
        std::snprintf(name, sizeof name, "Partition %d Physical Start", static_cast<int>(i));
        const bool used = m_prog_api_p->SFValueGet(name, &start);
        std::snprintf(name, sizeof name, "Partition %d Data Size", static_cast<int>(i));
        if (!m_prog_api_p->SFValueGet(name, &size)) size = 0;
        m_PartPhyStartBlk[i] = used ? static_cast<std::uint32_t>(start / blockBytes) : kUnused;
        m_PartDataStartBlk[i] = i == 0 ? 0 : m_PartDataStartBlk[i - 1] + m_PartDataBlks[i - 1];
        m_PartDataBlks[i] = static_cast<std::uint32_t>(size / blockBytes);
        if (!used) continue;
        char msg[120];
        std::snprintf(msg, sizeof msg, "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n",
                      static_cast<int>(i), static_cast<int>(m_PartPhyStartBlk[i]),
                      static_cast<int>(m_PartDataStartBlk[i]), static_cast<int>(m_PartDataBlks[i]));
        m_prog_api_p->EvtLogPost(msg);
    }
    // Two partitions on one device block would write two image blocks there.
    for (std::uint32_t i = 0; i < kParts; ++i)
        for (std::uint32_t j = i + 1u; j < kParts; ++j) {
            if (!IsPartitionUsed(i) || !IsPartitionUsed(j) || m_PartDataBlks[i] == 0 ||
                m_PartDataBlks[j] == 0)
                continue;
            const std::uint64_t a = m_PartPhyStartBlk[i], b = m_PartPhyStartBlk[j];
            if (a < b + m_PartDataBlks[j] && b < a + m_PartDataBlks[i])
                BB_THROW(EXC_GENERAL, "Partition Physical Start overlaps another partition.");
        }
    const std::uint32_t blocks = NumBlocksProgGet();
    for (std::uint32_t b = 0; b < blocks; ++b)
        if (m_prog_api_p->BlockEnableGet(BLOCK_LIST_PROGRAM, b) && PartitionOf(b) == kParts)
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();
    m_prog_api_p->EvtLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    m_prog_api_p->EvtLogPost("Please note FW >= 5.35.00 required!!!!\n");
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    const std::uint32_t i = PartitionOf(blk);
    if (i == kParts) {
        dbgprintf("blk = #%d, doesn't belongs to any partition!\n", static_cast<int>(blk));
        BB_THROW(EXC_ADDR_RANGE, nullptr);
    }
    const std::uint32_t target = blk - m_PartDataStartBlk[i] + m_PartPhyStartBlk[i];
    BadBlockMgr::BlockNumTranslate_Skip(target, phys, 0);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (phys[s] < m_dev_blocks) continue;
        dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n",
                  static_cast<int>(blk), static_cast<int>(s), static_cast<int>(phys[s]),
                  static_cast<int>(m_dev_blocks));
        BB_THROW(EXC_ADDR_RANGE, nullptr);
    }
}

}  // namespace

BBM_REGISTER_SCHEME(213, "MTK_MTD_MP", "..\\BBMgr_MTK_MTD_MP", &BBMgr_MTK_MTD_MP::Construct)
