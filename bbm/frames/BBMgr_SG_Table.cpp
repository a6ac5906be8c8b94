#include "bbm/frames/BBMgr_SG_Table.h"

#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/BchEcc1k.h"
#include "bbm/frames/TableGang.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint8_t kHeaderTag[4] = {0x42, 0x42, 0x54, 0x00};  // "BBT" 00
constexpr char kMapAllocMsg[] = "No engoht memory for m_dwBlockMap\n";
constexpr char kWorkAreaMsg[] = "Work Space not large enough, check Database !!!";

// Map bytes of a second-generation page: the BCH layout puts 32 ECC bytes after each 1 KB.
constexpr codes::mtd::MapLayout kBchMapLayout{0, codes::kBch1kChunkBytes, codes::kBch1kSlotBytes};

}  // namespace

BBMgr_SG_Table::BBMgr_SG_Table(const BB_SCHEME_PARAMS& p, const Variant& variant)
    : BBMgr_Skip(p),
      m_main_bytes(m_page_size * m_dev_word_size),
      m_spare_bytes(m_spare_sz_words * m_dev_word_size),
      m_page_bytes(m_main_bytes + m_spare_bytes),
      m_block_bytes(m_page_bytes * m_pages_per_blk),
      m_part{},
      m_part_bad{},
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_work_area(nullptr),
      m_work_area_bytes(0),
      m_hw_ecc(0),
      m_bb_table(nullptr),
      m_header_ok{},
      m_found_block{},
      m_last_table_index(-1),
      m_table_sockets(0),
      m_variant(variant) {
    for (Partition& p : m_part) p.start = kNoBlock;
    const Variant& v = m_variant;
    if (v.Has(Variant::kGeometryCheck)) {
        if (m_page_size != 2048) Fail(EXC_GENERAL, v.LineOf(Variant::Site::Geometry), "Not supported NAND GEOMETRY ");
        m_bb_mark_offset = 48;
    }
}

BBMgr_SG_Table::~BBMgr_SG_Table() {
    dbgprintf("%s: dtor\n", m_variant.class_name);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) FreeHostBuffer(m_dwBlockMap[s]);
    FreeHostBuffer(m_bb_table);
}

void BBMgr_SG_Table::Fail(std::uint32_t code, std::uint16_t line, const char* msg) const {
    Throw(code, line, m_variant.file, msg);
}

std::uint32_t BBMgr_SG_Table::WorkAreaNeeded() const {
    // Sized from the real pages, so that wide or large-spare devices cannot overrun it.
    const std::uint32_t pages = 16u * m_page_bytes;
    return pages > kMinWorkArea ? pages : kMinWorkArea;
}

// ---- Initialize -----------------------------------------------------------------------------

void BBMgr_SG_Table::Initialize() {
    BadBlockMgr::Initialize();
    const Variant& v = m_variant;
    char msg[160];

    if (v.Has(Variant::kSecondGen)) {
        HostBuffer(m_bb_table, m_dev_blocks, EXC_NO_MEMORY, __LINE__, m_variant.file,
                   "No enough memory for the bad block table\n");
        if (m_dev_blocks / 4u > m_main_bytes) {
            std::snprintf(msg, sizeof msg,
                          "Current only support BBT 1 page,Device block is %d, page main area "
                          "size is %d\n",
                          static_cast<int>(m_dev_blocks), static_cast<int>(m_main_bytes));
            m_prog_api_p->EvtLogPost(msg);
            Fail(EXC_GENERAL, At(Variant::Site::OnePage, __LINE__), msg);
        }
        // A map the written page cannot keep whole would lose bad blocks without a word.
        const std::uint32_t held = MapBlocksHeld();
        if (held != 0 && m_dev_blocks > held) {
            std::snprintf(msg, sizeof msg,
                          "Current only support BBT 1 page,Device block is %d, BBT page holds %d "
                          "blocks\n",
                          static_cast<int>(m_dev_blocks), static_cast<int>(held));
            m_prog_api_p->EvtLogPost(msg);
            Fail(EXC_GENERAL, At(Variant::Site::OnePage, __LINE__), msg);
        }
    } else {
        SFValueGetPrivate("Hardware ECC", &m_hw_ecc, At(Variant::Site::HwEcc, __LINE__), v.file);
        std::snprintf(msg, sizeof msg, "ECC config for BBT %d \n", static_cast<int>(m_hw_ecc));
        m_prog_api_p->EvtLogPost(msg);
    }

    if (v.Has(Variant::kPartitions)) ReadPartitions();

    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        HostBuffer(m_dwBlockMap[s], m_dev_blocks * 4u, EXC_NO_MEMORY, __LINE__, m_variant.file,
                   kMapAllocMsg);

    if (v.Has(Variant::kPartitions) && !v.Has(Variant::kSecondGen)) EnablePartitionBlocks();
    if (v.Has(Variant::kSecondGen) && v.Has(Variant::kPartitions)) DisableGaps();
    if (v.table_pages != 0 || v.Has(Variant::kEnableTableBlocks)) {
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_dev_blocks - 1u, true);
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_dev_blocks - 2u, true);
    }
    m_prog_api_p->BlockEnableUpdate();

    if (v.Has(Variant::kWorkArea)) {
        void* area = nullptr;
        m_work_area_bytes = m_prog_api_p->WorkspaceGet(&area);
        m_work_area = static_cast<std::uint8_t*>(area);
        if (m_work_area == nullptr || m_work_area_bytes < WorkAreaNeeded()) {
            m_work_area = nullptr;  // never written when too small
            Fail(EXC_NO_MEMORY, At(Variant::Site::WorkArea, __LINE__), kWorkAreaMsg);
        }
    }
    std::memset(m_header_ok, 0, sizeof m_header_ok);
}

