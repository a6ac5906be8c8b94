/*
 * Maps bad blocks to a reserve at the device's end and writes the result into one map page per
 * socket, for a family of schemes that differ in their Scheme and Area data. A subclass calls
 * InitializeMap from its Initialize to check the layout and allocate the buffers.
 * BadBlocksReadNotify then runs the work in a fixed order: WalkReplacements stores each
 * replacement in the list entry's aux, MapBlocks and PlaceTableBlocks turn these into dwBlockMap,
 * and BMPBufferGenerate writes them to the page. BlockNumTranslate and PageDataGet serve the
 * finished map and pages.
 */
#include "bbm/remap/RbaMapPage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/frames/BBMgr_XSR.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kSector = 512;  // data bytes per spare-code sector
constexpr std::uint32_t kChunk = 16;    // spare bytes per sector

}  // namespace

BBMgr_RbaMapPage::BBMgr_RbaMapPage(const BB_SCHEME_PARAMS& p, const Scheme& scheme)
    : BadBlockMgr(p, 0), m_scheme(scheme) {}

BBMgr_RbaMapPage::~BBMgr_RbaMapPage() {
    dbgprintf(m_scheme.dtorLine);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(dwBlockMap[s]);
        FreeHostBuffer(m_mapPage[s]);
    }
    FreeHostBuffer(m_blankPage);
}

void BBMgr_RbaMapPage::InitializeMap(const Area& area) {
    const char* const file = m_scheme.file;
    m_usRBAStart = area.rbaStart;
    // A negative size is stored as 0 so that it cannot wrap; the check further down still sees the
    // signed value and throws.
    m_usRBASize = area.rbaSize > 0 ? static_cast<std::uint32_t>(area.rbaSize) : 0u;
    m_usUBAStart = area.ubaStart;
    m_usLastUserBlk = area.lastUser;
    m_numProg = area.numProg;
    m_tableCount = area.tableCount;
    m_tableBlk[0] = area.tables[0];
    m_tableBlk[1] = area.tables[1];

    char line[96];
    if (m_scheme.shortTotalsLine)
        std::snprintf(line, sizeof line, "Device Total Blocks=%d, Reserved Area Blocks",
                      static_cast<int>(m_dev_blocks));
    else
        std::snprintf(line, sizeof line, "Device Total Blocks=%d, Reserved Area Blocks = %d",
                      static_cast<int>(m_dev_blocks), static_cast<int>(area.rbaSize));
    m_prog_api_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, "User Block Start=%d", static_cast<int>(m_usUBAStart));
    m_prog_api_p->EvtLogPost(line);

    if (m_img_blocks > m_dev_blocks)
        Throw(EXC_GENERAL, m_scheme.lines[0], file, "Image blks exceed device blks");
    if (m_usUBAStart >= m_dev_blocks)
        Throw(EXC_GENERAL, m_scheme.lines[1], file, "UBA area exceeds device size.");
    // A device at or below the fixed RBA start has no reserve; its size must not wrap.
    if (area.rbaSize < 0 || (m_scheme.needsReserve && area.rbaSize == 0) ||
        std::uint64_t{m_usRBAStart} + m_usRBASize > m_dev_blocks)
        Throw(EXC_GENERAL, m_scheme.lines[2], file, "RBA area exceeds device size.");
    // Both ends count as inside: with R = 960 and 64 reserve blocks, a start of 960 up to 1024 is
    // refused, while 0 or 1 passes.
    if (m_usRBAStart <= m_usUBAStart && m_usUBAStart <= m_usRBAStart + m_usRBASize)
        Throw(EXC_GENERAL, m_scheme.lines[3], file, "UBA start block is in RBA area.");
    // The spare code runs over whole 512-byte sectors of the page: its chunks must be there.
    const std::uint32_t sectors = (m_mainarea_sz_bytes + kSector - 1u) / kSector;
    // Plain 512-byte sectors need 16 spare bytes each, so a 2048-byte page needs 64. Other sector
    // sizes must fit the whole page: four sectors of 528 bytes take 2112. A sector size of 0
    // leaves only the minimum of 512 main bytes.
    bool fits = m_mainarea_sz_bytes >= kSector;
    if (area.sectorBytes == kSector)
        fits = fits && m_mainarea_sz_bytes % kSector == 0 && m_spare_sz_bytes >= kChunk * sectors;
    else if (area.sectorBytes != 0)
        fits = fits && std::uint64_t{area.sectorBytes} * sectors <= m_page_sz_bytes;
    if (!fits) Throw(EXC_GENERAL, __LINE__, file, "Page too small for the map page ECC.");

    // No more bad blocks can be replaced than the reserve holds, so the limit is lowered before
    // the base class initialises with it.
    if (m_blk_bad_max > m_usRBASize) m_blk_bad_max = m_usRBASize;
    BadBlockMgr::Initialize();

    const std::uint8_t fill = m_scheme.layout == Layout::C ? 0xFF : 0x00;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        HostBuffer(dwBlockMap[s], m_dev_blocks * 4u, EXC_GENERAL, __LINE__, file,
                   "No enough space for malloc dwBlockMap.");
        // Until BadBlocksReadNotify has run, the entries read FFFFFFFF, which is no block of the
        // device.
        std::memset(dwBlockMap[s], 0xFF, m_dev_blocks * 4u);
        PageBuffer(m_mapPage[s], __LINE__, "No enough space for malloc map page.");
        std::memset(m_mapPage[s], fill, m_page_sz_bytes);
        m_stBadBlkInfo[s] = BadBlkInfo{};
    }
}

