#include "bbm/skip/BBMgr_ST_SKIP_BBT.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/BchEcc1k.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(285, "ST Skip Bad Blocks", "..\\BBMgr_ST_SKIP_BBT", &BBMgr_ST_SKIP_BBT::Construct)

namespace {

const char* const kFile = "..\\BBMgr_ST_SKIP_BBT";
const char* const kMallocMsg = "Malloc is not successful.";

// Where map byte j lies once the page carries the BCH layout: 32 ECC bytes after each 1 KB.
constexpr codes::mtd::MapLayout kLaidOutMap{0, codes::kBch1kChunkBytes, codes::kBch1kSlotBytes};

// The high nibble of each chunk's last ECC byte is fixed by the target's signature pages.
constexpr std::size_t kChunk0LastEcc = codes::kBch1kSlotBytes - 1u;       // 1055
constexpr std::size_t kChunk1LastEcc = 2u * codes::kBch1kSlotBytes - 1u;  // 2111

}  // namespace

BBMgr_ST_SKIP_BBT::BBMgr_ST_SKIP_BBT(const BB_SCHEME_PARAMS& p, std::uint32_t bb_mark_offset)
    : BBMgr_Skip(p, bb_mark_offset),
      m_read_buf{nullptr, nullptr, nullptr, nullptr},
      m_bb_table(nullptr),
      m_FoundTableInDevice{0, 0, 0, 0},
      m_bBBT_mirror_sig(nullptr),
      m_bBBT_main_sig(nullptr),
      m_table_page{nullptr, nullptr, nullptr, nullptr},
      m_location_mirror{0, 0, 0, 0},
      m_location_main{0, 0, 0, 0},
      m_mirror_blk(p.dev_blks - p.blk_bad_max),
      m_main_blk(p.dev_blks - p.blk_bad_max + 1u),
      m_msg{} {
    dbgprintf("BBMgr_ST_SKIP_BBT: ctor\n");
}

BBMgr_ST_SKIP_BBT::~BBMgr_ST_SKIP_BBT() {
    dbgprintf("BBMgr_ST_SKIP_BBT: dtor\n");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_read_buf[s]);
        delete[] m_table_page[s];
        m_table_page[s] = nullptr;
    }
    FreeHostBuffer(m_bb_table);
    delete[] m_bBBT_main_sig;
    delete[] m_bBBT_mirror_sig;
    m_bBBT_main_sig = m_bBBT_mirror_sig = nullptr;
}

BadBlockMgr* BBMgr_ST_SKIP_BBT::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_ST_SKIP_BBT>(params);
}

// ---- set-up ---------------------------------------------------------------------------------

void BBMgr_ST_SKIP_BBT::BuildSignaturePage(std::uint8_t* page, bool main) {
    const std::uint32_t bytes = m_page_buf_sz_bytes;
    codes::mtd::BuildSignaturePage(page, bytes,
                                   main ? codes::mtd::Copy::Main : codes::mtd::Copy::Mirror,
                                   codes::mtd::SignatureForm::StUboot);
    const std::size_t chunks = m_mainarea_sz_bytes / codes::kBch1kChunkBytes;
    codes::CalculateECC(page, bytes, chunks);
    if (chunks >= 1 && bytes > kChunk0LastEcc)
        page[kChunk0LastEcc] = static_cast<std::uint8_t>((page[kChunk0LastEcc] & 0x0Fu) | (main ? 0x50u : 0x00u));
    if (chunks >= 2 && bytes > kChunk1LastEcc)
        page[kChunk1LastEcc] = static_cast<std::uint8_t>((page[kChunk1LastEcc] & 0x0Fu) | 0x30u);
}

