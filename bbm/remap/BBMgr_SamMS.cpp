/*
 * Builds a replacement table for each socket from its bad-block list and serves it as pages of one
 * logical block, with the image moved up by one page around it. Initialize checks that the table
 * fits and prepares the buffers, and BadBlocksReadNotify fills them once the lists are known.
 * BlockNumTranslate and PageDataGet then read the same m_rec records, so the table that is
 * programmed is also the one that steers the blocks.
 */
#include "bbm/remap/BBMgr_SamMS.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Hamming.h"
#include "bbm/frames/BBMgr_XSR.h"
#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "ImagePageInfo.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(16, "Samsung Windows CE style", "..\\BBMgr_SamMS", &BBMgr_SamMS::Construct)

namespace {

const char* const kNoMemory = "No memory for the BBFI buffers";
constexpr std::uint32_t kCodeBytes = 512;  // the page code covers the page's first 512 bytes

}  // namespace

BBMgr_SamMS::BBMgr_SamMS(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {
    m_blk_bad_max = p.blk_bad_max;
}

BadBlockMgr* BBMgr_SamMS::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_SamMS>(params);
}

BBMgr_SamMS::~BBMgr_SamMS() {
    dbgprintf("BBMgr_SamMS: dtor\n");
    for (Record& r : m_rec) FreeHostBuffer(r.table);
    FreeHostBuffer(m_image_page0);
    FreeHostBuffer(m_read_ahead);
    FreeHostBuffer(m_spare_copy);
}

void BBMgr_SamMS::Initialize() {
    // Entries are 16-bit and FFFF means good; the table, one entry per block after the count
    // word, must fit pages 1 on of the block, and each page carries the code of its first 512
    // bytes at spare bytes 8-10.
    if (m_dev_blocks > 0xFFFEu) BB_THROW(EXC_GENERAL, "Too many blocks for 16-bit BBFI entries.");
    if (m_mainarea_sz_bytes < kCodeBytes || m_spare_sz_bytes < kCodeAt + 3u || m_pages_per_blk < 2)
        BB_THROW(EXC_GENERAL, "Page too small for the BBFI table.");
    // TableBlock subtracts the maximum and one more from the device size, and this check keeps
    // that from wrapping below zero.
    if (m_blk_bad_max >= m_dev_blocks) BB_THROW(EXC_GENERAL, "BBFI block is outside the device.");
    m_table_bytes = (m_pages_per_blk - 1u) * m_page_sz_bytes;
    // Entry n sits at word n + 1, so the last one, dev - 1, falls in page dev / MainUnits. With
    // 4096 blocks and 2048-byte pages that is page 4, so the table takes five pages.
    const std::uint32_t last_page = m_dev_blocks / MainUnits();  // page of the last entry
    if (last_page + 1u > m_pages_per_blk - 1u)
        BB_THROW(EXC_GENERAL, "BBFI table exceeds the table block.");
    m_spare_bytes = m_spare_sz_words * m_dev_word_size;

    HostBuffer(m_image_page0, m_page_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kNoMemory);
    HostBuffer(m_read_ahead, m_page_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kNoMemory);
    HostBuffer(m_spare_copy, m_spare_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kNoMemory);
    const std::uint8_t* first = ImageRead(0, m_image_page0, m_page_sz_bytes, __LINE__, HOST_FILE);
    // ImageRead may hand back a pointer other than the buffer it was given, so the page is copied
    // to keep it for the table block's page 0.
    if (first != m_image_page0) std::memmove(m_image_page0, first, m_page_sz_bytes);
    std::memcpy(m_spare_copy, m_image_page0 + m_page_size * m_dev_word_size, m_spare_bytes);
    for (Record& r : m_rec) HostBuffer(r.table, m_table_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kNoMemory);
    BadBlockMgr::Initialize();
}

std::uint8_t* BBMgr_SamMS::GetPointerToBlockInBBFI(std::uint8_t* table, std::uint32_t n) const {
    // The extra 1 steps over the count word, and the last term steps over the spare of the pages
    // already filled. With 2048 + 64 byte pages, entry 1022 is at byte 2046 and entry 1023 at byte
    // 2112, the start of the next page.
    return table + 2u * (1u + n + SpareUnits() * ((n + 1u) / MainUnits()));
}

void BBMgr_SamMS::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (blk == TableBlock()) {
            phys[s] = m_rec[s].bbfi_blk;
            continue;
        }
        phys[s] = blk;
        // Blocks beyond the device, and sockets whose table is not allocated yet, keep the block's
        // own number.
        if (blk >= m_dev_blocks || m_rec[s].table == nullptr) continue;
        const std::uint16_t e = GetLE16(GetPointerToBlockInBBFI(m_rec[s].table, blk));
        if (e != 0xFFFFu) phys[s] = e;
    }
}

std::uint32_t BBMgr_SamMS::NumBlocksProgGet() { return SkipBlockCount(*this); }

