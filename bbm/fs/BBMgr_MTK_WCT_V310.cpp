// "MTK WCT/SE2/CS5 Style V310" (ID 232): MediaTek FDM 0x500 images whose IM file (header, boot
// and image tables, control information) says where every block goes. Per socket: logical
// block 0 (the dummy block) on the last good block, boot entry 0 on the first good blocks, the
// other boot entries and the code images on the listed physical blocks, file-system regions by
// the FDM5 group rules. The BRLYT, CBR, list, space, block-list and patched mapping-table pages
// are rebuilt per socket in the controller's 528-byte sectors with the V310 BCH; every other
// page is the image's, rearranged into sectors. Bad blocks are read by the BI check at column
// 512 of page 0; the dummy block's re-mark tells a programmed device from a fresh one.
//
// Every IM value is checked before it sizes a buffer or indexes a table: a hostile image ends
// Initialize with 553, never with an overrun.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbm/SocketBuffers.h"
#include "bbm/codes/MtkV310Bch.h"
#include "bbm/frames/QualcommBase.h"
#include "bbm/fs/SocketReport.h"
#include "bbm/fs/WctPages.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_MTK_WCT_V310";
constexpr const char* kImError = "IM File Error.\n";
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kList = 0x01, kFirstFs = 0x04, kUImage = 0x10, kListFromPage1 = 0x20,
                        kRotate = 0x40, kBImage = 0x80;
constexpr std::uint32_t kImHeaderBytes = 48;
constexpr std::uint32_t kEntryBytes = 16;   // tImage
constexpr std::uint32_t kBrlytRecord = 20;  // BRLYT boot record
constexpr std::uint32_t kSector = 512;      // data bytes of a controller sector
constexpr std::uint32_t kFdm = 16;          // spare bytes of a controller sector
constexpr std::uint32_t kMaxGroups = 256;   // group numbers are 8-bit
constexpr std::uint32_t kMaxRegions = 256;  // the record's region number is 8-bit
const char kRemarkPattern[] = "REMARKED BLOCK";

struct TImage {
    std::uint32_t start, size, flags, reserved;
};
struct RemapRecord {
    std::uint32_t start, end, last;  // pages
};

// One file-system region as the IM file gives it.
struct Region {
    std::uint32_t image;   // index of its file-system image
    std::uint32_t index;   // region number within the image
    std::uint32_t first;   // first image block (the header's)
    wctpages::Fmd5RegionHeader h;
    std::uint32_t tableBlocks;  // t
    std::uint32_t tablePages;   // ceil(T / main bytes)
    std::uint32_t* phys;        // physical-block table
    std::uint8_t* table[BadBlockMgr::MAX_SOCKET_NUM];  // the mapping table as raw pages
};

}  // namespace

class BBMgr_MTK_WCT_V310 : public BBMgr_Qualcomm {
public:
    static std::uint16_t GOOD_BI[2];
    static const std::uint32_t BI_OFFSET[2];

    explicit BBMgr_MTK_WCT_V310(const BB_SCHEME_PARAMS& p) : BBMgr_Qualcomm(p) {}
    ~BBMgr_MTK_WCT_V310() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_WCT_V310>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_blk_bad_max; }
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_MarkQueryPage(int index, int blk, int& page, std::uint16_t* data, std::uint16_t* mask) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int blk, std::uint16_t* result) override;
    int BB_MarkGetNumPages(int) override { return 2; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

private:
    [[noreturn]] void Refuse(std::uint16_t line, const char* msg) const { Throw(EXC_GENERAL, line, kFile, msg); }
    template <class T>
    void Take(T*& buf, std::uint64_t bytes, int line, const char* msg);
    void GetImageData(std::uint64_t offset, std::uint8_t* dst, std::uint32_t size, bool mainOnly, bool swap16);
    std::uint32_t Image32(std::uint64_t offset, bool mainOnly);
    void ReadTable(std::uint32_t offset, std::uint32_t count, TImage*& table, int line);
    void CheckEntry(const TImage& e, bool listed) const;
    void InitCodeData();
    void InitFSData();
    template <class Fn>
    void WalkRegions(Fn f);
    void ReadRemarkSettings();
    void FreeRegions();

    bool Place(std::uint32_t s);
    bool Fail(std::uint32_t s, const char* line);  // true: the host said stop
    bool MakeLastGoodBlockTable(std::uint32_t s);
    bool BadBlockOverNum(std::uint32_t s, const TImage& e);
    bool MakeBootRemapTable(std::uint32_t s);
    bool MakeCodeRemapTable(std::uint32_t s);
    bool MakeFSRemapTable(std::uint32_t s);
    bool NotEnough(std::uint32_t s);

    bool Bad(std::uint32_t s, std::uint32_t b) const { return b >= m_dev_blocks || m_bBadBlk[s][b] != 0; }
    bool LastIsB() const { return m_codeImageCnt > 0 && (mImage[m_codeImageCnt - 1].flags & kBImage) != 0; }
    void ConvertFormat(const std::uint8_t* src, std::uint8_t* dst) const;
    void AddEcc(std::uint8_t* page) const;
    bool Build(std::uint32_t s, std::uint32_t blk, std::uint32_t page, std::uint8_t* work);
    void MakeBRLYTPage(std::uint32_t s, std::uint8_t* p) const;
    void MakeListPage(std::uint32_t s, std::uint8_t* p) const;
    void MakeSpacePage(std::uint32_t s, std::uint8_t* p) const;
    bool MakeMappingTablePage(std::uint32_t s, std::uint32_t blk, std::uint32_t page, std::uint8_t* p) const;
    bool FsTablePage(std::uint32_t s, std::uint32_t blk, std::uint32_t page, std::uint8_t* p);
    void DummyPage(std::uint32_t page, std::uint8_t* p) const;

    // ---- members, in this order ----
    std::uint8_t* m_BIResult[2] = {};
    std::uint8_t m_bFreshDevice = 0;
    const char* m_remarkPattern = nullptr;
    SocketBlockMap m_dwBlockMap;
    SocketBlockMap m_dwRemapIdxMap;
    std::uint8_t* m_bBadBlk[MAX_SOCKET_NUM] = {};
    SocketPageBuffers m_pPageBuf;
    std::uint8_t* m_pWorkPage = nullptr;
    std::uint32_t m_bootCount = 0, m_imageCount = 0;
    TImage* mBoot = nullptr;
    TImage* mImage = nullptr;
    std::uint32_t m_codeImageCnt = 0;
    std::int32_t m_UImageIdx = -1;
    std::uint32_t m_fsImageCnt = 0;
    std::uint32_t m_ctrlSize = 0;
    std::uint32_t* m_ctrlBuf = nullptr;  // the count, then phyBlkIdx
    const std::uint32_t* phyBlkIdx = nullptr;
    RemapRecord* m_bootRemap[MAX_SOCKET_NUM] = {};
    RemapRecord* m_codeRemap[MAX_SOCKET_NUM] = {};
    std::uint32_t m_bootRegionPage[MAX_SOCKET_NUM] = {};
    std::uint32_t m_mainRegionPage[MAX_SOCKET_NUM] = {};
    std::uint32_t m_cbrPrevBlk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_cbrStartBlk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_cbrLastBlk[MAX_SOCKET_NUM] = {};
    std::uint32_t m_normalCBRBlockCount = kNone;
    Region* m_regions = nullptr;
    std::uint32_t m_regionCnt = 0;
    std::uint32_t* m_fsTableBytes[MAX_SOCKET_NUM] = {};
    wctpages::FmdRemapRecord* m_records = nullptr;  // one region's replacements (scratch)
    char* m_remarkBuf = nullptr;
    std::int32_t m_pageRegion = -1;  // the region PageDataGet found on page 0 of a table block
};