void BBMgr_ST_SKIP_BBT::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_ST_SKIP_BBT: Initialize\n");
    const std::uint32_t bytes = m_page_buf_sz_bytes;

    // Built once; swapped only when built, so that a second Initialize does not swap back.
    if (m_bBBT_main_sig == nullptr) {
        dbgprintf("BBMgr_ST_SKIP_BBT::Initialize->m_bBBT_main_sig\n");
        m_bBBT_main_sig = new std::uint8_t[bytes];
        BuildSignaturePage(m_bBBT_main_sig, true);
        if (m_dev_word_size == 2) SwapEndianBuff(m_bBBT_main_sig, bytes);
    }
    if (m_bBBT_mirror_sig == nullptr) {
        dbgprintf("BBMgr_ST_SKIP_BBT::Initialize->m_bBBT_mirror_sig\n");
        m_bBBT_mirror_sig = new std::uint8_t[bytes];
        BuildSignaturePage(m_bBBT_mirror_sig, false);
        if (m_dev_word_size == 2) SwapEndianBuff(m_bBBT_mirror_sig, bytes);
    }

    HostBuffer(m_bb_table, m_dev_blocks, EXC_GENERAL, 394, kFile, kMallocMsg);
    std::memset(m_bb_table, 0, m_dev_blocks);

    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_table_page[s] == nullptr) {
            m_table_page[s] = new std::uint8_t[bytes];
            std::memset(m_table_page[s], 0xFF, bytes);
        }
        HostBuffer(m_read_buf[s], bytes, EXC_GENERAL, 408, kFile, kMallocMsg);
        m_FoundTableInDevice[s] = 0;
        // Until the first power-up places them: the two top blocks.
        m_location_main[s] = m_dev_blocks - 1u;
        m_location_mirror[s] = m_dev_blocks - 2u;
    }

    m_mirror_blk = m_dev_blocks - m_blk_bad_max;
    m_main_blk = m_dev_blocks - m_blk_bad_max + 1u;
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_mirror_blk, true);
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_main_blk, true);
    m_prog_api_p->BlockEnableUpdate();
}

// ---- translation ----------------------------------------------------------------------------

std::uint32_t BBMgr_ST_SKIP_BBT::NumBlocksProgGet() {
    const std::uint32_t usable = m_dev_blocks - m_blk_bad_max + 2u;
    return m_img_blocks < usable ? m_img_blocks : usable;
}

std::uint32_t BBMgr_ST_SKIP_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_ST_SKIP_BBT::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                          std::uint32_t) {
    if (blk == m_main_blk) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_location_main[s];
        return;
    }
    if (blk == m_mirror_blk) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_location_mirror[s];
        return;
    }
    BBMgr_Skip::BlockNumTranslate(blk, phys, 0);
}

// ---- power-up -------------------------------------------------------------------------------

bool BBMgr_ST_SKIP_BBT::BadBlocksReadNotify() {
    dbgprintf("BBMgr_ST_SKIP_BBT: BadBlocksReadNotify\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;

    bool stop = false;
    const std::uint32_t top4 = m_dev_blocks >= 4u ? m_dev_blocks - 4u : 0u;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t inTop = 0;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b >= top4 && b < m_dev_blocks) ++inTop;
        }
        if (inTop <= 2) continue;
        std::snprintf(m_msg, sizeof m_msg,
                      "Can't find the block for bad block table in the last 4 blocks on SKT %d. \n",
                      static_cast<int>(SocketNumChange(s + 1u)));
        m_prog_api_p->EvtLogPost(m_msg);
        if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1))
            stop = true;
    }
    if (!stop) {
        dbgprintf("BBMgr_ST_SKIP_BBT: BadBlocksReadNotify::MapBlocks\n");
        MapBlocks();
    }
    return stop;
}

