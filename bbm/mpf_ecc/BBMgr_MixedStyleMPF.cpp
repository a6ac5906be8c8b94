// "Mixed style Multiple Partition": up to 16 partitions ("QMP Partition %d Start / End / Length
// / Style / maxBB / Attribute"), each with one of four styles: 0 in place (a socket's bad block
// is left out there), 1 skip upward from Start, 2 the top Length blocks skipped downward from End,
// 3 in place as 0. Styles 2 and 3 are map partitions: in every block of their image range the
// pages that hold table bytes become, per socket, a two-bit table (00 bad) in the 512 data bytes
// of each 528-byte sector with RS over GF(2^10) at sector bytes 518-527, "Bbt0" (in the last
// device block) or "1tbB" at 514, version 1 at 1040. The tables are read back on re-programming.
// While programming, data-file block 0 and the last map block exchange places.
//
// NO PADDING (Attribute bit 7): the data file leaves out the partition's unused tail, so later
// partitions' data start lower in the file; blocks are then found by their data-file range.
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/codes/Rs10.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kParts = 16;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kSector = 528;
constexpr std::uint32_t kSectorData = 512;
constexpr std::uint32_t kBlocksPerSector = kSectorData * 4;
constexpr std::uint32_t kSignatureAt = 514;  // sector 0's spare bytes 2-5
constexpr std::uint32_t kVersionAt = kSector + kSectorData;  // sector 1's spare byte 0
constexpr std::uint32_t kParityAt = 518;
constexpr std::uint32_t kOpProgram = 3;
constexpr std::uint32_t kOpProgramVerify = 10;
constexpr std::uint32_t kNoPadding = 0x80;
constexpr char kMallocMsg[] = "Malloc is not successful.";

