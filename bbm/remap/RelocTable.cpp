#include "bbm/remap/RelocTable.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/BootRomBch.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBMgr_RelocTable::BBMgr_RelocTable(const BB_SCHEME_PARAMS& p, const Names& names)
    : BadBlockMgr(p), m_dwReservedEnd(m_dev_blocks), m_dwRBAStartBlk(m_dev_blocks - 16u),
      m_names(names) {}

BBMgr_RelocTable::~BBMgr_RelocTable() {
    dbgprintf("%s", m_names.dtor);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_pdwReplaceBlk[s]);
        FreeHostBuffer(m_pRelocPage[s]);
    }
}

std::uint32_t BBMgr_RelocTable::NumBlocksProgGet() {
    const std::uint32_t user = m_dev_blocks > m_dwReservedBlks ? m_dev_blocks - m_dwReservedBlks : 0u;
    return m_img_blocks < user ? m_img_blocks : user;
}

std::uint32_t BBMgr_RelocTable::NumBlocksReadGet() { return NumBlocksProgGet(); }

std::uint32_t BBMgr_RelocTable::AreaFirst() const {
    return m_bReserveTopDown ? m_dwReservedEnd - m_dwReservedBlks : m_dwRBAStartBlk;
}

std::uint32_t BBMgr_RelocTable::AreaEnd() const {
    if (m_bReserveTopDown) return m_dwReservedEnd;
    const std::uint64_t end = std::uint64_t{m_dwRBAStartBlk} + m_dwReservedBlks;
    return end < m_dev_blocks ? static_cast<std::uint32_t>(end) : m_dev_blocks;
}

void BBMgr_RelocTable::DisableReserve() {
    for (std::uint32_t b = m_dev_blocks - m_dwReservedBlks; b < m_dev_blocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    // A moved area must not take image data as well as replacements.
    for (std::uint32_t b = AreaFirst(); b < AreaEnd() && b < m_dev_blocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgr_RelocTable::AllocateTables() {
    static const char* const kNoMemory = "No Enough memory allocated\n";
    const std::uint32_t words = m_dwReservedBlks != 0 ? m_dwReservedBlks : 1u;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Sized from this Initialize's R.
        FreeHostBuffer(m_pdwReplaceBlk[s]);
        FreeHostBuffer(m_pRelocPage[s]);
        HostBuffer(m_pdwReplaceBlk[s], 4u * words, EXC_GENERAL, __LINE__, m_names.file, kNoMemory);
        HostBuffer(m_pRelocPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, m_names.file, kNoMemory);
        m_hasTable[s] = false;
    }
}

void BBMgr_RelocTable::CheckTableFits(bool strict) {
    const std::uint64_t bytes = 4u * std::uint64_t{m_dwReservedBlks} + 4u;
    if (strict ? bytes >= m_mainarea_sz_bytes : bytes > m_mainarea_sz_bytes)
        Throw(EXC_GENERAL, __LINE__, m_names.file, "No Enough space for the BB table\n");
}

void BBMgr_RelocTable::WordSizeNotSupported() { dbgprintf("Not Supportted A\n"); }

void BBMgr_RelocTable::AddSpareCode(std::uint32_t, std::uint8_t*) {}

void BBMgr_RelocTable::PutBootRomParity(std::uint8_t* page, const std::uint8_t* message) const {
    std::uint8_t parity[codes::kBootRomParityBytes];
    codes::CalBootRomEcc(message, parity);
    std::uint8_t* at = page + m_mainarea_sz_bytes + 32u;
    for (std::uint32_t n = 0; n < codes::kBootRomParityBytes; ++n) {
        // Device byte 32 + n is parity byte 29 - n; a 16-bit buffer holds each pair exchanged.
        const std::uint32_t to = m_dev_word_size == 2 ? n ^ 1u : n;
        at[to] = parity[codes::kBootRomParityBytes - 1u - n];
    }
}

std::uint32_t BBMgr_RelocTable::ListedIn(std::uint32_t s, std::uint32_t from,
                                         std::uint32_t to) const {
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        if (b >= from && b < to) ++k;
    }
    return k;
}

bool BBMgr_RelocTable::BuildSocket(std::uint32_t s) {
    const std::uint32_t n = m_bad_blk_listed[s];
    const std::int64_t E = m_dwReservedEnd, S = m_dwRBAStartBlk;
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t b = m_bad_blk_list[s][j].block;
        const std::int64_t c = ListedIn(s, 0, b + 1u);
        std::int64_t r;
        if (m_bReserveTopDown) {
            // The c-th unlisted block counting down from E - 1.
            r = E - c;
            for (;;) {
                if (r < 0) return false;
                const std::int64_t next = E - c - ListedIn(s, static_cast<std::uint32_t>(r),
                                                           static_cast<std::uint32_t>(E));
                if (next == r) break;
                r = next;
            }
        } else {
            // The c-th unlisted block counting up from S.
            r = S + c - 1;
            for (;;) {
                if (r >= m_dev_blocks) return false;
                const std::int64_t next =
                    S + c - 1 + ListedIn(s, static_cast<std::uint32_t>(S), static_cast<std::uint32_t>(r + 1));
                if (next == r) break;
                r = next;
            }
        }
        if (r >= m_dev_blocks) return false;
        m_pdwReplaceBlk[s][j] = static_cast<std::uint32_t>(r);
    }

    std::uint8_t* page = m_pRelocPage[s];
    std::memset(page, 0xFF, m_page_sz_bytes);
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        WordSizeNotSupported();
        return true;
    }
    // 16-bit device words: little-endian on an 8-bit bus, high byte first in a 16-bit buffer.
    auto put = [&](std::uint32_t word, std::uint32_t v) {
        const std::uint16_t w = static_cast<std::uint16_t>(v);
        if (m_dev_word_size == 2)
            PutBE16(page + 2u * word, w);
        else
            PutLE16(page + 2u * word, w);
    };
    put(0, kSignature);
    put(1, n);
    const std::uint32_t first = m_dwReservedEnd - m_dwReservedBlks;
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t b = m_bad_blk_list[s][j].block;
        put(2u + 2u * j, b);
        put(3u + 2u * j, b >= first ? 0xFFFFu : m_pdwReplaceBlk[s][j]);
    }
    return true;
}

