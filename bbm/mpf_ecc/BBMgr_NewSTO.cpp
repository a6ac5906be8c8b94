// "NewSTO MP With BBT": the 16 QMP partitions with a fourth setting, "QMP Partition n Attribute":
// all ones keeps the image data at Start (mapped upward), any other value at End (its Length
// image blocks are the last ones up to End, mapped downward from End onto the good blocks, the
// room for bad blocks at the partition's start). The gap rule leaves exactly each partition's
// image blocks in the program list. 8-bit devices only.
//
// Table page, page 0 of logical dev-1 (main) and dev-2 (mirror), on the blocks the partition maps
// give them; the other pages of those blocks stay erased. M = main bytes:
//   0 .. M-1            block b in byte b / 4; a bad block clears only the lower bit of its
//                       pair (11 good, 10 bad)
//   spare 16j+2 .. +4   codes::EccGen_S of main bytes 512j .. 512j+511 (A, B, C)
//   spare 8 .. 11       "Bbt0" / "1tbB"
//   spare 12            low byte of "Version Number"
//   elsewhere           FF
// Read-back: page 0 of the top blocks (dev-1 down, maximum-bad-blocks of them); every copy found
// on a socket adds its 10 pairs.
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Hamming.h"
#include "bbm/frames/PartitionBody.h"
#include "bbm/frames/TableGang.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr char kFile[] = "..\\BBMgr_NewSTO";
constexpr char kMemoryMsg[] = "No Enough memory allocated\n";
constexpr std::uint32_t kSignatureAt = 8;  // spare byte
constexpr std::uint32_t kSpareStride = 16;  // spare bytes per 512-byte chunk
constexpr std::uint32_t kEccAt = 2;

constexpr B::Variant kVariant = {
    "BBMgr_NewSTO", kFile,
    {"QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length", "QMP Partition %d Attribute"},
    16, B::List::Gaps, {true, partition::GapEdits::Update::EachIndex},
    /*page_size_check*/ true, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "Not enough blocks in partition %d on SKT %d \n"};

bool Downward(const partition::Partition& p) { return p.attribute != partition::kUnused; }

class BBMgr_NewSTO : public tablegang::Sockets<BBMgr_PartitionBody> {
public:
    explicit BBMgr_NewSTO(const BB_SCHEME_PARAMS& p) : Sockets(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_NewSTO>(params); }
    ~BBMgr_NewSTO() override;

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    std::uint32_t GetNumBlocksPreProg() override { return 2; }
    std::uint32_t GetPreProgBlock(std::uint32_t index, std::uint32_t* aux) override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override { return static_cast<int>(ScanPages()); }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

protected:
    void ReadSettings() override;
    void EditProgramList() override;
    partition::Walk WalkOf(std::uint32_t n) const override;
    const std::uint8_t* GangTable() const override { return m_BadBlockInfo_p; }

private:
    // The data of partition n as the gap rule sees them: [F, F + Length).
    partition::Partition Data(std::uint32_t n) const;
    std::uint32_t ScanPages() const { return m_blk_bad_max < m_dev_blocks - 1u ? m_blk_bad_max : m_dev_blocks - 1u; }
    void BuildPage(std::uint32_t s, std::uint32_t blk);

    std::uint32_t m_BBTVersion = 1;
    std::uint8_t* m_pBBTPage[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_pReadBuf[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_BadBlockInfo_p = nullptr;  // dev blocks bytes, bit s = bad in socket s's table
    std::uint32_t m_found[MAX_SOCKET_NUM] = {};  // block of the last table page found per socket
    int m_found_index = -1;
    char m_MsgBuf[100] = {};
};

BBMgr_NewSTO::~BBMgr_NewSTO() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_pBBTPage[s]);
        FreeHostBuffer(m_pReadBuf[s]);
    }
    FreeHostBuffer(m_BadBlockInfo_p);
}

partition::Partition BBMgr_NewSTO::Data(std::uint32_t n) const {
    partition::Partition d = m_part[n];
    if (partition::IsUsed(d) && Downward(d)) d.start = d.end - d.length + 1u;
    return d;
}