std::uint16_t BBMgr_MTK_WCT_V310::GOOD_BI[2] = {0xFFFF, 0x1234};
const std::uint32_t BBMgr_MTK_WCT_V310::BI_OFFSET[2] = {0x200, 0x200};

BBM_REGISTER_SCHEME(232, "MTK WCT/SE2/CS5 Style V310", "..\\BBMgr_MTK_WCT_V310", &BBMgr_MTK_WCT_V310::Construct)

void BBMgr_MTK_WCT_V310::FreeRegions() {
    for (std::uint32_t r = 0; m_regions != nullptr && r < m_regionCnt; ++r) {
        FreeHostBuffer(m_regions[r].phys);
        for (std::uint8_t*& t : m_regions[r].table) FreeHostBuffer(t);
    }
    FreeHostBuffer(m_regions);
    m_regionCnt = 0;
}

BBMgr_MTK_WCT_V310::~BBMgr_MTK_WCT_V310() {
    FreeRegions();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_bBadBlk[s]);
        FreeHostBuffer(m_bootRemap[s]);
        FreeHostBuffer(m_codeRemap[s]);
        FreeHostBuffer(m_fsTableBytes[s]);
    }
    for (std::uint8_t*& b : m_BIResult) FreeHostBuffer(b);
    FreeHostBuffer(m_pWorkPage);
    FreeHostBuffer(mBoot);
    FreeHostBuffer(mImage);
    FreeHostBuffer(m_ctrlBuf);
    FreeHostBuffer(m_records);
    FreeHostBuffer(m_remarkBuf);
}

template <class T>
void BBMgr_MTK_WCT_V310::Take(T*& buf, std::uint64_t bytes, int line, const char* msg) {
    FreeHostBuffer(buf);  // sizes follow the image: a repeated Initialize takes them anew
    if (bytes == 0 || bytes > 0xFFFFFFFFu) Throw(EXC_NO_MEMORY, static_cast<std::uint16_t>(line), kFile, msg);
    HostBuffer(buf, static_cast<std::uint32_t>(bytes), EXC_NO_MEMORY, line, kFile, msg);
}

// ---- image access ---------------------------------------------------------------------------

void BBMgr_MTK_WCT_V310::GetImageData(std::uint64_t offset, std::uint8_t* dst, std::uint32_t size, bool mainOnly,
                                      bool swap16) {
    const std::uint64_t limit = std::uint64_t{m_dev_blocks} * m_pages_per_blk * m_page_sz_bytes;
    if (offset >= limit || dst == nullptr || size == 0) {
        dbgprintf("offset %d pbuf 0x%X size %d\n", static_cast<int>(offset),
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(dst)), static_cast<int>(size));
        Refuse(__LINE__, "Invalid parameter for GetImageData.\n");
    }
    auto chunk = [&](std::uint64_t at, std::uint8_t* to, std::uint32_t n) {
        if (at + n > 0xFFFFFFFFu) Refuse(__LINE__, "Size unmatch.\n");
        std::uint8_t* p = to;
        if (m_prog_api_p->ImageBufGet(static_cast<std::uint32_t>(at), &p, n) < n || p == nullptr)
            Refuse(__LINE__, "Size unmatch.\n");
        if (p != to) std::memmove(to, p, n);
    };
    if (mainOnly) {
        std::uint64_t at = offset;
        std::uint32_t done = 0;
        while (done < size) {
            const std::uint64_t col = at % m_page_sz_bytes;
            if (col >= m_mainarea_sz_bytes) {  // in a spare area: on at the next page's main area
                at += m_page_sz_bytes - col;
                continue;
            }
            const std::uint32_t room = static_cast<std::uint32_t>(m_mainarea_sz_bytes - col);
            const std::uint32_t n = size - done < room ? size - done : room;
            chunk(at, dst + done, n);
            done += n;
            at += n;
        }
    } else {
        chunk(offset, dst, size);
    }
    if (swap16 && m_dev_word_size == 2) wctpages::SwapPairs(dst, size & ~1u);
}

std::uint32_t BBMgr_MTK_WCT_V310::Image32(std::uint64_t offset, bool mainOnly) {
    std::uint8_t w[4];
    GetImageData(offset, w, 4, mainOnly, true);
    return GetLE32(w);
}

void BBMgr_MTK_WCT_V310::ReadTable(std::uint32_t offset, std::uint32_t count, TImage*& table, int line) {
    Take(table, kEntryBytes * std::uint64_t{count == 0 ? 1u : count}, line, "No memory for the IM tables");
    std::memset(table, 0, kEntryBytes * (count == 0 ? 1u : count));
    if (count == 0) return;
    std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(table);
    GetImageData(offset, raw, kEntryBytes * count, true, true);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = raw + kEntryBytes * i;
        const TImage e{GetLE32(p), GetLE32(p + 4), GetLE32(p + 8), GetLE32(p + 12)};
        table[i] = e;
    }
}

// An entry's blocks (and the block after them, which the block-list pages name) inside the
// device; its reserve at most the device.
void BBMgr_MTK_WCT_V310::CheckEntry(const TImage& e, bool listed) const {
    if (std::uint64_t{e.start} + e.size + (listed ? 1u : 0u) > m_dev_blocks || e.reserved > m_dev_blocks)
        Refuse(__LINE__, kImError);
}

// ---- Initialize -----------------------------------------------------------------------------

