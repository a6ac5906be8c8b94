#include "bbm/skip/BBMgr_Skip_BBT_with_7ByteECC.h"

#include <cstring>

#include "bbm/codes/Bch.h"
#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(305, "Skip BBT With 7ByteECC", "..\\BBMgr_Skip_BBT_with_7ByteECC",
                    &BBMgr_SkipWithBBT7ByteECC::Construct)

namespace {

const char* const kTableMsg = "Malloc is not successful.";
const char* const kBufferMsg = "Malloc is not successful.\n";
const char* const kMixedMsg = "Can not put new device and programmed device together!\n";

// Page offsets of the target's fields.
constexpr std::uint32_t kBootAddr = 514;    // 24-bit page address of the second boot copy
constexpr std::uint32_t kListBlk2 = 517;
constexpr std::uint32_t kListBlk3 = 518;
constexpr std::uint32_t kOtherList = 514;   // list pages: the other list block
constexpr std::uint32_t kListMark = 512;    // BB FF on a list page, C9 on a boot page
constexpr std::uint32_t kCode1 = 520;
constexpr std::uint32_t kArea2 = 528;
constexpr std::uint32_t kArea2End = 1040;
constexpr std::uint32_t kCode2 = 1041;
constexpr std::uint32_t kPatchedBootPages = 8;
constexpr std::uint32_t kBootPagesPerCopy = 64;  // the target's page address of a block

// GF(2^13), x^13 + x^4 + x^3 + x + 1, t = 4: the 52-bit remainder, x^0 first, bit 0 first, so
// that the bytes read as one little-endian number.
const codes::BchEncoder& Code() { return codes::BchEncoder::NarrowSense(13, 0x201B, 4); }
constexpr codes::BchLayout kLowFirst = {codes::BitOrder::MsbFirst, false, false, false,
                                        codes::BitOrder::LsbFirst};

// Read pages carry one byte per 16-bit word on the 8-bit bus.
inline std::uint8_t At(const std::uint16_t* words, std::uint32_t i) {
    return static_cast<std::uint8_t>(words[i] & 0xFFu);
}

}  // namespace

BBMgr_SkipWithBBT7ByteECC::BBMgr_SkipWithBBT7ByteECC(const BB_SCHEME_PARAMS& p)
    : BBMgr_Skip(p),
      m_found{0, 0, 0, 0},
      m_found_mask(0),
      m_page_buf{nullptr, nullptr, nullptr, nullptr},
      m_bb_table(nullptr),
      m_list_blk{2, 2, 2, 2},
      m_read_buf{nullptr, nullptr, nullptr, nullptr} {
    dbgprintf("BBMgr_SkipWithBBT7ByteECC: Ctor\n");
}

BBMgr_SkipWithBBT7ByteECC::~BBMgr_SkipWithBBT7ByteECC() {
    dbgprintf("BBMgr_SkipWithBBT7ByteECC: dtor\n");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_page_buf[s]);
        FreeHostBuffer(m_read_buf[s]);
    }
    FreeHostBuffer(m_bb_table);
}

BadBlockMgr* BBMgr_SkipWithBBT7ByteECC::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_SkipWithBBT7ByteECC>(params);
}

void BBMgr_SkipWithBBT7ByteECC::Initialize() {
    BadBlockMgr::Initialize();
    if (m_dev_word_size != 1) BB_THROW(EXC_GENERAL, "Current only support 8 bit device.");
    if (m_mainarea_sz_words != 2048 || m_spare_sz_words != 64)
        BB_THROW(EXC_GENERAL, "Current only support 2048+64 8bit.");
    // Both areas of a list page hold 512 entries; a longer list would run past them.
    if (m_blk_bad_max > kMaxEntries)
        BB_THROW(EXC_GENERAL, "Maximum bad blocks exceed the 512 entries of the list page.");
    if (m_bb_table == nullptr) {
        HostBuffer(m_bb_table, m_dev_blocks, EXC_GENERAL, __LINE__, HOST_FILE, kTableMsg);
        std::memset(m_bb_table, 0, m_dev_blocks);
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_page_buf[s] == nullptr) {
            HostBuffer(m_page_buf[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE,
                       kBufferMsg);
            std::memset(m_page_buf[s], 0xFF, m_page_sz_bytes);
        }
        if (m_read_buf[s] == nullptr) {
            HostBuffer(m_read_buf[s], 2u * m_page_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE,
                       kBufferMsg);
            std::memset(m_read_buf[s], 0xFF, 2u * m_page_sz_bytes);
        }
    }
}

