/*
 * Keeps a block map for a reserve of R blocks at the top of the device and serves it as two extra
 * logical blocks behind the user data. SetUpArea fixes the geometry that DeviceHeader, TakeWork
 * and the map walks read, so it has to run first. For each socket GenerateMap then picks two
 * adjacent reserve blocks for the map, stores every replacement it assigns in the bad block list
 * and fills the shared array m_work. BuildBmpPages must copy that array into the socket's pages
 * before the next GenerateMap clears it. BlockNumTranslate and PageDataGet later answer from these
 * results alone.
 */
#include "bbm/fs/FfxBlockMap.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "bbm/SpecialBBmark.h"
#include "bbm/fs/SocketReport.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const std::uint8_t kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
// Report passes exactly two ints to its format, the count and then the socket number counted from
// 1, so a format handed to it must keep two %d in that order.
const char* const kTooSmall = "Reserved block array too small, need:%d blocks on DUT%d \n";
const char* const kMapTooSmall = "Map table is too small for %d blocks on DUT%d \n";
const char* const kNoMemory = "Malloc is not successful.";

const BBMarkCode kMark16[] = {{0, SBBM_LOW_AND}, {2, SBBM_LOW_AND}};
const BBMarkDescSpec kMarkSpec = {9, 6, 6, {}, BBMarkCodes(kMark16)};

// v & (v - 1) clears the lowest set bit, so the loop runs once per set bit: 0x8011 takes three
// turns.
template <class T>
unsigned Ones(T v) {
    unsigned n = 0;
    for (; v != 0; v = static_cast<T>(v & (v - 1))) ++n;
    return n;
}

// The parity bit is cleared before counting, so its old value has no influence and a repeated call
// gives the same result. With odd == 1 the whole value ends up with an odd number of ones: 0x0011
// has two, so bit 15 is set and it becomes 0x8011. A bit outside T returns false before the shift
// and leaves value alone.
template <class T>
bool SetParity(T& value, int odd, int bit) {
    if (bit < 0 || bit >= static_cast<int>(8 * sizeof(T))) return false;
    const T mask = static_cast<T>(T{1} << bit);
    value = static_cast<T>(value & ~mask);
    const bool even = Ones(value) % 2u == 0;
    if (odd == 1 ? even : !even) value = static_cast<T>(value | mask);
    return true;
}

}  // namespace

BBMgr_FfxBlockMap::BBMgr_FfxBlockMap(const BB_SCHEME_PARAMS& p, const Names& names)
    : BadBlockMgr(p, 0), m_LastBlock(m_dev_blocks - 1u), m_names(names) {}

// PairSearch can throw while the work array is held, so it is released here as well.
BBMgr_FfxBlockMap::~BBMgr_FfxBlockMap() {
    dbgprintf(m_names.dtor);
    for (auto& socket : m_pBMPPage)
        for (auto& copy : socket) FreeHostBuffer(copy);
    FreeHostBuffer(m_pBlankPage);
    ReleaseWork();
    FreeSpecialBBmark(m_prog_api_p, m_pSpecialBBmark);
}

void BBMgr_FfxBlockMap::InsertParityBit(std::uint16_t& value, int odd, int bit) const {
    if (!SetParity(value, odd, bit))
        Throw(EXC_GENERAL, __LINE__, m_names.file, "parity bit location invalid");
}

void BBMgr_FfxBlockMap::InsertParityBit(std::uint32_t& value, int odd, int bit) const {
    if (!SetParity(value, odd, bit))
        Throw(EXC_GENERAL, __LINE__, m_names.file, "parity bit location invalid");
}

// Needs m_RBABlocks from SetUpArea. With 1024 blocks and a reserve of 24, uba is 1000 = 0x3E8,
// which has six ones, so odd parity sets bit 31: 0x800003E8.
BBMgr_FfxBlockMap::Header BBMgr_FfxBlockMap::DeviceHeader() const {
    Header h{};
    h.uba = m_dev_blocks - m_RBABlocks;
    InsertParityBit(h.uba, 1, 31);
    const std::uint32_t bytes = m_page_size * m_pages_per_blk * m_dev_word_size;
    // A block of 2^15 to 2^21 bytes is stored as its exponent, another size as the byte count
    // itself. 128 KiB gives 17 = 0x11 and with parity 0x8011; 16 KiB stays 0x4000, as its single
    // one is already odd.
    std::uint32_t size = bytes;
    for (std::uint32_t code = 15; code <= 21; ++code)
        if (bytes == (1u << code)) size = code;
    InsertParityBit(size, 1, 15);
    h.blockSize = static_cast<std::uint16_t>(size);
    h.rba = static_cast<std::uint16_t>(m_RBABlocks);
    InsertParityBit(h.rba, 1, 15);
    return h;
}

