// "BBM ZIMG": the 16 QMP partitions of the partition body, and per socket three structures of the
// target's flash driver:
// - a Linux-MTD table in page 0 of the two highest good blocks among the last four (logical dev-1
//   main, dev-2 mirror): main area the two-bit table (00 bad), spare slice c (spare / (main /
//   512) bytes) 0-2 the Hamming code of main bytes 512c .. 512c+511 read as big-endian words
//   (codes::make_ecc_512), 3-5 "AFM", 6 the parities of the two 256-byte halves; spare 8-11
//   "Bbt0" / "1tbB", 12 version 01; FF elsewhere;
// - two block heads (KFS0 for partition k - 1, KFS1 for partition k, k = "ZIMG:
//   BlockHeadStartPartition"), 32768 little-endian words: 0 "ZIMG: SwVersion", 1 + j the
//   physical distance of logical block P + 3 + j from P (P the partition's Start), 32767 the
//   check word (codes::WordCheck) of words 0 .. 32766; page p of each of the partition's first
//   three blocks carries head bytes p x main .. (p + 1) x main - 1, its spare the same code (of
//   the words' values), markers and parities.
// Pages are handed out as built on either bus (no pair exchange), and read back the same way.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Hamming.h"
#include "bbm/codes/WordCrc.h"
#include "bbm/frames/PartitionBody.h"
#include "bbm/frames/TableGang.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr std::uint32_t kHeadWords = 32768;
constexpr std::uint32_t kHeadBytes = kHeadWords * 4u;
constexpr std::uint32_t kHeadBlocks = 3;     // BLOCKHEADTOTAL
constexpr std::uint32_t kMaxEntries = kHeadWords - 2u;  // words 1 .. 32766
constexpr std::uint32_t kTableBytes = 2048;  // two bits per block: 8192 blocks
constexpr std::uint32_t kMaxMain = 2048;
constexpr std::uint32_t kSliceUsed = 7;      // ECC, "AFM", parities
constexpr std::uint32_t kSignatureAt = 8;    // spare byte
constexpr char kMallocMsg[] = "No memory while Malloc";

constexpr B::Variant kVariant = {
    "BBMgr_BBM_ZIMG", "..\\BBMgr_BBM_ZIMG", partition::kQmpNames, 16, B::List::Gaps,
    {true, partition::GapEdits::Update::EachIndex},
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::None, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "Not enough blocks in partition %d on SKT %d \n"};

std::uint8_t Parity(const std::uint8_t* p, std::size_t n) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i) x = static_cast<std::uint8_t>(x ^ p[i]);
    x = static_cast<std::uint8_t>(x ^ (x >> 4));
    x = static_cast<std::uint8_t>(x ^ (x >> 2));
    x = static_cast<std::uint8_t>(x ^ (x >> 1));
    return static_cast<std::uint8_t>(x & 1u);
}

class BBMgr_BBM_ZIMG : public tablegang::Sockets<BBMgr_PartitionBody> {
public:
    explicit BBMgr_BBM_ZIMG(const BB_SCHEME_PARAMS& p) : Sockets(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_BBM_ZIMG>(params); }
    ~BBMgr_BBM_ZIMG() override;

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    void NewDevicesNotify() override;
    std::uint32_t GetNumBlocksPreProg() override { return 2; }
    std::uint32_t GetPreProgBlock(std::uint32_t index, std::uint32_t* aux) override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override { return 2; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

protected:
    void MapSocket(std::uint32_t s) override;
    const std::uint8_t* GangTable() const override { return m_pBBTInfo; }

private:
    void Post(const char* format, ...);
    std::uint32_t TableBlock(std::uint32_t s, std::uint32_t blk);
    void MapTable(std::uint32_t s);
    void GenerateBlockHead();
    void SetSpareECC(std::uint8_t* page, bool table_page) const;
    std::uint32_t HeadStart(std::uint32_t h) const { return m_part[m_BlockHeadStartPartition - 1u + h].start; }

    std::uint8_t* m_pBBTable[MAX_SOCKET_NUM] = {};  // kTableBytes each, plain byte order
    std::uint8_t* m_pBBTPage[MAX_SOCKET_NUM] = {};  // page bytes + 100
    std::uint32_t* m_pBlockHead[2][MAX_SOCKET_NUM] = {};  // KFS0, KFS1: kHeadWords each
    std::uint8_t* m_pReadBuf[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_pBBTInfo = nullptr;  // dev blocks bytes, bit s = bad in socket s's table
    std::uint32_t m_BBTFoundBlk[MAX_SOCKET_NUM] = {};
    int m_BBTFoundIndex = -1;
    std::uint32_t m_SwVersion = 0;
    std::uint32_t m_TotalBlocks = 0;
    std::uint32_t m_BlockHeadStartPartition = 2;
    std::uint32_t m_debug = 0;  // "Debug Messages in Eventlog", read at each table step
    char m_MsgBuf[100] = {};
};

BBMgr_BBM_ZIMG::~BBMgr_BBM_ZIMG() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_pBBTable[s]);
        FreeHostBuffer(m_pBBTPage[s]);
        FreeHostBuffer(m_pBlockHead[0][s]);
        FreeHostBuffer(m_pBlockHead[1][s]);
        FreeHostBuffer(m_pReadBuf[s]);
    }
    FreeHostBuffer(m_pBBTInfo);
}

