// "Generic MPF NFC IMX28 BBT": the generic partition frame for targets whose boot ROM reads the
// FCB copies in blocks 0 .. copies-1 and a DBBT in the blocks behind them.
//
// Partition 0 (the boot area) keeps every block in place, partition 1 too when a DBBT is built,
// the others skip bad blocks and never pass End. A socket never programs a block it lists as
// bad (the boot ROM skips it through the DBBT). Per socket, page 0 of every DBBT block is a copy
// of the image's DBBT page (image block "copies", page 0) with the socket's count, and page 4
// its table page; the Chip-ID page (page 0 of "ChipID-Sector") carries the signature at 10..41.
// Every page built has the boot ROM's chunk BCH, and on a 16-bit bus its byte pairs exchanged.
// On re-programming the DBBT on the device is read back (the pages written here, and the form
// with the count at byte 18 and 16-bit entries behind a count at byte 4).
#include <algorithm>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Bch.h"
#include "bbm/codes/Imx28Boot.h"
#include "bbm/frames/TableGang.h"
#include "bbm/mpf/PartitionFrame.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr char kFile[] = "..\\BBMgr_GMPF_NFC_IMX28_BBT";
constexpr char kMallocMsg[] = "Malloc is not successful.";
constexpr char kGoodShortage[] = "Not enough good blocks in partition %d on DUT%d \n";

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_GMPF_NFC_IMX28_BBT", kFile);
// The frame's first setting is not read here (Initialize reads this scheme's own); KernelBlock
// only keeps the frame from taking a table partition.
constexpr BBMgr_MPF_Frame::Frame kFrame = {"BBMgr_GMPF_NFC_IMX28_BBT",
                                           BBMgr_MPF_Frame::FirstSetting::KernelBlock,
                                           BBMgr_MPF_Frame::Mapped::NotUsed, 0, true};

constexpr std::uint32_t kQueries = 25;
constexpr std::size_t kSigBytes = 32;
constexpr std::size_t kSigAt = 10;                // where the Chip-ID page carries the signature
constexpr std::size_t kEntriesAt = 18;            // table page: first entry
// Entries end before chunk 0's parity (byte 522): 126 of them.
constexpr std::uint32_t kMaxEntries =
    static_cast<std::uint32_t>((codes::Imx28ParityOffset(0) - kEntriesAt) / 4u);
constexpr std::size_t kDbbtPageMin = codes::Imx28ParityOffset(0);  // the checksum runs to 521
constexpr std::size_t kFcbEnd = 1036;             // FCB 12..523, its parity 524..1035

// 512 x FF through the chunk code: the encoder's known answer.
constexpr std::uint8_t kErasedChunkParity[13] = {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6,
                                                 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52};

bool IsDbbt(const std::uint8_t* p) { return std::memcmp(p + 14, "DBBT", 4) == 0; }