void BBMgr_MTK_WCT_V310::Initialize() {
    BadBlockMgr::Initialize();
    GOOD_BI[1] = 0x1234;  // one job's setting does not carry into the next
    m_bFreshDevice = 0;
    for (std::uint8_t*& b : m_BIResult) {
        Take(b, m_dev_blocks, __LINE__, "No memory for the BI results");
        std::memset(b, 0, m_dev_blocks);
    }
    FlashProgAPI* api = m_prog_api_p;
    for (std::uint32_t b = 0; b < NumBlocksProgGet(); ++b) api->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    // The sector layout takes 16 spare bytes per 512 main bytes.
    const std::uint32_t M = m_mainarea_sz_bytes, P = m_pages_per_blk;
    if (M < kSector || M % kSector != 0 || m_spare_sz_bytes < kFdm * (M / kSector))
        Refuse(__LINE__, "IM File is unmatch with device");

    std::uint8_t h[kImHeaderBytes];
    GetImageData(0, h, sizeof h, true, true);
    const std::uint32_t pageSize = GetLE16(h), blockSize = GetLE16(h + 2), ioWidth = h[8];
    const std::uint32_t featureSet = h[9] | (h[10] << 8) | (static_cast<std::uint32_t>(h[11]) << 16);
    const std::uint32_t fdmVer = GetLE16(h + 12), eccVer = GetLE16(h + 14), imexVer = GetLE32(h + 16);
    const std::uint32_t bootAt = GetLE32(h + 32), imageAt = GetLE32(h + 36), ctrlAt = GetLE32(h + 40);
    m_bootCount = GetLE16(h + 44);
    m_imageCount = GetLE16(h + 46);
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() pageSize %d fdmVer %d \n", static_cast<int>(pageSize),
              static_cast<int>(fdmVer));
    if (featureSet != 0 || fdmVer != 0x500 || eccVer != 3 || imexVer != 1) {
        dbgprintf("IM File is not supported. FeatureSet 0x%X FDMVer 0x%X ECCVer 0x%X IMEXVer 0x%X\n", featureSet,
                  fdmVer, eccVer, imexVer);
        Refuse(__LINE__, "IM File is not supported");
    }
    if (blockSize != M * P / 1024u || pageSize != M || ioWidth != m_dev_width) {
        dbgprintf("IM File is unmatch with device. blockSize 0x%X pageSize 0x%X ioWidth 0x%X\n", blockSize, pageSize,
                  ioWidth);
        Refuse(__LINE__, "IM File is unmatch with device");
    }

    ReadTable(bootAt, m_bootCount, mBoot, __LINE__);
    ReadTable(imageAt, m_imageCount, mImage, __LINE__);
    m_codeImageCnt = m_imageCount;
    for (std::uint32_t i = 0; i < m_imageCount; ++i)
        if ((mImage[i].flags & kFirstFs) != 0) {
            m_codeImageCnt = i;
            break;
        }
    m_fsImageCnt = m_imageCount - m_codeImageCnt;
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_codeImageCnt %d m_fsImageCnt %d \n",
              static_cast<int>(m_codeImageCnt), static_cast<int>(m_fsImageCnt));
    // The BRLYT page holds a 20-byte record per boot entry (start and end page at 8 .. 15), the
    // list page a 16-byte one per code image from byte 36 + 16 (start and end page).
    if (m_bootCount > 0 && kBrlytRecord * (m_bootCount - 1u) + 16u > M) Refuse(__LINE__, kImError);
    if (m_codeImageCnt > 1 && 44u + 16u * (m_codeImageCnt - 1u) > M) Refuse(__LINE__, kImError);
    for (std::uint32_t i = 0; i < m_bootCount; ++i) CheckEntry(mBoot[i], false);
    for (std::uint32_t i = 0; i < m_imageCount; ++i)
        CheckEntry(mImage[i], i >= 1 && i < m_codeImageCnt && (mImage[i].flags & (kList | kRotate)) != 0);

    m_ctrlSize = Image32(ctrlAt, true);
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_ctrlInfo.size %d\n", static_cast<int>(m_ctrlSize));
    if (m_ctrlSize > m_dev_blocks) Refuse(__LINE__, kImError);
    Take(m_ctrlBuf, 4ull * (std::uint64_t{m_ctrlSize} + 1u), __LINE__, "No memory for the control info");
    {
        std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(m_ctrlBuf);
        GetImageData(ctrlAt, raw, 4u * (m_ctrlSize + 1u), true, true);
        for (std::uint32_t i = 0; i <= m_ctrlSize; ++i) m_ctrlBuf[i] = GetLE32(raw + 4 * i);
    }
    phyBlkIdx = m_ctrlBuf + 1;
    for (std::uint32_t i = 0; i < m_ctrlSize; ++i)
        if (phyBlkIdx[i] >= m_dev_blocks) Refuse(__LINE__, kImError);
    if (m_ctrlSize > 0) dbgprintf("m_ctrlInfo.phyBlkIdx[0] %d\n", static_cast<int>(phyBlkIdx[0]));
    if (m_ctrlSize > 461) dbgprintf("m_ctrlInfo.phyBlkIdx[461] %d\n", static_cast<int>(phyBlkIdx[461]));

    m_UImageIdx = -1;
    m_normalCBRBlockCount = kNone;
    FreeRegions();  // a repeated Initialize reads them anew
    if (m_codeImageCnt > 0) InitCodeData();
    if (m_fsImageCnt > 0) InitFSData();

    m_dwBlockMap.Take(*this, __LINE__, kFile);
    m_dwRemapIdxMap.Take(*this, __LINE__, kFile, "No memory for the remap index map");
    m_pPageBuf.Take(*this, m_page_sz_bytes, __LINE__, kFile);
    Take(m_records, (std::uint64_t{m_blk_bad_max} + 1u) * sizeof(wctpages::FmdRemapRecord), __LINE__,
         "No memory for the remap records");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_dwBlockMap.Reset(s);
        m_dwRemapIdxMap.Reset(s);
        m_pPageBuf.Blank(s);
        Take(m_bBadBlk[s], m_dev_blocks, __LINE__, "No memory for the block states");
        std::memset(m_bBadBlk[s], 0, m_dev_blocks);
        const std::uint32_t boots = m_bootCount == 0 ? 1 : m_bootCount, codes = m_codeImageCnt == 0 ? 1 : m_codeImageCnt;
        Take(m_bootRemap[s], sizeof(RemapRecord) * std::uint64_t{boots}, __LINE__, "No memory for the remap tables");
        Take(m_codeRemap[s], sizeof(RemapRecord) * std::uint64_t{codes}, __LINE__, "No memory for the remap tables");
        std::memset(m_bootRemap[s], 0, sizeof(RemapRecord) * boots);
        std::memset(m_codeRemap[s], 0, sizeof(RemapRecord) * codes);
        Take(m_fsTableBytes[s], 4ull * m_dev_blocks, __LINE__, "No memory for the remap tables");
        std::memset(m_fsTableBytes[s], 0, 4u * m_dev_blocks);
    }

    for (std::uint32_t i = 0; i < m_bootCount; ++i)
        for (std::uint32_t b = 0; b < mBoot[i].size; ++b) api->BlockEnableSet(BLOCK_LIST_PROGRAM, mBoot[i].start + b, true);
    for (std::uint32_t i = 0; i < m_codeImageCnt; ++i)
        for (std::uint32_t b = 0; b < mImage[i].size; ++b) api->BlockEnableSet(BLOCK_LIST_PROGRAM, mImage[i].start + b, true);
    if (api->BlockEnableGet(BLOCK_LIST_PROGRAM, 0)) Refuse(__LINE__, "DummyBlk shouldn't be programmed!");
    api->BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
    api->BlockEnableUpdate();

    Take(m_pWorkPage, m_page_sz_bytes, __LINE__, "No memory for the work page");
    std::memset(m_pWorkPage, 0xFF, m_page_sz_bytes);
    ReadRemarkSettings();
}

