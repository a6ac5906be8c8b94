#include "bbm/remap/BBMgr_Lexmark_RBA.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Crc.h"
#include "bbm/codes/Hamming.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(222, "Lexmark RBA style", "..\\BBMgr_Lexmark_RBA", &BBMgrLexmarkRBA::Construct)

namespace {

const char* const kNoMemory = "No Enough memory allocated\n";
constexpr codes::Crc kCrc(codes::kCrc16Lsb8408);
constexpr std::uint32_t kChunkBytes = 16;
// Header fields copied from the table page into page 0: (offset, bytes).
constexpr std::uint32_t kHeaderFields[3][2] = {{68, 12}, {104, 8}, {132, 4}};

}  // namespace

void GenerateECCandCRC_512(const std::uint8_t* data, std::uint32_t* word, std::uint8_t* crc) {
    *word = codes::EccWord_512(data);
    *crc = static_cast<std::uint8_t>(kCrc(data, 512));
}

BBMgrLexmarkRBA::BBMgrLexmarkRBA(const BB_SCHEME_PARAMS& p)
    : BadBlockMgr(p), m_reserved(m_blk_bad_max), m_next_blk(m_dev_blocks) {
    dbgprintf("BBMgrLexmarkRBA: ctor\n");
}

BadBlockMgr* BBMgrLexmarkRBA::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrLexmarkRBA>(params);
}

BBMgrLexmarkRBA::~BBMgrLexmarkRBA() {
    dbgprintf("BBMgrLexmarkRBA: dtor\n");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_table_page[s]);
        FreeHostBuffer(m_repl[s]);
        FreeHostBuffer(m_work[s]);
    }
    FreeHostBuffer(m_BadBlockInfo_p);
}

void BBMgrLexmarkRBA::Initialize() {
    BadBlockMgr::Initialize();
    auto required = [&](const char* name, std::uint32_t& value, std::uint16_t line, const char* msg) {
        unsigned long v = value;
        if (!m_prog_api_p->SFValueGet(name, &v)) Throw(EXC_GENERAL, line, HOST_FILE, msg);
        value = static_cast<std::uint32_t>(v);
    };
    auto optional = [&](const char* name, std::uint32_t& value) {
        unsigned long v = value;
        const bool found = m_prog_api_p->SFValueGet(name, &v);
        if (found) value = static_cast<std::uint32_t>(v);
        return found;
    };
    m_manufacturer = 255;
    m_device = 255;
    m_reserved = m_blk_bad_max;
    required("Lex: Manufactory ID", m_manufacturer, 253, "Missed Special Feature 'Lex: Manufactory ID'");
    required("Lex: Device ID", m_device, 256, "Missed Special Feature 'Lex: Device ID'");
    required("Lex: Number of Reserved blocks", m_reserved, 261,
             "Missed Special Feature 'Lex: Number of Reserved blocks'");
    if (m_reserved > m_dev_blocks)
        Throw(EXC_GENERAL, 263, HOST_FILE, "the value of 'Lex: Number of Reserved blocks' is over range!");
    optional("Lex: Next Block of Reserved Area", m_next_blk);
    optional("Lex: Data Swap Mode", m_swap_mode);
    char msg[96];
    if (optional("Max Error Bits Per Block", m_max_error_bits)) {
        std::snprintf(msg, sizeof msg, "Only #%d error-bits allowed at maximum per block\n",
                      static_cast<int>(m_max_error_bits));
        MgrLogMsg(msg, sizeof msg);
    }
    const bool start = optional("No Error Bits Area: Start Block", m_no_error_start);
    if (optional("No Error Bits Area: Num Blocks", m_no_error_count) || start) {
        std::snprintf(msg, sizeof msg, "#%d Block(s) from #%d DO NOT allow error-bits\n",
                      static_cast<int>(m_no_error_count), static_cast<int>(m_no_error_start));
        MgrLogMsg(msg, sizeof msg);
    }
    // Replacements X - N .. X - 1 must be device blocks.
    if (m_next_blk > m_dev_blocks || m_next_blk < m_reserved)
        BB_THROW(EXC_GENERAL, "the value of 'Lex: Next Block of Reserved Area' is over range!");
    // The header and table pages exist for 512- and 2048-byte main areas only, with a spare
    // chunk for each sector's code and the table page inside the block.
    if (m_mainarea_sz_bytes != 512 && m_mainarea_sz_bytes != 2048)
        BB_THROW(EXC_GENERAL, "Only 512 or 2048 byte main areas are supported.");
    const std::uint32_t chunk_end = (m_mainarea_sz_bytes == 512 ? 0u : 32u) + kChunkBytes;
    if (m_spare_sz_bytes < chunk_end || m_pages_per_blk <= TablePage())
        BB_THROW(EXC_GENERAL, "Page or block too small for the remap table.");
    m_header = m_mainarea_sz_bytes == 512 ? 15360u : 130048u;

    // The reserved area and the replacements are not image blocks.
    const std::uint32_t low = m_dev_blocks - m_reserved;
    for (std::uint32_t b = low; b < m_dev_blocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    for (std::uint32_t b = m_next_blk - m_reserved; b < m_next_blk && b < low; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();

    const std::uint32_t slots = m_reserved != 0 ? m_reserved : 1u;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        HostBuffer(m_repl[s], 4u * slots, EXC_GENERAL, 322, HOST_FILE, kNoMemory);
        HostBuffer(m_table_page[s], m_page_sz_bytes, EXC_GENERAL, 327, HOST_FILE, kNoMemory);
    }
    if (m_BadBlockInfo_p == nullptr) {
        m_BadBlockInfo_p = static_cast<std::uint8_t*>(m_prog_api_p->Malloc(m_dev_blocks));
        if (m_BadBlockInfo_p == nullptr)
            ExcErrorMsg(EXC_ASSERT, 340, HOST_FILE, "assert failed: m_BadBlockInfo_p");
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }
}

std::uint32_t BBMgrLexmarkRBA::EntryRoom() const {
    const std::uint32_t in_table = m_page_sz_bytes > kEntriesAt ? (m_page_sz_bytes - kEntriesAt) / 4u : 0u;
    const std::uint32_t in_sector = kSectorBytes / 4u;
    return in_table < in_sector ? in_table : in_sector;
}

void BBMgrLexmarkRBA::Put32(std::uint8_t* p, std::uint32_t v) const {
    if (m_swap_mode == 2) {
        PutLE32(p, v);
    } else if (m_swap_mode == 1) {
        PutLE16(p, static_cast<std::uint16_t>(v >> 16));
        PutLE16(p + 2, static_cast<std::uint16_t>(v));
    } else {
        PutBE32(p, v);
    }
}

std::uint32_t BBMgrLexmarkRBA::Get32(const std::uint8_t* p) const {
    if (m_swap_mode == 2) return GetLE32(p);
    if (m_swap_mode == 1) return (std::uint32_t{GetLE16(p)} << 16) | GetLE16(p + 2);
    return GetBE32(p);
}

std::uint32_t BBMgrLexmarkRBA::NumBlocksProgGet() {
    const std::uint32_t usable = m_dev_blocks - m_reserved;
    return m_img_blocks < usable ? m_img_blocks : usable;
}

std::uint32_t BBMgrLexmarkRBA::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrLexmarkRBA::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    BlockNumTranslate(blk, phys, 0);
}

