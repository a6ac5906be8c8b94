#include "bbm/skip/BBMgr_ICERA.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Hamming.h"
#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(152, "BBM ICERA", "..\\BBMgr_ICERA", &BBMgr_ICERA::Construct)

namespace {

constexpr IceraHeaders::Names kNames = {"BBMgr_ICERA", "..\\BBMgr_ICERA", false};

const char* const kPageMsg = "No memory for the page buffers";

// Header fields.
constexpr std::uint32_t kChecksum = 0;
constexpr std::uint32_t kSummed = 4;        // bytes 4-59
constexpr std::uint32_t kSummedBytes = 56;
constexpr std::uint32_t kDevBlocks = 16;
constexpr std::uint32_t kCopyIndex = 20;
constexpr std::uint32_t kBootCopies = 24;   // four fields
constexpr std::uint32_t kLastBoot = 56;

const char* const kOrdinal[IceraHeaders::kPartitions] = {"1st", "2nd", "3rd", "4th", "5th"};

}  // namespace

// ---- the shared body --------------------------------------------------------------------------

IceraHeaders::IceraHeaders(const BB_SCHEME_PARAMS& p, const Names& names)
    : BadBlockMgr(p),
      m_user_size(p.dev_blks - p.blk_bad_max),
      m_reserve_size(p.blk_bad_max),
      m_user_start(0),
      m_img_less_reserve(p.img_blks - p.blk_bad_max),
      m_last_copy(-1),
      m_BadBlockInfo_p(nullptr),
      m_dwNumHeaderCpy(4),
      m_dwMaxBBallowedWithinHeaderArea(0),
      m_dwBootCodeBlocks(1),
      m_dwBootCodeCopies(4),
      m_dwImageFSStartBlock(16),
      m_part{},
      m_gap_blocks(0),
      m_header{nullptr, nullptr, nullptr, nullptr},
      m_bitmap{nullptr, nullptr, nullptr, nullptr},
      m_out{nullptr, nullptr, nullptr, nullptr},
      m_names(names) {}

IceraHeaders::~IceraHeaders() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_header[s]);
        FreeHostBuffer(m_bitmap[s]);
        FreeHostBuffer(m_out[s]);
    }
    FreeHostBuffer(m_BadBlockInfo_p);
}

std::uint32_t IceraHeaders::NumBlocksProgGet() { return SkipBlockCount(*this); }

std::uint32_t IceraHeaders::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool IceraHeaders::BBMDisturbBlankCheck() { return m_dwMaxBBallowedWithinHeaderArea != 0; }

void IceraHeaders::ReadSettings() {
    auto get = [this](const char* name, std::uint32_t& v) {
        unsigned long value = v;
        if (m_prog_api_p->SFValueGet(name, &value)) v = static_cast<std::uint32_t>(value);
    };
    get("ICERA: Header Copies", m_dwNumHeaderCpy);
    get("ICERA: Max BB in Header Area", m_dwMaxBBallowedWithinHeaderArea);
    get("ICERA: Boot Code Blocks", m_dwBootCodeBlocks);
    get("ICERA: Boot Code Copies", m_dwBootCodeCopies);
    get("ICERA: Filesystem Start Block", m_dwImageFSStartBlock);
}

void IceraHeaders::SetPartitions() {
    const std::uint32_t prog = NumBlocksProgGet();
    char name[64];
    for (std::uint32_t i = 0; i < kPartitions; ++i) {
        Partition& p = m_part[i];
        p = Partition{m_dwImageFSStartBlock, 0, 0, i == 0, false};
        if (i > 0) {
            std::snprintf(name, sizeof name, "ICERA: Filesystem %s Partition Start Block",
                          kOrdinal[i]);
            unsigned long v = 0;
            if (m_prog_api_p->SFValueGet(name, &v) && v > m_dwImageFSStartBlock && v < prog) {
                p.first = static_cast<std::uint32_t>(v);
                p.placed = true;
            }
        }
        if (!p.placed || p.first >= prog) continue;
        p.data = prog - p.first;
        std::snprintf(name, sizeof name, "ICERA: Filesystem %s Partition Blocks", kOrdinal[i]);
        unsigned long v = 0;
        if (m_prog_api_p->SFValueGet(name, &v) && v != 0 && v < prog - p.first)
            p.data = static_cast<std::uint32_t>(v);
        p.defined = p.data != 0;
    }
    // Bad blocks a partition may take: up to the next partition that starts above it.
    for (std::uint32_t i = 0; i < kPartitions; ++i) {
        Partition& p = m_part[i];
        if (!p.defined) continue;
        std::int64_t allowed = m_blk_bad_max;
        for (std::uint32_t j = 0; j < kPartitions; ++j) {
            const Partition& q = m_part[j];
            if (!q.placed || q.first >= prog || q.first <= p.first) continue;
            allowed = static_cast<std::int64_t>(q.first) - (static_cast<std::int64_t>(p.first) + p.data);
            if (allowed < 0) {
                dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data "
                          "blocks = #%d, bb max = #%d\n",
                          static_cast<int>(i), static_cast<int>(p.first),
                          static_cast<int>(p.data), static_cast<int>(allowed));
                dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n",
                          static_cast<int>(j), static_cast<int>(q.first));
                Throw(EXC_GENERAL, 361, m_names.file, "FS partition settings overlapped!");
            }
            break;
        }
        p.allowed = static_cast<std::uint32_t>(allowed);
    }
}

