#include "bbm/skip/BBMgr_Skip_Partition_Table.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Bch.h"
#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(183, "Skip in Partitions with Table", "..\\BBMgr_Skip_Partition_Table",
                    &BBMgr_Skip_Partition_Table::Construct)

namespace {

constexpr std::uint32_t kTableBlocks = 8;
constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kSparePiece = 16;
constexpr std::uint32_t kMessage = kSector + 3;  // the sector and spare bytes 0..2

// Field offsets.
constexpr std::uint32_t kFixed = 12;        // 24 fields: logical 64 + 2k
constexpr std::uint32_t kFixedCount = 24;
constexpr std::uint32_t kFixedLogical = 64;
constexpr std::uint32_t kData = 1208;       // 8 fields of the data area
constexpr std::uint32_t kDataOdd = 16;      // the same on the odd page
constexpr std::uint32_t kDataCount = 8;
constexpr std::uint32_t kOwnBlock = 1804;
constexpr std::uint32_t kGood = 3284;
constexpr std::uint32_t kBad = 3288;
constexpr std::uint32_t kFreeCount = 2256;
constexpr std::uint32_t kFreeList = 2260;
constexpr std::uint32_t kLastField = kBad + 4;
// Sectors whose code even pages carry (odd pages: sector 0 only).
constexpr std::uint32_t kEvenSectors[] = {0, 2, 3, 6};
constexpr std::uint32_t kSectorsNeeded = 7;

// GF(2^13) x^13+x^4+x^3+x+1, t = 8: bytes LSB first, x^(8j + k) in bit k of byte j.
constexpr codes::BchLayout kLayout = {codes::BitOrder::LsbFirst, false, false, false,
                                      codes::BitOrder::LsbFirst};
const codes::BchEncoder& Code() { return codes::BchEncoder::NarrowSense(13, 0x201B, 8); }

}  // namespace

BBMgr_Skip_Partition_Table::BBMgr_Skip_Partition_Table(const BB_SCHEME_PARAMS& p)
    : BadBlockMgr(p),
      m_bus_width(p.dev_width),
      m_part_start{0, 64},
      m_part_len{0, 3776},
      m_free_blocks(208),
      m_data_start(112),
      m_good{},
      m_bad{},
      m_free_pairs{} {}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() {
    dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
}

BadBlockMgr* BBMgr_Skip_Partition_Table::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Skip_Partition_Table>(params);
}

std::uint32_t BBMgr_Skip_Partition_Table::NumBlocksProgGet() {
    const std::uint32_t usable = m_dev_blocks > m_free_blocks ? m_dev_blocks - m_free_blocks : 0u;
    return m_img_blocks < usable ? m_img_blocks : usable;
}

std::uint32_t BBMgr_Skip_Partition_Table::NumBlocksReadGet() { return NumBlocksProgGet(); }

std::int64_t BBMgr_Skip_Partition_Table::FreeListPair() const {
    // Signed: with long blocks no pair carries the list.
    return 235 - 3 * static_cast<std::int64_t>(m_pages_per_blk / 2u);
}

void BBMgr_Skip_Partition_Table::CheckLayout() {
    const std::uint64_t D = m_dev_blocks;
    const std::uint64_t T = m_part_start[1];
    const std::uint64_t P = m_pages_per_blk;
    const std::uint64_t sectors = m_mainarea_sz_bytes / kSector;
    if (m_mainarea_sz_bytes < kLastField || sectors < kSectorsNeeded ||
        m_spare_sz_bytes < kSparePiece * sectors ||
        kFreeList + 4ull * (m_free_blocks / 2u) > m_mainarea_sz_bytes)
        BB_THROW(EXC_GENERAL, "Table page fields do not fit the page.");
    // The largest logical block any field or mapping step names must lie on the device.
    const std::uint64_t dataField = m_data_start + 16u * (P / 2u - 1u) + 16u * (P * 3u / 2u) +
                                    2u * (kDataCount - 1u);
    const std::uint64_t fixedField = kFixedLogical + 2u * (kFixedCount - 1u);
    if (P < 2 || m_free_blocks >= D || T + kTableBlocks > D || T > D - m_free_blocks ||
        T + m_part_len[1] > D || dataField >= D || fixedField >= D)
        BB_THROW(EXC_GENERAL, "SPWT settings name blocks beyond the device.");
}

