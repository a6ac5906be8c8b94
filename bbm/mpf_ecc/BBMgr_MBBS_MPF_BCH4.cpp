// "Multi bad block scheme multi partition style" with a versioned table: the three-group body
// reduced to two groups (partitions 0 .. B0 keep places judged in groups of G blocks, the rest
// skip) and per socket a Linux-MTD two-bit table on page 0 of logical blocks dev-1 ("Bbt0") and
// dev-2 ("1tbB"), placed on the first two good blocks from "BB-Table location" down.
//
// Table page, logical form: main bytes the two-bit map; spare 8k .. 8k + 7 the 4-bit BCH
// (GF(2^13), 0x2E91) of main sector k; spare 56 the signature, 60 the version (0xFF fresh, the
// table read back plus one). Written form: sector k and its parity at 520k, then logical spare
// 32 on at 2080; pair-swapped on a 16-bit bus.
//
// Re-programming reads page 0 of the reserved blocks back. Only when every socket in use has a
// table are the bad blocks taken from the tables; otherwise the algorithm falls back to the
// marks, and a socket whose table was read still keeps (and maps around) its old entries.
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Bch.h"
#include "bbm/mpf/BBMgr_MBBS_MPF.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr std::uint32_t kMain = 2048;
constexpr std::uint32_t kSectorData = 512;
constexpr std::uint32_t kParityBytes = 8;
constexpr std::uint32_t kWrittenSector = kSectorData + kParityBytes;  // 520
constexpr std::uint32_t kParityFields = 32;  // logical spare 0 .. 31
constexpr std::uint32_t kSignatureAt = 56;   // logical spare
constexpr std::uint32_t kVersionAt = 60;
constexpr std::uint32_t kMinSpare = 64;
constexpr std::uint8_t kMustBeGoodValue = 255;
constexpr char kMallocMsg[] = "Malloc is not successful.";

const BBMgr_PartitionBody::Variant kVariant = {
    "BBMgr_MBBS_MPF_BCH4", "..\\BBMgr_MBBS_MPF_BCH4",
    {"ALG_MBBS: Partition %d Start", nullptr, "ALG_MBBS: Partition %d Length", nullptr},
    BBMgr_MBBS_MPF::kPartitions, B::List::Gaps, {true, partition::GapEdits::Update::EachIndex},
    /*page_size_check*/ false, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::None, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "Not enough blocks in partition %d on SKT %d \n"};

const codes::BchEncoder& Bch4() { return codes::BchEncoder::NarrowSense(13, 0x2E91, 4); }

class BBMgr_MBBS_MPF_BCH4 : public BBMgr_MBBS_MPF {
public:
    explicit BBMgr_MBBS_MPF_BCH4(const BB_SCHEME_PARAMS& p)
        : BBMgr_MBBS_MPF(p, kVariant),
          m_pBadBlockFlags{},
          m_pGoodBlockFlags(nullptr),
          m_BBTLocation(m_dev_blocks - 1u),
          m_BBTReservedBlks(4),
          m_UBootBlocksGroup(3),
          m_BBTInitVersion(0),
          m_bResetBBTVersion(0),
          m_pBBTLogicPage{},
          m_pBBTPhysicalPage{},
          m_BBTExist(0),
          m_table_read(0),
          m_pMergedList{},
          m_merged{} {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_MBBS_MPF_BCH4>(params);
    }
    ~BBMgr_MBBS_MPF_BCH4() override;

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override { return static_cast<int>(m_BBTReservedBlks); }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

protected:
    void ReadSettings() override;
    void EditProgramList() override;
    void MapSocket(std::uint32_t s) override;
    BadList BadListOf(std::uint32_t s) const override { return {m_pMergedList[s], m_merged[s]}; }

private:
    std::uint8_t* Spare(std::uint8_t* page) const { return page + m_mainarea_sz_bytes; }
    // Group 1 on socket s; false when a group of G (or an undefined partition) has no good block.
    bool MapKeptGroups(std::uint32_t s, std::uint32_t n);
    void MapTableBlocks(std::uint32_t s);
    // The four logical pages from the flags; exist: the sockets whose page is a table read back
    // (or that are not in use).
    void CreateBBT(std::uint8_t exist);
    void BuildWrittenPage(std::uint32_t s, std::uint32_t copy);
    // Logical page to written page (toPhysical) or back.
    void Interleave(const std::uint8_t* from, std::uint8_t* to, bool toPhysical);
    void ConvertLogicPageToPhysicalPage(const std::uint8_t* logic, std::uint8_t* physical);
    void ConvertPhysicalPageToLogicPage(const std::uint8_t* physical, std::uint8_t* logic);