void BBMgr_SkipWithBBT7ByteECC::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    BlockNumTranslate_Skip(blk, phys, 0);
}

std::uint32_t BBMgr_SkipWithBBT7ByteECC::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_SkipWithBBT7ByteECC::BadBlocksReadNotify() { return BadBlockMgr::BadBlocksReadNotify(); }

// ---- the code ---------------------------------------------------------------------------------

void BBMgr_SkipWithBBT7ByteECC::lshift_assign(std::uint8_t* bytes, std::uint32_t n,
                                              unsigned bits) {
    if (bits == 0) return;
    for (std::uint32_t i = n; i-- > 0;) {
        const unsigned low = i > 0 ? bytes[i - 1u] >> (8u - bits) : 0u;
        bytes[i] = static_cast<std::uint8_t>((bytes[i] << bits) | low);
    }
}

void BBMgr_SkipWithBBT7ByteECC::reverse(std::uint8_t* bytes, std::uint32_t n) {
    for (std::uint32_t i = 0, j = n; i + 1u < j; ++i) {
        --j;
        const std::uint8_t t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
}

int BBMgr_SkipWithBBT7ByteECC::ecc_caculator(const std::uint8_t* data, std::uint32_t len,
                                             std::uint8_t* out) {
    if (len > kAreaBytes) return -1;
    std::uint8_t* work = static_cast<std::uint8_t*>(m_prog_api_p->Malloc(kCodeBytes));
    if (work == nullptr) BB_THROW(EXC_GENERAL, kTableMsg);
    // r(x) as a 56-bit little-endian number, moved up by 4 bits, then written high byte first:
    // r51 is bit 7 of byte 0 and the low nibble of byte 6 stays 0.
    Code().Encode(data, len, kLowFirst, work, kCodeBytes);
    lshift_assign(work, kCodeBytes, 4);
    reverse(work, kCodeBytes);
    std::memcpy(out, work, kCodeBytes);
    m_prog_api_p->Free(work);
    return 0;
}

// ---- pages ------------------------------------------------------------------------------------

void BBMgr_SkipWithBBT7ByteECC::PageDataGet(std::uint32_t blk, std::uint32_t page,
                                            DATA_MODE_E& mode, std::uint8_t* data[4],
                                            ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk == 0 || blk == 1) {
        CreateBootPage(page, data);
        mode = DATA_PER_DUT;
    } else if ((blk == 2 || blk == 3) && page == 0) {
        CreateBBTablePage(blk, data);
        mode = DATA_PER_DUT;
    }
}

void BBMgr_SkipWithBBT7ByteECC::CreateBootPage(std::uint32_t page, std::uint8_t* data[4]) {
    std::uint32_t copy2[4], list2[4], list3[4];
    BlockNumTranslate(1, copy2);
    BlockNumTranslate(2, list2);
    BlockNumTranslate(3, list3);
    const std::uint8_t* image = data[0];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* buf = m_page_buf[s];
        std::memcpy(buf, image, m_page_sz_bytes);
        if (page < kPatchedBootPages) {
            const std::uint32_t addr = copy2[s] * kBootPagesPerCopy;
            buf[kBootAddr] = static_cast<std::uint8_t>(addr);
            buf[kBootAddr + 1u] = static_cast<std::uint8_t>(addr >> 8);
            buf[kBootAddr + 2u] = static_cast<std::uint8_t>(addr >> 16);
        }
        buf[kListBlk2] = static_cast<std::uint8_t>(list2[s]);
        buf[kListBlk3] = static_cast<std::uint8_t>(list3[s]);
        if (std::memcmp(buf + kBootAddr, image + kBootAddr, 5) == 0) {
            data[s] = const_cast<std::uint8_t*>(image);
            continue;
        }
        ecc_caculator(buf, kAreaBytes, buf + kCode1);
        data[s] = buf;
    }
}