class BBMgr_MixedStyleMPF : public BadBlockMgr {
public:
    explicit BBMgr_MixedStyleMPF(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_MixedStyleMPF>(params);
    }
    ~BBMgr_MixedStyleMPF() override;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override { return m_disturb; }
    BBMARK_STYLE_E BB_QueryStyle() override { return m_map_part < kParts ? BBMARK_TABLE : BBMARK_DEFAULT; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override { return static_cast<int>(m_BBTablepages); }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;
    // Per socket, from `end` down: the block that lies blk - end good blocks below end.
    virtual void Skip_Rev(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t end);

private:
    bool IsPartitionUsed(std::uint32_t n) const {
        return m_PartStart[n] != kNone && m_PartLength[n] != 0 && m_PartLength[n] != kNone;
    }
    std::uint32_t FindPartition(std::uint32_t blk) const;
    // Block 0 and the map block trade places while the host programs.
    std::uint32_t Exchanged(std::uint32_t blk) const;
    bool Exchanging() const;
    bool Listed(std::uint32_t s, std::uint32_t blk) const;
    void ReadSettings();
    void BuildTablePage(std::uint32_t s, std::uint32_t e, std::uint32_t page, const std::uint8_t* src);

    std::uint32_t m_PartDataStart[kParts];
    std::uint32_t m_PartStart[kParts];
    std::uint32_t m_PartEnd[kParts];
    std::uint32_t m_PartLength[kParts];
    std::uint32_t m_PartStyle[kParts];
    std::uint32_t m_PartMaxBB[kParts];
    bool m_PartNoPadding[kParts];
    bool m_no_padding_used;  // some partition has NO PADDING: lookups by data-file range
    std::uint8_t* m_pBBTablePage[MAX_SOCKET_NUM];
    std::uint32_t m_BBTablepages;
    std::uint32_t m_BBTablepagesPerBlock;
    std::int32_t m_BBTPageRead[MAX_SOCKET_NUM];
    std::uint8_t* m_BadBlockInfo_p;
    std::uint32_t m_BBMarkLocation;
    std::uint16_t m_bbmarkmask;
    std::uint32_t m_BBMapBlock;
    std::uint8_t* m_pImagePage;
    std::uint32_t m_map_part;  // first used partition of style 2 or 3; kParts: none
    bool m_disturb;            // a used partition of style 0 or 3
};

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(const BB_SCHEME_PARAMS& p)
    : BadBlockMgr(p),
      m_PartDataStart{},
      m_PartStart{},
      m_PartEnd{},
      m_PartLength{},
      m_PartStyle{},
      m_PartMaxBB{},
      m_PartNoPadding{},
      m_no_padding_used(false),
      m_pBBTablePage{},
      m_BBTablepages(0),
      m_BBTablepagesPerBlock(1),
      m_BBTPageRead{-1, -1, -1, -1},
      m_BadBlockInfo_p(nullptr),
      m_BBMarkLocation(0),
      m_bbmarkmask(0xFF00),
      m_BBMapBlock(kNone),
      m_pImagePage(nullptr),
      m_map_part(kParts),
      m_disturb(false) {
    dbgprintf("BBMgr_MixedStyleMPF: construct\n");
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() {
    dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) FreeHostBuffer(m_pBBTablePage[s]);
    FreeHostBuffer(m_BadBlockInfo_p);
    FreeHostBuffer(m_pImagePage);
}


void BBMgr_MixedStyleMPF::ReadSettings() {
    char name[64];
    auto get = [&](const char* format, std::uint32_t n, std::uint32_t* out) {
        std::snprintf(name, sizeof name, format, static_cast<int>(n + 1u));
        unsigned long v = 0;
        if (!m_prog_api_p->SFValueGet(name, &v)) return false;
        *out = static_cast<std::uint32_t>(v);
        return true;
    };
    m_no_padding_used = false;
    for (std::uint32_t n = 0; n < kParts; ++n) {
        m_PartStart[n] = kNone;
        m_PartEnd[n] = kNone;
        m_PartLength[n] = 0;
        get("QMP Partition %d Start", n, &m_PartStart[n]);
        get("QMP Partition %d End", n, &m_PartEnd[n]);
        get("QMP Partition %d Length", n, &m_PartLength[n]);
        std::uint32_t style = 0, maxbb = 0, attribute = 0;
        const bool hasStyle = get("QMP Partition %d Style", n, &style);
        const bool hasMax = get("QMP Partition %d maxBB", n, &maxbb);
        const bool hasAttr = get("QMP Partition %d Attribute", n, &attribute);
        m_PartNoPadding[n] = false;
        if (hasStyle && style == kNone) {
            m_PartStyle[n] = kNone;
        } else if (hasAttr && (attribute & 0xFFu) != 0xFFu) {
            m_PartStyle[n] = attribute & 0x7Fu;
            m_PartNoPadding[n] = (attribute & kNoPadding) != 0;
        } else {
            m_PartStyle[n] = 1;
        }
        const std::uint32_t start = m_PartStart[n], end = m_PartEnd[n];
        if (hasMax && maxbb == kNone) m_PartMaxBB[n] = kNone;
        else if (hasAttr && (attribute >> 16) != 0xFFFFu) m_PartMaxBB[n] = attribute >> 16;
        else if (m_PartStyle[n] == 0) m_PartMaxBB[n] = end - start;
        else if (m_PartStyle[n] == 3) m_PartMaxBB[n] = end == start ? 0 : end - start - 1u;
        else m_PartMaxBB[n] = end - start - m_PartLength[n] + 1u;
        m_PartDataStart[n] = start;
        if (IsPartitionUsed(n) && m_PartNoPadding[n]) m_no_padding_used = true;
    }
    // The data file leaves out the unused tail of a NO PADDING partition.
    for (std::uint32_t j = 0; j < kParts; ++j) {
        if (!IsPartitionUsed(j) || !m_PartNoPadding[j]) continue;
        const std::uint32_t size = m_PartEnd[j] - m_PartStart[j] + 1u;
        for (std::uint32_t k = 0; k < kParts; ++k)
            if (IsPartitionUsed(k) && m_PartStart[k] > m_PartStart[j])
                m_PartDataStart[k] -= size - m_PartLength[j];
    }
}

void BBMgr_MixedStyleMPF::Initialize() {
    dbgprintf("BBMgr_MixedStyleMPF built %s %s\n", __DATE__, __TIME__);
    BadBlockMgr::Initialize();
    m_BBMapBlock = kNone;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        HostBuffer(m_pBBTablePage[s], m_page_buf_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kMallocMsg);
    // One image page buffer for the life of the object.
    HostBuffer(m_pImagePage, m_page_buf_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kMallocMsg);
    ReadSettings();
    m_map_part = kParts;
    m_disturb = false;
    for (std::uint32_t n = 0; n < kParts; ++n) {
        if (!IsPartitionUsed(n)) continue;
        // The maps and table reads address the partition's blocks up to End.
        if (m_PartEnd[n] >= m_dev_blocks && m_PartEnd[n] != kNone)
            BB_THROW(EXC_GENERAL, "Partition End Address exceeds device size.");
        PostLine("Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) %sstyle = "
             "0x%X, maxBB = #%d [IN BLOCK]\n",
             static_cast<int>(n), m_PartStart[n], m_PartEnd[n], m_PartLength[n],
             static_cast<int>(m_PartDataStart[n]), m_PartNoPadding[n] ? "NO PADDING " : "",
             m_PartStyle[n], static_cast<int>(m_PartMaxBB[n]));
        const std::uint32_t style = m_PartStyle[n];
        if ((style == 2 || style == 3) && m_map_part == kParts) m_map_part = n;
        if (style == 0 || style == 3) m_disturb = true;
    }
    PostLine("style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not "
         "supportted!\n");
    FlashProgAPI& host = *m_prog_api_p;
    for (std::uint32_t b = 0; b < NumBlocksProgGet(); ++b) {
        const std::uint32_t p = FindPartition(b);
        if (p == kParts) {
            host.BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
            host.BlockEnableUpdate();
        } else if (m_PartStyle[p] == 2 || m_PartStyle[p] == 3) {
            m_BBMapBlock = b;
            dbgprintf("Found BBMAP block, setting program flag for block #%d\n", static_cast<int>(b));
            host.BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
            host.BlockEnableUpdate();
        }
    }
    HostBuffer(m_BadBlockInfo_p, m_dev_blocks, EXC_ASSERT, __LINE__, HOST_FILE,
               "assert failed: m_BadBlockInfo_p");
    m_bbmarkmask = 0xFF00;
    m_BBMarkLocation = m_page_buf_sz_bytes / kSector * kSector - 15u;
    if (m_dev_word_size == 2)
        PostLine("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
             "remapping function under 16bit mode.\n");
    const std::uint32_t perPage = 4u * m_mainarea_sz_bytes;
    m_BBTablepagesPerBlock = (m_dev_blocks + perPage - 1u) / perPage;
    if (m_map_part < kParts) m_BBTablepages = m_BBTablepagesPerBlock * m_PartLength[m_map_part];
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n",
              static_cast<int>(m_BBTablepagesPerBlock), static_cast<int>(m_BBTablepages));
    PostLine("BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
         static_cast<int>((m_BBMarkLocation - m_page_size) / m_dev_word_size),
         static_cast<unsigned>(m_bbmarkmask));
}