std::uint32_t BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SamMS::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                              std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk == TableBlock()) {
        if (!PageInBlock(page)) BB_THROW(EXC_ADDR_RANGE, nullptr);
        mode = DATA_PER_DUT;
        // The table buffer starts with the block's page 1, hence page - 1, and its pages are
        // spaced with their spare included.
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            data[s] = page == 0 ? m_image_page0 : m_rec[s].table + (page - 1u) * m_page_sz_bytes;
        return;
    }
    if (page + 1u < m_pages_per_blk) return BadBlockMgr::PageDataGet(blk, page + 1u, mode, data, ipi);
    // For the last page of the window's last block, the page needed belongs to the block after it.
    // With 64 pages per block, block 4 page 63 takes the image page at 5 * 64.
    if (page + 1u == m_pages_per_blk && blk + 1u == ipi.start_blk + ipi.num_blks) {
        // The next block's first page lies past the host's window.
        const std::uint64_t at = (std::uint64_t{blk} + 1u) * m_pages_per_blk * m_page_sz_bytes;
        // The offset is formed in 64 bits and checked before the cast, since a wrapped offset
        // would fetch the wrong image page without notice.
        if (at > 0xFFFFFFFFu) BB_THROW(EXC_ADDR_RANGE, nullptr);
        std::uint8_t* p =
            ImageRead(static_cast<std::uint32_t>(at), m_read_ahead, m_page_sz_bytes, __LINE__, HOST_FILE);
        mode = DATA_COMMON;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = p;
        return;
    }
    BadBlockMgr::PageDataGet(blk + 1u, 0, mode, data, ipi);
}

bool BBMgr_SamMS::ReportTooMany(std::uint32_t s) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Number of bad blocks exceeds maximum on dut%d",
                  static_cast<int>(SocketNumChange(s + 1u)));
    m_prog_api_p->EvtLogPost(msg);
    // True means that SktFailReport returned false and the run should stop.
    return !m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
}

bool BBMgr_SamMS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    const std::uint32_t w = MainUnits();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        Record& r = m_rec[s];
        r.bbfi_blk = 0;
        r.bad_count = 0;
        r.candidate = 0;
        std::memset(r.table, 0xFF, m_table_bytes);

        std::int64_t b = std::int64_t{m_dev_blocks} - 1;
        // The search covers at most maximum + 1 blocks from the device's end. The values are
        // signed because a maximum of dev - 1 puts the floor at -1. With 1024 blocks, a maximum of
        // 20 and blocks 1023 and 1022 bad, the table goes to 1021.
        const std::int64_t floor = std::int64_t{m_dev_blocks} - 2 - m_blk_bad_max;
        while (b > floor && reserve::Listed(*this, s, static_cast<std::uint32_t>(b))) {
            ++r.bad_count;
            --b;
        }
        r.bbfi_blk = static_cast<std::uint32_t>(b);
        if (r.bad_count >= m_blk_bad_max) {
            if (ReportTooMany(s)) stop = true;
            // The socket is left with a table full of FFFF, so its blocks translate to themselves.
            continue;
        }
        // Replacements start right below the table block and count down, so they never land on the
        // table itself.
        std::uint16_t k = static_cast<std::uint16_t>(r.bbfi_blk - 1u);
        for (std::uint32_t n = 0; n < m_dev_blocks; ++n) {
            std::uint8_t* entry = GetPointerToBlockInBBFI(r.table, n);
            if (reserve::Listed(*this, s, n)) {
                ++r.bad_count;
                // Bad candidates are passed over, since a replacement must be a good block. The
                // limit on the count also ends this descent when the list is long.
                while (reserve::Listed(*this, s, k) && r.bad_count <= m_blk_bad_max) {
                    ++r.bad_count;
                    --k;
                }
                PutLE16(entry, k);
                --k;
            } else {
                PutLE16(entry, 0xFFFFu);
            }
            // The last entry of a page's main area: the page's spare and code.
            if ((n + 2u) % w == 0) {
                std::uint8_t* pg = r.table + ((n + 1u) / w) * m_page_sz_bytes;
                // The image's spare bytes go in first, because the three code bytes then overwrite
                // part of them. The code is taken from ecc_gen at once, as the next make_ecc_512
                // call reuses it.
                std::memcpy(pg + m_mainarea_sz_bytes, m_spare_copy, m_spare_bytes);
                codes::make_ecc_512(pg);
                std::memcpy(pg + m_mainarea_sz_bytes + kCodeAt, codes::ecc_gen, 3);
            }
        }
        // The next candidate that was not handed out is kept with the socket's record.
        r.candidate = k;
        if (r.bad_count >= m_blk_bad_max && ReportTooMany(s)) stop = true;
        PutLE16(r.table, static_cast<std::uint16_t>(r.bad_count));
    }
    return stop;
}