    std::uint8_t* m_pBadBlockFlags[MAX_SOCKET_NUM];  // 1 = bad (listed, or in the old table)
    std::uint8_t* m_pGoodBlockFlags;                 // 1 = must be good
    std::uint32_t m_BBTLocation;
    std::uint32_t m_BBTReservedBlks;
    std::uint32_t m_UBootBlocksGroup;  // G
    std::uint32_t m_BBTInitVersion;
    std::uint8_t m_bResetBBTVersion;
    std::uint8_t* m_pBBTLogicPage[MAX_SOCKET_NUM];
    std::uint8_t* m_pBBTPhysicalPage[MAX_SOCKET_NUM];
    std::uint8_t m_BBTExist;    // bit s: socket s carries a table or is not in use
    std::uint8_t m_table_read;  // bit s: socket s's table was read back
    BAD_BLK_ENTRY* m_pMergedList[MAX_SOCKET_NUM];  // the flags as a list, ascending
    std::uint32_t m_merged[MAX_SOCKET_NUM];
};

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() {
    dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_pBadBlockFlags[s]);
        FreeHostBuffer(m_pBBTLogicPage[s]);
        FreeHostBuffer(m_pBBTPhysicalPage[s]);
        FreeHostBuffer(m_pMergedList[s]);
    }
    FreeHostBuffer(m_pGoodBlockFlags);
}


void BBMgr_MBBS_MPF_BCH4::ReadSettings() {
    // The logical page's spare fields reach byte 60.
    if (m_mainarea_sz_bytes != kMain || m_spare_sz_bytes < kMinSpare)
        BB_THROW(EXC_GENERAL, "This BBM only support large page device.");
    if (4u * m_mainarea_sz_bytes < m_dev_blocks) BB_THROW(EXC_GENERAL, "BBTable format is wrong.");
    ReadPartitionSettings();
    for (std::uint32_t n = 0; n < kPartitions; ++n)
        if (IsPartitionUsed(n))
            dbgprintf("Partition %d: start %u, end %u, length %u\n", static_cast<int>(n),
                      m_part[n].start, m_part[n].end, m_part[n].length);
    m_BBSPartition[0] = 0;
    GetNumbered("ALG_MBBS: BBS %d partition", 0, &m_BBSPartition[0]);
    m_BBSPartition[1] = kPartitions - 1u;
    m_prog_api_p->BlockEnableUpdate();
    if (m_BBSPartition[0] >= kPartitions) BB_THROW(EXC_GENERAL, "BBS Partition index error.");
    unsigned long g = 3;
    m_prog_api_p->SFValueGet("MBBS BCH4: Blocks Group for U-Boot", &g);
    m_UBootBlocksGroup = static_cast<std::uint32_t>(g);
    // A group of no blocks would never advance the walk.
    if (m_UBootBlocksGroup == 0) BB_THROW(EXC_GENERAL, "Blocks Group for U-Boot must be above 0.");
    if (m_part[m_BBSPartition[0]].length % m_UBootBlocksGroup != 0)
        BB_THROW(EXC_GENERAL, "U-Boot Size must be multiple of Blocks Group.");
    unsigned long v = 0;
    m_bResetBBTVersion = 0;
    m_BBTInitVersion = 0;
    if (m_prog_api_p->SFValueGet("MBBS BCH4: BB-Table Init Version", &v)) {
        m_BBTInitVersion = static_cast<std::uint32_t>(v);
        m_bResetBBTVersion = v != 0 ? 1 : 0;
    }
}

