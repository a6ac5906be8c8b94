// "Skip SNS": "Skip Bad Blocks" for images of 1056-byte sectors (1024 data bytes, 32 spare
// bytes). In up to eight regions of the image, set by job settings, every page that is not
// blank gets the BCH parity of each sector recomputed: 12 errors over GF(2^14), 21 parity bytes
// at spare bytes 9-29, spare bytes 0-8 (part of the message) and 30-31 set to 0xFF.
#include <cstdio>
#include <cstring>

#include "bbm/BBMgr_Skip.h"
#include "bbm/codes/Bch.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kRegions = 8;
constexpr std::uint32_t kDataBytes = 1024;
constexpr std::uint32_t kSectorBytes = 1056;    // data, then 32 spare bytes
constexpr std::uint32_t kMessageBytes = 1033;   // data and spare bytes 0-8
constexpr std::uint32_t kParityBytes = 21;      // spare bytes 9-29
constexpr std::uint32_t kSectorSpare = kSectorBytes - kDataBytes;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Bit 0 of each byte first in, x^167 first out, each parity byte from bit 0.
constexpr codes::BchLayout kLayout{codes::BitOrder::LsbFirst, false, false, true,
                                   codes::BitOrder::LsbFirst};

const char* const kStartNames[kRegions] = {
    "SNS Partition 1 Start", "SNS Partition 2 Start", "SNS Partition 3 Start",
    "SNS Partition 4 Start", "SNS Partition 5 Start", "SNS Partition 6 Start",
    "SNS Partition 7 Start", "SNS Partition 8 Start"};
const char* const kSizeNames[kRegions] = {
    "SNS Partition 1 Size", "SNS Partition 2 Size", "SNS Partition 3 Size",
    "SNS Partition 4 Size", "SNS Partition 5 Size", "SNS Partition 6 Size",
    "SNS Partition 7 Size", "SNS Partition 8 Size"};

}  // namespace

class BBMgr_Skip_SNS : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Skip_SNS>(params);
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    ~BBMgr_Skip_SNS() override;

private:
    struct Region {
        std::uint32_t StartBlock, EndBlock, StartPage, EndPage;  // all kNone: inactive
    };

    void SetRegion(Region& r, std::uint32_t start, std::uint32_t size) const;
    // The first active region holding the page, or null.
    const Region* RegionOf(std::uint32_t blk, std::uint32_t page) const;
    // Every sector of the page: spare bytes set to 0xFF, parity over data and spare bytes 0-8.
    void SetSpareAreaValues(std::uint8_t* page) const;

    std::uint8_t* m_page = nullptr;  // the working page, from the host
    const codes::BchEncoder* m_bch = nullptr;
    Region m_regions[kRegions] = {};
};

BBM_REGISTER_SCHEME(269, "Skip SNS", "..\\BBMgr_Skip_SNS", &BBMgr_Skip_SNS::Construct)

BBMgr_Skip_SNS::~BBMgr_Skip_SNS() {
    dbgprintf("BBMgr_Skip: dtor\n");
    FreeHostBuffer(m_page);
}

void BBMgr_Skip_SNS::SetRegion(Region& r, std::uint32_t start, std::uint32_t size) const {
    // Start and size count main-area words; the end is the page holding word start + size, so a
    // region ending on a page boundary takes the next page too.
    const std::uint32_t w = m_page_size;
    const std::uint32_t b = w * m_pages_per_blk;
    if (start == kNone || size > w) {
        r = {kNone, kNone, kNone, kNone};
        return;
    }
    r.StartBlock = start / b;
    r.StartPage = (start - r.StartBlock * b) / w;
    r.EndBlock = r.StartBlock + size / b;
    r.EndPage = r.StartPage + (size % b) / w;
    while (r.EndPage >= m_pages_per_blk) {
        r.EndPage -= m_pages_per_blk;
        ++r.EndBlock;
    }
}