void BBMgr_Skip_Partition_Table::Initialize() {
    m_map.Take(*this, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
    m_page.Take(*this, m_page_buf_sz_bytes, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
    auto get = [this](const char* name, std::uint32_t& v) {
        unsigned long value = v;
        if (m_prog_api_p->SFValueGet(name, &value)) v = static_cast<std::uint32_t>(value);
    };
    get("SPWT:Table Partition Start Block", m_part_start[1]);
    get("SPWT:Table Partition Block Number", m_part_len[1]);
    get("SPWT:Data Partition Start Block", m_data_start);
    get("SPWT:Free Block Numer", m_free_blocks);
    m_part_start[0] = 0;
    m_part_len[0] = 0;
    CheckLayout();
    char msg[160];
    for (std::uint32_t i = 0; i < 2; ++i) {
        std::snprintf(msg, sizeof msg,
                      "Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, "
                      "Data Start block = 0x%X\n",
                      static_cast<int>(i), static_cast<unsigned>(m_part_start[i]),
                      static_cast<unsigned>(m_part_len[i]), static_cast<unsigned>(m_free_blocks),
                      static_cast<unsigned>(m_data_start));
        m_prog_api_p->EvtLogPost(msg);
    }
    for (std::uint32_t b = m_part_start[0] + m_part_len[0]; b < m_part_start[1]; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_map.Entries()) BB_THROW(EXC_ADDR_RANGE, nullptr);
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = m_map[s][blk];
        if ((active >> s & 1u) != 0 && phys[s] >= m_dev_blocks) BB_THROW(EXC_ADDR_RANGE, nullptr);
    }
}

// ---- mapping ----------------------------------------------------------------------------------

void BBMgr_Skip_Partition_Table::MapSocket(std::uint32_t s) {
    std::uint32_t* map = m_map[s];
    m_map.Reset(s);
    m_free_pairs[s] = 0;
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t n = m_bad_blk_listed[s];
    const std::uint32_t w = m_dev_blocks;
    const std::uint32_t T = m_part_start[1];
    std::uint64_t j = 0;
    std::uint32_t at = 0;
    // Moves the candidate pair past every listed block that falls on it.
    auto walk = [&]() {
        while (at < n && list[at].block <= j + 1u) {
            if (list[at].block == j || list[at].block == j + 1u) j += 2u;
            ++at;
        }
    };
    auto store = [&](std::uint32_t k) {
        map[k] = static_cast<std::uint32_t>(j);
        if (k + 1u < w) map[k + 1u] = static_cast<std::uint32_t>(j + 1u);
    };
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::uint32_t start = m_part_start[i];
        const std::uint32_t limit = i == 0 ? T : w - m_free_blocks;
        j = start;
        at = 0;
        for (std::uint32_t k = start; k < limit; k += 2u) {
            walk();
            store(k);
            j += 2u;
        }
        if (m_part_len[i] == 0) continue;
        const std::uint32_t last = start + m_part_len[i] - 1u;
        if (map[last] < (i == 0 ? T : w)) continue;
        dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", static_cast<int>(last),
                  static_cast<int>(w), static_cast<int>(map[last]));
        dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n",
                  static_cast<int>(start + m_part_len[i]));
        char msg[80];
        std::snprintf(msg, sizeof msg, "Not enough blocks in partition %d on DUT%d \n",
                      static_cast<int>(i), static_cast<int>(SocketNumChange(s + 1u)));
        m_prog_api_p->EvtLogPost(msg);
        m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
    }
    // The free area: the pairs after partition 1, up to the device end.
    if (j >= w || (m_part_len[1] != 0 && map[T + m_part_len[1] - 1u] >= w)) return;
    at = 0;
    for (std::uint32_t k = w - m_free_blocks; k < w; k += 2u) {
        walk();
        if (j >= w) break;
        store(k);
        ++m_free_pairs[s];
        j += 2u;
    }
}

void BBMgr_Skip_Partition_Table::MapBlocks() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) MapSocket(s);
}

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    const std::uint32_t T = m_part_start[1];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Two bad blocks of one pair count once, as two blocks.
        std::uint32_t pairs = 0;
        std::uint64_t lastPair = ~std::uint64_t{0};
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b < T || b >= m_dev_blocks) continue;
            const std::uint64_t pair = (b - T) / 2u;
            if (pair != lastPair) ++pairs;
            lastPair = pair;
        }
        m_bad[s] = 2u * pairs;
        m_good[s] = m_dev_blocks - T - m_bad[s];
    }
    return false;
}