class BBMgr_GMPF_NFC_IMX28_BBT : public BBMgr_MPF_Frame {
public:
    explicit BBMgr_GMPF_NFC_IMX28_BBT(const BB_SCHEME_PARAMS& p) : BBMgr_MPF_Frame(p, kVariant, kFrame) {
        std::memset(m_ChipIDSig, 0xFF, sizeof m_ChipIDSig);
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_GMPF_NFC_IMX28_BBT>(params);
    }
    ~BBMgr_GMPF_NFC_IMX28_BBT() override;

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override { return true; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override { return static_cast<int>(kQueries); }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

protected:
    void PartitionRefused(std::uint32_t n, Refusal why) override;
    void EditProgramList() override;
    bool MapPartition(std::uint32_t s, std::uint32_t n) override;
    partition::Walk WalkOf(std::uint32_t n) const override;
    const char* ShortageLine(std::uint32_t n) const override {
        return n < 2 ? nullptr : variant().shortage;
    }

private:
    bool KeepsPlaces(std::uint32_t n) const { return n == 0 || (n == 1 && m_DBBTCreate != 0); }
    bool ChipIdOn() const { return m_ChipIDProg != 0; }
    std::uint32_t Listed(std::uint32_t s) const {
        return m_bad_blk_list[s] != nullptr ? m_bad_blk_listed[s] : 0u;
    }
    bool ListsBad(std::uint32_t s, std::uint32_t blk) const;
    void ReadSchemeSettings();
    void LoadImageDbbt();
    void CheckFcb(std::uint32_t blk, std::uint32_t page, const std::uint8_t* image);
    void CreateDBBTPage();
    void BuildChipIdPages(std::uint32_t blk, std::uint32_t page, const std::uint8_t* image,
                          DATA_MODE_E& mode, std::uint8_t* data[4]);
    void TakeTable(std::uint32_t s, int index, const std::uint8_t* page);

    std::uint32_t m_FWStartBlk = 8;
    std::uint32_t m_FCBCopies = 4;
    std::uint32_t m_DBBTCreate = 0;
    std::uint32_t m_DBBTCopies = 4;
    std::uint32_t m_DBBTLastPart = 0;
    std::uint32_t m_DBBTLastBlk = 0;  // 0: every bad block goes into the DBBT
    std::uint32_t m_ChipIDProg = 0;   // 2 when a signature is configured
    std::uint32_t m_ChipIDBlk = 4096;
    std::uint8_t m_ChipIDSig[kSigBytes];
    std::uint8_t* m_pDBBTPage[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_pDBBTTable[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_pImageDBBT = nullptr;
    bool m_DBBTBuilt[MAX_SOCKET_NUM] = {};  // false: the socket's DBBT was refused
    // Read-back.
    int m_DBBTFound = -1;                       // DBBT pages seen minus 1
    std::uint32_t m_DBBTCount[MAX_SOCKET_NUM] = {};
    bool m_DbbtSeen[MAX_SOCKET_NUM] = {};
    bool m_OwnForm[MAX_SOCKET_NUM] = {};        // the socket's DBBT page is of the form written here
    bool m_TableTaken[MAX_SOCKET_NUM] = {};
    std::uint32_t m_once = 0;
    bool m_programming = false;  // block 0 page 0 passed its FCB checksum since the mapping
};

BBMgr_GMPF_NFC_IMX28_BBT::~BBMgr_GMPF_NFC_IMX28_BBT() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_pDBBTPage[s]);
        FreeHostBuffer(m_pDBBTTable[s]);
    }
    FreeHostBuffer(m_pImageDBBT);
    // The encoder keeps no host buffers: only the bit that is always set.
    Post("IMX28 dtor %x", 0x40u);
}