void BBMgr_BBM_ZIMG::Post(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_MsgBuf, sizeof m_MsgBuf, format, args);
    va_end(args);
    m_prog_api_p->EvtLogPost(m_MsgBuf);
}

void BBMgr_BBM_ZIMG::Initialize() {
    dbgprintf("Build ALGO data and time : %s  %s\n", __DATE__, __TIME__);
    BBMgr_PartitionBody::Initialize();
    const char* file = kVariant.file;
    // The table holds 8192 blocks and 2048 main bytes; each 512-byte chunk needs its slice of
    // the spare area for the code, the markers and the parities, and the signature its bytes.
    const std::uint32_t chunks = m_mainarea_sz_bytes / 512u;
    if (m_mainarea_sz_bytes > kMaxMain || chunks == 0 || m_mainarea_sz_bytes % 512u != 0 ||
        m_spare_sz_bytes / chunks < kSliceUsed || m_spare_sz_bytes < kSignatureAt + 5u)
        Fail(EXC_GENERAL, __LINE__, "ZIMG: page size is not supported.");
    if (m_dev_blocks > kTableBytes * 4u) Fail(EXC_GENERAL, __LINE__, "ZIMG: more than 8192 blocks are not supported.");
    FlashProgAPI& host = *m_prog_api_p;
    host.BlockEnableSet(BLOCK_LIST_PROGRAM, m_dev_blocks - 1u, true);
    host.BlockEnableSet(BLOCK_LIST_PROGRAM, m_dev_blocks - 2u, true);

    unsigned long v = 0;
    if (host.SFValueGet("ZIMG: SwVersion", &v)) dbgprintf("ZIMG: SwVersion = 0x%X\n", static_cast<unsigned>(v));
    m_SwVersion = static_cast<std::uint32_t>(v);
    v = 0;
    if (host.SFValueGet("ZIMG: TotalBlocks", &v)) dbgprintf("ZIMG: TotalBlocks = 0x%X\n", static_cast<unsigned>(v));
    m_TotalBlocks = static_cast<std::uint32_t>(v);
    v = 2;
    const bool found = host.SFValueGet("ZIMG: BlockHeadStartPartition", &v);
    m_BlockHeadStartPartition = static_cast<std::uint32_t>(v);
    const std::uint32_t k = m_BlockHeadStartPartition;
    // Both heads need used partitions: k - 1 and k.
    if (k == 0 || k >= m_count || !IsPartitionUsed(k - 1u) || !IsPartitionUsed(k))
        Fail(EXC_GENERAL, __LINE__, "ZIMG: BlockHeadStartPartition is invalid value.");
    if (found) {
        dbgprintf("ZIMG: BlockHeadStartPartition = 0x%X\n", static_cast<unsigned>(k));
        dbgprintf("m_dwDevicePartitionStartBlock[m_BlockHeadStartPartition] = 0x%X\n",
                  static_cast<unsigned>(HeadStart(0)));
        dbgprintf("BLOCKHEADTOTAL = 0x%X\n", static_cast<unsigned>(kHeadBlocks));
    }
    // The head holds 32766 entries, each naming a logical block of the device.
    for (std::uint32_t h = 0; h < 2; ++h)
        if (m_TotalBlocks > kMaxEntries ||
            std::uint64_t(HeadStart(h)) + kHeadBlocks + m_TotalBlocks > m_dev_blocks)
            Fail(EXC_GENERAL, __LINE__, "ZIMG: TotalBlocks is invalid value.");
    for (std::uint32_t h = 0; h < 2; ++h)
        for (std::uint32_t b = 0; b < kHeadBlocks; ++b)
            host.BlockEnableSet(BLOCK_LIST_PROGRAM, HeadStart(h) + b, true);
    host.BlockEnableUpdate();

    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pBBTable[s] == nullptr) {
            HostBuffer(m_pBBTable[s], kTableBytes, EXC_GENERAL, __LINE__, file, kMallocMsg);
            std::memset(m_pBBTable[s], 0xFF, kTableBytes);
        }
        if (m_pBBTPage[s] == nullptr) {
            HostBuffer(m_pBBTPage[s], m_page_sz_bytes + 100u, EXC_GENERAL, __LINE__, file, kMallocMsg);
            std::memset(m_pBBTPage[s], 0xFF, m_page_sz_bytes + 100u);
        }
        for (std::uint32_t h = 0; h < 2; ++h)
            if (m_pBlockHead[h][s] == nullptr) {
                HostBuffer(m_pBlockHead[h][s], kHeadBytes, EXC_GENERAL, __LINE__, file, kMallocMsg);
                std::memset(m_pBlockHead[h][s], 0, kHeadBytes);
            }
        HostBuffer(m_pReadBuf[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, file, kMallocMsg);
    }
    if (m_pBBTInfo == nullptr) {
        HostBuffer(m_pBBTInfo, m_dev_blocks, EXC_GENERAL, __LINE__, file, kMallocMsg);
        std::memset(m_pBBTInfo, 0, m_dev_blocks);
    }
}