void BBMgr_Skip_SNS::Initialize() {
    BadBlockMgr::Initialize();
    // The sectors are worked on in the page buffer: each needs 1024 main and 32 spare bytes.
    const std::uint32_t sectors = m_mainarea_sz_bytes / kDataBytes;
    if (m_mainarea_sz_bytes % kDataBytes != 0 || m_spare_sz_bytes < sectors * kSectorSpare)
        BB_THROW(EXC_GENERAL, "Page must hold whole sectors of 1024 + 32 bytes.");
    m_bch = codes::BchEncoder::FindNarrowSense(14, 0x4443, 12);
    if (m_bch == nullptr) BB_THROW(EXC_GENERAL, "BCH code not available.");

    for (std::uint32_t n = 0; n < kRegions; ++n) {
        std::uint32_t start = kNone, size = kNone;
        SFValueGetPrivate(kStartNames[n], &start, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
        SFValueGetPrivate(kSizeNames[n], &size, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
        SetRegion(m_regions[n], start, size);
    }
    for (std::uint32_t n = 0; n < kRegions; ++n) {
        const Region& r = m_regions[n];
        dbgprintf("SnUpdateinfo[%d].StartBlock = %X\n", static_cast<int>(n), r.StartBlock);
        dbgprintf("SnUpdateinfo[%d].EndBlock = %X\n", static_cast<int>(n), r.EndBlock);
        dbgprintf("SnUpdateinfo[%d].StartPage = %X\n", static_cast<int>(n), r.StartPage);
        dbgprintf("SnUpdateinfo[%d].EndPage = %X\n", static_cast<int>(n), r.EndPage);
    }
    for (const Region& r : m_regions) {
        if (r.StartBlock == kNone) continue;
        for (std::uint32_t blk = r.StartBlock; blk <= r.EndBlock; ++blk)
            dbgprintf("PROGRAM_SECTOR_OP = %x\n", blk);
    }
    m_prog_api_p->BlockEnableUpdate();

    HostBuffer(m_page, m_page_buf_sz_bytes, EXC_NO_MEMORY, __LINE__, HOST_FILE,
               "No memory for the page buffer");
    std::memset(m_page, 0xFF, m_page_buf_sz_bytes);
}

const BBMgr_Skip_SNS::Region* BBMgr_Skip_SNS::RegionOf(std::uint32_t blk,
                                                       std::uint32_t page) const {
    for (const Region& r : m_regions) {
        if (r.StartBlock == kNone || blk < r.StartBlock || blk > r.EndBlock) continue;
        if (r.StartBlock == r.EndBlock) {
            if (page >= r.StartPage && page <= r.EndPage) return &r;
        } else if ((blk != r.StartBlock || page >= r.StartPage) &&
                   (blk != r.EndBlock || page <= r.EndPage)) {
            return &r;
        }
    }
    return nullptr;
}

void BBMgr_Skip_SNS::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& ipi) {
    mode = DATA_COMMON;
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    const Region* r = RegionOf(blk, page);
    if (r == nullptr) return;
    const std::uint8_t* src = data[0];
    bool blank = true;
    for (std::uint32_t i = 0; i < m_page_sz_bytes && blank; ++i) blank = src[i] == 0xFF;
    if (blank) {
        if (r->StartBlock == r->EndBlock)
            dbgprintf("SN Data is blank : block = %d, page = %d\n", static_cast<int>(blk),
                      static_cast<int>(page));
        return;
    }
    dbgprintf("update ECC : block = %d, page = %d\n", static_cast<int>(blk), static_cast<int>(page));
    std::memcpy(m_page, src, m_page_sz_bytes);
    SetSpareAreaValues(m_page);
    for (int s = 0; s < 4; ++s) data[s] = m_page;
}

void BBMgr_Skip_SNS::SetSpareAreaValues(std::uint8_t* page) const {
    const std::uint32_t sectors = m_mainarea_sz_bytes / kDataBytes;
    for (std::uint32_t i = 0; i < sectors; ++i) {
        std::uint8_t* sector = page + kSectorBytes * i;
        std::memset(sector + kDataBytes, 0xFF, kSectorSpare);
        m_bch->Encode(sector, kMessageBytes, kLayout, sector + kMessageBytes, kParityBytes);
    }
}