void BBMgr_GMPF_NFC_IMX28_BBT::ReadSchemeSettings() {
    auto value = [this](const char* name, std::uint32_t def) {
        unsigned long v = 0;
        return m_prog_api_p->SFValueGet(name, &v) ? static_cast<std::uint32_t>(v) : def;
    };
    m_DebugLevel = value("Debug Messages in Eventlog", 1);
    m_FWStartBlk = value("iMX FW Starting Block #", 8);
    m_DBBTCreate = value("iMX DBBT Create?", 0);
    m_FCBCopies = value("iMX FCB Copies", 4);
    m_DBBTCopies = value("iMX DBBT Copies (if enabled)", 4);
    m_DBBTLastPart = value("iMX DBBT last partition included in DBBT", 0);
    m_ChipIDProg = value("ChipID-Programming", 0);
    m_ChipIDBlk = value("ChipID-Sector", 4096);

    std::memset(m_ChipIDSig, 0xFF, sizeof m_ChipIDSig);
    char* text = nullptr;
    if (m_prog_api_p->SFStringGet("SIGNATURE", &text) && text != nullptr) {
        // The text ends at its terminator: the bytes behind it are taken as 0, never read.
        std::uint8_t sig[kSigBytes] = {};
        for (std::size_t i = 0; i < kSigBytes && text[i] != '\0'; ++i)
            sig[i] = static_cast<std::uint8_t>(text[i]);
        if (sig[0] != 0xFF)
            Post("BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x", static_cast<int>(m_ChipIDBlk),
                 sig[0], sig[1], sig[2], sig[30]);
        std::memcpy(m_ChipIDSig, sig, kSigBytes);
        m_prog_api_p->Free(text);
        if (m_ChipIDProg != 0) m_ChipIDProg = 2;
    }
    Post("BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d", __DATE__,
         __TIME__, static_cast<int>(m_FWStartBlk), m_FCBCopies, m_DBBTCopies, m_DBBTCreate,
         static_cast<int>(m_ChipIDProg), static_cast<int>(m_ChipIDBlk), static_cast<int>(m_DebugLevel));
    // End[k - 1] of a partition that does not exist, and a Chip-ID block the device has not.
    if (m_DBBTLastPart > kPartitions) {
        Post("iMX DBBT last partition included in DBBT: %d, partitions: %d",
             static_cast<int>(m_DBBTLastPart), static_cast<int>(kPartitions));
        Fail(EXC_GENERAL, __LINE__, "iMX DBBT last partition included in DBBT exceeds the partitions.");
    }
    if (ChipIdOn() && m_ChipIDBlk >= m_dev_blocks) {
        Post("ChipID-Sector: %d, device blocks: %d", static_cast<int>(m_ChipIDBlk),
             static_cast<int>(m_dev_blocks));
        Fail(EXC_GENERAL, __LINE__, "ChipID-Sector exceeds device size.");
    }
    if (m_DBBTCreate != 0 && m_page_sz_bytes < kDbbtPageMin)
        Fail(EXC_GENERAL, __LINE__, "DBBT does not fit the page.");
}

void BBMgr_GMPF_NFC_IMX28_BBT::Initialize() {
    ReadSchemeSettings();
    // The body: partitions (the frame's tests), list edits, maps, descriptor.
    BBMgr_PartitionBody::Initialize();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        HostBuffer(m_pBBTPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, kFile, kMallocMsg);
        HostBuffer(m_pDBBTPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, kFile, kMallocMsg);
        HostBuffer(m_pDBBTTable[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, kFile, kMallocMsg);
    }
    if (m_pImageDBBT == nullptr) {
        HostBuffer(m_pImageDBBT, m_page_sz_bytes, EXC_GENERAL, __LINE__, kFile, kMallocMsg);
        std::memset(m_pImageDBBT, 0, m_page_sz_bytes);
    }
    if (m_pBBTInfo == nullptr) {
        HostBuffer(m_pBBTInfo, m_dev_blocks, EXC_GENERAL, __LINE__, kFile, kMallocMsg);
        std::memset(m_pBBTInfo, 0, m_dev_blocks);
    }
    if (m_DBBTCreate != 0) LoadImageDbbt();
    m_DBBTLastBlk = m_DBBTLastPart != 0 ? m_part[m_DBBTLastPart - 1u].end : 0u;
}

void BBMgr_GMPF_NFC_IMX28_BBT::LoadImageDbbt() {
    const std::uint64_t offset = std::uint64_t{m_FCBCopies} * m_pages_per_blk * m_page_sz_bytes;
    dbgprintf("BBMgr_GMPF_NFC_IMX28_BBT::Initialize: loading %d bytes from offset %08X\n",
              static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(offset));
    std::uint8_t* p = m_pImageDBBT;
    if (offset > 0xFFFFFFFFu ||
        m_prog_api_p->ImageBufGet(static_cast<std::uint32_t>(offset), &p, m_page_sz_bytes) < m_page_sz_bytes ||
        p == nullptr)
        Fail(EXC_GENERAL, __LINE__, "ImageBufGet failed");
    if (p != m_pImageDBBT) std::memcpy(m_pImageDBBT, p, m_page_sz_bytes);
    if (!IsDbbt(m_pImageDBBT)) Fail(EXC_GENERAL, __LINE__, "Image: DBBT signature incorrect");
}