void BBMgr_SG_Table::ReadPartitions() {
    using S = Variant::Site;
    static constexpr partition::SettingNames kNames = {
        "QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length",
        "QMP Partition %d Attribute"};
    const partition::SettingLines lines = {At(S::PartStart, __LINE__), At(S::PartEnd, __LINE__),
                                           At(S::PartLength, __LINE__), At(S::PartAttr, __LINE__)};
    // An End equal to the device's block count passes here and stops the mapping.
    if (partition::ReadPartitions(*this, kNames, lines, m_variant.file, m_dev_blocks, m_part,
                                  kPartitions) != kPartitions)
        Fail(EXC_GENERAL, At(S::EndCheck, __LINE__), "Partition End Address exceeds device size.");
}

void BBMgr_SG_Table::EnablePartitionBlocks() {
    const partition::DataCheck c =
        partition::EnableOnlyData(*m_prog_api_p, m_part, kPartitions, m_dev_blocks);
    if (c.fault == partition::DataCheck::StartInvalid)
        Fail(EXC_GENERAL, At(Variant::Site::StartCheck, __LINE__),
             "Partition Start Address is invalid value.");
    if (c.fault == partition::DataCheck::LengthInvalid)
        Fail(EXC_GENERAL, At(Variant::Site::LengthCheck, __LINE__),
             "Partition Length is invalid value.");
}

void BBMgr_SG_Table::DisableGaps() {
    // Each used partition's data stay as the host set them, with an update per partition index.
    constexpr partition::GapEdits kEdits{true, partition::GapEdits::Update::EachIndex};
    partition::DisableGaps(*m_prog_api_p, m_part, kPartitions, m_dev_blocks, kEdits);
}

// ---- translation and page data --------------------------------------------------------------

void BBMgr_SG_Table::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_dev_blocks) Fail(EXC_ADDR_RANGE, static_cast<std::uint16_t>(__LINE__), nullptr);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        phys[s] = m_dwBlockMap[s] != nullptr ? m_dwBlockMap[s][blk] : kNoBlock;
}

std::uint32_t BBMgr_SG_Table::NumBlocksProgGet() { return m_dev_blocks; }

std::uint32_t BBMgr_SG_Table::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SG_Table::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (m_variant.table_pages == 0) mode = DATA_COMMON;
    const bool tableBlock = blk + 2u >= m_dev_blocks && blk < m_dev_blocks;
    if (tableBlock && page < m_variant.table_pages && m_work_area != nullptr) {
        const std::uint32_t copy = blk == m_dev_blocks - 1u ? 0u : 1u;
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            data[s] = TablePage(s, 2u * copy + page % 2u);
        return;
    }
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    // A socket with no block for this logical block does not program it.
    if (blk >= m_dev_blocks) return;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_dwBlockMap[s] == nullptr || m_dwBlockMap[s][blk] != kNoBlock) continue;
        mode = DATA_PER_DUT;
        data[s] = nullptr;
    }
}

// ---- power-up -------------------------------------------------------------------------------

int BBMgr_SG_Table::ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) {
    const std::uint16_t rest = static_cast<std::uint16_t>(socket_mask & ~m_table_sockets);
    if (rest == 0) return 0;
    return BadBlockMgr::ReportBadBlock(rest, blk);
}

int BBMgr_SG_Table::ReportBackBadBlock(std::uint8_t* table) {
    if (table == nullptr || m_table_sockets == 0 || m_bb_table == nullptr) return 0;
    tablegang::MergeBack(table, m_bb_table, m_dev_blocks, m_table_sockets);
    return 0;
}