void BBMgr_MBBS_MPF_BCH4::EditProgramList() {
    BBMgr_PartitionBody::EditProgramList();
    unsigned long location = m_dev_blocks - 1u, reserved = 4;
    m_prog_api_p->SFValueGet("BB-Table location", &location);
    m_prog_api_p->SFValueGet("BB-Table reserved block number", &reserved);
    if (location >= m_dev_blocks || reserved < 2 || reserved > location + 1u)
        BB_THROW(EXC_GENERAL, "BB-Table location or reserved block number error.");
    m_BBTLocation = static_cast<std::uint32_t>(location);
    m_BBTReservedBlks = static_cast<std::uint32_t>(reserved);
    for (std::uint32_t j = 0; j < 2; ++j) {
        const std::uint32_t blk = m_dev_blocks - 1u - j;
        if (m_prog_api_p->BlockEnableGet(BLOCK_LIST_PROGRAM, blk))
            PostLine("Warning: BBT reserved block %d may be replaced with BBT information!\n",
                 static_cast<int>(blk));
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, blk, true);
    }
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgr_MBBS_MPF_BCH4::Initialize() {
    BBMgr_MBBS_MPF::Initialize();
    const char* file = variant().file;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        HostBuffer(m_pBadBlockFlags[s], m_dev_blocks, EXC_GENERAL, __LINE__, file, kMallocMsg);
        HostBuffer(m_pBBTLogicPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, file, kMallocMsg);
        HostBuffer(m_pBBTPhysicalPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, file, kMallocMsg);
        HostBuffer(m_pMergedList[s], m_dev_blocks * static_cast<std::uint32_t>(sizeof(BAD_BLK_ENTRY)),
                   EXC_GENERAL, __LINE__, file, kMallocMsg);
        std::memset(m_pBadBlockFlags[s], 0, m_dev_blocks);
        std::memset(m_pBBTLogicPage[s], 0xFF, m_page_sz_bytes);
        m_merged[s] = 0;
    }
    // A second Initialize reads the list into the same array.
    HostBuffer(m_pGoodBlockFlags, m_dev_blocks, EXC_GENERAL, __LINE__, file, kMallocMsg);
    std::memset(m_pGoodBlockFlags, 0, m_dev_blocks);
    PostLine("Good block information start");
    for (std::uint32_t k = 0; k < m_dev_blocks; ++k) {
        std::uint32_t block = 0;
        if (!GetNumbered("Good Block %d number", k, &block)) break;
        if (k == 20) PostLine("Only 20 items listed");
        if (block >= m_dev_blocks) continue;
        m_pGoodBlockFlags[block] = 1;
        if (k < 20) PostLine("%d. block %d must be good", static_cast<int>(k), static_cast<int>(block));
    }
    PostLine("Good block information end");
}

// ---- power-up ---------------------------------------------------------------------------------

bool BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify() {
    // What this power-up read back; the next one starts from nothing.
    const std::uint8_t read = m_table_read, exist = m_BBTExist;
    m_table_read = 0;
    m_BBTExist = 0;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    std::uint8_t failed = 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* flags = m_pBadBlockFlags[s];
        std::memset(flags, 0, m_dev_blocks);
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
            if (m_bad_blk_list[s][i].block < m_dev_blocks) flags[m_bad_blk_list[s][i].block] = 1;
        // A table read back while the gang fell back to the marks: its entries stay bad.
        if ((read >> s & 1u) != 0)
            codes::mtd::ForEachBad(m_pBBTLogicPage[s], codes::mtd::kUnbroken, m_dev_blocks,
                                   m_dev_blocks, [flags](std::uint32_t b) { flags[b] = 1; });
        m_merged[s] = 0;
        bool reported = false;
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
            if (flags[b] == 0) continue;
            m_pMergedList[s][m_merged[s]++] = {b, 0};
            if (reported || m_pGoodBlockFlags[b] == 0) continue;
            PostLine("Dut %d found bad block at %d", static_cast<int>(s), static_cast<int>(b));
            failed = static_cast<std::uint8_t>(failed | 1u << s);
            reported = true;
        }
    }
    if (failed != 0 &&
        !m_prog_api_p->SktFailReport(AlgorithmTypes::READ, failed, 0, kMustBeGoodValue))
        return true;
    MapBlocks();
    CreateBBT(exist);
    return false;
}