std::uint32_t BBMgr_BBM_ZIMG::TableBlock(std::uint32_t s, std::uint32_t blk) {
    if (blk + 1u != m_dev_blocks && blk + 2u != m_dev_blocks)
        Fail(EXC_GENERAL, __LINE__, "Paremeter Out of range only could be 2 choices");
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = list != nullptr ? m_bad_blk_listed[s] : 0u;
    const std::int64_t dev = m_dev_blocks;
    std::int64_t b = dev - 1;
    std::uint32_t copy[2];
    for (std::uint32_t i = 0; i < 2; ++i) {
        for (std::uint32_t e = listed; e-- > 0;)
            if (list[e].block == b) --b;
        copy[i] = static_cast<std::uint32_t>(b);
        if (b < dev - 4) {
            // Below the last four blocks lies partition data: that copy is not written.
            Post("Dut %d BB in the BBT area exceed 2, cause BBT to block %d\n", static_cast<int>(s),
                 static_cast<int>(b));
            m_prog_api_p->SktFailReport(AlgorithmTypes::PROGRAM, static_cast<std::uint8_t>(1u << s),
                                        m_dev_blocks - 1u, (m_dev_blocks - 5u) & 0xFFFFu);
            copy[i] = kNoBlock;
        }
        --b;
    }
    return blk + 1u == m_dev_blocks ? copy[0] : copy[1];
}

void BBMgr_BBM_ZIMG::MapSocket(std::uint32_t s) {
    BBMgr_PartitionBody::MapSocket(s);
    std::uint32_t* map = m_pBlockMap[s];
    if (map == nullptr) return;
    map[m_dev_blocks - 1u] = TableBlock(s, m_dev_blocks - 1u);
    map[m_dev_blocks - 2u] = TableBlock(s, m_dev_blocks - 2u);
}

void BBMgr_BBM_ZIMG::MapTable(std::uint32_t s) {
    std::uint8_t* table = m_pBBTable[s];
    if (table == nullptr) return;
    std::memset(table, 0xFF, kTableBytes);
    const std::uint32_t listed = m_bad_blk_list[s] != nullptr ? m_bad_blk_listed[s] : 0u;
    for (std::uint32_t i = 0; i < listed; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        if (b < m_dev_blocks) codes::mtd::MarkBad(table, codes::mtd::kUnbroken, b);
    }
}