void IceraHeaders::SetProgramList() {
    const std::uint32_t F = m_dwImageFSStartBlock;
    for (std::uint32_t b = F - m_gap_blocks; b < F; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    const std::uint32_t prog = NumBlocksProgGet();
    for (std::uint32_t b = F; b < prog; ++b)
        if (FindFSPartition(b) < 0) m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
}

void IceraHeaders::Initialize() {
    dbgprintf("%s::Initialize ()\n", m_names.class_name);
    dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
              static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(m_spare_sz_bytes),
              static_cast<int>(m_page_sz_bytes));
    BadBlockMgr::Initialize();
    ReadSettings();
    if (static_cast<std::int64_t>(m_dwMaxBBallowedWithinHeaderArea) >=
        static_cast<std::int64_t>(m_dwNumHeaderCpy) - 1)
        Throw(EXC_GENERAL, 311, m_names.file, "Too many BB allowed in header area!");
    // Bit b of the bitmap is in main byte b / 8: the device must fit the main area.
    if ((static_cast<std::uint64_t>(m_dev_blocks) + 7u) / 8u > m_mainarea_sz_bytes)
        Throw(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), m_names.file,
              "Bad block bitmap larger than the main area!");

    SetPartitions();
    const std::int64_t gap = static_cast<std::int64_t>(m_dwImageFSStartBlock) -
                             (static_cast<std::int64_t>(m_dwNumHeaderCpy) +
                              static_cast<std::int64_t>(m_dwBootCodeBlocks) * m_dwBootCodeCopies);
    if (gap < 0) Throw(EXC_GENERAL, 376, m_names.file, "Filesystem start block error");
    m_gap_blocks = static_cast<std::uint32_t>(gap);

    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        HostBuffer(m_header[s], m_page_sz_bytes, EXC_NO_MEMORY, __LINE__, m_names.file, kPageMsg);
        HostBuffer(m_bitmap[s], m_page_sz_bytes, EXC_NO_MEMORY, __LINE__, m_names.file, kPageMsg);
        HostBuffer(m_out[s], m_page_sz_bytes, EXC_NO_MEMORY, __LINE__, m_names.file, kPageMsg);
    }
    SetProgramList();
    if (m_img_blocks > m_dev_blocks)
        Throw(EXC_GENERAL, 433, m_names.file, "Image blks exceed device blks");
    if (m_blk_bad_max >= m_dev_blocks)
        Throw(EXC_GENERAL, 442, m_names.file, "UBA start block is in RBA area.");
    m_prog_api_p->BlockEnableUpdate();

    HostBuffer(m_BadBlockInfo_p, m_dev_blocks, EXC_ASSERT, 468, m_names.file,
               "assert failed: m_BadBlockInfo_p");
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);

    dbgprintf("%s:\n", m_names.class_name);
    dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n",
              static_cast<int>(m_dwNumHeaderCpy), static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
    dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
              static_cast<int>(m_dwBootCodeBlocks), static_cast<int>(m_dwBootCodeCopies),
              static_cast<int>(m_dwImageFSStartBlock));
    for (std::uint32_t i = 0; i < kPartitions; ++i)
        if (m_part[i].defined)
            dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                      static_cast<int>(i), static_cast<int>(m_part[i].first),
                      static_cast<int>(m_part[i].data), static_cast<int>(m_part[i].allowed));
}

int IceraHeaders::FindFSPartition(std::uint32_t blk) const {
    for (std::uint32_t i = 0; i < kPartitions; ++i) {
        const Partition& p = m_part[i];
        if (p.defined && blk >= p.first && blk - p.first < p.data) return static_cast<int>(i);
    }
    return -1;
}

void IceraHeaders::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    const std::uint32_t H = m_dwNumHeaderCpy;
    if (blk < H) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = blk;
        return;
    }
    if (blk < m_dwImageFSStartBlock) {
        BlockNumTranslate_Skip(blk, phys, H);
        return;
    }
    const int p = FindFSPartition(blk);
    BlockNumTranslate_Skip(blk, phys, p >= 0 ? m_part[p].first : m_dwImageFSStartBlock);
}