void BBMgr_GMPF_NFC_IMX28_BBT::PartitionRefused(std::uint32_t n, Refusal why) {
    const partition::Partition& p = m_part[n];
    switch (why) {
        case Refusal::EndPastDevice:
            Post("Partition Table Error: Partition End Address exceeds device size %x  %d %d ", n,
                 static_cast<int>(m_dev_blocks), static_cast<int>(p.end));
            break;
        case Refusal::EndBeforeStart:
            Post("Partition Table Error: Partition Start address exceeds end address %x  %d %d %d", n,
                 static_cast<int>(m_dev_blocks), static_cast<int>(p.start), static_cast<int>(p.end));
            break;
        case Refusal::LengthPastSize:
            Post("Partition Table Error: Partition length exceeds partition size %x  %d %d %d", n,
                 static_cast<int>(m_dev_blocks), static_cast<int>(p.start), static_cast<int>(p.end));
            break;
    }
}

void BBMgr_GMPF_NFC_IMX28_BBT::EditProgramList() {
    // The host's lists stay as they are but for the Chip-ID block.
    if (ChipIdOn()) {
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_ChipIDBlk, true);
        Post("iMX28 - Enabled CHIP_ID Block: %d", static_cast<int>(m_ChipIDBlk));
    }
    m_prog_api_p->BlockEnableUpdate();
}