void BBMgr_MTK_WCT_V310::ReadRemarkSettings() {
    char* text = nullptr;
    if (m_prog_api_p->SFStringGet("MTK: Rmark pattern", &text) && text != nullptr) {
        m_remarkPattern = text;
        dbgprintf("MTK: Rmark pattern: %s\n", text);
    } else {
        Take(m_remarkBuf, sizeof kRemarkPattern, __LINE__, "No memory for the re-mark text");
        std::memcpy(m_remarkBuf, kRemarkPattern, sizeof kRemarkPattern);
        m_remarkPattern = m_remarkBuf;
    }
    unsigned long v = 0;
    if (m_prog_api_p->SFValueGet("MTK: Rmark pattern BI", &v)) {
        GOOD_BI[1] = static_cast<std::uint16_t>(v);
        dbgprintf("MTK: Rmark pattern BI: 0x%X\n", static_cast<unsigned>(GOOD_BI[1]));
    }
}

void BBMgr_MTK_WCT_V310::InitCodeData() {
    const std::uint32_t n = m_codeImageCnt;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t f = mImage[i].flags;
        if ((f & kBImage) != 0 && i + 1 != n) Refuse(__LINE__, "B-Image is not the last code image");
        if ((f & kUImage) != 0) {
            if ((mImage[n - 1].flags & kBImage) != 0) m_UImageIdx = static_cast<std::int32_t>(i);
            else Refuse(__LINE__, "U-Image is not the last code image");
        }
    }
    TImage& cbr = mImage[0];
    m_normalCBRBlockCount =
        Image32(std::uint64_t{cbr.start} * m_pages_per_blk * m_page_sz_bytes + 20u, true);
    dbgprintf("BBMgr_MTK_WCT_V310::InitCodeData() m_normalCBRBlockCount %d\n", static_cast<int>(m_normalCBRBlockCount));
    // The CBR area (twice the count) and its spare area lie on control-info entries.
    if (2ull * m_normalCBRBlockCount > m_ctrlSize || std::uint64_t{cbr.start} + 2ull * m_normalCBRBlockCount > m_dev_blocks)
        Refuse(__LINE__, kImError);
    cbr.reserved = cbr.size;
    cbr.size = 2u * m_normalCBRBlockCount;
}

// Calls f(image index, region index, first block, header, table blocks) for every region of
// every file-system image, each header checked before its values are used.
template <class Fn>
void BBMgr_MTK_WCT_V310::WalkRegions(Fn f) {
    const std::uint64_t blockMain = std::uint64_t{m_pages_per_blk} * m_mainarea_sz_bytes;
    const std::uint64_t B = std::uint64_t{m_pages_per_blk} * m_page_sz_bytes;
    for (std::uint32_t i = m_codeImageCnt; i < m_imageCount; ++i) {
        const std::uint64_t end = std::uint64_t{mImage[i].start} + mImage[i].size;
        std::uint64_t b = mImage[i].start;
        for (std::uint32_t r = 0; b < end; ++r) {
            std::uint8_t raw[wctpages::kRegionHeaderBytes];
            GetImageData(B * b, raw, sizeof raw, false, true);
            const wctpages::Fmd5RegionHeader h = wctpages::ReadRegionHeader(raw);
            const std::uint64_t t = (std::uint64_t{h.mappingTableSize} + blockMain - 1u) / blockMain;
            const std::uint64_t e = b + h.leading + t + h.dataBlkNum;
            // An empty region would never end the walk; groups divide the reserve index.
            if (e > end || e == b || h.groupNum == 0 || h.physicalBlkNum > m_dev_blocks ||
                h.dataBlkNum > h.physicalBlkNum || h.rvdBlkStartAddr > h.physicalBlkNum)
                Refuse(__LINE__, kImError);
            f(i, r, static_cast<std::uint32_t>(b), h, static_cast<std::uint32_t>(t));
            b = e;
        }
    }
}

void BBMgr_MTK_WCT_V310::InitFSData() {
    dbgprintf("BBMgr_MTK_WCT_V310::InitFSData() Start\n");
    if (m_fsImageCnt == 0 || m_codeImageCnt >= m_imageCount) Refuse(__LINE__, "There is no need to make FS.\n");
    FlashProgAPI* api = m_prog_api_p;
    std::uint32_t count = 0;
    WalkRegions([&](std::uint32_t, std::uint32_t, std::uint32_t b, const wctpages::Fmd5RegionHeader& h, std::uint32_t t) {
        for (std::uint32_t x = b + h.leading; x < b + h.leading + t + h.dataBlkNum; ++x)
            api->BlockEnableSet(BLOCK_LIST_PROGRAM, x, true);
        if (++count > kMaxRegions) Refuse(__LINE__, kImError);
    });
    Take(m_regions, sizeof(Region) * std::uint64_t{count}, __LINE__, "No memory for the region headers");
    std::memset(static_cast<void*>(m_regions), 0, sizeof(Region) * count);
    const std::uint64_t B = std::uint64_t{m_pages_per_blk} * m_page_sz_bytes;
    WalkRegions([&](std::uint32_t i, std::uint32_t r, std::uint32_t b, const wctpages::Fmd5RegionHeader& h,
                    std::uint32_t t) {
        Region& g = m_regions[m_regionCnt++];
        g.image = i;
        g.index = r;
        g.first = b;
        g.h = h;
        g.tableBlocks = t;
        g.tablePages = (h.mappingTableSize + m_mainarea_sz_bytes - 1u) / m_mainarea_sz_bytes;
        const std::uint32_t n = h.physicalBlkNum;
        Take(g.phys, 4ull * (n == 0 ? 1u : n), __LINE__, "No memory for the physical-block tables");
        if (n > 0) {
            std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(g.phys);
            GetImageData(B * b + wctpages::kRegionHeaderBytes, raw, 4u * n, false, true);
            for (std::uint32_t k = 0; k < n; ++k) {
                g.phys[k] = GetLE32(raw + 4 * k);
                if ((g.phys[k] >> 8) >= m_dev_blocks) Refuse(__LINE__, kImError);
            }
        }
        for (std::uint32_t k = 0; k < h.dataBlkNum; ++k)
            if ((g.phys[k] & 0xFFu) >= h.groupNum) Refuse(__LINE__, kImError);
        for (std::uint8_t*& tb : g.table) {
            Take(tb, std::uint64_t{g.tablePages == 0 ? 1u : g.tablePages} * m_page_sz_bytes, __LINE__,
                 "No memory for the mapping tables");
            std::memset(tb, 0, std::size_t{g.tablePages == 0 ? 1u : g.tablePages} * m_page_sz_bytes);
        }
    });
}