bool IceraHeaders::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const std::uint32_t H = m_dwNumHeaderCpy;
    const std::uint32_t F = m_dwImageFSStartBlock;
    char msg[160];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t header = 0, boot = 0, inPart[kPartitions] = {};
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b < H) ++header;
            else if (b < F) ++boot;
            for (std::uint32_t k = 0; k < kPartitions; ++k) {
                const Partition& p = m_part[k];
                if (p.defined && b >= p.first &&
                    static_cast<std::uint64_t>(b - p.first) <
                        static_cast<std::uint64_t>(p.data) + p.allowed)
                    ++inPart[k];
            }
        }
        const int dut = static_cast<int>(SocketNumChange(s + 1u));
        auto report = [&]() {
            m_prog_api_p->EvtLogPost(msg);
            return m_prog_api_p->SktFailReport(AlgorithmTypes::READ,
                                               static_cast<std::uint8_t>(1u << s), 0, 1);
        };
        if (header > m_dwMaxBBallowedWithinHeaderArea) {
            std::snprintf(msg, sizeof msg,
                          "There are too many bad blocks(%d) within header copy area on DUT%d, "
                          "only #%d BB allowed\n",
                          static_cast<int>(header), dut,
                          static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
            if (!report()) return true;
        } else if (boot > m_gap_blocks) {
            std::snprintf(msg, sizeof msg,
                          "There are too many bad blocks(%d) within boot code copy area on DUT%d, "
                          "only #%d BB allowed\n",
                          static_cast<int>(boot), dut, static_cast<int>(m_gap_blocks));
            if (!report()) return true;
        } else {
            for (std::uint32_t k = 0; k < kPartitions; ++k) {
                if (!m_part[k].defined || inPart[k] <= m_part[k].allowed) continue;
                std::snprintf(msg, sizeof msg,
                              "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, "
                              "only #%d BB allowed\n",
                              static_cast<int>(inPart[k]), static_cast<int>(k), dut,
                              static_cast<int>(m_part[k].allowed));
                if (!report()) return true;
            }
        }
    }
    return false;
}

// ---- pages ------------------------------------------------------------------------------------

std::uint32_t IceraHeaders::CalculateChecksumI4(const std::uint8_t* bytes) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i + 4u <= kSummedBytes; i += 4u)
        sum += (static_cast<std::uint32_t>(bytes[i + 1u]) << 16) +
               (static_cast<std::uint32_t>(bytes[i]) << 8) + bytes[i + 2u];
    while ((sum >> 16) != 0) sum = (sum & 0xFFFFu) | (sum >> 16);
    return ~sum;
}

bool IceraHeaders::ListedBad(std::uint32_t s, std::uint32_t blk) const {
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
        if (m_bad_blk_list[s][i].block == blk) return true;
    return false;
}

void IceraHeaders::ToTarget(std::uint8_t* page) {
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, page, 16);
}

void IceraHeaders::BuildHeader(std::uint32_t s, std::uint32_t copy, const std::uint8_t* image) {
    std::uint8_t* h = m_header[s];
    std::memcpy(h, image, m_page_sz_bytes);
    ToTarget(h);
    const std::uint32_t H = m_dwNumHeaderCpy;
    const std::uint32_t B = m_dwBootCodeBlocks;
    std::uint32_t phys[4];
    PutLE32(h + kDevBlocks, m_dev_blocks);
    PutLE32(h + kCopyIndex, copy);
    for (std::uint32_t k = 0; k < 4; ++k) {
        BlockNumTranslate_Skip(H + B * k, phys, H);
        PutLE32(h + kBootCopies + 4u * k, phys[s]);
    }
    if (m_names.last_boot_field) {
        BlockNumTranslate_Skip(H + 4u * B - 1u, phys, H);
        PutLE32(h + kLastBoot, phys[s]);
    }
    PutLE32(h + kChecksum, CalculateChecksumI4(h + kSummed));
}

void IceraHeaders::BuildBitmap(std::uint32_t s) {
    std::uint8_t* b = m_bitmap[s];
    std::memset(b, 0x00, m_mainarea_sz_bytes);
    std::memset(b + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    // Initialize keeps the device's bitmap within the main area.
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const std::uint32_t blk = m_bad_blk_list[s][i].block;
        if (blk < m_dev_blocks) b[blk / 8u] = static_cast<std::uint8_t>(b[blk / 8u] | 1u << (blk % 8u));
    }
}