void BBMgr_BBM_ZIMG::GenerateBlockHead() {
    dbgprintf("m_TotalBlocks = %d\n", static_cast<int>(m_TotalBlocks));
    for (std::uint32_t h = 0; h < 2; ++h)
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            std::uint32_t* w = m_pBlockHead[h][s];
            const std::uint32_t* map = m_pBlockMap[s];
            if (w == nullptr || map == nullptr) continue;
            std::memset(w, 0, kHeadBytes);
            w[0] = m_SwVersion;
            const std::uint32_t p = HeadStart(h);
            for (std::uint32_t j = 0; j < m_TotalBlocks; ++j) w[1u + j] = map[p + kHeadBlocks + j] - map[p];
            w[kHeadWords - 1u] = codes::WordCheck(w, kHeadWords - 1u);
            dbgprintf("KFS%u tmp_CRC = 0x%X\n", static_cast<unsigned>(h), static_cast<unsigned>(w[kHeadWords - 1u]));
        }
}

bool BBMgr_BBM_ZIMG::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) MapTable(s);
    GenerateBlockHead();
    return stop;
}

void BBMgr_BBM_ZIMG::SetSpareECC(std::uint8_t* page, bool table_page) const {
    const std::uint32_t chunks = m_mainarea_sz_bytes / 512u;
    const std::uint32_t slice = m_spare_sz_bytes / chunks;
    for (std::uint32_t c = 0; c < chunks; ++c) {
        const std::uint8_t* chunk = page + 512u * c;
        std::uint8_t* spare = page + m_mainarea_sz_bytes + slice * c;
        // The target's code reads 32-bit words: the table's bytes big-endian, the heads' words
        // as their values (stored least significant byte first).
        if (table_page) codes::make_ecc_512(chunk);
        else codes::EccGen3(chunk, false);
        std::memcpy(spare, codes::ecc_gen, 3);
        spare[3] = 0x41;
        spare[4] = 0x46;
        spare[5] = 0x4D;
        spare[6] = static_cast<std::uint8_t>(Parity(chunk, 256) | Parity(chunk + 256, 256) << 1);
    }
}

void BBMgr_BBM_ZIMG::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& ipi) {
    BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    const std::uint8_t active = ActiveDUTMaskGet();
    if ((blk + 1u == m_dev_blocks || blk + 2u == m_dev_blocks) && page == 0) {
        mode = DATA_PER_DUT;
        dbgprintf("%d ActiveDUTMaskGet = 0x%X\n", static_cast<int>(blk), static_cast<unsigned>(active));
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if ((active >> s & 1u) == 0 || data[s] == nullptr) {
                data[s] = nullptr;
                continue;
            }
            std::uint8_t* p = m_pBBTPage[s];
            std::memset(p, 0xFF, m_page_sz_bytes);
            std::memcpy(p, m_pBBTable[s], m_mainarea_sz_bytes);
            SetSpareECC(p, true);
            codes::mtd::WriteSignature(p + m_mainarea_sz_bytes + kSignatureAt,
                                       blk + 1u == m_dev_blocks ? codes::mtd::Copy::Main : codes::mtd::Copy::Mirror);
            data[s] = p;
        }
        return;
    }
    for (std::uint32_t h = 0; h < 2; ++h) {
        const std::uint32_t start = HeadStart(h);
        if (blk < start || blk >= start + kHeadBlocks) continue;
        mode = DATA_PER_DUT;
        const std::uint64_t from = std::uint64_t(page) * m_mainarea_sz_bytes;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (data[s] == nullptr) continue;
            std::uint8_t* p = m_pBBTPage[s];
            std::memset(p, 0xFF, m_page_sz_bytes);
            // Pages past the head's 131072 bytes carry erased main bytes.
            for (std::uint32_t i = 0; i < m_mainarea_sz_bytes && from + i < kHeadBytes; i += 4)
                PutLE32(p + i, m_pBlockHead[h][s][(from + i) / 4u]);
            SetSpareECC(p, false);
            data[s] = p;
        }
        return;
    }
}

void BBMgr_BBM_ZIMG::NewDevicesNotify() {
    Sockets::NewDevicesNotify();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_BBTFoundBlk[s] = 0;
}