void BBMgrLexmarkRBA::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t) {
    bool past = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t b = blk;
        // At most one step per listed block: a circle (reported at power-up) ends there.
        for (std::uint32_t step = 0; step <= m_bad_blk_listed[s]; ++step) {
            std::uint32_t i = 0;
            while (i < m_bad_blk_listed[s] && m_bad_blk_list[s][i].block != b) ++i;
            if (i == m_bad_blk_listed[s]) break;
            b = m_bad_blk_list[s][i].aux;
        }
        phys[s] = b;
        if (b >= m_dev_blocks) past = true;
    }
    if (past) Throw(EXC_ADDR_RANGE, 895, HOST_FILE, nullptr);
}

bool BBMgrLexmarkRBA::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    char msg[128];
    auto fail = [&](std::uint32_t s) {
        m_prog_api_p->EvtLogPost(msg);
        if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1))
            stop = true;
    };
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t n = m_bad_blk_listed[s];
        BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        std::uint8_t* t = m_table_page[s];
        m_cycle[s] = false;
        std::memset(t, 0xFF, m_page_sz_bytes);
        if (n > m_reserved) {
            std::snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1u)),
                          static_cast<int>(m_reserved));
            fail(s);
            continue;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t not_above = 0;
            for (std::uint32_t j = 0; j < n; ++j)
                if (list[j].block <= list[i].block) ++not_above;
            list[i].aux = m_next_blk - not_above;
            m_repl[s][i] = list[i].aux;
        }
        if (n > EntryRoom()) {
            std::snprintf(msg, sizeof msg, "Remap table too small for %d bad blocks on DUT%d \n",
                          static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1u)));
            fail(s);
            continue;
        }
        // A logical block whose chain of replacements comes back to a block it passed would never
        // land (two bad blocks just below X); chains among the reserved blocks are never walked.
        const std::uint32_t logical = NumBlocksProgGet();
        for (std::uint32_t i = 0; i < n && !m_cycle[s]; ++i) {
            const std::uint32_t start = list[i].block;
            if (start >= logical) continue;
            std::uint32_t b = start, steps = 0;
            for (std::uint32_t k = 0; k < n;) {
                if (list[k].block != b) {
                    ++k;
                    continue;
                }
                if (++steps > n) break;
                b = list[k].aux;
                k = 0;
            }
            m_cycle[s] = steps > n;
        }
        if (m_cycle[s]) {
            std::snprintf(msg, sizeof msg, "Replacement blocks run in a circle on DUT%d \n",
                          static_cast<int>(SocketNumChange(s + 1u)));
            fail(s);
            continue;
        }
        Put32(t + 68, m_manufacturer + 256u * m_device);
        Put32(t + 72, m_mainarea_sz_words * m_pages_per_blk);
        Put32(t + 76, m_dev_blocks * m_mainarea_sz_words * m_pages_per_blk);
        Put32(t + 104, m_blk_bad_max);
        Put32(t + 108, m_header);
        Put32(t + 132, m_mainarea_sz_bytes);
        for (std::uint32_t i = 0; i < n; ++i)
            Put32(t + kEntriesAt + 4u * i, (list[i].block << 16) + (list[i].aux & 0xFFFFu));
    }
    return stop;
}