void IceraHeaders::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                               std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk >= m_dwNumHeaderCpy) return;
    if (page == 0 || page == 1) {
        const std::uint8_t* image = data[0];
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (page == 0) {
                BuildHeader(s, blk, image);
                std::memcpy(m_out[s], m_header[s], m_page_sz_bytes);
            } else {
                BuildBitmap(s);
                std::memcpy(m_out[s], m_bitmap[s], m_page_sz_bytes);
            }
            WriteFragmentCodes(m_out[s]);
            ToTarget(m_out[s]);
            data[s] = m_out[s];
        }
        mode = DATA_PER_DUT;
    }
    if (m_dwMaxBBallowedWithinHeaderArea != 0) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            if (ListedBad(s, blk)) data[s] = nullptr;
        mode = DATA_PER_DUT;
    }
}

// ---- read-back --------------------------------------------------------------------------------

BBMARK_STYLE_E IceraHeaders::BB_QueryStyle() { return BBMARK_TABLE; }

int IceraHeaders::BB_TableGetNumPages() { return static_cast<int>(m_dwNumHeaderCpy); }

int IceraHeaders::BB_InitialHandleBBMark() {
    if (m_BadBlockInfo_p != nullptr) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    m_last_copy = -1;
    return 1;
}

int IceraHeaders::BB_TableQueryPage(int index, int& blk, int& page) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_dwNumHeaderCpy) return 0;
    blk = index;
    page = 1;
    return 1;
}

int IceraHeaders::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (m_BadBlockInfo_p == nullptr) return 0;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || pages[s] == nullptr) continue;
        std::uint8_t* page = m_bitmap[s];
        // The read words as the program path laid the page's bytes on the bus.
        if (m_dev_word_size == 2) {
            std::memcpy(page, pages[s], m_page_sz_bytes);
        } else {
            for (std::uint32_t i = 0; i < m_page_sz_bytes; ++i)
                page[i] = static_cast<std::uint8_t>(pages[s][i] & 0xFFu);
        }
        ToTarget(page);
        if (!FragmentCodesMatch(page, m_out[s], s, index)) {
            m_prog_api_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
            return 0;
        }
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b)
            if (page[b / 8u] >> (b % 8u) & 1u)
                m_BadBlockInfo_p[b] = static_cast<std::uint8_t>(m_BadBlockInfo_p[b] | bit);
    }
    m_last_copy = index;
    return 1;
}

int IceraHeaders::BB_GetBadBlockInfo(std::uint8_t* table) {
    if (m_BadBlockInfo_p == nullptr || m_dwNumHeaderCpy == 0 ||
        m_last_copy != static_cast<int>(m_dwNumHeaderCpy) - 1)
        return 0;
    if (table != nullptr) std::memcpy(table, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

// ---- ID 152 -----------------------------------------------------------------------------------

BBMgr_ICERA::BBMgr_ICERA(const BB_SCHEME_PARAMS& p) : IceraHeaders(p, kNames) {}

BBMgr_ICERA::~BBMgr_ICERA() { dbgprintf("BBMgr_ICERA: dtor\n"); }

BadBlockMgr* BBMgr_ICERA::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_ICERA>(params);
}

void BBMgr_ICERA::WriteFragmentCodes(std::uint8_t* page) {
    // Each fragment is coded with its own two code bytes at zero, after the earlier fragments.
    for (std::uint32_t f = 0; f < Fragments(); ++f) {
        std::uint8_t* at = page + CodeAt(f);
        at[0] = at[1] = 0;
        const std::uint16_t ecc = codes::mphalnand_ECCCalculate(page + kFragmentBytes * f,
                                                                kFragmentBytes);
        PutLE16(at, ecc);
    }
}

bool BBMgr_ICERA::FragmentCodesMatch(const std::uint8_t* page, std::uint8_t* work,
                                     std::uint32_t s, int index) {
    std::memcpy(work, page, m_page_sz_bytes);
    for (std::uint32_t f = 0; f < Fragments(); ++f) {
        std::uint8_t* at = work + CodeAt(f);
        const std::uint16_t stored = GetLE16(at);
        at[0] = at[1] = 0;
        const std::uint16_t ecc = codes::mphalnand_ECCCalculate(work + kFragmentBytes * f,
                                                                kFragmentBytes);
        PutLE16(at, stored);
        if (ecc == stored) continue;
        dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
        dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n",
                  static_cast<int>(s), static_cast<unsigned>(f), static_cast<int>(CodeAt(f)),
                  static_cast<int>(kFragmentBytes * f));
        dbgprintf("ecc = 0x%X, realecc = 0x%X\n", static_cast<unsigned>(stored),
                  static_cast<unsigned>(ecc));
        return false;
    }
    return true;
}