void BBMgr_SG_Table::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    std::memset(m_found_block, 0, sizeof m_found_block);
    // Sockets that carried a table are listed from it, in ascending order as the reports are.
    if (m_table_sockets != 0 && m_bb_table != nullptr)
        tablegang::Replay(*this, m_bb_table, m_dev_blocks, m_table_sockets);
    if (m_variant.Has(Variant::kBuildTables) && m_work_area != nullptr)
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) PresetPages(s);
}

bool BBMgr_SG_Table::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = kNoBlock;
    if (m_variant.Has(Variant::kPartitions))
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) MapPartitions(s);
    else
        MapSkip();
    if (!m_variant.Has(Variant::kBuildTables)) return false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        MapTableBlocks(s);
        if (m_work_area != nullptr) BuildPages(s);
    }
    return false;
}

void BBMgr_SG_Table::MapSkip() {
    if (m_blk_bad_max >= m_dev_blocks) return;
    std::uint32_t phys[4];
    for (std::uint32_t j = 0; j < m_dev_blocks - m_blk_bad_max; ++j) {
        BBMgr_Skip::BlockNumTranslate(j, phys, 0);
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_dwBlockMap[s][j] = phys[s];
    }
}

void BBMgr_SG_Table::MapPartitions(std::uint32_t s) {
    const partition::CheckLines lines = {At(Variant::Site::AssertEnd, __LINE__),
                                         At(Variant::Site::AssertStart, __LINE__)};
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        if (!IsPartitionUsed(n)) continue;
        const Partition& p = m_part[n];
        if (!partition::CheckPartition(*this, s, n, p, "Not enough blocks in partition %d on DUT%d \n",
                                       lines, m_variant.file, &m_part_bad[s][n]))
            return;
        // A partition out of good blocks maps nothing past its end: the next partition's
        // blocks belong to that partition.
        partition::WalkPartition(m_bad_blk_list[s], m_bad_blk_listed[s], partition::SkipWalk(p),
                                 m_dwBlockMap[s], m_dev_blocks);
    }
}

void BBMgr_SG_Table::MapTableBlocks(std::uint32_t s) {
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    for (std::uint32_t i = m_dev_blocks - 1u; i + 2u >= m_dev_blocks; --i) {
        std::int64_t x = i;
        std::int64_t upper = static_cast<std::int64_t>(m_dev_blocks) - 1;
        std::uint32_t k;
        do {
            k = 0;
            for (std::uint32_t e = 0; e < listed; ++e)
                if (list[e].block >= x && list[e].block <= upper) ++k;
            upper = x - 1;
            x -= k;
        } while (k != 0 && x >= 0);
        m_dwBlockMap[s][i] = x >= 0 ? static_cast<std::uint32_t>(x) : kNoBlock;
        if (i == 0) break;
    }
}

// ---- table pages ----------------------------------------------------------------------------

void BBMgr_SG_Table::PresetPages(std::uint32_t s) {
    const std::uint32_t zeros = m_variant.Has(Variant::kSecondGen) ? 64u : 31u;
    for (std::uint32_t k = 0; k < 4; ++k) {
        std::uint8_t* page = TablePage(s, k);
        std::memset(page, 0xFF, m_page_bytes);
        if (k % 2u == 0) std::memset(page, 0x00, zeros);
    }
}

void BBMgr_SG_Table::BuildPages(std::uint32_t s) {
    PresetPages(s);
    const std::uint32_t listed = m_bad_blk_listed[s];
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        std::uint8_t* header = TablePage(s, 2u * copy);
        std::uint8_t* map = TablePage(s, 2u * copy + 1u);
        std::memcpy(header, kHeaderTag, sizeof kHeaderTag);
        PutLE32(header + 8, copy);
        PutLE32(header + 12, m_variant.Has(Variant::kSecondGen) ? m_dev_blocks / 4u : 0x200u);
        PutLE32(header + 16, listed);
        for (std::uint32_t e = 0; e < listed; ++e) {
            const std::uint32_t b = m_bad_blk_list[s][e].block;
            if (b < m_dev_blocks && b / 4u < m_main_bytes)
                codes::mtd::MarkBad(map, codes::mtd::kUnbroken, b);
        }
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        std::uint8_t* page = TablePage(s, k);
        if (m_variant.Has(Variant::kBch)) {
            codes::GenEccReConstruct(page);
        } else if (!m_variant.Has(Variant::kSecondGen) && m_hw_ecc == 0) {
            const std::uint32_t chunks = m_main_bytes / 256u;
            for (std::uint32_t l = 0; l < chunks && 2u * l + 1u < m_spare_bytes; ++l) {
                std::uint16_t code = 0;
                NAND_m_Ecc1Calculate(page + 256u * l, &code, 256);
                PutLE16(page + m_main_bytes + 2u * l, code);
            }
        }
    }
}