void BBMgr_RbaMapPage::PageBuffer(std::uint8_t*& buf, int line, const char* msg) {
    HostBuffer(buf, m_page_sz_bytes, EXC_GENERAL, line, m_scheme.file, msg);
}

void BBMgr_RbaMapPage::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    // InitializeMap allocates the maps of the sockets together, so socket 0's pointer tells
    // whether it has run.
    if (blk >= m_dev_blocks || dwBlockMap[0] == nullptr)
        Throw(EXC_ADDR_RANGE, __LINE__, m_scheme.file, nullptr);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = dwBlockMap[s][blk];
}

std::uint32_t BBMgr_RbaMapPage::NumBlocksProgGet() { return m_numProg; }

std::uint32_t BBMgr_RbaMapPage::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_RbaMapPage::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                   std::uint8_t* data[4], ImagePageInfo& ipi) {
    // The base class fills in the image's data first. Table blocks then replace those pointers:
    // page 0 differs per socket, while the other pages are shared and stay the image's if the
    // scheme made no blank page.
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    mode = DATA_COMMON;
    bool table = false;
    // Only the first m_tableCount entries are valid; a scheme with one table block leaves the
    // second at 0.
    for (std::uint32_t t = 0; t < m_tableCount; ++t) table = table || blk == m_tableBlk[t];
    if (!table) return;
    if (page == 0) {
        dbgprintf("Map Block = %d\n", static_cast<int>(blk));
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_mapPage[s];
    } else if (m_blankPage != nullptr) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_blankPage;
    }
}

bool BBMgr_RbaMapPage::BadBlocksReadNotify() {
    const bool stop =
        m_scheme.block0InNotify ? BadBlockMgr::BadBlocksReadNotify() : JudgeBadBlocks(false);
    if (stop) return true;
    // The maps come first because the pages are written from the counts and replacements that the
    // walk leaves behind.
    MapBlocks();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) BMPBufferGenerate(s);
    return false;
}

bool BBMgr_RbaMapPage::Listed(std::uint32_t s, std::uint32_t blk) const {
    return reserve::Listed(*this, s, blk);
}

bool BBMgr_RbaMapPage::Within(Bound b, std::uint32_t blk) const {
    switch (b) {
        case Bound::None: return false;
        case Bound::BelowR: return blk < m_usRBAStart;
        case Bound::NotAboveR: return blk <= m_usRBAStart;
        case Bound::BelowT1: return blk < m_tableBlk[0];
        case Bound::NotAboveT1: return blk <= m_tableBlk[0];
        case Bound::Any: return true;
    }
    return false;
}

void BBMgr_RbaMapPage::FailSocket(std::uint32_t s, const char* text) {
    m_prog_api_p->EvtLogPost(text);
    // The report's result is not used, so the caller carries on with this socket and the ones
    // after it.
    m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
}

// The format must take two integers in this order: the value, then the socket number.
void BBMgr_RbaMapPage::FailSocket(std::uint32_t s, const char* format, std::uint32_t value) {
    char line[96];
    std::snprintf(line, sizeof line, format, static_cast<int>(value),
                  static_cast<int>(SocketNumChange(s + 1)));
    FailSocket(s, line);
}