partition::Walk BBMgr_GMPF_NFC_IMX28_BBT::WalkOf(std::uint32_t n) const {
    partition::Walk w = partition::SkipWalk(m_part[n]);
    if (KeepsPlaces(n)) w.mode = partition::Walk::Mode::InPlace;
    return w;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::MapPartition(std::uint32_t s, std::uint32_t n) {
    const partition::Partition& p = m_part[n];
    if (n < 2) {
        // Partitions 0 and 1 are short only when no block of theirs is good.
        const std::uint32_t bad = partition::CountBad(m_bad_blk_list[s], Listed(s), p.start, p.end);
        if (static_cast<std::int64_t>(bad) >= static_cast<std::int64_t>(p.end) - p.start + 1)
            partition::ReportShortage(*this, s, n, kGoodShortage);
    }
    if (!BBMgr_PartitionBody::MapPartition(s, n)) return false;
    if (!KeepsPlaces(n)) return true;
    // A bad block keeps its place (the target skips it); PageDataGet leaves its pages out.
    std::uint32_t* map = m_pBlockMap[s];
    for (std::uint32_t b = p.start; b <= p.end; ++b)
        if (map[b] == kNoBlock) map[b] = b;
    for (std::uint32_t k = 0; k < Listed(s); ++k) {
        const std::uint32_t b = m_bad_blk_list[s][k].block;
        if (b < p.start || b > p.end || m_DebugLevel == 0) continue;
        Post("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d", static_cast<int>(4u - s),
             static_cast<int>(n), static_cast<int>(k + 1u), static_cast<int>(b), static_cast<int>(b),
             static_cast<int>(p.end));
    }
    return true;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::BadBlocksReadNotify() {
    m_once = 0;
    m_programming = false;
    // Above debug level 1 the frame's notification maps and posts the tables.
    if (m_DebugLevel > 1) {
        if (BBMgr_MPF_Frame::BadBlocksReadNotify()) return true;
    } else {
        if (BadBlockMgr::BadBlocksReadNotify()) return true;
        MapBlocks();
    }
    if (m_DBBTCreate != 0) CreateDBBTPage();
    return false;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::ListsBad(std::uint32_t s, std::uint32_t blk) const {
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    std::uint32_t lo = 0, hi = Listed(s);
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2u;
        if (list[mid].block < blk) lo = mid + 1u;
        else hi = mid;
    }
    return lo < Listed(s) && list[lo].block == blk;
}

void BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() {
    const std::uint32_t t0 = rt::clock32();
    // Known answer on fixed data: the image's own bytes may be anything.
    std::uint8_t erased[codes::kImx28ChunkData], parity[codes::kImx28ChunkParity];
    std::memset(erased, 0xFF, sizeof erased);
    codes::BCH_8bits_m13(erased, parity, static_cast<int>(codes::kImx28ChunkData));
    if (std::memcmp(parity, kErasedChunkParity, sizeof parity) != 0)
        Fail(EXC_CONFIG, __LINE__, "DBBT->ECC Generation error!");
    const unsigned chunks = codes::Imx28PageChunks(m_page_sz_bytes);
    const std::size_t lastParity = chunks != 0 ? codes::Imx28ParityOffset(chunks - 1u) : 0u;
    const std::uint32_t fit =
        std::min<std::uint32_t>(kMaxEntries, static_cast<std::uint32_t>((m_page_sz_bytes - kEntriesAt) / 4u));
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_DBBTBuilt[s] = false;
        std::uint32_t n = 0;
        while (n < Listed(s) && (m_DBBTLastBlk == 0 || m_bad_blk_list[s][n].block <= m_DBBTLastBlk)) ++n;
        if (n > fit) {
            // Further entries would lie in chunk 0's parity: no DBBT for this socket.
            if ((active >> s & 1u) != 0) {
                Post("DBBT of DUT%d: %d bad blocks, the table page holds %d", static_cast<int>(4u - s),
                     static_cast<int>(n), static_cast<int>(fit));
                m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
            }
            continue;
        }
        std::uint8_t* pg = m_pDBBTPage[s];
        std::memcpy(pg, m_pImageDBBT, m_page_sz_bytes);
        if (!IsDbbt(pg)) Fail(EXC_CONFIG, __LINE__, "DBBT->ECC Signature error!");
        PutLE32(pg + 22, n);
        PutLE32(pg + 26, n * 4u / 2048u + 1u);
        codes::ComputeCheckSum_IMX28(pg, pg + 10, 14, 508);
        codes::Imx28EncodePage(pg, m_page_sz_bytes);
        if (m_once == 0) {
            m_once = 1;
            const std::uint8_t* e = pg + lastParity;
            Post("DBBT Page:%d Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  %2X%2X%2X%2X %2X ",
                 0, pg[10], pg[11], pg[12], pg[13], e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8],
                 e[9], e[10], e[11], e[12]);
        }
        if (m_dev_word_size == 2) codes::SwapBytePairs(pg, m_page_sz_bytes);

        std::uint8_t* tb = m_pDBBTTable[s];
        std::memset(tb, 0x00, m_page_sz_bytes);
        std::memset(tb + 1, 0xFF, 9);
        if (m_page_size < m_page_sz_bytes) tb[m_page_size] = 0xFF;
        PutLE32(tb + 14, n);
        for (std::uint32_t i = 0; i < n; ++i) PutLE32(tb + kEntriesAt + 4u * i, m_bad_blk_list[s][i].block);
        codes::Imx28EncodePage(tb, m_page_sz_bytes);
        if (m_dev_word_size == 2) codes::SwapBytePairs(tb, m_page_sz_bytes);
        m_DBBTBuilt[s] = true;
    }
    dbgprintf("BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() took %04d ms\n",
              static_cast<int>((rt::clock32() - t0) / 1000u));
}