void BBMgr_SG_Table::NAND_m_Ecc1Calculate(const std::uint8_t* data, std::uint16_t* codes,
                                          std::uint32_t length) {
    for (std::uint32_t c = 0; c < length / 256u; ++c) {
        const std::uint8_t* chunk = data + 256u * c;
        std::uint32_t addrXor = 0;  // XOR of the addresses of every set bit: bits 0-10
        std::uint32_t even = 0;     // parity of set bits with address bit 0 clear
        std::uint32_t low2 = 0;     // parity of set bits with address bit 1 clear
        for (std::uint32_t o = 0; o < 256; ++o) {
            const std::uint32_t v = chunk[o];
            if (v == 0) continue;
            for (std::uint32_t b = 0; b < 8; ++b) {
                if ((v >> b & 1u) == 0) continue;
                addrXor ^= 8u * o + b;
                if ((b & 1u) == 0) even ^= 1u;
                if ((b & 2u) == 0) low2 ^= 1u;
            }
        }
        std::uint32_t code = (addrXor & 0x7FFu) | even << 12 | low2 << 13;
        std::uint32_t p15 = low2;
        for (std::uint32_t k = 1; k <= 10; ++k) p15 ^= code >> k & 1u;
        code |= p15 << 15;
        codes[c] = static_cast<std::uint16_t>(code);
    }
}

// ---- table read-back ------------------------------------------------------------------------

BBMARK_STYLE_E BBMgr_SG_Table::BB_QueryStyle() {
    return m_variant.Has(Variant::kReadBack) ? BBMARK_TABLE : BBMARK_DEFAULT;
}

int BBMgr_SG_Table::BB_InitialHandleBBMark() {
    m_last_table_index = -1;
    if (m_bb_table != nullptr) std::memset(m_bb_table, 0, m_dev_blocks);
    std::memset(m_header_ok, 0, sizeof m_header_ok);
    std::memset(m_found_block, 0, sizeof m_found_block);
    m_table_sockets = 0;
    return 1;
}

std::uint32_t BBMgr_SG_Table::ScanBlocks() const {
    // The tables sit on the two top good blocks: at most the allowed bad blocks lie above them.
    const std::uint64_t n = static_cast<std::uint64_t>(m_blk_bad_max) + 2u;
    return n < m_dev_blocks ? static_cast<std::uint32_t>(n) : m_dev_blocks;
}

int BBMgr_SG_Table::BB_TableGetNumPages() {
    return m_variant.Has(Variant::kReadBack) ? static_cast<int>(2u * ScanBlocks()) : 0;
}

int BBMgr_SG_Table::BB_TableQueryPage(int index, int& blk, int& page) {
    if (!m_variant.Has(Variant::kReadBack)) return 0;
    // Header page 0, then map page 1, of each block from the top down.
    return codes::mtd::TopWalkPage(index, 2u * ScanBlocks(), m_dev_blocks, 0, 1, blk, page) ? 1 : 0;
}

int BBMgr_SG_Table::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (!m_variant.Has(Variant::kReadBack) || m_bb_table == nullptr || index < 0 ||
        index >= BB_TableGetNumPages())
        return 0;
    const std::uint8_t active = ActiveDUTMaskGet();
    const std::uint32_t block = m_dev_blocks - 1u - static_cast<std::uint32_t>(index) / 2u;
    bool looked = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || m_found_block[s] != 0 || pages[s] == nullptr) continue;
        looked = true;
        const std::uint16_t* entries = pages[s];
        if (index % 2 == 0) {
            m_header_ok[s] = 1;
            for (std::uint32_t k = 0; k < 4; ++k)
                if (codes::mtd::EntryByte(entries, k, m_dev_word_size) != kHeaderTag[k])
                    m_header_ok[s] = 0;
            continue;
        }
        if (m_header_ok[s] == 0) continue;
        m_header_ok[s] = 0;
        // The map as the writer laid it out (ECC fields after each 1 KB); the block holding
        // this table is good whatever its entry says.
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        codes::mtd::ForEachBadRead(
            [&](std::size_t at) { return codes::mtd::EntryByte(entries, at, m_dev_word_size); },
            ~std::size_t(0), kBchMapLayout, m_dev_blocks, m_main_bytes, block,
            [&](std::uint32_t b) { m_bb_table[b] = static_cast<std::uint8_t>(m_bb_table[b] | bit); });
        m_found_block[s] = block;
        m_last_table_index = index;
    }
    return looked ? 1 : 0;
}

int BBMgr_SG_Table::BB_GetBadBlockInfo(std::uint8_t* table) {
    if (!m_variant.Has(Variant::kReadBack) || table == nullptr || m_bb_table == nullptr ||
        m_last_table_index == -1)
        return 0;
    return tablegang::Deliver(*this, m_found_block, m_last_table_index, m_bb_table, table,
                              m_table_sockets);
}