void BBMgr_NewSTO::ReadSettings() {
    BBMgr_PartitionBody::ReadSettings();  // End at or past the device refused
    SFValueGetPrivate("Version Number", &m_BBTVersion, static_cast<std::uint16_t>(__LINE__), kFile);
    // Refused here rather than on the first bad block: the table bytes are single bytes.
    if (m_dev_word_size != 1) Fail(EXC_GENERAL, __LINE__, "16 bit width is not supported!");
    // The table area holds four blocks per main-area byte.
    if (m_dev_blocks > 4u * m_mainarea_sz_bytes || m_mainarea_sz_bytes < 512u ||
        m_spare_sz_bytes < (m_mainarea_sz_bytes / 512u) * kSpareStride)
        Fail(EXC_GENERAL, __LINE__, "Page Size is not supported");
    // The two table copies are logical blocks dev-1 and dev-2: a partition must give them blocks.
    for (std::uint32_t blk = m_dev_blocks - 2u; blk < m_dev_blocks; ++blk) {
        bool covered = false;
        for (std::uint32_t n = 0; n < m_count; ++n)
            covered = covered || (IsPartitionUsed(n) && m_part[n].start <= blk && blk <= m_part[n].end);
        if (!covered) Fail(EXC_GENERAL, __LINE__, "No partition covers the BBT blocks.");
    }
    partition::Partition data[16];
    for (std::uint32_t n = 0; n < m_count && n < 16; ++n) data[n] = Data(n);
    const partition::DataOrder o = partition::CheckDataOrder(data, m_count, m_dev_blocks);
    if (o.fault == partition::DataOrder::Overlap) Fail(EXC_GENERAL, __LINE__, "Partition Start Address is invalid value.");
    if (o.fault == partition::DataOrder::PastDevice) Fail(EXC_GENERAL, __LINE__, "Partition Length is invalid value.");
}

void BBMgr_NewSTO::EditProgramList() {
    partition::Partition data[16];
    for (std::uint32_t n = 0; n < m_count && n < 16; ++n) data[n] = Data(n);
    partition::DisableGaps(*m_prog_api_p, data, m_count, m_dev_blocks, kVariant.gaps, m_gap_blks);
}

partition::Walk BBMgr_NewSTO::WalkOf(std::uint32_t n) const {
    partition::Walk w = partition::SkipWalk(m_part[n]);
    // From End down, never below Start: logical blocks without room get no block.
    w.downward = Downward(m_part[n]);
    return w;
}

void BBMgr_NewSTO::Initialize() {
    BBMgr_PartitionBody::Initialize();
    if (m_BadBlockInfo_p == nullptr) {
        m_BadBlockInfo_p = static_cast<std::uint8_t*>(m_prog_api_p->Malloc(m_dev_blocks));
        if (m_BadBlockInfo_p == nullptr)
            ExcErrorMsg(EXC_ASSERT, static_cast<std::uint16_t>(__LINE__), kFile, "assert failed: m_BadBlockInfo_p");
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        HostBuffer(m_pBBTPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, kFile, kMemoryMsg);
        HostBuffer(m_pReadBuf[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, kFile, kMemoryMsg);
    }
}

void BBMgr_NewSTO::BuildPage(std::uint32_t s, std::uint32_t blk) {
    std::uint8_t* page = m_pBBTPage[s];
    codes::mtd::TablePageFormat f;
    f.signatureOffset = m_mainarea_sz_bytes + kSignatureAt;
    f.version = static_cast<std::uint8_t>(m_BBTVersion);
    f.lowBitOnly = true;
    const codes::mtd::Copy copy = blk + 1u == m_dev_blocks ? codes::mtd::Copy::Main : codes::mtd::Copy::Mirror;
    codes::mtd::BuildTablePage(f, copy, page, m_page_sz_bytes, nullptr, 0, m_dev_blocks);
    const std::uint32_t listed = m_bad_blk_list[s] != nullptr ? m_bad_blk_listed[s] : 0u;
    for (std::uint32_t i = 0; i < listed; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        if (b < m_dev_blocks) codes::mtd::MarkBadLowBit(page, codes::mtd::kUnbroken, b);
    }
    for (std::uint32_t j = 0; j < m_mainarea_sz_bytes / 512u; ++j)
        codes::EccGen_S(page + 512u * j, page + m_mainarea_sz_bytes + kSpareStride * j + kEccAt);
}

void BBMgr_NewSTO::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                               ImagePageInfo& ipi) {
    if (blk >= NumBlocksProgGet() || !PageInBlock(page)) Fail(EXC_ADDR_RANGE, __LINE__, nullptr);
    BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    if (partition::TopTableBlockPage(blk, page, m_dev_blocks, mode, data) != partition::TopTablePage::PageZero)
        return;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        // A socket whose copy has no block (null already) gets no page.
        if ((active >> s & 1u) == 0 || data[s] == nullptr) continue;
        BuildPage(s, blk);
        data[s] = m_pBBTPage[s];
    }
}