void BBMgrLexmarkRBA::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Throw(EXC_ADDR_RANGE, 639, HOST_FILE, nullptr);
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk != 0 || (page != 0 && page != TablePage())) return;
    const std::uint8_t* image = data[0];
    const std::uint32_t sector = page == 0 ? 0u : EntriesOnPage();
    std::uint8_t* spare = nullptr;
    std::uint8_t scratch[kSectorBytes];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        HostBuffer(m_work[s], m_page_sz_bytes, EXC_GENERAL, page == 0 ? 679 : 753, HOST_FILE, kNoMemory);
        std::uint8_t* w = m_work[s];
        const std::uint8_t* t = m_table_page[s];
        std::memcpy(w, image, m_page_sz_bytes);
        if (page == 0) {
            for (const auto& f : kHeaderFields) std::memcpy(w + f[0], t + f[0], f[1]);
        } else {
            const std::uint32_t n = m_bad_blk_listed[s] < EntryRoom() ? m_bad_blk_listed[s] : EntryRoom();
            std::memcpy(w + EntriesOnPage(), t + kEntriesAt, 4u * n);
        }
        for (std::uint32_t g = 0; g < kSectorBytes; g += 4)
            for (std::uint32_t k = 0; k < 4; ++k) scratch[g + k] = w[sector + g + 3u - k];
        std::uint32_t word = 0;
        std::uint8_t crc = 0;
        GenerateECCandCRC_512(scratch, &word, &crc);
        spare = w + m_mainarea_sz_bytes + (page == 0 || m_mainarea_sz_bytes == 512 ? 0u : 32u);
        spare[0] = 0x00;
        spare[1] = spare[2] = spare[3] = crc;
        for (std::uint32_t k = 0; k < 3; ++k) PutLE32(spare + 4u + 4u * k, word);
        data[s] = w;
    }
    mode = DATA_PER_DUT;
}

BBMARK_STYLE_E BBMgrLexmarkRBA::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgrLexmarkRBA::BB_InitialHandleBBMark() {
    for (int& f : m_table_read) f = -1;
    if (m_BadBlockInfo_p != nullptr) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgrLexmarkRBA::BB_TableGetNumPages() { return 1; }

int BBMgrLexmarkRBA::BB_TableQueryPage(int index, int& blk, int& page) {
    if (index != 0) return 0;
    blk = 0;
    page = static_cast<int>(TablePage());
    return 1;
}

int BBMgrLexmarkRBA::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (index != 0) return 0;
    const std::uint8_t active = ActiveDUTMaskGet();
    const std::uint32_t chunk = m_mainarea_sz_bytes + (m_mainarea_sz_bytes == 512 ? 0u : 32u);
    const std::uint32_t n = m_reserved < EntryRoom() ? m_reserved : EntryRoom();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || pages[s] == nullptr || m_table_page[s] == nullptr) continue;
        std::uint8_t* t = m_table_page[s];
        // The page bytes as the writer laid them out. A 16-bit device word is the host-order word
        // the program path took from two page bytes, so the words read back hold those bytes in
        // memory on either host byte order (the word-wise copy and pair exchange would give them
        // exchanged on the big-endian target).
        if (m_dev_word_size == 2)
            std::memcpy(t, pages[s], m_page_sz_bytes);
        else
            BBTable_Flexmemcpy(t, reinterpret_cast<const std::uint8_t*>(pages[s]), m_page_size + m_spare_sz_words, 8);
        // A written table page always has 00 at its chunk's first byte; an erased page is none.
        if (t[chunk] != 0x00) continue;
        // Read as the writer laid it out, over the entries it can place.
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t bad = Get32(t + EntriesOnPage() + 4u * i) >> 16;
            if (bad == 0xFFFFu || bad >= m_dev_blocks) continue;
            m_BadBlockInfo_p[bad] = static_cast<std::uint8_t>(m_BadBlockInfo_p[bad] | 1u << s);
        }
        m_table_read[s] = 0;
    }
    return 1;
}

int BBMgrLexmarkRBA::BB_GetBadBlockInfo(std::uint8_t* table) {
    if (table == nullptr) return 0;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active >> s & 1u) != 0 && m_table_read[s] == -1) return 0;
    std::memcpy(table, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

int BBMgrLexmarkRBA::ErrorBitsAllowedPerSector(int blk) {
    const auto b = static_cast<std::uint32_t>(blk);
    if (b >= m_no_error_start && b - m_no_error_start < m_no_error_count) return 0;
    return ErrorBitsAllowedPerPage(blk);
}

int BBMgrLexmarkRBA::TotallyErrorBitsAllowedInBlock(int) { return static_cast<int>(m_max_error_bits); }