void BBMgr_FfxBlockMap::SetUpArea(std::uint32_t r) {
    m_PageBufBytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
    for (auto& socket : m_pBMPPage)
        for (auto& copy : socket)
            HostBuffer(copy, m_PageBufBytes, EXC_GENERAL, __LINE__, m_names.file, kNoMemory);
    HostBuffer(m_pBlankPage, m_PageBufBytes, EXC_GENERAL, __LINE__, m_names.file, kNoMemory);
    std::memset(m_pBlankPage, 0xFF, m_PageBufBytes);
    // A socket for which BuildBmpPages never runs thus serves blank pages.
    for (auto& socket : m_pBMPPage)
        for (auto& copy : socket) std::memset(copy, 0xFF, m_PageBufBytes);

    m_RBAStartBlock = m_dev_blocks - r;
    m_RBABlocks = r;
    m_UBAStartBlock = 0;
    // Together the two checks give R <= image blocks <= device blocks, so m_RBAStartBlock,
    // computed above, has not wrapped once they pass.
    if (m_img_blocks > m_dev_blocks)
        Throw(EXC_GENERAL, __LINE__, m_names.file, "Image blks exceed device blks");
    // B = image blocks - R must not wrap into a huge program count.
    if (m_img_blocks < r)
        Throw(EXC_GENERAL, __LINE__, m_names.file, "Image blks below reserved blks");
    // With an image of 1024 blocks and R = 24 the map copies are logical blocks 1000 and 1001.
    // Both are enabled for programming here.
    m_BMPLogicalBlock = m_img_blocks - r;
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_BMPLogicalBlock, true);
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_BMPLogicalBlock + 1u, true);
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgr_FfxBlockMap::SetUpSpecialBBmark() {
    // A host without memory leaves the descriptor null; HasSpecialBBmark then answers false.
    if (m_dev_word_size == 2) BuildSpecialBBmark(m_prog_api_p, m_pSpecialBBmark, kMarkSpec, 2);
}

// Needs m_BMPLogicalBlock from SetUpArea. words is 64 bits wide so that the product does not
// overflow on devices of 4 GiB and more.
void BBMgr_FfxBlockMap::PostMaxUserData() {
    const std::uint64_t words = m_prog_spare == 1 ? m_page_size + m_spare_sz_words : m_page_size;
    const std::uint64_t bytes =
        words * m_dev_word_size * m_BMPLogicalBlock * std::uint64_t{m_pages_per_blk};
    char line[64];
    std::snprintf(line, sizeof line, "Max user data size = %" PRIu64 " bytes", bytes);
    m_prog_api_p->EvtLogPost(line);
}

bool BBMgr_FfxBlockMap::HasSpecialBBmark() {
    return m_dev_word_size == 2 && m_pSpecialBBmark != nullptr;
}

std::uint16_t* BBMgr_FfxBlockMap::GetSpecialBBmark() { return m_pSpecialBBmark; }

// B = image blocks - R is at most m_RBAStartBlock, so a block below B is never a reserve block. It
// maps to itself unless it is listed as bad; then aux holds the replacement, which GenerateMap
// must have stored before. Copy 0 of the map goes to the lower block of the physical pair.
void BBMgr_FfxBlockMap::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    const std::uint32_t b = m_BMPLogicalBlock;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (blk == b || blk == b + 1u) {
            phys[s] = m_BMPPhyBlockBase[s] + (blk - b);
            continue;
        }
        phys[s] = blk;
        const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        for (std::uint32_t j = 0; list != nullptr && j < m_bad_blk_listed[s]; ++j)
            if (list[j].block == blk) {
                phys[s] = list[j].aux;
                break;
            }
    }
}

// The two map blocks count for programming but not for reading.
std::uint32_t BBMgr_FfxBlockMap::NumBlocksProgGet() { return m_BMPLogicalBlock + 2u; }