void BBMgr_RbaMapPage::ProgramRange(std::uint32_t from, std::uint32_t to, bool enable) {
    // The range excludes its upper end, and the programmer is updated once after the loop, not per
    // block.
    for (std::uint32_t b = from; b < to; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, enable);
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgr_RbaMapPage::MapBlocks() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        WalkReplacements(s);
        // The map: the user area from its start block, listed blocks on their replacements.
        // An entry without a replacement keeps its own block rather than block 0.
        std::uint32_t* map = dwBlockMap[s];
        // Logical blocks follow the user area's start: with a start of 1, logical 9 is physical
        // 10. If block 10 is then replaced by 1023, entry 9 becomes 1023.
        for (std::uint32_t m = 0; m < m_dev_blocks; ++m) map[m] = m_usUBAStart + m;
        for (std::uint32_t k = 0; k < m_bad_blk_listed[s]; ++k) {
            const BAD_BLK_ENTRY& e = m_bad_blk_list[s][k];
            if (e.aux == 0 || !Within(m_scheme.walk.mapTest, e.block)) continue;
            if (e.block >= m_usUBAStart && e.block - m_usUBAStart < m_dev_blocks)
                map[e.block - m_usUBAStart] = e.aux;
        }
        // This has to come last, since it overwrites map entries of the table blocks and may look
        // at the replacements already given out.
        PlaceTableBlocks(s);
    }
    if (m_scheme.debugListing) DebugListing();
}

void BBMgr_RbaMapPage::WalkReplacements(std::uint32_t s) {
    const Walk& w = m_scheme.walk;
    BadBlkInfo& info = m_stBadBlkInfo[s];
    info.marker = w.marker;
    BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t n = m_bad_blk_listed[s];
    for (std::uint32_t k = 0; k < n; ++k) list[k].aux = 0;  // a replacement is never block 0

    if (m_scheme.block0InWalk && Listed(s, 0)) {
        char line[64];
        std::snprintf(line, sizeof line, "0 block is bad block on DUT%d \n",
                      static_cast<int>(SocketNumChange(s + 1)));
        FailSocket(s, line);
    }

    std::uint32_t count = 0;
    // The count starts with the listed blocks inside one bound. The walk adds the bad reserve
    // blocks it passes over and, if the scheme says so, each replacement it hands out.
    for (std::uint32_t k = 0; k < n; ++k)
        if (Within(w.initialCount, list[k].block)) ++count;

    // j stays at or above R - 1 (the reserve's floor), which every layout keeps above 0.
    const std::int64_t r = m_usRBAStart;
    auto more = [&](std::int64_t j) { return w.aboveR ? j > r : j >= r; };
    // A gap of 1 starts at the device's last block. With 1024 blocks and a list of 5, 30 and 1023,
    // of which the first two are to be replaced, 1023 is passed over, block 5 gets 1022 and block
    // 30 gets 1021.
    std::int64_t j = std::int64_t{m_dev_blocks} - w.firstGap;
    for (std::uint32_t k = 0; k < n && more(j); ++k) {
        BAD_BLK_ENTRY& e = list[k];
        if (!Within(w.replaced, e.block)) continue;
        // Passing over bad reserve blocks stops at the reserve's end: below it lies user data.
        while (more(j) && Listed(s, static_cast<std::uint32_t>(j))) {
            --j;
            ++count;
        }
        // The reserve is used up, so this entry and those after it keep aux 0, which the check at
        // the end looks for.
        if (!more(j)) break;
        e.aux = static_cast<std::uint32_t>(j);
        if (w.countsAssignments) ++count;
        --j;
    }
    info.dwBadBlkCnt = count;
    // This is the next reserve block to try, one below the last replacement, or the first one
    // tried if nothing was replaced.
    info.dwReDirectBlkIdx = static_cast<std::uint32_t>(j);

    for (std::uint32_t k = 0; k < n; ++k)
        if (Within(w.replaced, list[k].block) && list[k].aux == 0) {
            FailSocket(s, "Not enough reserved blocks for bad block %d on DUT%d \n", list[k].block);
            // One report per socket is enough, so only the first block without a replacement is
            // named.
            break;
        }
}