void BBMgr_ST_SKIP_BBT::MapBlocks() {
    dbgprintf("BBMgr_ST_SKIP_BBT::MapBlocks\n");
    const std::uint32_t bytes = m_page_buf_sz_bytes;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* page = m_table_page[s];
        if (page == nullptr) continue;
        std::memset(page, 0xFF, bytes);
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            // Entries stay inside the main area whatever the device size.
            if (b >= m_dev_blocks || b / 4u >= m_mainarea_sz_bytes) continue;
            page[b / 4u] &= codes::mtd::BadMask(b);
            dbgprintf("MapBlocks::Make BBT::Find bad block #%d on socket %d***\n",
                      static_cast<int>(b), static_cast<int>(4u - s));
        }
        MakeSpare(page);
        if (m_dev_word_size == 2) SwapEndianBuff(page, bytes);

        std::uint32_t* list = nullptr;
        const std::uint32_t count = GetBadBlockTable(s, &list);
        const codes::mtd::TableBlocks t = codes::mtd::FindTableBlocks(m_dev_blocks, list, count);
        m_location_main[s] = t.main;
        m_location_mirror[s] = t.mirror;
        dbgprintf("Find mainBBT == true,m_location_main:%d\n", static_cast<int>(t.main));
        dbgprintf("Find mirrorBBT == true,m_location_mirror:%d\n", static_cast<int>(t.mirror));
    }
}

// ---- program --------------------------------------------------------------------------------

void BBMgr_ST_SKIP_BBT::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                    std::uint8_t* data[4], ImagePageInfo& ipi) {
    const bool mainBlk = blk == m_main_blk;
    if (!mainBlk && blk != m_mirror_blk) {
        BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
        return;
    }
    // The table blocks carry no image data: the image may well end before them.
    if (!PageInBlock(page)) BB_THROW(EXC_ADDR_RANGE, nullptr);
    if (page == 0) {
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_table_page[s];
    } else if (page == m_pages_per_blk - 1u) {
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            data[s] = mainBlk ? m_bBBT_main_sig : m_bBBT_mirror_sig;
    } else {
        mode = DATA_COMMON;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    }
}

std::uint32_t BBMgr_ST_SKIP_BBT::GetNumBlocksPreProg() { return 1; }

std::uint32_t BBMgr_ST_SKIP_BBT::GetPreProgBlock(std::uint32_t, std::uint32_t* chipblocks) {
    std::uint32_t phys[4];
    BlockNumTranslate(m_main_blk, phys);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (chipblocks != nullptr) chipblocks[s] = phys[s];
        dbgprintf("AFTER chipblocks[%d]=%d \t", static_cast<int>(s), static_cast<int>(phys[s]));
    }
    std::snprintf(m_msg, sizeof m_msg, "PreProgram (BB-table) Block # %d ",
                  static_cast<int>(m_dev_blocks - 1u));
    m_prog_api_p->EvtLogPost(m_msg);
    return m_main_blk;
}

// ---- helpers --------------------------------------------------------------------------------

void BBMgr_ST_SKIP_BBT::MakeSpare(std::uint8_t* page) {
    codes::CalculateECC(page, m_page_buf_sz_bytes, m_mainarea_sz_words / codes::kBch1kChunkBytes);
}

void BBMgr_ST_SKIP_BBT::SwapEndianBuff(std::uint8_t* buffer, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i + 1u < bytes; i += 2) {
        const std::uint8_t a = buffer[i];
        buffer[i] = buffer[i + 1u];
        buffer[i + 1u] = a;
    }
}