std::uint32_t BBMgr_FfxBlockMap::NumBlocksReadGet() { return m_BMPLogicalBlock; }

// Map blocks are programmed with their spare even when m_prog_spare is 0; their page buffers hold
// main area and spare.
std::uint32_t BBMgr_FfxBlockMap::NumWordsProgPerPageGet(std::uint32_t blk, std::uint32_t) {
    return m_prog_spare != 0 || blk >= m_BMPLogicalBlock ? m_page_size + m_spare_sz_words
                                                          : m_page_size;
}

std::uint32_t BBMgr_FfxBlockMap::NumWordsReadPerPageGet(std::uint32_t, std::uint32_t) {
    return m_prog_spare != 0 ? m_page_size + m_spare_sz_words : m_page_size;
}

// Only page 0 of a map block differs between sockets; the remaining pages share one blank buffer.
// The pointers refer to buffers this object owns.
void BBMgr_FfxBlockMap::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                    std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk < m_BMPLogicalBlock) {
        BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
        return;
    }
    const std::uint32_t copy = blk - m_BMPLogicalBlock;
    if (copy >= 2)
        ExcErrorMsg(EXC_ASSERT, static_cast<std::uint16_t>(__LINE__), m_names.file,
                    "assert failed: bmp_copy<2 && bmp_copy>=0");
    if (!PageInBlock(page)) Throw(EXC_ADDR_RANGE, __LINE__, m_names.file, nullptr);
    if (page == 0) {
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBMPPage[s][copy];
    } else {
        mode = DATA_COMMON;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBlankPage;
    }
}

// A reserve block's index in m_work is its distance from the device top, at most R - 1, while the
// page takes EntryCount() entries; the array covers the larger of the two. Call it after
// SetUpArea, which sets m_RBABlocks.
void BBMgr_FfxBlockMap::TakeWork() {
    m_workEntries = std::max(m_RBABlocks, EntryCount()) + 2u;
    HostBuffer(m_work, m_workEntries * 4u, EXC_GENERAL, __LINE__, m_names.file, kNoMemory);
}

// With m_workEntries at 0 BuildBmpPages would write no entries, so release only after the last
// socket's pages are built.
void BBMgr_FfxBlockMap::ReleaseWork() {
    FreeHostBuffer(m_work);
    m_workEntries = 0;
}

// Without `always`, a socket that already has a report stays quiet, so a failure in the map walk
// does not repeat what CheckListFits reported.
void BBMgr_FfxBlockMap::Report(std::uint32_t s, const char* format, std::uint32_t value,
                               bool always) {
    if (!always && (m_reported >> s & 1u)) return;
    char line[112];
    std::snprintf(line, sizeof line, format, static_cast<int>(value), static_cast<int>(s + 1u));
    ReportLine(s, line);
}

// m_stop is only ever set here, so a later socket without trouble does not undo a stop.
void BBMgr_FfxBlockMap::ReportLine(std::uint32_t s, const char* line) {
    m_reported = static_cast<std::uint8_t>(m_reported | 1u << s);
    if (fsfmt::PostAndReport(*this, s, line)) m_stop = true;
}

// The whole list counts against R - 2, since a bad block below the reserve uses up one reserve
// block and a bad block inside it loses one; the other two carry the map. With R = 24, 22 listed
// blocks pass and 23 are reported. The r >= 2 test keeps the subtraction from wrapping.
bool BBMgr_FfxBlockMap::CheckListFits(std::uint32_t s, std::uint32_t r) {
    const std::uint32_t listed = m_bad_blk_listed[s];
    bool reported = false;
    // Both checks post and report, as the target's tools do.
    if (r >= 2 && listed > r - 2u) {
        Report(s, kTooSmall, listed, true);
        reported = true;
    }
    // Each limit is the number of 4-byte entries behind the 32-byte page header, less the two map
    // entries: (2048 - 32) / 4 - 2 = 502. Other main area sizes are not checked here.
    std::uint32_t limit = 0;
    switch (m_mainarea_sz_bytes) {
        case 512: limit = 118; break;
        case 2048: limit = 502; break;
        case 4096: limit = 1014; break;
        default: break;
    }
    if (limit != 0 && listed > limit) {
        Report(s, kMapTooSmall, listed, true);
        reported = true;
    }
    return reported;
}