std::uint32_t BBMgr_NewSTO::GetPreProgBlock(std::uint32_t index, std::uint32_t* aux) {
    const std::uint32_t logical = m_dev_blocks - 1u - (index == 1 ? 1u : 0u);
    BlockNumTranslate(logical, aux);
    std::snprintf(m_MsgBuf, sizeof m_MsgBuf, "PreProgram (BB-table) Block # %d ", static_cast<int>(logical));
    m_prog_api_p->EvtLogPost(m_MsgBuf);
    return logical;
}

int BBMgr_NewSTO::BB_InitialHandleBBMark() {
    if (m_BadBlockInfo_p != nullptr) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_found[s] = 0;
    m_found_index = -1;
    m_gang = 0;
    return 1;
}

int BBMgr_NewSTO::BB_TableQueryPage(int index, int& blk, int& page) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= ScanPages()) return 0;
    blk = static_cast<int>(m_dev_blocks) - 1 - index;
    page = 0;
    return 1;
}

int BBMgr_NewSTO::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= ScanPages()) return 0;
    const std::uint32_t blk = m_dev_blocks - 1u - static_cast<std::uint32_t>(index);
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || pages[s] == nullptr || m_pReadBuf[s] == nullptr) continue;
        std::uint8_t* page = m_pReadBuf[s];
        for (std::uint32_t k = 0; k < m_page_sz_bytes; ++k) page[k] = codes::mtd::EntryByte(pages[s], k, 1);
        // Where the writer put the signature, whatever the page size.
        if (codes::mtd::SignatureAt(page + m_mainarea_sz_bytes + kSignatureAt) == codes::mtd::Copy::None) continue;
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        for (std::uint32_t t = 0; t < m_mainarea_sz_bytes && 4u * t < m_dev_blocks; ++t) {
            const std::uint8_t v = page[t];
            if (v == 0xFF) continue;
            for (std::uint32_t j = 0; j < 4 && 4u * t + j < m_dev_blocks; ++j)
                if ((v >> (2u * j) & 3u) == 2u)  // 10: this writer's bad mark
                    m_BadBlockInfo_p[4u * t + j] = static_cast<std::uint8_t>(m_BadBlockInfo_p[4u * t + j] | bit);
        }
        m_found[s] = blk;
        m_found_index = index;
    }
    return 1;
}

int BBMgr_NewSTO::BB_GetBadBlockInfo(std::uint8_t* table) {
    if (table == nullptr || m_BadBlockInfo_p == nullptr || m_found_index == -1) return 0;
    // A socket without a table among table sockets is mixed and reads its marks.
    return tablegang::Deliver(*this, m_found, m_found_index, m_BadBlockInfo_p, table, m_gang);
}

}  // namespace

BBM_REGISTER_SCHEME(313, "NewSTO MP With BBT", kFile, &BBMgr_NewSTO::Construct)