void BBMgr_GMPF_NFC_IMX28_BBT::CheckFcb(std::uint32_t blk, std::uint32_t page, const std::uint8_t* image) {
    const int size = static_cast<int>(m_page_sz_bytes);
    std::uint8_t sum[4];
    // A page too small for the FCB and its parity holds none.
    const bool fits = m_page_sz_bytes >= kFcbEnd;
    if (fits) codes::ComputeCheckSum_IMX28(image, sum, 16, 508);
    if (!fits || std::memcmp(sum, image + 12, 4) != 0) {
        if (ChipIdOn())
            Post("FCB  Blk:%d P:%d S:%x ChkSum32 does not match image: CHIP-ID Blk:%d programmed as in image.",
                 static_cast<int>(blk), static_cast<int>(page), size, static_cast<int>(m_ChipIDBlk));
        return;
    }
    m_programming = true;
    if (m_DebugLevel > 1)
        Post("CheckSum32 : %4x %2x %2x %2x %2x ", static_cast<unsigned>(GetLE32(sum)), sum[0], sum[1],
             sum[2], sum[3]);
    Post("FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X recalculated & matched image.", static_cast<int>(blk),
         static_cast<int>(page), size, sum[0], sum[1], sum[2], sum[3]);
    const std::size_t at = codes::Imx28FcbParityMismatch(image + 12, image + 524, 512);
    if (at != 512) {
        Post("FCB  Blk:%d P:%d S:%x ECC: %X <-> %X does not match image!", static_cast<int>(blk),
             static_cast<int>(page), size, image[524 + at], codes::Imx28FcbParity(image[12 + at]));
        Fail(EXC_CONFIG, __LINE__, "FCB ECC error in Image!");
    }
    Post("FCB  Blk:%d P:%d S:%x ECC-SED: recalculated & Verified with image.", static_cast<int>(blk),
         static_cast<int>(page), size);
}

void BBMgr_GMPF_NFC_IMX28_BBT::BuildChipIdPages(std::uint32_t blk, std::uint32_t page,
                                                const std::uint8_t* image, DATA_MODE_E& mode,
                                                std::uint8_t* data[4]) {
    const std::uint8_t* sig = m_ChipIDSig;
    Post("CHIP-ID - blk: %d %d %x %x %x", static_cast<int>(blk), static_cast<int>(m_ChipIDProg), sig[0],
         sig[1], sig[2]);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) std::memcpy(m_pBBTPage[s], image, m_page_sz_bytes);
    const std::uint8_t active = ActiveDUTMaskGet();
    const unsigned chunks = codes::Imx28PageChunks(m_page_sz_bytes);
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0) continue;
        std::uint8_t* pg = m_pBBTPage[s];
        if (sig[0] != 0xFF || sig[1] != 0xFF) std::memcpy(pg, sig, kSigBytes);
        bool erased = true;
        for (std::size_t i = 0; i < kSigBytes; ++i) erased = erased && pg[i] == 0xFF;
        if (!erased) {
            Post("CHIP-ID - Blk:%d P:%d - Relocated to offset %d  %2X %2X %2X %2X", static_cast<int>(blk),
                 static_cast<int>(page), static_cast<int>(kSigAt), pg[0], pg[1], pg[2], pg[3]);
            std::memmove(pg + kSigAt, pg, kSigBytes);
            std::memset(pg, 0xFF, kSigAt);
            codes::Imx28EncodePage(pg, m_page_sz_bytes);
            ++m_once;
            const std::uint8_t* d = pg + kSigAt;
            const std::uint8_t* e = pg + (chunks != 0 ? codes::Imx28ParityOffset(chunks - 1u) : 0u);
            Post("CID B:%d P:%d d: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X  crc: %2X%2X%2X%2X %2X%2X%2X%2X  "
                 "%2X%2X%2X%2X %2X ",
                 static_cast<int>(blk), static_cast<int>(page), d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7],
                 d[8], d[9], d[10], d[11], e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10],
                 e[11], e[12]);
        }
        if (m_dev_word_size == 2) codes::SwapBytePairs(pg, m_page_sz_bytes);
        data[s] = pg;
    }
}