void BBMgr_RbaMapPage::BMPBufferGenerate(std::uint32_t s) {
    std::uint8_t* page = m_mapPage[s];
    BadBlkInfo& info = m_stBadBlkInfo[s];
    info.scratch = page;
    const std::uint32_t main = m_mainarea_sz_bytes;
    const Layout layout = m_scheme.layout;
    const std::uint32_t sectors = (main + kSector - 1u) / kSector;
    std::uint32_t capacity = main;
    // Layout B alternates 512 data bytes of 00 with 16 spare bytes of FF, and its capacity counts
    // the data bytes alone.
    if (layout == Layout::B) {
        std::memset(page, 0x00, m_page_sz_bytes);
        for (std::uint32_t i = 0; i < sectors; ++i)
            std::memset(page + codes::mtd::kSectored.sectorBytes * i + kSector, 0xFF, kChunk);
        capacity = kSector * sectors;
    } else {
        std::memset(page, layout == Layout::C ? 0xFF : 0x00, main);
        std::memset(page + main, 0xFF, m_spare_sz_bytes);
    }

    // Content byte n: in place, or in the data parts of 528-byte sectors (layout B).
    auto at = [&](std::uint32_t n) -> std::uint8_t& {
        return page[layout == Layout::B ? codes::mtd::kSectored.ByteOffset(n) : n];
    };
    auto put = [&](std::uint32_t n, std::uint32_t v, std::uint32_t bytes) {
        // Layout A stores the high byte first, the others the low byte first: 8192A5A7 is written
        // as 81 92 A5 A7 in A and as A7 A5 92 81 in B.
        const bool big = layout == Layout::A;
        for (std::uint32_t i = 0; i < bytes; ++i)
            at(n + i) = static_cast<std::uint8_t>(v >> (8u * (big ? bytes - 1u - i : i)));
    };
    // The field is both the width of a number and the offset of the count. Layout C has a 4-byte
    // header and 4-byte pairs; A and B have 12 bytes with marker, count and index, then 8-byte
    // pairs.
    const std::uint32_t field = layout == Layout::C ? 2u : 4u;
    const std::uint32_t header = layout == Layout::C ? 4u : 12u;
    const std::uint32_t listed = m_bad_blk_listed[s];
    // The test takes the whole list, including entries skipped below. With 2048 content bytes, 254
    // blocks of layout A need 2044 and pass, while 255 need 2052 and fail the socket.
    if (std::uint64_t{header} + std::uint64_t{2u * field} * listed > capacity)
        FailSocket(s, "Bad block map page overflow: %d bad blocks on DUT%d \n", listed);

    if (layout == Layout::C) {
        at(0) = 0x81;
        at(1) = 0x7E;
    } else {
        put(0, info.marker, 4);
        put(8, info.dwReDirectBlkIdx, 4);
    }
    put(field, info.dwBadBlkCnt, field);
    std::uint32_t n = header;
    for (std::uint32_t k = 0; k < listed; ++k) {
        const BAD_BLK_ENTRY& e = m_bad_blk_list[s][k];
        if (!Within(m_scheme.pairs, e.block)) continue;
        // A block that should have been replaced but got nothing would otherwise appear as moved
        // to block 0.
        if (Within(m_scheme.walk.replaced, e.block) && e.aux == 0) continue;  // not placed
        // Failing the socket does not leave this method, so the loop itself has to stop before it
        // writes past the content.
        if (n + 2u * field > capacity) break;
        put(n, e.block, field);
        put(n + field, e.aux, field);
        n += 2u * field;
    }
    // The sector codes depend on the content, so they are made after the last pair is in; a later
    // change to the page would leave them stale.
    SetSpareAreaValues(page);
    info.scratch = nullptr;
    if (m_scheme.debugListing) {
        DumpPage("=========== Bad Block Information Page View ===================\n", page,
                 std::min<std::uint32_t>(160, main));
        if (layout == Layout::C)
            DumpPage("=========== Bad Block Information Spare View ===================\n",
                     page + main, std::min<std::uint32_t>(64, m_spare_sz_bytes));
    }
}

void BBMgr_RbaMapPage::DumpPage(const char* title, const std::uint8_t* p, std::uint32_t n) {
    dbgprintf(title);
    // Each row shows 16 bytes, and the second bound in the inner loop ends a last row that is
    // shorter.
    for (std::uint32_t i = 0; i < n; i += 16) {
        dbgprintf("0x%8Xh : ", static_cast<unsigned>(i));
        for (std::uint32_t k = i; k < n && k < i + 16; ++k) dbgprintf("%3X", static_cast<unsigned>(p[k]));
        dbgprintf("\n");
    }
    dbgprintf("================================================================\n");
}

void BBMgr_RbaMapPage::DebugListing() {
    dbgprintf("============Bad Block ReAlocate Debug Log============\n");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        dbgprintf("SOCKET = %d\n", static_cast<int>(s));
        // Only entries that differ from their own number are printed. A user area starting at
        // block 1 shifts the map, so entries appear there even without bad blocks.
        for (std::uint32_t m = 0; m < m_dev_blocks; ++m)
            if (dwBlockMap[s][m] != m)
                dbgprintf("Log Block#%d\t Phy Block#%d\n", static_cast<int>(m),
                          static_cast<int>(dwBlockMap[s][m]));
        dbgprintf("-------------------------\n");
    }
}
