#include "bbm/fs/BBMgr_TD_HIFFS.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/fs/HiffsMapPage.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(214, "MTK_MTD_MP", "..\\BBMgr_TD_HIFFS", &BBMgr_TD_HIFFS::Construct)

BBMgr_TD_HIFFS::BBMgr_TD_HIFFS(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {
    dbgprintf("BBMgr_TD_HIFFS: ctor\n");
}

BBMgr_TD_HIFFS::~BBMgr_TD_HIFFS() {
    dbgprintf("BBMgr_TD_HIFFS: dtor\n");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_sector_1[s];
        delete[] m_sector_2[s];
        m_sector_1[s] = m_sector_2[s] = nullptr;
    }
}

BadBlockMgr* BBMgr_TD_HIFFS::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_TD_HIFFS>(params);
}

void BBMgr_TD_HIFFS::Initialize() {
    dbgprintf("BBMgr_TD_HIFFS::Initialize()\n");
    BadBlockMgr::Initialize();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_sector_1[s] == nullptr) m_sector_1[s] = new std::uint8_t[m_page_sz_bytes];
        if (m_sector_2[s] == nullptr) m_sector_2[s] = new std::uint8_t[m_page_sz_bytes];
        std::memset(m_sector_1[s], 0xFF, m_page_sz_bytes);
        std::memset(m_sector_2[s], 0xFF, m_page_sz_bytes);
    }
    // B + 2 table entries fit in the 120 of one sector only up to B = 118.
    if (m_blk_bad_max > kMaxBad) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "ERROR: ONLY %u bad blocks at maximum supported!, but currently m_blk_bad_max = #%u\n",
                      static_cast<unsigned>(kMaxBad), static_cast<unsigned>(m_blk_bad_max));
        m_prog_api_p->EvtLogPost(line);
        Throw(EXC_GENERAL, 187, HOST_FILE, "Too many bad block allowed");
    }
    // The map blocks and the reserved area must lie inside the device and the pages hold a sector.
    const std::uint32_t n = NumBlocksProgGet();
    if (n < m_blk_bad_max + 2u || m_dev_blocks < m_blk_bad_max + 2u)
        Throw(EXC_GENERAL, 187, HOST_FILE, "Too many bad block allowed");
    if (m_mainarea_sz_bytes < hiffs::kMapPageBytes) BB_THROW(EXC_GENERAL, "Page too small for the HiFFS map page.");
    const std::uint32_t b = n - m_blk_bad_max;
    m_map_blk_1 = b - 1u;
    m_map_blk_2 = b - 2u;
    m_rba_start = m_dev_blocks - m_blk_bad_max - 2u;
    char line[200];
    std::snprintf(line, sizeof line,
                  "The two sectors(#%u, #%u) of sector table are reserved as 'BBM map blocks' and there should be "
                  "empty in your data file\n",
                  static_cast<unsigned>(m_map_blk_1), static_cast<unsigned>(m_map_blk_2));
    m_prog_api_p->EvtLogPost(line);
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_map_blk_1, true);
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_map_blk_2, true);
    m_prog_api_p->BlockEnableUpdate();
}

std::uint32_t BBMgr_TD_HIFFS::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

std::uint32_t BBMgr_TD_HIFFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_TD_HIFFS::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) return stop;
    BlockNumTranslate_Skip(m_rba_start + 1u, m_Map_PhyBlk_1, m_rba_start);
    BlockNumTranslate_Skip(m_rba_start, m_Map_PhyBlk_2, m_rba_start);
    dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_1[0], m_Map_PhyBlk_1[1],
              m_Map_PhyBlk_1[2], m_Map_PhyBlk_1[3]);
    dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_2[0], m_Map_PhyBlk_2[1],
              m_Map_PhyBlk_2[2], m_Map_PhyBlk_2[3]);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) BuildSectors(s);
    return stop;
}

void BBMgr_TD_HIFFS::BuildSectors(std::uint32_t s) {
    const std::uint32_t count = m_blk_bad_max + 2u;
    std::vector<std::uint32_t> table(count, hiffs::kFree);
    auto low = [&](std::uint32_t blk, std::uint32_t value, std::uint32_t mask) {
        if (blk < m_rba_start || blk - m_rba_start >= count) return;
        std::uint32_t& e = table[blk - m_rba_start];
        e = (e & ~mask) | (value & mask);
    };
    low(m_Map_PhyBlk_1[s], 0xFC, 0xFF);
    low(m_Map_PhyBlk_2[s], 0xFC, 0xFF);
    BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    std::uint32_t r = m_dev_blocks;
    for (std::uint32_t i = 0, below = 0; i < listed; ++i) {
        const std::uint32_t bad = list[i].block;
        if (bad >= m_rba_start) {
            low(bad, 0xF9, 0xFF);
            list[i].aux = bad;
            continue;
        }
        r = below++ == 0 ? m_dev_blocks - 1u : r - 1u;
        for (std::uint32_t l = listed; l-- > 0;)
            if (list[l].block == r) --r;
        low(r, bad, 0xFFFFFF);
        list[i].aux = r;
    }
    std::uint8_t* s2 = m_sector_2[s];
    std::uint8_t* s1 = m_sector_1[s];
    std::memset(s2, 0xFF, m_page_sz_bytes);
    std::memset(s1, 0xFF, m_page_sz_bytes);
    hiffs::HIFFS_MAP_PAGE(s2, 1, 0, table.data(), count);
    hiffs::HIFFS_MAP_PAGE(s1, 0, 0, table.data(), count, 0xFFFFFFFFu);
}

void BBMgr_TD_HIFFS::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (blk == m_map_blk_1) {
            phys[s] = m_Map_PhyBlk_1[s];
            continue;
        }
        if (blk == m_map_blk_2) {
            phys[s] = m_Map_PhyBlk_2[s];
            continue;
        }
        phys[s] = blk;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
            if (m_bad_blk_list[s][i].block == blk) {
                phys[s] = m_bad_blk_list[s][i].aux;
                break;
            }
    }
}

void BBMgr_TD_HIFFS::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (page == 0 && (blk == m_map_blk_1 || blk == m_map_blk_2)) {
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = blk == m_map_blk_1 ? m_sector_1[s] : m_sector_2[s];
        return;
    }
    // Logical blocks from b on are reserved blocks, which also take the replacements: their
    // (blank) image pages are not programmed.
    if (blk >= m_map_blk_1 + 1u) {
        mode = DATA_COMMON;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    }
}
