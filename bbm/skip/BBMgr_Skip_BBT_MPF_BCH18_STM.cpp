#include "bbm/skip/BBMgr_Skip_BBT_MPF_BCH18_STM.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/BchEcc1k.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

// Map byte j of a page in the BCH layout: 32 ECC bytes follow each 1 KB.
constexpr codes::mtd::MapLayout kLaidOutMap{0, codes::kBch1kChunkBytes, codes::kBch1kSlotBytes};

// The frame's steps with this registration's throw lines; the table blocks and their BCH layout
// are built here, not by the frame; the two table blocks are enabled beyond the partitions.
using V = BBMgr_SG_Table::Variant;
using S = V::Site;
constexpr V kVariant = {
    "BBMgr_Skip_BBT_MPF_BCH18_STM", "..\\BBMgr_Skip_BBT_MPF_BCH18_STM",
    V::kSecondGen | V::kPartitions | V::kReadBack | V::kWorkArea | V::kEnableTableBlocks,
    /*table_pages*/ 0,
    {{S::PartStart, 577},
     {S::PartEnd, 579},
     {S::PartLength, 581},
     {S::PartAttr, 583},
     {S::EndCheck, 588},
     {S::WorkArea, 669},
     {S::OnePage, 568},
     {S::AssertEnd, 833},
     {S::AssertStart, 834}}};
static_assert(BBMgr_SG_Table::Check(kVariant) == BBMgr_SG_Table::VariantFault::None,
              "descriptor options and throw sites disagree");

}  // namespace

BBM_REGISTER_SCHEME(319, "Skip BBT MPF BCH18 STM", kVariant.file,
                    &BBMgr_Skip_BBT_MPF_BCH18_STM::Construct)

BBMgr_Skip_BBT_MPF_BCH18_STM::BBMgr_Skip_BBT_MPF_BCH18_STM(const BB_SCHEME_PARAMS& p)
    : BBMgr_SG_Table(p, kVariant) {}

BadBlockMgr* BBMgr_Skip_BBT_MPF_BCH18_STM::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Skip_BBT_MPF_BCH18_STM>(params);
}

std::uint32_t BBMgr_Skip_BBT_MPF_BCH18_STM::WorkAreaNeeded() const {
    // Sized from the real blocks: larger pages or blocks must not run past the host's area.
    const std::uint64_t blocks = 8ull * m_block_bytes;
    if (blocks > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    return blocks > kMinWorkArea319 ? static_cast<std::uint32_t>(blocks) : kMinWorkArea319;
}

std::uint32_t BBMgr_Skip_BBT_MPF_BCH18_STM::MapBlocksHeld() const {
    std::uint32_t bytes = m_main_bytes;
    // The layout moves the second 1 KB over what follows it and puts its ECC after it: map
    // bytes from 2 KB on would be overwritten or read from the wrong place.
    const std::uint32_t laidOut = static_cast<std::uint32_t>(2u * codes::kBch1kChunkBytes);
    if (BchLaidOut() && bytes > laidOut) bytes = laidOut;
    return 4u * bytes;
}

// ---- program --------------------------------------------------------------------------------

void BBMgr_Skip_BBT_MPF_BCH18_STM::PageDataGet(std::uint32_t blk, std::uint32_t page,
                                               DATA_MODE_E& mode, std::uint8_t* data[4],
                                               ImagePageInfo& ipi) {
    if (blk + 2u < m_dev_blocks || blk >= m_dev_blocks || m_work_area == nullptr) {
        BBMgr_SG_Table::PageDataGet(blk, page, mode, data, ipi);
        return;
    }
    if (!PageInBlock(page)) Fail(EXC_ADDR_RANGE, static_cast<std::uint16_t>(__LINE__), nullptr);
    const std::uint32_t copy = blk == m_dev_blocks - 1u ? 0u : 1u;
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const bool placed = m_dwBlockMap[s] != nullptr && m_dwBlockMap[s][blk] != kNoBlock;
        data[s] = placed ? TableBlock(s, copy) + page * m_page_bytes : nullptr;
    }
}

// ---- power-up -------------------------------------------------------------------------------

void BBMgr_Skip_BBT_MPF_BCH18_STM::NewDevicesNotify() {
    BBMgr_SG_Table::NewDevicesNotify();
    if (m_work_area != nullptr) std::memset(m_work_area, 0xFF, WorkAreaNeeded());
}

bool BBMgr_Skip_BBT_MPF_BCH18_STM::BootPartitionOk(std::uint32_t s) const {
    const Partition& p = m_part[0];
    // Walks the ascending list directly, so any number of bad blocks in the partition is
    // judged (no fixed room for their numbers).
    bool any = false;
    std::uint32_t prev = 0;
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        if (b < p.start || b > p.end) continue;
        const std::uint32_t run = any ? b - prev - 1u : b - p.start;
        if (run >= kBootGoodRun) return true;
        any = true;
        prev = b;
    }
    return !any || p.end - prev >= kBootGoodRun;
}