// ---- placement ------------------------------------------------------------------------------

void BBMgr_MTK_WCT_V310::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_dwBlockMap[s] != nullptr) m_dwBlockMap.Reset(s);
        if (m_dwRemapIdxMap[s] != nullptr) m_dwRemapIdxMap.Reset(s);
        if (m_pPageBuf[s] != nullptr) m_pPageBuf.Blank(s);
        if (m_bBadBlk[s] != nullptr) std::memset(m_bBadBlk[s], 0, m_dev_blocks);
        if (m_fsTableBytes[s] != nullptr) std::memset(m_fsTableBytes[s], 0, 4u * m_dev_blocks);
    }
}

bool BBMgr_MTK_WCT_V310::Fail(std::uint32_t s, const char* line) {
    if (line != nullptr) m_prog_api_p->EvtLogPost(line);
    return !m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
}

bool BBMgr_MTK_WCT_V310::NotEnough(std::uint32_t s) {
    char line[48];
    std::snprintf(line, sizeof line, "Not enough blocks on SKT %d \n", static_cast<int>(SocketNumChange(s + 1)));
    m_prog_api_p->EvtLogPost(line);
    return false;
}

bool BBMgr_MTK_WCT_V310::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
            if (m_bad_blk_list[s][i].block < m_dev_blocks) m_bBadBlk[s][m_bad_blk_list[s][i].block] = 1;
        bool (BBMgr_MTK_WCT_V310::*const steps[])(std::uint32_t) = {
            &BBMgr_MTK_WCT_V310::MakeLastGoodBlockTable, &BBMgr_MTK_WCT_V310::MakeBootRemapTable,
            &BBMgr_MTK_WCT_V310::MakeCodeRemapTable, &BBMgr_MTK_WCT_V310::MakeFSRemapTable};
        for (auto step : steps)
            if (!(this->*step)(s) && Fail(s, nullptr)) return true;
    }
    return false;
}

bool BBMgr_MTK_WCT_V310::MakeLastGoodBlockTable(std::uint32_t s) {
    for (std::uint32_t b = m_dev_blocks; b-- > 0;)
        if (m_bBadBlk[s][b] == 0) {
            m_bBadBlk[s][b] = 1;
            m_dwBlockMap[s][0] = b;
            return true;
        }
    return false;
}

bool BBMgr_MTK_WCT_V310::BadBlockOverNum(std::uint32_t s, const TImage& e) {
    if (e.reserved == 0) return true;
    std::uint32_t bad = 0;
    for (std::uint32_t b = e.start; b < e.start + e.size; ++b)
        if (m_bBadBlk[s][b] != 0) ++bad;
    return bad <= e.reserved || NotEnough(s);
}

bool BBMgr_MTK_WCT_V310::MakeBootRemapTable(std::uint32_t s) {
    std::uint32_t* map = m_dwBlockMap[s];
    std::uint32_t* idx = m_dwRemapIdxMap[s];
    const std::uint64_t P = m_pages_per_blk;
    std::uint32_t j = 0;
    for (std::uint32_t i = 0; i < m_bootCount; ++i) {
        const TImage& e = mBoot[i];
        if (!BadBlockOverNum(s, e)) return false;
        RemapRecord& rec = m_bootRemap[s][i];
        if (i == 0) {
            for (std::uint32_t k = e.start; k < e.start + e.size; ++k) {
                while (j < m_dev_blocks && m_bBadBlk[s][j] != 0) ++j;
                if (j >= m_dev_blocks) return NotEnough(s);
                map[k] = j;
                idx[k] = j;
                ++j;
            }
            if (e.size != 0) {
                const std::uint32_t last = map[e.start + e.size - 1];
                for (std::uint32_t x = 0; x < m_ctrlSize; ++x)
                    if (phyBlkIdx[x] == last) {
                        j = x + 1;
                        break;
                    }
            }
            rec.start = static_cast<std::uint32_t>(e.start * P);
        } else {
            for (std::uint32_t k = e.start; k < e.start + e.size; ++k) {
                while (j < m_ctrlSize && Bad(s, phyBlkIdx[j])) ++j;
                if (j >= m_ctrlSize) return NotEnough(s);
                map[k] = phyBlkIdx[j];
                idx[k] = j;
                ++j;
            }
            rec.start = static_cast<std::uint32_t>((e.size != 0 ? idx[e.start] : j) * P);
        }
        rec.last = static_cast<std::uint32_t>(j * P - 1u);
        const std::uint64_t end = e.reserved != 0 ? rec.start + e.reserved * P : j * P;
        if (end / P > m_dev_blocks) return NotEnough(s);
        rec.end = static_cast<std::uint32_t>(end);
        j = static_cast<std::uint32_t>(end / P);
    }
    m_bootRegionPage[s] = m_bootCount > 1 ? m_bootRemap[s][1].start : 0;
    m_mainRegionPage[s] = m_bootRemap[s][m_bootCount > 0 ? m_bootCount - 1 : 0].end;
    return true;
}