std::uint32_t BBMgr_BBM_ZIMG::GetPreProgBlock(std::uint32_t index, std::uint32_t* aux) {
    if (index > 1) Fail(EXC_GENERAL, __LINE__, "GetPreProgBlock =>Paremeter Out of range");
    const std::uint32_t logical = m_dev_blocks - 1u - index;
    BlockNumTranslate(logical, aux);
    Post("BBMgr_BBM_ZIMG- PreProgram (BB-table) Block # %d ", static_cast<int>(logical));
    return logical;
}

int BBMgr_BBM_ZIMG::BB_InitialHandleBBMark() {
    m_BBTFoundIndex = -1;
    if (m_pBBTInfo != nullptr) std::memset(m_pBBTInfo, 0, m_dev_blocks);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_BBTFoundBlk[s] = 0;
    m_gang = 0;
    return 1;
}

int BBMgr_BBM_ZIMG::BB_TableQueryPage(int index, int& blk, int& page) {
    if (index < 0 || index > 1) return 0;
    blk = static_cast<int>(m_dev_blocks) - 1 - index;
    page = 0;
    return 1;
}

int BBMgr_BBM_ZIMG::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    unsigned long v = m_debug;
    if (m_prog_api_p->SFValueGet("Debug Messages in Eventlog", &v)) m_debug = static_cast<std::uint32_t>(v);
    if (index < 0 || index >= 2) return 0;
    const std::uint32_t own = m_dev_blocks - 1u - static_cast<std::uint32_t>(index);
    // The lines name the block as the target's tool always did.
    const int shown = static_cast<int>(m_dev_blocks) + index - 2;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || pages[s] == nullptr || m_pReadBuf[s] == nullptr) continue;
        // The bytes as programmed: the writer exchanges no pairs, so neither does the reader.
        std::uint8_t* page = m_pReadBuf[s];
        for (std::uint32_t k = 0; k < m_page_sz_bytes; ++k)
            page[k] = codes::mtd::EntryByte(pages[s], k, m_dev_word_size);
        const std::uint8_t* sig = page + m_mainarea_sz_bytes + kSignatureAt;
        const codes::mtd::Copy copy = codes::mtd::SignatureAt(sig);
        const bool take = sig[4] == codes::mtd::kVersion &&
                          (copy == codes::mtd::Copy::Main || (copy == codes::mtd::Copy::Mirror && m_BBTFoundBlk[s] == 0));
        if (!take) continue;
        if (m_debug > 1)
            Post("BB-Signature found in device: %d  block: %d  index: %d", static_cast<int>(4u - s), shown, index);
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        codes::mtd::ForEachBadRead([page](std::size_t at) { return page[at]; }, m_mainarea_sz_bytes,
                                   codes::mtd::kUnbroken, m_dev_blocks, m_mainarea_sz_bytes, own,
                                   [&](std::uint32_t b) { m_pBBTInfo[b] = static_cast<std::uint8_t>(m_pBBTInfo[b] | bit); });
        // A table marking its own block: the debug level decides the host lists (job files rely
        // on it): 0 nothing, 1 out of both, 2 and up into both.
        if (own / 4u < m_mainarea_sz_bytes && codes::mtd::IsBad(page, codes::mtd::kUnbroken, own) && m_debug != 0) {
            const bool enable = m_debug > 1;
            Post(enable ? "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block."
                        : "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
                 static_cast<int>(4u - s), shown, index);
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, own, enable);
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, own, enable);
            m_prog_api_p->BlockEnableUpdate();
        }
        m_BBTFoundBlk[s] = own;
        m_BBTFoundIndex = index;
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active >> s & 1u) != 0 && m_BBTFoundBlk[s] == 0) return 1;
    return 0;
}

int BBMgr_BBM_ZIMG::BB_GetBadBlockInfo(std::uint8_t* table) {
    if (table == nullptr || m_pBBTInfo == nullptr || m_BBTFoundIndex == -1) return 0;
    return tablegang::Deliver(*this, m_BBTFoundBlk, m_BBTFoundIndex, m_pBBTInfo, table, m_gang);
}

}  // namespace

BBM_REGISTER_SCHEME(75, "BBM ZIMG", "..\\BBMgr_BBM_ZIMG", &BBMgr_BBM_ZIMG::Construct)