void BBMgr_SkipWithBBT7ByteECC::CreateBBTablePage(std::uint32_t blk, std::uint8_t* data[4]) {
    std::uint32_t other[4];
    BlockNumTranslate(blk == 2 ? 3 : 2, other);
    const std::uint8_t* image = data[0];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* buf = m_page_buf[s];
        std::memcpy(buf, image, m_page_sz_bytes);
        PutLE16(buf + kOtherList, static_cast<std::uint16_t>(other[s]));
        std::uint32_t at = 0;
        std::uint32_t written = 0;
        // The list is ascending; Initialize bounds it to the 512 entries of the two areas.
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b == 0 || b >= m_dev_blocks || at + 2u > kArea2End) continue;
            PutLE16(buf + at, static_cast<std::uint16_t>(b));
            ++written;
            at += 2u;
            if (at == kListMark) at = kArea2;
        }
        if (written == 0 && std::memcmp(buf + kOtherList, image + kOtherList, 2) == 0) {
            data[s] = const_cast<std::uint8_t*>(image);
            continue;
        }
        ecc_caculator(buf, kAreaBytes, buf + kCode1);
        if (at >= kArea2) ecc_caculator(buf + kArea2, kArea2End - kArea2, buf + kCode2);
        data[s] = buf;
    }
}

// ---- read-back --------------------------------------------------------------------------------

BBMARK_STYLE_E BBMgr_SkipWithBBT7ByteECC::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_SkipWithBBT7ByteECC::BB_TableGetNumPages() { return 5; }

int BBMgr_SkipWithBBT7ByteECC::BB_InitialHandleBBMark() {
    std::memset(m_found, 0, sizeof m_found);
    m_found_mask = 0;
    if (m_bb_table != nullptr) std::memset(m_bb_table, 0, m_dev_blocks);
    for (std::uint16_t& b : m_list_blk) b = 2;
    return 1;
}

int BBMgr_SkipWithBBT7ByteECC::BB_TableQueryPage(int index, int& blk, int& page) {
    if (index < 0 || index > 4) return 0;
    blk = index == 0 ? 0 : m_list_blk[index - 1];
    page = 0;
    return 1;
}

int BBMgr_SkipWithBBT7ByteECC::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (index < 0 || index > 4) return 0;
    const std::uint32_t words = m_page_sz_words;
    if (index == 0) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            m_list_blk[s] = 2;
            if (pages[s] == nullptr || At(pages[s], kListMark) != 0xC9) continue;
            // A block the device does not have cannot be read: the list stays at block 2.
            const std::uint8_t named = At(pages[s], kListBlk2);
            if (named < m_dev_blocks) m_list_blk[s] = named;
        }
        return 1;
    }
    const std::uint32_t s = static_cast<std::uint32_t>(index - 1);
    if (pages[s] != nullptr && m_read_buf[s] != nullptr)
        std::memcpy(m_read_buf[s], pages[s], words * 2u);
    if (index == 4) BBT_PageAnalyzeResult();
    return 1;
}

void BBMgr_SkipWithBBT7ByteECC::BBT_PageAnalyzeResult() {
    std::memset(m_found, 0, sizeof m_found);
    m_found_mask = 0;
    if (m_bb_table == nullptr) return;
    std::memset(m_bb_table, 0, m_dev_blocks);
    const std::uint8_t active = ActiveDUTMaskGet();
    // The writer's layout, and never past the words read.
    const std::uint32_t end = m_page_sz_words < kArea2End ? m_page_sz_words : kArea2End;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint16_t* rb = m_read_buf[s];
        if ((active >> s & 1u) == 0 || rb == nullptr) continue;
        if (At(rb, kListMark) != 0xBB || At(rb, kListMark + 1u) != 0xFF) continue;
        m_found[s] = 1;
        m_found_mask = static_cast<std::uint8_t>(m_found_mask | 1u << s);
        for (std::uint32_t at = 0; at + 1u < end; at += 2u) {
            if (at == kListMark) at = kArea2;
            const std::uint32_t e = At(rb, at) | (static_cast<std::uint32_t>(At(rb, at + 1u)) << 8);
            if (e == 0xFFFFu || e >= m_dev_blocks) break;
            m_bb_table[e] = static_cast<std::uint8_t>(m_bb_table[e] | 1u << s);
        }
    }
}

int BBMgr_SkipWithBBT7ByteECC::BB_GetBadBlockInfo(std::uint8_t* table) {
    if (m_found_mask == 0) return 0;
    if (m_found_mask == ActiveDUTMaskGet()) {
        if (table != nullptr && m_bb_table != nullptr) std::memcpy(table, m_bb_table, m_dev_blocks);
        return 1;
    }
    m_prog_api_p->EvtLogPost(kMixedMsg);
    BB_THROW(EXC_GENERAL, kMixedMsg);
}
