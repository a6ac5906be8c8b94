#include "bbm/skip/BBMgr_PhoenixSkipType.h"

#include <cstdio>

#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(203, "Mixed style Multiple Partition", "..\\BBMgr_PhoenixSkipType",
                    &BBMgr_PhoenixSkipType::Construct)

namespace {

constexpr char kLengthSetting[] = "Phoenix FileSystem Partition Length";
// Partition 1's logical blocks start here, right after partition 0's four.
constexpr std::uint32_t kPart1FirstLogical = 4;
// Below this many spare blocks, partition 1's allowance is its spare blocks.
constexpr std::uint32_t kSmallAllowance = 20;

}  // namespace

BadBlockMgr* BBMgr_PhoenixSkipType::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_PhoenixSkipType>(params);
}

BBMgr_PhoenixSkipType::~BBMgr_PhoenixSkipType() { dbgprintf("BBMgr_PhoenixSkipType: dtor\n"); }

void BBMgr_PhoenixSkipType::Initialize() {
    BadBlockMgr::Initialize();
    m_PartStart[0] = 0;
    m_PartEnd[0] = 7;
    m_PartLength[0] = 4;
    m_PartMaxBad[0] = 4;
    m_PartStart[1] = 8;
    m_PartEnd[1] = m_dev_blocks - 1u;
    m_PartLength[1] = m_dev_blocks - m_blk_bad_max - 8u;
    m_PartMaxBad[1] = m_blk_bad_max;

    std::uint64_t length = m_PartLength[1];
    unsigned long value = 0;
    if (m_prog_api_p->SFValueGet(kLengthSetting, &value)) length = value;
    // Logical L + 3 lands on block L + 7 at best: a longer partition cannot be placed at all
    // (and a default below zero wraps to a large value here).
    if (m_dev_blocks < 8u || length > m_dev_blocks - 8u) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "'%s' %lu is over range: at most %d blocks", kLengthSetting,
                      static_cast<unsigned long>(length),
                      m_dev_blocks < 8u ? 0 : static_cast<int>(m_dev_blocks - 8u));
        BB_THROW(EXC_GENERAL, msg);
    }
    m_PartLength[1] = static_cast<std::uint32_t>(length);
    const std::uint32_t spare1 = m_PartEnd[1] - m_PartStart[1] - m_PartLength[1] + 1u;
    if (spare1 < kSmallAllowance) m_PartMaxBad[1] = spare1;

    const std::uint32_t lastEnabled = m_PartStart[1] + m_PartLength[1] - 5u;  // L + 3
    for (std::uint32_t b = 0; b <= lastEnabled; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
    for (std::uint32_t b = lastEnabled + 1u; b <= m_PartEnd[1]; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();

    m_pBlockMap.Take(*this, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
    if (m_dev_width == 16)
        m_prog_api_p->EvtLogPost("Warning: Mixed style for 16bit device has not been implemented "
                                 "yet. Only support remapping function under 16bit mode.\n");
}

void BBMgr_PhoenixSkipType::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_dev_blocks) BB_THROW(EXC_ADDR_RANGE, nullptr);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_pBlockMap[s][blk];
}

std::uint32_t BBMgr_PhoenixSkipType::NumBlocksProgGet() {
    return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}

std::uint32_t BBMgr_PhoenixSkipType::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_PhoenixSkipType::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    char msg[64];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_pBlockMap.Reset(s);
        for (std::uint32_t p = 0; p < kPartitions; ++p) {
            std::uint32_t bad = 0;
            for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                const std::uint32_t b = m_bad_blk_list[s][i].block;
                if (b >= m_PartStart[p] && b <= m_PartEnd[p]) ++bad;
            }
            m_BadBlksInPart[s][p] = bad;
            // Beyond its spare blocks a partition's last logical blocks fall past its end, even
            // within the allowance.
            const std::uint32_t spare = m_PartEnd[p] - m_PartStart[p] + 1u - m_PartLength[p];
            if (bad > m_PartMaxBad[p] || bad > spare) {
                std::snprintf(msg, sizeof msg, "Not enough blocks in partition %d on skt %d \n",
                              static_cast<int>(p), static_cast<int>(SocketNumChange(s + 1u)));
                m_prog_api_p->EvtLogPost(msg);
                m_prog_api_p->SktFailReport(AlgorithmTypes::READ,
                                            static_cast<std::uint8_t>(1u << s), 0, 1);
            }
            MapPartition(s, p);
        }
    }
    return false;
}

// Map entries from the partition's first logical block to its last device block, each on the
// next good block from the partition's start. Partition 1 rewrites the entries 4-7 that
// partition 0 filled; entries whose good block lies past the device hold such numbers.
void BBMgr_PhoenixSkipType::MapPartition(std::uint32_t s, std::uint32_t p) {
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    std::uint32_t* map = m_pBlockMap[s];
    std::uint32_t i = 0;
    std::uint32_t phys = m_PartStart[p];
    const std::uint32_t first = p == 0 ? m_PartStart[0] : kPart1FirstLogical;
    for (std::uint32_t k = first; k <= m_PartEnd[p]; ++k) {
        for (;;) {
            while (i < listed && list[i].block < phys) ++i;
            if (i == listed || list[i].block != phys) break;
            ++phys;
        }
        map[k] = phys++;
    }
}