void BBMgr_GMPF_NFC_IMX28_BBT::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                           std::uint8_t* data[4], ImagePageInfo& ipi) {
    const bool chipId = ChipIdOn() && blk == m_ChipIDBlk;
    mode = DATA_COMMON;
    const std::uint64_t window = static_cast<std::uint64_t>(ipi.data_end_p - ipi.data_begin_p) + 1u;
    if (chipId && window <= m_page_sz_bytes) {
        // The host may hand the Chip-ID page in a window of its own: one page, one block. A
        // larger window (a block request's, the blank check's) is the image's, as for any block.
        if (window < m_page_sz_bytes)
            ExcErrorMsg(EXC_ASSERT, __LINE__, kFile, "assert failed: img_page_sz >= m_page_sz_bytes");
        if (ipi.num_blks != 1)
            ExcErrorMsg(EXC_ASSERT, __LINE__, kFile, "assert failed: img_page_info.num_sectors == 1");
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = ipi.data_begin_p;
    } else {
        BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    }
    const std::uint8_t* image = data[0];
    if (image != nullptr && blk < m_FWStartBlk) {
        if (blk < m_FCBCopies) {
            if (blk == 0 && page == 0) CheckFcb(blk, page, image);
        } else if (m_DBBTCreate != 0 && (page == 0 || page == 4)) {
            mode = DATA_PER_DUT;
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
                data[s] = !m_DBBTBuilt[s] ? nullptr : page == 0 ? m_pDBBTPage[s] : m_pDBBTTable[s];
        }
    }
    if (image != nullptr && chipId && page == 0 && m_programming) BuildChipIdPages(blk, page, image, mode, data);
    if (blk >= m_dev_blocks) return;
    partition::DropUnmapped(m_pBlockMap, blk, mode, data);
    // A socket never programs a block of its own bad-block list.
    std::uint8_t bad = 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t phys = m_pBlockMap[s] != nullptr ? m_pBlockMap[s][blk] : kNoBlock;
        if (phys != kNoBlock && ListsBad(s, phys)) bad = static_cast<std::uint8_t>(bad | 1u << s);
    }
    if (bad == 0) return;  // the usual case: no register read
    bad = static_cast<std::uint8_t>(bad & ActiveDUTMaskGet());
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((bad >> s & 1u) == 0) continue;
        if (mode == DATA_COMMON)
            for (std::uint32_t t = 1; t < MAX_SOCKET_NUM; ++t) data[t] = data[0];
        mode = DATA_PER_DUT;
        data[s] = nullptr;
        if (m_DebugLevel != 0 && page == 0)
            Post("PageDataGet-Device bad block igored DUT %x block: %x", 4u - s, blk);
    }
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_InitialHandleBBMark() {
    BBMgr_MPF_Frame::BB_InitialHandleBBMark();
    m_DBBTFound = -1;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_DBBTCount[s] = 0;
        m_DbbtSeen[s] = false;
        m_OwnForm[s] = false;
        m_TableTaken[s] = false;
    }
    return 1;
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableQueryPage(int index, int& blk, int& page) {
    if (index < 0 || index >= static_cast<int>(kQueries)) return 0;
    // Pages cycle by five while the block advances every four queries.
    page = index % 5;
    blk = 4 + index / 4;
    if (static_cast<std::uint32_t>(blk) >= m_dev_blocks) return 0;
    if (m_DebugLevel > 2) Post("TableQuery  pI, bchkI, pchkI  %d %d %d", index, blk, page);
    return 1;
}