std::uint32_t BBMgr_MixedStyleMPF::FindPartition(std::uint32_t blk) const {
    for (std::uint32_t n = 0; n < kParts; ++n) {
        if (!IsPartitionUsed(n)) continue;
        const std::uint32_t start = m_PartStart[n], end = m_PartEnd[n], length = m_PartLength[n];
        const std::uint64_t d = m_PartDataStart[n];
        if (m_no_padding_used) {
            // By the data-file range alone: a lowered data start lies below Start.
            const std::uint64_t size = static_cast<std::uint64_t>(end) - start + 1u;
            const std::uint64_t first = m_PartStyle[n] == 2 ? d + size - length : d;
            if (blk >= first && blk < first + length) return n;
            continue;
        }
        if (blk < start || blk > end) continue;
        if (m_PartStyle[n] == 2 ? blk > end - length : blk >= d && blk < d + length) return n;
    }
    return kParts;
}

bool BBMgr_MixedStyleMPF::Exchanging() const {
    if (m_BBMapBlock == kNone) return false;
    const std::uint32_t* op = m_prog_api_p->CurOpPtrGet();
    return op != nullptr && (*op == kOpProgram || *op == kOpProgramVerify);
}

std::uint32_t BBMgr_MixedStyleMPF::Exchanged(std::uint32_t blk) const {
    if (blk == 0) return m_BBMapBlock;
    if (blk == m_BBMapBlock) return 0;
    return blk;
}