bool BBMgr_MTK_WCT_V310::MakeCodeRemapTable(std::uint32_t s) {
    if (m_codeImageCnt == 0) return true;
    std::uint32_t* map = m_dwBlockMap[s];
    std::uint32_t* idx = m_dwRemapIdxMap[s];
    const std::uint64_t P = m_pages_per_blk;
    std::uint32_t i = static_cast<std::uint32_t>(m_mainRegionPage[s] / P);
    if (mImage[0].size == 0 || mImage[0].reserved == 0) Refuse(__LINE__, "Invalid mImage[0] blocks");
    m_cbrPrevBlk[s] = i - 1u;
    m_cbrStartBlk[s] = i;
    m_cbrLastBlk[s] = i + mImage[0].reserved - 1u;
    for (std::uint32_t n = 0; n < m_codeImageCnt; ++n) {
        const TImage& e = mImage[n];
        if (!BadBlockOverNum(s, e)) return false;
        std::uint64_t a = 0;
        if (n == 0) {
            std::uint64_t spare = std::uint64_t{i} + 2ull * m_normalCBRBlockCount;
            for (std::uint32_t k = e.start; k < e.start + e.size; ++k) {
                if (i >= m_ctrlSize) return NotEnough(s);
                if (!Bad(s, phyBlkIdx[i])) {
                    map[k] = phyBlkIdx[i];
                } else {
                    while (spare < m_ctrlSize && Bad(s, phyBlkIdx[spare])) ++spare;
                    if (spare >= m_ctrlSize) return NotEnough(s);
                    map[k] = phyBlkIdx[spare++];
                }
                idx[k] = i++;
            }
            a = spare;
        } else {
            for (std::uint32_t k = e.start; k < e.start + e.size; ++k) {
                while (i < m_ctrlSize && Bad(s, phyBlkIdx[i])) ++i;
                if (i >= m_ctrlSize) return NotEnough(s);
                map[k] = phyBlkIdx[i];
                idx[k] = i++;
                // The first block ends on the last placed one, the others one place down.
                if ((e.flags & kRotate) != 0 && k != e.start) {
                    std::swap(map[e.start], map[k]);
                    std::swap(idx[e.start], idx[k]);
                }
            }
            a = i;
        }
        RemapRecord& rec = m_codeRemap[s][n];
        const std::uint64_t start = n == 0 ? std::uint64_t{m_cbrStartBlk[s]} * P : std::uint64_t{m_codeRemap[s][n - 1].end} + 1u;
        const std::uint64_t end = e.reserved != 0 ? start + e.reserved * P - 1u : a * P - 1u;
        if ((end + 1u) / P > m_dev_blocks || a > m_dev_blocks) return NotEnough(s);
        rec.start = static_cast<std::uint32_t>(start);
        rec.last = static_cast<std::uint32_t>(a * P - 1u);
        rec.end = static_cast<std::uint32_t>(end);
        i = static_cast<std::uint32_t>((end + 1u) / P);
    }
    return true;
}

bool BBMgr_MTK_WCT_V310::MakeFSRemapTable(std::uint32_t s) {
    if (m_regionCnt == 0) return true;
    dbgprintf("BBMgr_MTK_WCT_V310::MakeFSRemapTable() dut %d Start...\n", static_cast<int>(s));
    if (m_dev_width != 8 && m_dev_width != 16) Refuse(__LINE__, "Unsupported data width.\n");
    std::uint32_t* map = m_dwBlockMap[s];
    const std::uint64_t B = std::uint64_t{m_pages_per_blk} * m_page_sz_bytes;
    const std::uint32_t blockMain = m_pages_per_blk * m_mainarea_sz_bytes;
    for (std::uint32_t r = 0; r < m_regionCnt; ++r) {
        Region& g = m_regions[r];
        const wctpages::Fmd5RegionHeader& h = g.h;
        const std::uint32_t e = g.first + h.leading, t = g.tableBlocks, T = h.mappingTableSize;
        std::uint32_t next[kMaxGroups];
        for (std::uint32_t& x : next) x = h.rvdBlkStartAddr;
        if (g.tablePages > 0)
            GetImageData(B * e, g.table[s], g.tablePages * m_page_sz_bytes, false, false);
        std::uint32_t records = 0;
        for (std::uint32_t k = 0; k < h.dataBlkNum; ++k) {
            const std::uint32_t v = g.phys[k], grp = v & 0xFFu;
            if (!Bad(s, v >> 8)) {
                map[e + t + k] = v >> 8;
                continue;
            }
            std::uint32_t n = next[grp];
            while (n < h.physicalBlkNum && !((g.phys[n] & 0xFFu) == grp && !Bad(s, g.phys[n] >> 8))) ++n;
            if (n >= h.physicalBlkNum || records > m_blk_bad_max) return NotEnough(s);
            next[grp] = n + 1;
            map[e + t + k] = g.phys[n] >> 8;
            const std::uint32_t slot = n / h.groupNum;
            // Both slots must lie inside the table: 2k and T - 16 + 2 x group.
            if (k > 0xFFFFu || slot >= 0xFFFFu || 2ull * k + 2u > T || T < 16 || 2u * grp + 2u > 16)
                Refuse(__LINE__, kImError);
            m_records[records++] = {static_cast<std::uint8_t>(r), static_cast<std::uint16_t>(k),
                                    static_cast<std::uint8_t>(grp), static_cast<std::uint16_t>(slot + 1u),
                                    static_cast<std::uint16_t>(slot)};
        }
        if (records > 0) {
            for (std::uint32_t p = 0; p < g.tablePages; ++p) {
                std::uint8_t* page = g.table[s] + std::size_t{p} * m_page_sz_bytes;
                // On a 16-bit bus each slot is one bus word, high byte first in the buffer.
                if (m_dev_word_size == 2) wctpages::SwapPairs(page, m_mainarea_sz_bytes);
                const bool fits = wctpages::PatchMappingTablePage(page, m_mainarea_sz_bytes, p, T, r, m_records, records);
                if (m_dev_word_size == 2) wctpages::SwapPairs(page, m_mainarea_sz_bytes);
                if (!fits) Refuse(__LINE__, kImError);
            }
            for (std::uint32_t n = 0; n < t; ++n) {
                const std::uint64_t rest = std::uint64_t{T} - std::uint64_t{n} * blockMain;
                m_fsTableBytes[s][e + n] = static_cast<std::uint32_t>(rest < blockMain ? rest : blockMain);
            }
        }
        // The table blocks: group 0's good entries from the table's end down, above its reserve in use.
        std::uint32_t y = h.physicalBlkNum;
        for (std::uint32_t n = 0; n < t; ++n) {
            while (true) {
                if (y == 0 || y - 1u < next[0]) return NotEnough(s);
                --y;
                if ((g.phys[y] & 0xFFu) == 0 && !Bad(s, g.phys[y] >> 8)) break;
            }
            map[e + n] = g.phys[y] >> 8;
        }
    }
    return true;
}

void BBMgr_MTK_WCT_V310::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_dev_blocks) Throw(EXC_ADDR_RANGE, static_cast<std::uint16_t>(__LINE__), kFile, nullptr);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t* map = m_dwBlockMap[s];
        phys[s] = map != nullptr ? map[blk] : kNone;
        if (phys[s] == kNone) {
            dbgprintf("unused %d blk has called\n", static_cast<int>(blk));
            phys[s] = m_dev_blocks - 1u;
        }
    }
}

// ---- pages ----------------------------------------------------------------------------------

