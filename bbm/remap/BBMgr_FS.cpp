#include "bbm/remap/BBMgr_FS.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(11, "File System style", "..\\BBMgr_FS", &BBMgrFS::Construct)

BBMgrFS::BBMgrFS(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {}

BadBlockMgr* BBMgrFS::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrFS>(params);
}

BBMgrFS::~BBMgrFS() {
    dbgprintf("BBMgrFS: dtor\n");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_map_page[s]);
        FreeHostBuffer(m_page0[s]);
    }
}

void BBMgrFS::Initialize() {
    m_prog_api_p->EvtLogPost("No image page get.\n");
    m_usRBABlkAmount = m_blk_bad_max;
    BadBlockMgr::Initialize();
    m_page_bytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_map_page[s] == nullptr) {
            HostBuffer(m_map_page[s], m_page_bytes, EXC_GENERAL, 150, HOST_FILE,
                       "Allocation of FS map Failed.");
            std::memset(m_map_page[s], 0xFF, m_page_bytes);
        }
        HostBuffer(m_page0[s], m_page_bytes, EXC_GENERAL, 164, HOST_FILE,
                   "Allocation of FS map page 0 Failed.");
    }
    m_needed_good_blk_start = 0;
    m_needed_good_blk_size = 1;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_bad_blk_listed[s] = 0;

    // A maximum above the device leaves no user area; the start is then not worth wrapping.
    m_usRBAStartNo = m_usRBABlkAmount <= m_dev_blocks ? m_dev_blocks - m_usRBABlkAmount : 0u;
    char msg[96];
    std::snprintf(msg, sizeof msg, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d",
                  static_cast<int>(m_usRBAStartNo), static_cast<int>(m_usRBABlkAmount));
    m_prog_api_p->EvtLogPost(msg);
    m_prog_api_p->EvtLogPost("m_usUBAStartNo=0");

    if (m_img_blocks > m_dev_blocks) Throw(EXC_GENERAL, 192, HOST_FILE, "Image blks exceed device blks");
    if (m_dev_blocks == 0) Throw(EXC_GENERAL, 195, HOST_FILE, "UBA area exceeds device size.");
    if (std::uint64_t{m_usRBAStartNo} + m_usRBABlkAmount > m_dev_blocks || m_usRBABlkAmount > m_dev_blocks)
        Throw(EXC_GENERAL, 198, HOST_FILE, "RBA area exceeds device size.");
    if (m_usRBAStartNo == 0) Throw(EXC_GENERAL, 202, HOST_FILE, "UBA start block is in RBA area.");

    // Large devices pass 4 GB of user area: the limit is counted in 64 bits and handed to the
    // 32-bit check saturated, so it never wraps to a small limit.
    const std::uint64_t max = std::uint64_t{m_page_bytes} * (m_dev_blocks - m_usRBABlkAmount) *
                              m_pages_per_blk;
    std::snprintf(msg, sizeof msg, "Max user data size = %" PRIu64 " bytes", max);
    m_prog_api_p->EvtLogPost(msg);
    UserDataSizeCheck(max > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(max));
}

void BBMgrFS::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = blk < m_usRBAStartNo ? blk : blk + m_usRBABlkAmount;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
            if (m_bad_blk_list[s][i].block == blk) {
                phys[s] = m_bad_blk_list[s][i].aux;
                break;
            }
    }
}

// The reserved area is the maximum's blocks: the skip count.
std::uint32_t BBMgrFS::NumBlocksProgGet() { return SkipBlockCount(*this); }

std::uint32_t BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrFS::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                          std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk != 0 || page != 0) return;
    const std::uint8_t* image = data[0];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(m_page0[s], image, kPairsAt);
        std::memcpy(m_page0[s] + kPairsAt, m_map_page[s] + kPairsAt, m_page_bytes - kPairsAt);
        data[s] = m_page0[s];
    }
    mode = DATA_PER_DUT;
}

bool BBMgrFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

bool BBMgrFS::BMPBufferGenerate() {
    bool stop = false;
    char msg[96];
    const bool big = m_dev_word_size == 2 && m_prog_api_p->SysParamGet(8) == 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t n = m_bad_blk_listed[s];
        BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        for (std::uint32_t i = 0; i < n; ++i) {
            if (list[i].block != 0) continue;
            std::snprintf(msg, sizeof msg, "Block 0 for map table is bad on DUT%d.",
                          static_cast<int>(s + 1u));
            m_prog_api_p->EvtLogPost(msg);
            if ((m_prog_api_p->SktFailReport(AlgorithmTypes::READ,
                                             static_cast<std::uint8_t>(1u << s), 0, 0) &
                 0xFFu) == 0)
                stop = true;
            break;
        }
        std::uint32_t c = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t e = m_usRBAStartNo + k;
            for (std::uint32_t i = 0; i < n; ++i)
                if (e + c == list[i].block) ++c;
            list[k].aux = e + c;
        }
        std::uint8_t* map = m_map_page[s];
        std::memset(map + kPairsAt, 0xFF, m_page_bytes - kPairsAt);
        // Pairs past the page would overrun it and leave the target without them.
        if (kPairsAt + 4u * std::uint64_t{n} > m_page_bytes) {
            std::snprintf(msg, sizeof msg, "FS map page too small for %d bad blocks on DUT%d.",
                          static_cast<int>(n), static_cast<int>(s + 1u));
            m_prog_api_p->EvtLogPost(msg);
            if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ,
                                             static_cast<std::uint8_t>(1u << s), 0, 1))
                stop = true;
            continue;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint8_t* at = map + kPairsAt + 4u * i;
            const auto bad = static_cast<std::uint16_t>(list[i].block);
            const auto repl = static_cast<std::uint16_t>(list[i].aux);
            if (big) {
                PutBE16(at, bad);
                PutBE16(at + 2, repl);
            } else {
                PutLE16(at, bad);
                PutLE16(at + 2, repl);
            }
        }
    }
    return stop;
}