bool BBMgr_RelocTable::BadBlocksReadNotify() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_hasTable[s] = false;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = CheckLists();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        NoteSocket(s);
        const std::uint32_t n = m_bad_blk_listed[s];
        char line[128];
        if (n > m_dwReservedBlks) {
            std::snprintf(line, sizeof line,
                          "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1)),
                          static_cast<int>(m_dwReservedBlks));
        } else if (!BuildSocket(s)) {
            std::snprintf(line, sizeof line,
                          "Reserved area runs past the device end: %d bad blocks, on DUT%d \n",
                          static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1)));
        } else {
            m_hasTable[s] = true;
            continue;
        }
        m_prog_api_p->EvtLogPost(line);
        if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1))
            stop = true;
    }
    return stop;
}

void BBMgr_RelocTable::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    BlockNumTranslate(blk, phys, 0);
}

void BBMgr_RelocTable::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = blk;
        if (m_hasTable[s])
            for (std::uint32_t j = 0; j < m_bad_blk_listed[s]; ++j)
                if (m_bad_blk_list[s][j].block == blk) {
                    phys[s] = m_pdwReplaceBlk[s][j];
                    break;
                }
        if (phys[s] >= m_dev_blocks) Throw(EXC_ADDR_RANGE, __LINE__, m_names.file, nullptr);
    }
}

void BBMgr_RelocTable::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                   std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk >= NumBlocksProgGet() || !PageInBlock(page))
        Throw(EXC_ADDR_RANGE, __LINE__, m_names.file, nullptr);
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk != 0) return;
    if (page + 1u < m_pages_per_blk) {
        if (m_bForceFillFF && page + kFillPages + 1u >= m_pages_per_blk) {
            mode = DATA_COMMON;
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        }
        return;
    }
    // The table page: each socket's table, then the image's own bytes.
    const std::uint8_t* image = data[0];
    const std::uint32_t table = 4u + 4u * m_dwReservedBlks;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_hasTable[s]) {
            data[s] = nullptr;
            continue;
        }
        std::uint8_t* p = m_pRelocPage[s];
        if (table < m_page_sz_bytes) std::memcpy(p + table, image + table, m_page_sz_bytes - table);
        AddSpareCode(s, p);
        data[s] = p;
    }
    mode = DATA_PER_DUT;
}

void BBMgr_RelocTable::PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                                       ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGetRead(blk, page, dst, ipi);
}