// Image order (main, then spare) into the controller's sectors: main 512i .. 512i + 511, then
// spare 16i .. 16i + 15; spare bytes past the sectors stay at the end.
void BBMgr_MTK_WCT_V310::ConvertFormat(const std::uint8_t* src, std::uint8_t* dst) const {
    const codes::mtd::MapLayout& l = codes::mtd::kSectored;
    const std::uint32_t sectors = m_mainarea_sz_bytes / kSector;
    for (std::uint32_t i = 0; i < sectors; ++i) {
        std::memcpy(dst + l.ByteOffset(kSector * i), src + kSector * i, kSector);
        std::memcpy(dst + l.sectorBytes * i + kSector, src + m_mainarea_sz_bytes + kFdm * i, kFdm);
    }
    const std::uint32_t used = static_cast<std::uint32_t>(l.sectorBytes) * sectors;
    std::memcpy(dst + used, src + used, m_page_sz_bytes - used);
}

void BBMgr_MTK_WCT_V310::AddEcc(std::uint8_t* page) const {
    if (m_dev_word_size == 2) wctpages::SwapPairs(page, m_page_sz_bytes);
    for (std::uint32_t i = 0; i < m_mainarea_sz_bytes / kSector; ++i)
        codes::make_ecc_512_4bit_v31(page + codes::kV310SectorBytes * i);
    if (m_dev_word_size == 2) wctpages::SwapPairs(page, m_page_sz_bytes);
}

void BBMgr_MTK_WCT_V310::MakeBRLYTPage(std::uint32_t s, std::uint8_t* p) const {
    PutLE32(p + 12, m_bootRegionPage[s]);
    PutLE32(p + 16, m_mainRegionPage[s]);
    for (std::uint32_t j = 1; j < m_bootCount; ++j) {
        PutLE32(p + kBrlytRecord * j + 8, m_bootRemap[s][j].start);
        PutLE32(p + kBrlytRecord * j + 12, m_bootRemap[s][j].end);
    }
}

void BBMgr_MTK_WCT_V310::MakeListPage(std::uint32_t s, std::uint8_t* p) const {
    PutLE32(p + 20, m_cbrPrevBlk[s]);
    PutLE32(p + 24, m_cbrStartBlk[s]);
    PutLE32(p + 28, m_cbrLastBlk[s]);
    const std::uint32_t end = LastIsB() ? m_codeImageCnt - 1u : m_codeImageCnt;
    for (std::uint32_t i = 1; i < end; ++i) {
        if ((mImage[i].flags & kUImage) != 0) continue;
        PutLE32(p + 36 + 16 * i, m_codeRemap[s][i].start);
        PutLE32(p + 40 + 16 * i, m_codeRemap[s][i].end);
    }
}

void BBMgr_MTK_WCT_V310::MakeSpacePage(std::uint32_t s, std::uint8_t* p) const {
    const std::uint32_t P = m_pages_per_blk;
    for (std::uint32_t j = 0; j < 20; ++j) {
        const std::uint32_t n = j + 1;
        if (n >= m_codeImageCnt || (mImage[n].flags & (kBImage | kUImage)) != 0) continue;
        std::uint8_t* at = p + (j < 10 ? 8 + 12 * j : 144 + 12 * (j - 10));
        const std::uint32_t first = m_codeRemap[s][n].start / P, last = m_codeRemap[s][n].last / P;
        PutLE32(at, first);
        PutLE32(at + 4, last);
        PutLE32(at + 8, mImage[n].reserved != 0 ? first + mImage[n].reserved - 1u : last);
    }
    auto slot = [&](std::uint8_t* at, bool present, std::uint32_t n) {
        PutLE32(at, present ? m_codeRemap[s][n].start / P : kNone);
        PutLE32(at + 4, present ? m_codeRemap[s][n].last / P : kNone);
    };
    const bool u = m_UImageIdx >= 0 && static_cast<std::uint32_t>(m_UImageIdx) < m_codeImageCnt;
    slot(p + 128, u, u ? static_cast<std::uint32_t>(m_UImageIdx) : 0);
    slot(p + 136, LastIsB(), m_codeImageCnt - 1u);
    std::uint32_t sum = 0;
    for (std::uint32_t w = 0; w < 67; ++w) sum += GetLE32(p + 4 * w);
    PutLE32(p + 268, sum);
}

bool BBMgr_MTK_WCT_V310::MakeMappingTablePage(std::uint32_t s, std::uint32_t blk, std::uint32_t page,
                                              std::uint8_t* p) const {
    const std::uint32_t q = m_mainarea_sz_bytes / 4u;
    for (std::uint32_t j = 1; j < m_codeImageCnt; ++j) {
        const TImage& e = mImage[j];
        if ((e.flags & (kList | kRotate)) == 0 || e.start != blk) continue;
        std::uint32_t c = page;
        if ((e.flags & kListFromPage1) != 0) {
            if (page == 0) return false;
            c = page - 1u;
        }
        if (std::uint64_t{c} * q >= e.size) return false;
        const std::uint32_t* idx = m_dwRemapIdxMap[s];
        return wctpages::MakeBlockListPage(p, m_mainarea_sz_bytes, c, e.size,
                                           [&](std::uint32_t k) { return idx[e.start + 1u + k]; });
    }
    return false;
}

bool BBMgr_MTK_WCT_V310::FsTablePage(std::uint32_t s, std::uint32_t blk, std::uint32_t page, std::uint8_t* p) {
    const std::uint64_t pages = (std::uint64_t{m_fsTableBytes[s][blk]} + m_mainarea_sz_bytes - 1u) / m_mainarea_sz_bytes;
    if (page >= pages) return false;
    m_pageRegion = -1;
    for (std::uint32_t r = 0; r < m_regionCnt; ++r) {
        const Region& g = m_regions[r];
        const std::uint32_t e = g.first + g.h.leading;
        if (blk >= e && blk - e < g.tableBlocks) {
            m_pageRegion = static_cast<std::int32_t>(r);
            if (page == 0)
                dbgprintf("PageDataGet disk %d region %d\n", static_cast<int>(g.image - m_codeImageCnt),
                          static_cast<int>(g.index));
            break;
        }
    }
    if (m_pageRegion < 0 || m_regions[m_pageRegion].table[s] == nullptr) Refuse(__LINE__, "Algo logic error!.\n");
    const Region& g = m_regions[m_pageRegion];
    const std::uint64_t at = std::uint64_t{blk - (g.first + g.h.leading)} * m_pages_per_blk + page;
    if (at >= g.tablePages) Refuse(__LINE__, "Algo logic error!.\n");
    std::memcpy(p, g.table[s] + at * m_page_sz_bytes, m_page_sz_bytes);
    return true;
}