bool BBMgr_Skip_BBT_MPF_BCH18_STM::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = kNoBlock;

    const std::uint32_t top4 = m_dev_blocks >= 4u ? m_dev_blocks - 4u : 0u;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        MapPartitions(s);
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        if (IsPartitionUsed(0) && !BootPartitionOk(s)) {
            m_prog_api_p->EvtLogPost("Bootloader partition don't have six contiguous good blocks!");
            m_prog_api_p->SktFailReport(AlgorithmTypes::READ, bit, 0, 1);
        }
        std::uint32_t inTop = 0;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b >= top4 && b < m_dev_blocks) ++inTop;
        }
        if (inTop > 2) {
            m_prog_api_p->EvtLogPost(
                "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!");
            m_prog_api_p->SktFailReport(AlgorithmTypes::READ, bit, 0, 1);
        }
        MapTableBlocks(s);
    }

    if (m_work_area != nullptr) {
        std::memset(m_work_area, 0xFF, WorkAreaNeeded());
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) BuildTableBlocks(s);
    }
    return false;
}

// The layout handles two 1 KB chunks and their ECC: pages too small for it stay plain.
bool BBMgr_Skip_BBT_MPF_BCH18_STM::BchLaidOut() const {
    return m_page_bytes >= 2u * codes::kBch1kSlotBytes;
}

void BBMgr_Skip_BBT_MPF_BCH18_STM::BuildTableBlocks(std::uint32_t s) {
    std::uint8_t* main = TableBlock(s, 0);
    std::uint8_t* mirror = TableBlock(s, 1);
    const std::uint32_t last = m_block_bytes - m_page_bytes;
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        if (b < m_dev_blocks && b / 4u < m_main_bytes)
            codes::mtd::SetMarkerInPrimBBT(main, 0, b, 0);
    }
    codes::mtd::BuildSignaturePage(main + last, m_page_bytes, codes::mtd::Copy::Main,
                                   codes::mtd::SignatureForm::StmTools);
    std::memcpy(mirror, main, m_block_bytes);
    if (m_page_bytes >= codes::mtd::kSignatureBytes)
        std::memcpy(mirror + last, codes::mtd::kMirrorSignature, codes::mtd::kSignatureBytes);
    if (!BchLaidOut()) return;
    for (std::uint8_t* blk : {main, mirror}) {
        codes::GenEccReConstruct(blk);
        codes::GenEccReConstruct(blk + last);
    }
}

// ---- table read-back ------------------------------------------------------------------------

int BBMgr_Skip_BBT_MPF_BCH18_STM::BB_TableGetNumPages() { return 8; }

int BBMgr_Skip_BBT_MPF_BCH18_STM::BB_TableQueryPage(int index, int& blk, int& page) {
    // The signature is read from the page the writer put it in: the block's last page.
    return codes::mtd::TopWalkPage(index, 8, m_dev_blocks, m_pages_per_blk - 1u, 0, blk, page) ? 1
                                                                                              : 0;
}

int BBMgr_Skip_BBT_MPF_BCH18_STM::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (index < 0 || index >= 8 || m_bb_table == nullptr) return 0;
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    const std::uint32_t block = m_dev_blocks - 1u - i / 2u;
    const std::uint8_t active = ActiveDUTMaskGet();
    bool looked = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || m_found_block[s] != 0 || pages[s] == nullptr) continue;
        looked = true;
        const std::uint16_t* e = pages[s];
        if (i % 2u == 0) {
            std::uint8_t sig[4];
            for (std::uint32_t k = 0; k < 4; ++k) sig[k] = codes::mtd::EntryByte(e, k, m_dev_word_size);
            const codes::mtd::Copy c = codes::mtd::SignatureAt(sig);
            m_main_sig_seen[s] = c == codes::mtd::Copy::Main;
            m_mirror_sig_seen[s] = c == codes::mtd::Copy::Mirror;
            continue;
        }
        if (!m_main_sig_seen[s] && !m_mirror_sig_seen[s]) continue;
        m_main_sig_seen[s] = m_mirror_sig_seen[s] = 0;
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        // The map as the writer leaves it: laid out when the page holds the BCH layout (the
        // second 1 KB then lies in the spare area), else unbroken; only the bytes the writer
        // fills (below the main bytes), and never past the page read.
        const codes::mtd::MapLayout& layout = BchLaidOut() ? kLaidOutMap : codes::mtd::kUnbroken;
        codes::mtd::ForEachBadRead(
            [&](std::size_t at) { return codes::mtd::EntryByte(e, at, m_dev_word_size); },
            m_page_bytes, layout, m_dev_blocks, m_main_bytes, m_dev_blocks, [&](std::uint32_t b) {
                m_bb_table[b] = static_cast<std::uint8_t>(m_bb_table[b] | bit);
                dbgprintf("dut#%d found bb at block = #%d\n", static_cast<int>(s), static_cast<int>(b));
            });
        m_found_block[s] = block;
        m_last_table_index = index;
    }
    return looked ? 1 : 0;
}