void BBMgr_GMPF_NFC_IMX28_BBT::TakeTable(std::uint32_t s, int index, const std::uint8_t* pg) {
    const std::uint32_t c = m_DBBTCount[s];
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
    std::uint32_t n = 0;
    std::size_t at = 0, step = 4;
    if (m_OwnForm[s]) {
        // Ours: 00, nine FF, four zero bytes, the count, 32-bit entries from byte 18.
        bool head = pg[0] == 0x00 && GetLE32(pg + 10) == 0 && GetLE32(pg + 14) == c && c <= kMaxEntries;
        for (std::size_t i = 1; i < 10; ++i) head = head && pg[i] == 0xFF;
        if (!head) return;
        n = c;
        at = kEntriesAt;
    } else {
        if (c == 0 || pg[4] != c) return;
        // 16-bit entries from byte 8, as many as the page holds.
        n = std::min<std::uint32_t>(c, static_cast<std::uint32_t>((m_page_sz_bytes - 8u) / 4u));
        at = 8;
    }
    m_TableTaken[s] = true;
    Post("DBBT-Table found in Dut: %d  indx: %d  BB Count: %x", static_cast<int>(4u - s), index, c);
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint8_t* e = pg + at + step * j;
        const std::uint32_t b = m_OwnForm[s] ? GetLE32(e) : GetLE16(e);
        if (m_DebugLevel > 1)
            Post("  Tables here: DUT:  %x %x BB-cnt %d   BB-Blk#: %d %d", 4u - s, j, static_cast<int>(c),
                 static_cast<int>(b), e[0] | e[1] << 8);
        // A block number past the device is not one of its blocks.
        if (b < m_dev_blocks) m_pBBTInfo[b] = static_cast<std::uint8_t>(m_pBBTInfo[b] | bit);
    }
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (m_DebugLevel != 0 && index == 0)
        Post("Searching DBBT pageindex:#%d MaxBlk#:%d Psize:%X", index, static_cast<int>(kQueries), m_page_size);
    if (m_DebugLevel > 2 && index < 10)
        Post("Searching DBBT pageindex:#%d MaxBlk#:%x Psize:%X", index, m_dev_blocks, m_page_size);
    int blk = 0, page = 0;
    if (BB_TableQueryPage(index, blk, page) == 0 || m_pBBTInfo == nullptr) return 0;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || pages[s] == nullptr || m_pBBTPage[s] == nullptr) continue;
        ReadPageBytes(s, pages[s]);
        const std::uint8_t* pg = m_pBBTPage[s];
        if (m_DebugLevel > 1)
            Post("Dut:%d Indx:%d, p_size:%x Active_dut:%x dut:%x, Adr:%x data: %x %x %x %x", 4u - s, index,
                 m_page_size, active, s, 14u, pg[14], pg[15], pg[16], pg[17]);
        if (!m_DbbtSeen[s]) {
            if (!IsDbbt(pg)) continue;
            m_DbbtSeen[s] = true;
            const std::uint32_t own = GetLE32(pg + 22);
            m_OwnForm[s] = own <= kMaxEntries && GetLE32(pg + 26) == own * 4u / 2048u + 1u;
            m_DBBTCount[s] = m_OwnForm[s] ? own : pg[18];
            if (m_DebugLevel != 0 && index < 5)
                Post("DBBT-Signature found-      Dut:%d  indx:%d  Adr: %x BB Countt: %x", 4u - s, index, 0x12u,
                     m_DBBTCount[s]);
            ++m_DBBTFound;
            // A DBBT of ours that lists nothing needs no table page.
            if (m_OwnForm[s] && m_DBBTCount[s] == 0) {
                m_TableTaken[s] = true;
                TableFound(s, static_cast<std::uint32_t>(blk), index);
            }
            continue;
        }
        if (m_TableTaken[s]) continue;
        if (m_DebugLevel > 1)
            Post("Searching DBBT table-      Dut %d  indx: %d  count: %x adr:0x0 BB Count: %x %x %x %x ", 4u - s,
                 index, m_DBBTCount[s], pg[4], pg[5], pg[6], pg[7]);
        TakeTable(s, index, pg);
        if (m_TableTaken[s]) TableFound(s, static_cast<std::uint32_t>(blk), index);
    }
    return 1;
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_GetBadBlockInfo(std::uint8_t* table) {
    if (table == nullptr || m_pBBTInfo == nullptr || m_DBBTFound == -1) return 0;
    return tablegang::Deliver(*this, m_BBTFoundBlk, m_DBBTFound, m_pBBTInfo, table, m_table_sockets,
                              "Fresh and Reprogram devices are mixed  skt:%x badDUT:%x %x");
}

}  // namespace

BBM_REGISTER_SCHEME(281, "Generic MPF NFC IMX28 BBT", "..\\BBMgr_GMPF_NFC_IMX28_BBT",
                    &BBMgr_GMPF_NFC_IMX28_BBT::Construct)