void BBMgr_MBBS_MPF_BCH4::MapSocket(std::uint32_t s) {
    if (!ClearSocketMap(s)) return;
    const std::uint32_t b0 = m_BBSPartition[0];
    for (std::uint32_t n = 0; n <= b0; ++n)
        if (!MapKeptGroups(s, n)) break;
    for (std::uint32_t n = b0 + 1u; n < kPartitions; ++n)
        if (IsPartitionUsed(n)) MapPartition(s, n);
    MapTableBlocks(s);
}

bool BBMgr_MBBS_MPF_BCH4::MapKeptGroups(std::uint32_t s, std::uint32_t n) {
    const partition::Partition& p = m_part[n];
    const std::uint8_t* flags = m_pBadBlockFlags[s];
    std::uint32_t* map = m_pBlockMap[s];
    bool ok = IsPartitionUsed(n) && p.start <= p.end;
    const std::uint64_t g = m_UBootBlocksGroup;
    for (std::uint64_t c = p.start; ok && c <= p.end; c += g) {
        bool good = false;
        // The last group ends at End.
        for (std::uint64_t i = c; i < c + g && i <= p.end; ++i) {
            const bool bad = flags[i] != 0;
            map[i] = bad ? kNoBlock : static_cast<std::uint32_t>(i);
            good = good || !bad;
        }
        ok = good;
    }
    if (!ok) partition::ReportShortage(*this, s, n, variant().shortage);
    return ok;
}

void BBMgr_MBBS_MPF_BCH4::MapTableBlocks(std::uint32_t s) {
    std::uint32_t* map = m_pBlockMap[s];
    std::uint32_t found = 0;
    for (std::uint32_t i = 0; i < m_BBTReservedBlks && found < 2; ++i) {
        const std::uint32_t b = m_BBTLocation - i;
        if (m_pBadBlockFlags[s][b] != 0) continue;
        map[m_dev_blocks - 1u - found] = b;
        ++found;
    }
    if (found != 0) return;
    PostLine("Not enough blocks to store BBTable on SKT %d \n", static_cast<int>(SocketNumChange(s + 1u)));
    m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
}

void BBMgr_MBBS_MPF_BCH4::CreateBBT(std::uint8_t exist) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* page = m_pBBTLogicPage[s];
        std::uint8_t& version = Spare(page)[kVersionAt];
        version = static_cast<std::uint8_t>(version + 1u);
        dbgprintf("BBT version of socket %d: 0x%02X\n", static_cast<int>(s), version);
        if ((exist >> s & 1u) == 0) std::memset(page, 0xFF, m_page_sz_bytes);
        // A table read back keeps its entries; the blocks listed now are added to them.
        for (std::uint32_t i = 0; i < m_merged[s]; ++i)
            codes::mtd::MarkBad(page, codes::mtd::kUnbroken, m_pMergedList[s][i].block);
        if (m_bResetBBTVersion != 0) version = static_cast<std::uint8_t>(m_BBTInitVersion);
    }
}

// ---- the table page ------------------------------------------------------------------------

void BBMgr_MBBS_MPF_BCH4::Interleave(const std::uint8_t* from, std::uint8_t* to, bool toPhysical) {
    // Logical offsets of each piece and where it stands in the written page.
    const std::uint32_t sectors = m_mainarea_sz_bytes / kSectorData;
    auto move = [&](std::uint32_t logical, std::uint32_t physical, std::uint32_t n) {
        if (toPhysical) std::memcpy(to + physical, from + logical, n);
        else std::memcpy(to + logical, from + physical, n);
    };
    for (std::uint32_t k = 0; k < sectors; ++k) {
        move(kSectorData * k, kWrittenSector * k, kSectorData);
        move(m_mainarea_sz_bytes + kParityBytes * k, kWrittenSector * k + kSectorData, kParityBytes);
    }
    move(m_mainarea_sz_bytes + kParityFields, kWrittenSector * sectors, m_spare_sz_bytes - kParityFields);
}

void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(const std::uint8_t* logic,
                                                          std::uint8_t* physical) {
    if (logic == nullptr || physical == nullptr)
        BB_THROW(EXC_GENERAL, "ConvertLogicPageToPhysicalPage() Parameter error");
    Interleave(logic, physical, true);
}

void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(const std::uint8_t* physical,
                                                          std::uint8_t* logic) {
    if (logic == nullptr || physical == nullptr)
        BB_THROW(EXC_GENERAL, "ConvertPhysicalPageToLogicPage() Parameter error");
    Interleave(physical, logic, false);
}