std::uint32_t BBMgr_ST_SKIP_BBT::SwapEndian(std::uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

std::uint32_t BBMgr_ST_SKIP_BBT::Flexmemcpy(std::uint8_t* bytes, const std::uint16_t* entries,
                                            std::uint32_t count, std::uint32_t width) {
    if (width == 0) width = 8u * m_dev_word_size;
    if (count == 0) count = m_page_size + m_spare_sz_words;
    if (width == 16) {
        // The words in the order the program path cast the page bytes into bus words.
        std::memcpy(bytes, entries, 2u * count);
        return 2u * count;
    }
    if (width == 8) {
        for (std::uint32_t k = 0; k < count; ++k) bytes[k] = static_cast<std::uint8_t>(entries[k] & 0xFFu);
        return count;
    }
    Throw(EXC_GENERAL, 1248, kFile, "Flexmemcpy Error\n");
}

// ---- table read-back ------------------------------------------------------------------------

BBMARK_STYLE_E BBMgr_ST_SKIP_BBT::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_ST_SKIP_BBT::BB_TableGetNumPages() { return 8; }

int BBMgr_ST_SKIP_BBT::BB_InitialHandleBBMark() {
    std::memset(m_FoundTableInDevice, 0, sizeof m_FoundTableInDevice);
    if (m_bb_table != nullptr) std::memset(m_bb_table, 0, m_dev_blocks);
    return 1;
}

int BBMgr_ST_SKIP_BBT::BB_TableQueryPage(int index, int& blk, int& page) {
    // Map page 0, then the signature on the last page, of each block from the top down.
    return codes::mtd::TopWalkPage(index, ~0u, m_dev_blocks, 0, m_pages_per_blk - 1u, blk, page) ? 1
                                                                                                : 0;
}

int BBMgr_ST_SKIP_BBT::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (m_bb_table == nullptr || index < 0) return 1;
    if (index == 0) {
        std::memset(m_FoundTableInDevice, 0, sizeof m_FoundTableInDevice);
        std::memset(m_bb_table, 0, m_dev_blocks);
    }
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || m_FoundTableInDevice[s] != 0 || pages[s] == nullptr ||
            m_read_buf[s] == nullptr)
            continue;
        std::uint8_t* buf = m_read_buf[s];
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        std::memset(buf, 0xFF, m_page_buf_sz_bytes);
        const std::uint32_t got = Flexmemcpy(buf, pages[s], 0, 0);
        // The writer swapped the byte pairs for the target; undo that before parsing.
        if (m_dev_word_size == 2) SwapEndianBuff(buf, got);
        if (index % 2 == 0) {
            // A candidate map; it stands only if the block's last page proves it a table.
            codes::mtd::ForEachBadRead(
                [buf](std::size_t at) { return buf[at]; }, got, kLaidOutMap, m_dev_blocks,
                ~std::size_t(0), m_dev_blocks,
                [&](std::uint32_t b) { m_bb_table[b] = static_cast<std::uint8_t>(m_bb_table[b] | bit); });
        } else if (got >= 6 && codes::mtd::IsMainTable(buf)) {
            m_FoundTableInDevice[s] = 1;
        } else {
            for (std::uint32_t b = 0; b < m_dev_blocks; ++b)
                m_bb_table[b] = static_cast<std::uint8_t>(m_bb_table[b] & ~bit);
        }
    }
    return 1;
}

int BBMgr_ST_SKIP_BBT::BB_GetBadBlockInfo(std::uint8_t* table) {
    dbgprintf("BBMgr_ST_SKIP_BBT::BB_GetBadBlockInfo\n");
    const std::uint8_t active = ActiveDUTMaskGet();
    std::uint8_t fresh = 0;
    std::uint8_t reprogrammed = 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const int label = static_cast<int>(4u - s);
        if ((active >> s & 1u) == 0) {
            dbgprintf("Socket %d is not active !\n", label);
        } else if (m_FoundTableInDevice[s] == 0) {
            dbgprintf("m_FoundTableInDevice[%d] == false -- Dut#%d doesn't have the signature, "
                      "it's NEW.\n",
                      static_cast<int>(s), label);
            fresh = static_cast<std::uint8_t>(fresh | 1u << s);
        } else {
            dbgprintf("m_FoundTableInDevice[%d] == true -- Dut#%d has the signature, it's "
                      "Re-PROGRAM.\n",
                      static_cast<int>(s), label);
            reprogrammed = static_cast<std::uint8_t>(reprogrammed | 1u << s);
        }
    }
    if (fresh == 0) {
        if (table != nullptr && m_bb_table != nullptr) std::memcpy(table, m_bb_table, m_dev_blocks);
        return 1;
    }
    if (reprogrammed != 0) {
        dbgprintf("The devices are mixed.\n");
        std::snprintf(m_msg, sizeof m_msg, "BYTE %d will to disable re-program ones\n",
                      static_cast<int>(reprogrammed));
        m_prog_api_p->EvtLogPost(m_msg);
        if (!m_prog_api_p->SktFailReport(AlgorithmTypes::PROGRAM, reprogrammed, 0, 1))
            dbgprintf("Exception\n ");
    }
    return 0;
}