// With parityEntries, b must not lie below plan.fsStart or the subtraction wraps. For fsStart 8,
// block 100 gives 92 = 0x5C, four ones, hence 0x8000005C; block 101 gives 0x5D, five ones, and
// stays as it is.
std::uint32_t BBMgr_FfxBlockMap::Encode(std::uint32_t b, const MapPlan& plan) const {
    if (!plan.parityEntries) return b | 0x80000000u;
    std::uint32_t v = b - plan.fsStart;
    InsertParityBit(v, 1, 31);
    return v;
}

// Needs TakeWork first. False means the map is incomplete.
bool BBMgr_FfxBlockMap::GenerateMap(std::uint32_t s, const MapPlan& plan) {
    std::fill(m_work, m_work + m_workEntries, kFree);
    return plan.walk == Walk::PairSearch ? PairSearch(s, plan) : SequentialWalk(s, plan);
}

// Index i of m_work stands for physical block top - i. Example with 1024 blocks, R = 24 and block
// 1022 bad: entry 1 is bad, the first free pair is 2 and 3, so the map sits on 1021 and 1020. The
// first replacement is then 1019, or 1023 with plan.fromTop.
bool BBMgr_FfxBlockMap::PairSearch(std::uint32_t s, const MapPlan& plan) {
    const std::uint32_t top = m_dev_blocks - 1u;
    const std::uint32_t n = EntryCount();
    BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    // Relies on the list being in ascending order: the scan from its end stops at the first block
    // below the reserve.
    for (std::uint32_t j = listed; j-- > 0 && list[j].block >= m_RBAStartBlock;) {
        const std::uint32_t idx = top - list[j].block;
        m_work[idx] = kBadEntry;
        char line[64];
        std::snprintf(line, sizeof line, "RBA area bad blocks - Skt:%X Index:%X",
                      static_cast<unsigned>(s), static_cast<unsigned>(idx));
        m_prog_api_p->EvtLogPost(line);
    }
    // The pair must lie in the reserve and in the map; bad blocks never carry the map.
    std::uint32_t upper = 0;
    bool found = false;
    for (std::uint32_t i = 0; i + 2u < m_RBABlocks && i + 1u < n; ++i)
        if (m_work[i] == kFree && m_work[i + 1u] == kFree) {
            m_work[i] = m_work[i + 1u] = kMapEntry;
            upper = top - i;
            found = true;
            break;
        }
    if (!found) {
        // Falls back to the top two blocks so that BlockNumTranslate still yields a block inside
        // the device.
        m_BMPPhyBlockBase[s] = top - 1u;
        Report(s, kTooSmall, listed);
        return false;
    }
    m_BMPPhyBlockBase[s] = upper - 1u;

    // Signed 64-bit, so c can fall below a reserve start of 0 without wrapping. The range test
    // must stay ahead of the m_work access, which it keeps within the reserve.
    std::int64_t c = plan.fromTop ? std::int64_t{top} : std::int64_t{upper} - 2;
    for (std::uint32_t j = 0; j < listed && list[j].block < m_RBAStartBlock; ++j) {
        for (;; --c) {
            if (c < std::int64_t{m_RBAStartBlock})
                Throw(EXC_GENERAL, __LINE__, m_names.file, "BlockMapGenerate found too many blocks!\n");
            if (m_work[top - static_cast<std::uint32_t>(c)] == kFree) break;
        }
        const std::uint32_t idx = top - static_cast<std::uint32_t>(c);
        if (idx >= n) {
            Report(s, kMapTooSmall, listed);
            return false;
        }
        list[j].aux = static_cast<std::uint32_t>(c);
        m_work[idx] = Encode(list[j].block, plan);
        --c;
    }
    return true;
}