void BBMgr_MBBS_MPF_BCH4::BuildWrittenPage(std::uint32_t s, std::uint32_t copy) {
    std::uint8_t* logic = m_pBBTLogicPage[s];
    codes::mtd::WriteSignature(Spare(logic) + kSignatureAt,
                               copy == 0 ? codes::mtd::Copy::Main : codes::mtd::Copy::Mirror,
                               Spare(logic)[kVersionAt]);
    const codes::BchLayout layout;
    for (std::uint32_t k = 0; k < m_mainarea_sz_bytes / kSectorData; ++k)
        Bch4().Encode(logic + kSectorData * k, kSectorData, layout, Spare(logic) + kParityBytes * k,
                      kParityBytes);
    ConvertLogicPageToPhysicalPage(logic, m_pBBTPhysicalPage[s]);
    BBMgr_SwapEndian(m_pBBTPhysicalPage[s], 0, nullptr, 0);
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& ipi) {
    mode = DATA_COMMON;
    BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    if (blk + 2u < m_dev_blocks || blk >= m_dev_blocks) return;
    if (page != 0) {
        mode = DATA_COMMON;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        return;
    }
    mode = DATA_PER_DUT;
    const std::uint32_t copy = m_dev_blocks - 1u - blk;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        // A copy without a block on this socket is not programmed anywhere.
        if (m_pBlockMap[s][blk] == kNoBlock) {
            data[s] = nullptr;
            continue;
        }
        BuildWrittenPage(s, copy);
        data[s] = m_pBBTPhysicalPage[s];
    }
}

// ---- table read-back -------------------------------------------------------------------------

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
    m_BBTExist = 0xF0;
    m_table_read = 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_prog_api_p->SktInUseGet(static_cast<std::uint16_t>(4u - s)))
            m_BBTExist = static_cast<std::uint8_t>(m_BBTExist | 1u << s);
        std::memset(m_pBBTLogicPage[s], 0xFF, m_page_sz_bytes);
        std::memset(m_pBBTPhysicalPage[s], 0xFF, m_page_sz_bytes);
    }
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& blk, int& page) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_BBTReservedBlks) return 0;
    blk = static_cast<int>(m_BBTLocation - static_cast<std::uint32_t>(index));
    page = 0;
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((m_BBTExist >> s & 1u) != 0 || pages[s] == nullptr) continue;
        std::uint8_t* physical = m_pBBTPhysicalPage[s];
        std::uint8_t* logic = m_pBBTLogicPage[s];
        // The bytes as programmed, then the writer's steps undone.
        for (std::uint32_t k = 0; k < m_page_sz_bytes; ++k)
            physical[k] = codes::mtd::EntryByte(pages[s], k, m_dev_word_size);
        ConvertPhysicalPageToLogicPage(physical, logic);
        BBMgr_SwapEndian(logic, 0, nullptr, 0);
        if (codes::mtd::SignatureAt(Spare(logic) + kSignatureAt) == codes::mtd::Copy::None) continue;
        dbgprintf("BBMgr_MBBS_MPF_BCH4: table of socket %d found at index %d\n", static_cast<int>(s),
                  index);
        m_BBTExist = static_cast<std::uint8_t>(m_BBTExist | 1u << s);
        m_table_read = static_cast<std::uint8_t>(m_table_read | 1u << s);
    }
    return (m_BBTExist & 0x0F) != 0x0F ? 1 : 0;
}

int BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(std::uint8_t* table) {
    if (table == nullptr || (m_BBTExist & 0x0F) != 0x0F) return 0;
    std::memset(table, 0, m_dev_blocks);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((m_table_read >> s & 1u) == 0) continue;
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        codes::mtd::ForEachBad(m_pBBTLogicPage[s], codes::mtd::kUnbroken, m_dev_blocks, m_dev_blocks,
                               [&](std::uint32_t b) { table[b] = static_cast<std::uint8_t>(table[b] | bit); });
    }
    return 1;
}

}  // namespace

BBM_REGISTER_SCHEME(249, "Multi bad block scheme multi partition style", kVariant.file,
                    &BBMgr_MBBS_MPF_BCH4::Construct)