bool BBMgr_MixedStyleMPF::Listed(std::uint32_t s, std::uint32_t blk) const {
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
        if (m_bad_blk_list[s][i].block == blk) return true;
    return false;
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (Exchanging()) blk = Exchanged(blk);
    const std::uint32_t p = FindPartition(blk);
    if (p == kParts) BB_THROW(EXC_ADDR_RANGE, nullptr);
    const std::uint32_t e = blk + m_PartStart[p] - m_PartDataStart[p];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = e;
    switch (m_PartStyle[p]) {
        case 0:
        case 3: return;
        case 1: BlockNumTranslate_Skip(e, phys, m_PartStart[p]); return;
        case 2: Skip_Rev(e, phys, m_PartEnd[p]); return;
        default: BB_THROW(EXC_ADDR_RANGE, nullptr);
    }
}

void BBMgr_MixedStyleMPF::Skip_Rev(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t end) {
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t x = blk, hi = end, j = 0;
        do {
            j = 0;
            for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                const std::uint32_t b = m_bad_blk_list[s][i].block;
                if (b >= x && b <= hi) ++j;
            }
            hi = x - 1u;
            x -= j;
        } while (j != 0 && x < m_dev_blocks);
        phys[s] = x;
        if (x >= m_dev_blocks && (active >> s & 1u) != 0) BB_THROW(EXC_ADDR_RANGE, nullptr);
    }
}

void BBMgr_MixedStyleMPF::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (Exchanging() && (blk == 0 || blk == m_BBMapBlock)) {
        blk = Exchanged(blk);
        mode = DATA_COMMON;
        const std::uint64_t offset = (static_cast<std::uint64_t>(blk) * m_pages_per_blk + page) *
                                     m_page_sz_bytes;
        std::uint8_t* p = ImageRead(static_cast<std::uint32_t>(offset), m_pImagePage, m_page_sz_bytes,
                                    static_cast<std::uint16_t>(__LINE__), HOST_FILE);
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = p;
    } else {
        BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    }
    const std::uint32_t p = FindPartition(blk);
    if (p == kParts) return;
    const std::uint32_t e = blk + m_PartStart[p] - m_PartDataStart[p];
    const std::uint32_t style = m_PartStyle[p];
    if (style == 0 || style == 3)
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            if (Listed(s, e)) {
                data[s] = nullptr;
                mode = DATA_PER_DUT;
            }
    if ((style != 2 && style != 3) ||
        static_cast<std::uint64_t>(page) * 4u * m_mainarea_sz_bytes > m_dev_blocks)
        return;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (data[s] == nullptr) continue;
        BuildTablePage(s, e, page, data[s]);
        data[s] = m_pBBTablePage[s];
        mode = DATA_PER_DUT;
    }
}

void BBMgr_MixedStyleMPF::BuildTablePage(std::uint32_t s, std::uint32_t e, std::uint32_t page,
                                         const std::uint8_t* src) {
    std::uint8_t* buf = m_pBBTablePage[s];
    std::memcpy(buf, src, m_page_sz_bytes);
    BBMgr_SwapEndian(buf, 0, nullptr, 0);
    std::memcpy(buf + kSignatureAt,
                e + 1u == m_dev_blocks ? codes::mtd::kMainSignature : codes::mtd::kMirrorSignature,
                codes::mtd::kSignatureBytes);
    const std::uint32_t sectors = m_page_buf_sz_bytes / kSector;
    for (std::uint32_t i = 0; i < sectors; ++i) std::memset(buf + kSector * i, 0xFF, kSectorData);
    if (sectors > 1) buf[kVersionAt] = codes::mtd::kVersion;
    const std::uint64_t first = static_cast<std::uint64_t>(page) * 4u * m_mainarea_sz_bytes;
    const std::uint64_t past = first + static_cast<std::uint64_t>(sectors) * kBlocksPerSector;
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        if (b >= first && b < past && b < m_dev_blocks)
            codes::mtd::MarkBad(buf, codes::mtd::kSectored, static_cast<std::uint32_t>(b - first));
    }
    for (std::uint32_t i = 0; i < sectors; ++i)
        codes::Compute512_ReedSolomon(buf + kSector * i, buf + kSector * i + kParityAt);
    BBMgr_SwapEndian(buf, 0, nullptr, 0);
}