// ---- table pages ------------------------------------------------------------------------------

void BBMgr_Skip_Partition_Table::UpdateInfo(std::uint8_t* field, std::uint32_t value) {
    field[0] = static_cast<std::uint8_t>(value);
    field[1] = static_cast<std::uint8_t>(value >> 8);
    field[2] = 0;
    field[3] = 0;
}

void BBMgr_Skip_Partition_Table::Ecc_13B_BCH(const std::uint8_t* sector, std::uint8_t* spare,
                                             std::uint32_t bytes) {
    if (bytes != kMessage) return;
    // The target's controller takes the data in exchanged pairs and spare bytes 2, 1, 0.
    std::uint8_t msg[kMessage];
    for (std::uint32_t i = 0; i < kSector; i += 2u) {
        msg[i] = sector[i + 1u];
        msg[i + 1u] = sector[i];
    }
    msg[kSector] = spare[2];
    msg[kSector + 1u] = spare[1];
    msg[kSector + 2u] = spare[0];
    Code().Encode(msg, kMessage, kLayout, spare + 3, 13);
}

void BBMgr_Skip_Partition_Table::BuildPage(std::uint32_t s, std::uint32_t blk, std::uint32_t page,
                                           bool freeList) {
    std::uint8_t* buf = m_page[s];
    const std::uint32_t* map = m_map[s];
    const std::uint32_t T = m_part_start[1];
    const std::uint32_t P = m_pages_per_blk;
    const std::uint32_t h = page / 2u;
    const std::uint32_t dataFirst = m_data_start + 16u * h + 16u * (P * ((blk - T) / 2u) / 2u);
    if (page % 2u == 0) {
        for (std::uint32_t k = 0; k < kFixedCount; ++k)
            UpdateInfo(buf + kFixed + 4u * k, map[kFixedLogical + 2u * k]);
        for (std::uint32_t i = 0; i < kDataCount; ++i)
            UpdateInfo(buf + kData + 4u * i, map[dataFirst + 2u * i]);
        UpdateInfo(buf + kOwnBlock, map[blk & ~1u]);
        UpdateInfo(buf + kGood, m_good[s]);
        UpdateInfo(buf + kBad, m_bad[s]);
        if (freeList) {
            UpdateInfo(buf + kFreeCount, m_free_pairs[s]);
            const std::uint32_t first = m_dev_blocks - m_free_blocks;
            for (std::uint32_t f = 0; f < m_free_pairs[s]; ++f)
                UpdateInfo(buf + kFreeList + 4u * f, map[first + 2u * f]);
        }
    } else {
        for (std::uint32_t i = 0; i < kDataCount; ++i)
            UpdateInfo(buf + kDataOdd + 4u * i, map[dataFirst + 2u * i]);
    }
    auto code = [&](std::uint32_t sector) {
        Ecc_13B_BCH(buf + kSector * sector, buf + m_mainarea_sz_bytes + kSparePiece * sector,
                    kMessage);
    };
    if (freeList) {
        for (std::uint32_t sec = 0; sec < m_mainarea_sz_bytes / kSector; ++sec) code(sec);
    } else if (page % 2u == 0) {
        for (std::uint32_t sec : kEvenSectors) code(sec);
    } else {
        code(0);
    }
}

void BBMgr_Skip_Partition_Table::PageDataGet(std::uint32_t blk, std::uint32_t page,
                                             DATA_MODE_E& mode, std::uint8_t* data[4],
                                             ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    const std::uint32_t T = m_part_start[1];
    if (blk < T || blk >= T + kTableBlocks) return;
    bool freeList = false;
    if (blk >= T + 6u) {
        const std::int64_t h = page / 2u;
        if (h >= FreeListPair() + 1) return;
        freeList = page % 2u == 0 && h == FreeListPair();
    }
    const std::uint8_t* image = data[0];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(m_page[s], image, m_page_buf_sz_bytes);
        BuildPage(s, blk, page, freeList);
    }
    m_page.HandOut(mode, data);
}