// Writes the entries strictly in order, k being the next index, and derives each replacement by
// counting instead of searching m_work. Like PairSearch it needs an ascending list.
bool BBMgr_FfxBlockMap::SequentialWalk(std::uint32_t s, const MapPlan& plan) {
    const std::uint32_t top = m_dev_blocks - 1u;
    const std::uint32_t n = EntryCount();
    BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    std::uint32_t k = 0;
    // Passed-over entries beyond the map are not stored; the work array covers the reserve.
    auto put = [&](std::uint32_t v) {
        if (k < m_workEntries) m_work[k] = v;
        ++k;
    };

    // Looks for a good pair from the top down; used counts the pair and the blocks passed over. If
    // c is good but c - 1 is bad, both are given up and marked bad: with 1023 the top and 1022
    // bad, the pair becomes 1021 and 1020 and used is 4.
    std::int64_t c = top;
    std::uint32_t used = 2;
    for (std::uint32_t j = listed; j-- > 0;) {
        const std::int64_t b = list[j].block;
        if (b == c) {
            put(kBadEntry);
            c -= 1;
            used += 1;
        } else if (b == c - 1) {
            put(kBadEntry);
            put(kBadEntry);
            c -= 2;
            used += 2;
        } else {
            break;
        }
    }
    // The map blocks c and c - 1 must be reserved blocks the map can describe.
    if (c - 1 < std::int64_t{m_RBAStartBlock} || k + 1u >= n) {
        m_BMPPhyBlockBase[s] = top - 1u;
        Report(s, k + 1u >= n && c - 1 >= std::int64_t{m_RBAStartBlock} ? kMapTooSmall : kTooSmall,
               listed);
        return false;
    }
    put(kMapEntry);
    put(kMapEntry);
    m_BMPPhyBlockBase[s] = static_cast<std::uint32_t>(c - 1);

    // l - skipped is the number of replacements handed out and e the number of bad reserve blocks
    // passed since the pair. Example with top 1023 and blocks 100 and 1021 bad: the pair is 1023
    // and 1022, the first candidate 1021 is bad, so entry 2 is marked bad, e becomes 1, and block
    // 100 gets 1020 in entry 3.
    std::uint32_t e = 0, l = 0, skipped = 0;
    for (std::uint32_t j = 0; j < listed && list[j].block <= m_RBAStartBlock; ++j, ++l) {
        const std::uint32_t b = list[j].block;
        // Such a block takes no replacement and no entry; skipped cancels the ++l that still runs,
        // so the next candidate does not move.
        if (b < plan.fsStart) {
            ++skipped;
            continue;
        }
        auto candidate = [&] {
            return std::int64_t{top} - used - (l - skipped) - e;
        };
        // One pass is enough: each hit lowers the candidate by one, and the list is read from high
        // to low, so a run of adjacent bad blocks is passed in step.
        for (std::uint32_t i = listed; i-- > 0;)
            if (list[i].block == candidate()) {
                put(kBadEntry);
                ++e;
            }
        const std::int64_t cand = candidate();
        if (cand < std::int64_t{m_RBAStartBlock}) {
            Report(s, kTooSmall, listed);
            return false;
        }
        list[j].aux = static_cast<std::uint32_t>(cand);
        if (b < m_RBAStartBlock) {
            if (k >= n) {
                Report(s, kMapTooSmall, listed);
                return false;
            }
            put(Encode(b, plan));
        }
    }
    return true;
}

// The copies differ only in the word at offset 14. Offsets the code does not write keep the 0xFF
// of the memset, the spare included.
void BBMgr_FfxBlockMap::BuildBmpPages(std::uint32_t s, const Header& h) {
    const std::uint32_t n = std::min(EntryCount(), m_workEntries);
    const std::uint32_t main = m_mainarea_sz_bytes;
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        std::uint8_t* p = m_pBMPPage[s][copy];
        std::memset(p, 0xFF, m_PageBufBytes);
        std::memcpy(p, kSignature, sizeof kSignature);
        PutLE32(p + 8, h.uba);
        PutLE16(p + 12, h.blockSize);
        PutLE16(p + 14, copy == 0 ? 0x0000 : 0xFFFF);
        PutLE32(p + 16, h.uba);
        PutLE16(p + 20, h.blockSize);
        PutLE16(p + 22, main <= 512 ? 512 : 2048);
        PutLE16(p + 26, h.rba);
        PutLE16(p + 28, h.rba);
        for (std::uint32_t k = 0; k < n; ++k) PutLE32(p + 32 + 4 * k, m_work[k]);
        // All fields are laid down in 8-bit byte order first, so a 16-bit device needs each byte
        // pair of the main area exchanged: the signature's DB C0 becomes C0 DB. This has to stay
        // the last step.
        if (m_dev_word_size == 2)
            for (std::uint32_t i = 0; i + 1u < main; i += 2) std::swap(p[i], p[i + 1u]);
    }
}