bool BBMgr_MTK_WCT_V310::Build(std::uint32_t s, std::uint32_t blk, std::uint32_t page, std::uint8_t* work) {
    // The page's numbers are written in the image's byte order: on a 16-bit bus each bus word
    // is held high byte first, so the buffer is swapped around the writes.
    const bool swap = m_dev_word_size == 2;
    auto around = [&](auto build) {
        if (swap) wctpages::SwapPairs(work, m_mainarea_sz_bytes);
        build();
        if (swap) wctpages::SwapPairs(work, m_mainarea_sz_bytes);
        return true;
    };
    if (m_bootCount > 0 && mBoot[0].size != 0 && blk == mBoot[0].start && page == 1)
        return around([&] { MakeBRLYTPage(s, work); });
    if (m_codeImageCnt > 0 && mImage[0].size != 0 && blk == mImage[0].start) {
        if (page == 0) return around([&] { PutLE32(work + 64, m_cbrStartBlk[s]); });
        if (page == 2) return around([&] { MakeListPage(s, work); });
        if (page == 3) return around([&] { MakeSpacePage(s, work); });
    }
    bool listed = false;
    if (swap) wctpages::SwapPairs(work, m_mainarea_sz_bytes);
    listed = MakeMappingTablePage(s, blk, page, work);
    if (swap) wctpages::SwapPairs(work, m_mainarea_sz_bytes);
    if (listed) return true;
    return FsTablePage(s, blk, page, work);
}

// The dummy block: all 0xFF but for the re-mark text at 0 and the re-mark BI at 512 of page 0.
void BBMgr_MTK_WCT_V310::DummyPage(std::uint32_t page, std::uint8_t* p) const {
    std::memset(p, 0xFF, m_page_sz_bytes);
    if (page != 0) return;
    std::size_t n = 0;  // the text never reaches the BI
    while (m_remarkPattern != nullptr && n < BI_OFFSET[1] && m_remarkPattern[n] != '\0') ++n;
    std::memcpy(p, m_remarkPattern, n);
    PutLE16(p + BI_OFFSET[1], GOOD_BI[1]);
    if (m_dev_word_size == 2) wctpages::SwapPairs(p, BI_OFFSET[1] + 2u);
}

void BBMgr_MTK_WCT_V310::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                     ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    mode = DATA_COMMON;
    if (m_pWorkPage == nullptr || m_pPageBuf[0] == nullptr) return;
    const std::uint8_t* image = data[0];
    if (blk == 0) {
        DummyPage(page, m_pPageBuf[0]);
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pPageBuf[0];
        return;
    }
    bool built = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memcpy(m_pWorkPage, image, m_page_sz_bytes);
        if (blk < m_dev_blocks && Build(s, blk, page, m_pWorkPage)) {
            ConvertFormat(m_pWorkPage, m_pPageBuf[s]);
            AddEcc(m_pPageBuf[s]);
            built = true;
        } else {
            ConvertFormat(image, m_pPageBuf[s]);
        }
        data[s] = m_pPageBuf[s];
    }
    if (built) {
        mode = DATA_PER_DUT;
        return;
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pPageBuf[0];
}

// ---- bad-block indicator check --------------------------------------------------------------

int BBMgr_MTK_WCT_V310::BB_MarkQueryPage(int index, int, int& page, std::uint16_t* data, std::uint16_t* mask) {
    const std::uint32_t c = static_cast<std::uint32_t>(index) % 2u;
    const std::uint16_t v = GOOD_BI[c];
    page = index / 2;
    for (std::uint32_t k = 0; k < m_page_sz_words; ++k) {
        data[k] = 0xFFFF;
        mask[k] = 0xFFFF;  // only the BI is compared
    }
    if (m_dev_width == 8) {
        data[BI_OFFSET[c]] = v & 0xFFu;
        data[BI_OFFSET[c] + 1] = v >> 8;
        mask[BI_OFFSET[c]] = 0xFF00;
        mask[BI_OFFSET[c] + 1] = 0xFF00;
    } else if (m_dev_width == 16) {
        data[BI_OFFSET[c] / 2] = v;
        mask[BI_OFFSET[c] / 2] = 0;
    } else {
        Refuse(__LINE__, "Unsupported data width");
    }
    return 1;
}

std::uint16_t BBMgr_MTK_WCT_V310::BB_MarkAnalyzePageResult(int index, int blk, std::uint16_t* result) {
    if (blk < 0 || static_cast<std::uint32_t>(blk) >= m_dev_blocks) Refuse(__LINE__, "Parament Error");
    const std::uint32_t c = static_cast<std::uint32_t>(index) % 2u;
    std::uint16_t r = 0;
    if (m_dev_width == 8) r = result[BI_OFFSET[c]] & result[BI_OFFSET[c] + 1];  // both bytes differ
    else if (m_dev_width == 16) r = result[BI_OFFSET[c] / 2];
    else Refuse(__LINE__, "Unsupported data width");
    m_BIResult[c][blk] = static_cast<std::uint8_t>(r);
    return r;
}

int BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo(std::uint8_t* table) {
    std::uint8_t fresh = 0, reprogrammed = 0, noVerdict = 0;
    for (std::uint32_t i = 0; i < MAX_SOCKET_NUM; ++i) {
        const std::uint16_t skt = static_cast<std::uint16_t>(4 - i);
        if (!m_prog_api_p->SktInUseGet(skt)) {
            dbgprintf("Socket %d is not active !\n", static_cast<int>(skt));
            continue;
        }
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << i);
        bool verdict = false;
        for (std::uint32_t b = m_dev_blocks; b-- > 0;) {
            const bool off0 = (m_BIResult[0][b] & bit) != 0, off1 = (m_BIResult[1][b] & bit) != 0;
            if (off0 && off1) continue;
            if (off0) {  // the re-mark: the dummy block of a programmed device
                m_BIResult[0][b] = static_cast<std::uint8_t>(m_BIResult[0][b] & ~bit);
                reprogrammed |= bit;
            } else {
                fresh |= bit;
            }
            verdict = true;
            break;
        }
        if (!verdict) {
            char line[112];
            std::snprintf(line, sizeof line,
                          "BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
                          static_cast<int>(skt));
            m_prog_api_p->EvtLogPost(line);
            noVerdict |= bit;
        }
    }
    if ((fresh | noVerdict) == 0) std::memcpy(table, m_BIResult[0], m_dev_blocks);
    for (std::uint32_t i = 0; i < MAX_SOCKET_NUM; ++i)
        if ((noVerdict >> i) & 1u)
            dbgprintf("we are exception here,Exception of disable re-program socket %d\n", static_cast<int>(i));
    if (fresh != 0 && reprogrammed != 0) {
        char line[64];
        std::snprintf(line, sizeof line, "BYTE %d will to disable re-program ones\n", static_cast<int>(reprogrammed));
        m_prog_api_p->EvtLogPost(line);
        if (!m_prog_api_p->SktFailReport(AlgorithmTypes::PROGRAM, reprogrammed, 0, 1)) dbgprintf("Exception\n ");
    }
    m_bFreshDevice = (fresh | noVerdict) != 0 ? 1 : 0;
    return m_bFreshDevice ? 0 : 1;
}