bool BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t count[kParts] = {};
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            for (std::uint32_t n = 0; n < kParts; ++n)
                if (IsPartitionUsed(n) && m_PartStart[n] <= b && b <= m_PartEnd[n]) {
                    ++count[n];
                    break;
                }
        }
        for (std::uint32_t n = 0; n < kParts; ++n) {
            if (!IsPartitionUsed(n) || count[n] <= m_PartMaxBB[n]) continue;
            PostLine("There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                 static_cast<int>(count[n]), static_cast<int>(n), static_cast<int>(s),
                 static_cast<int>(m_PartMaxBB[n]));
            if (!m_prog_api_p->SktFailReport(AlgorithmTypes::BBSTYLE, static_cast<std::uint8_t>(1u << s),
                                             0, 1))
                return true;
        }
    }
    return false;
}

// ---- table read-back -------------------------------------------------------------------------

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_BBTPageRead[s] = -1;
    if (m_BadBlockInfo_p != nullptr) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& blk, int& page) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_BBTablepages || m_map_part == kParts)
        return 0;
    const std::uint32_t q = static_cast<std::uint32_t>(index);
    const std::uint32_t n = m_map_part;
    const std::uint32_t first = m_PartStyle[n] == 3 ? m_PartStart[n] : m_PartEnd[n] - m_PartLength[n] + 1u;
    page = static_cast<int>(q % m_BBTablepagesPerBlock);
    blk = static_cast<int>(first + q / m_BBTablepagesPerBlock);
    dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage %d: block %d page %d\n", index, blk, page);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_BBTablepages) return 0;
    const std::uint32_t inBlock = static_cast<std::uint32_t>(index) % m_BBTablepagesPerBlock;
    const std::uint64_t first = static_cast<std::uint64_t>(inBlock) * 4u * m_mainarea_sz_bytes;
    const std::uint32_t sectors = m_page_buf_sz_bytes / kSector;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || pages[s] == nullptr) continue;
        std::uint8_t* buf = m_pBBTablePage[s];
        std::memset(buf, 0xFF, m_page_buf_sz_bytes);
        for (std::uint32_t k = 0; k < m_page_sz_bytes; ++k)
            buf[k] = codes::mtd::EntryByte(pages[s], k, m_dev_word_size);
        BBMgr_SwapEndian(buf, 0, nullptr, 0);
        // The sectors that hold table bytes; the writer signs sector 0 only. A page counts whole
        // or not at all, so that a damaged sector cannot leave part of a table adopted.
        std::uint32_t used = 0;
        while (used < sectors && m_dev_blocks >= first + std::uint64_t(used) * kBlocksPerSector) ++used;
        if (used == 0) continue;
        if (codes::mtd::SignatureAt(buf + kSignatureAt) == codes::mtd::Copy::None) {
            dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
            continue;
        }
        bool parity = true;
        for (std::uint32_t i = 0; i < used && parity; ++i) {
            std::uint8_t ecc[10];
            codes::Compute512_ReedSolomon(buf + kSector * i, ecc);
            parity = std::memcmp(ecc, buf + kSector * i + kParityAt, sizeof ecc) == 0;
        }
        if (!parity) {
            dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
            continue;
        }
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        for (std::uint32_t i = 0; i < used; ++i)
            for (std::uint32_t j = 0; j < kSectorData; ++j) {
                const std::uint8_t v = buf[kSector * i + j];
                for (std::uint32_t pair = 0; pair < 4 && v != 0xFF; ++pair) {
                    const std::uint64_t b = first + std::uint64_t(i) * kBlocksPerSector + 4u * j + pair;
                    if ((v >> (2 * pair) & 3u) != 3u && b < m_dev_blocks)
                        m_BadBlockInfo_p[b] = static_cast<std::uint8_t>(m_BadBlockInfo_p[b] | bit);
                }
            }
        if (static_cast<std::int32_t>(inBlock) > m_BBTPageRead[s])
            m_BBTPageRead[s] = static_cast<std::int32_t>(inBlock);
    }
    return 1;
}

int BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(std::uint8_t* table) {
    if (table == nullptr || m_BadBlockInfo_p == nullptr) return 0;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active >> s & 1u) != 0 &&
            m_BBTPageRead[s] < static_cast<std::int32_t>(m_BBTablepagesPerBlock) - 1)
            return 0;
    std::memcpy(table, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

}  // namespace

BBM_REGISTER_SCHEME(156, "Mixed style Multiple Partition", "..\\BBMgr_MixedStyleMPF", &BBMgr_MixedStyleMPF::Construct)
