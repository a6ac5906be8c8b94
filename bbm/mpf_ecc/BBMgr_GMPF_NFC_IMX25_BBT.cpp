// "Generic MPF NFC IMX25 BBT" (ID 252): the earlier form of the generic partition frame (no
// "BBT Enabled", no debug level, "part" in its messages, no tables posted after a mapping). The
// last used partition is always the table partition and must end at the device's last block: its
// top four blocks stay in the program list, and logical blocks dev-1 .. dev-4 go, in that order,
// to the socket's good blocks counted down from the last block, never below the partition's
// Start (a socket that runs out fails with "Too many bad" and 0x4444).
//
// Page 0 of logical dev-1 ("Bbt0") and dev-2 ("1tbB") per active socket: four 528-byte sectors,
// the table in the data bytes of sectors 0 and 1 (byte k at k + 16 (k / 512), 4096 blocks),
// signature, 01, FF FF at 512, the NFC Reed-Solomon code of sector 0 at 519 and, when the table
// reaches sector 1, of sector 1 at 1047; pair-swapped before the code on a 16-bit bus. Every
// other page of those blocks, and page 0 of a socket outside the job, is all 0xFF.
//
// Read back: a main table in any of the last four blocks adds its bad blocks to the socket's; a
// table that marks its own block puts that block back into both host lists.
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Bch.h"
#include "bbm/codes/NfcRs9.h"
#include "bbm/mpf_ecc/TableMember.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr BBMgr_PartitionBody::Variant Variant252() {
    BBMgr_PartitionBody::Variant v =
        BBMgr_MPF_Frame::MemberVariant("BBMgr_GMPF_NFC_IMX25_BBT", "..\\BBMgr_GMPF_NFC_IMX25_BBT");
    v.shortage = "Not enough blocks in part %d on DUT%d \n";
    return v;
}
constexpr BBMgr_PartitionBody::Variant kVariant = Variant252();

constexpr BBMgr_MPF_TableMember::Member kMember = {
    {"BBMgr_GMPF_NFC_IMX25_BBT", BBMgr_MPF_Frame::FirstSetting::None, BBMgr_MPF_Frame::Mapped::NotUsed, 0,
     true, 0, true},
    {0, 0, 4 * codes::kNfcSectorBytes, 4096},
    false};

constexpr std::uint32_t kTableBlocks = 4;     // logical dev-1 .. dev-4
constexpr std::uint32_t kDescEntries = 64;
constexpr std::size_t kSector = codes::kNfcSectorBytes;

class BBMgr_GMPF_NFC_IMX25_BBT : public BBMgr_MPF_TableMember {
public:
    explicit BBMgr_GMPF_NFC_IMX25_BBT(const BB_SCHEME_PARAMS& p) : BBMgr_MPF_TableMember(p, kVariant, kMember) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_GMPF_NFC_IMX25_BBT>(params);
    }

    // The base checks and the mapping; nothing is posted.
    bool BadBlocksReadNotify() override { return BBMgr_PartitionBody::BadBlocksReadNotify(); }
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;

protected:
    void ReadSettings() override;
    std::uint32_t TableListBlocks(std::uint32_t) const override { return kTableBlocks; }
    void MapTablePartition(std::uint32_t s, std::uint32_t n) override;
    void BuildDescriptor() override;

private:
    void BuildTable(std::uint32_t s, std::uint32_t blk, const std::uint8_t* image) override;
    void ReportTooManyBad(std::uint32_t s, std::uint32_t n);
};

void BBMgr_GMPF_NFC_IMX25_BBT::ReadSettings() {
    BBMgr_MPF_Frame::ReadSettings();
    // The table blocks are placed from the device's last block down: a table partition ending
    // below it would take them from the partitions beneath.
    if (m_NumPartsUsed != 0 && m_part[m_NumPartsUsed - 1u].end != m_dev_blocks - 1u)
        Fail(EXC_GENERAL, __LINE__, "BB-table part does not end at the last block of the device.");
}

void BBMgr_GMPF_NFC_IMX25_BBT::BuildDescriptor() {
    if (m_pSpecialBBmark != nullptr) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        Fail(EXC_GENERAL, __LINE__, "device data width specified niether 16 nor 8!?");
    const std::uint32_t d = m_page_size == 512 && m_dev_word_size == 1 ? 5u : 0u;
    unsigned long o = d;
    m_prog_api_p->SFValueGet("Bad Block Marker Offset", &o);
    // A byte offset on an 8-bit bus, a word index (offset / 2) on a 16-bit one; the last entry
    // is the end code.
    const unsigned long at = m_dev_word_size == 1 ? o : o >> 1;
    if (at >= kDescEntries - 1u) Fail(EXC_GENERAL, __LINE__, "Bad Block Marker Offset is invalid value.");
    const std::uint16_t code = m_dev_word_size == 1 ? SBBM_LOW_AND : SBBM_WORD_AND;
    const BBMarkCode marks[2] = {{d, code}, {static_cast<std::uint32_t>(at), code}};
    const BBMarkCodes given(marks, 2);
    const BBMarkDescSpec spec = {kDescEntries, kDescEntries - 1u, kDescEntries - 1u, given, given};
    if (BuildSpecialBBmark(m_prog_api_p, m_pSpecialBBmark, spec, m_dev_word_size) == BBMarkBuild::Built)
        m_mark_entries = kDescEntries;
}

void BBMgr_GMPF_NFC_IMX25_BBT::ReportTooManyBad(std::uint32_t s, std::uint32_t n) {
    const std::uint32_t bad = m_bad_in_part[s * m_count + n];
    Post("Too many bad (%d) blocks in part %d on DUT%d", static_cast<int>(bad), static_cast<int>(n),
         static_cast<int>(SocketNumChange(s + 1u)));
    m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), bad, kNoGoodTableBlock);
}

void BBMgr_GMPF_NFC_IMX25_BBT::MapTablePartition(std::uint32_t s, std::uint32_t n) {
    const partition::Partition& p = m_part[n];
    std::uint32_t& bad = m_bad_in_part[s * m_count + n];
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::int64_t listed = list != nullptr ? m_bad_blk_listed[s] : 0;
    bad = partition::CountBad(list, static_cast<std::uint32_t>(listed), p.start, p.end);
    if (static_cast<std::int64_t>(bad) > static_cast<std::int64_t>(p.size) - p.length) {
        Post(variant().shortage, static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1u)));
        m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
    }
    std::uint32_t* map = m_pBlockMap[s];
    const std::int64_t start = p.start;
    std::int64_t c = static_cast<std::int64_t>(m_dev_blocks) - 1;
    std::int64_t k = listed - 1;
    std::uint32_t placed = 0;
    for (std::int64_t l = c; placed < kTableBlocks && l >= 0 && l >= start; --l, --c) {
        while (k >= 0 && list[k].block > c) --k;
        while (k >= 0 && list[k].block == c) {
            --k;
            --c;
        }
        // Never into the partition below: the rest of the table blocks get none.
        if (c < start) break;
        map[l] = static_cast<std::uint32_t>(c);
        ++placed;
        if (l != c)
            dbgprintf("Mapped socket: %d  BB/PP-table %d blocks to: %d \n", static_cast<int>(4u - s),
                      static_cast<int>(l), static_cast<int>(c));
        if (l - c > 4) ReportTooManyBad(s, n);
    }
    if (placed == kTableBlocks) return;
    for (std::uint32_t i = placed; i < kTableBlocks && i < m_dev_blocks; ++i) map[m_dev_blocks - 1u - i] = kNoBlock;
    ReportTooManyBad(s, n);
}

void BBMgr_GMPF_NFC_IMX25_BBT::BuildTable(std::uint32_t s, std::uint32_t blk, const std::uint8_t*) {
    std::uint8_t* page = m_pBBTPage[s];
    std::memset(page, 0xFF, m_page_sz_bytes);
    WriteNfcSignature(page, CopyOf(blk));
    std::uint8_t e[codes::kNfcEccBytes];
    codes::ECC_NfcRS_9BYTE(page, e);
    CheckNfcSignatureCode(page, e);
    MarkBadBlocks(s, blk, codes::mtd::kSectored, true);
    if (m_dev_word_size == 2) codes::SwapBytePairs(page, m_page_sz_bytes);
    codes::ECC_NfcRS_9BYTE(page, page + codes::kNfcCoveredBytes);
    // Sector 1 holds table bytes from block 2048 on (rounded up, so that a device of 2049 to
    // 2051 blocks codes the sector its last entries lie in); else it stays erased.
    if (codes::mtd::MapBytes(m_dev_blocks) > 512)
        codes::ECC_NfcRS_9BYTE(page + kSector, page + kSector + codes::kNfcCoveredBytes);
    const std::uint8_t* c = page + codes::kNfcCoveredBytes;
    dbgprintf("ECC : %X %X %X %X %X %X %X %X %X\n", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
}

void BBMgr_GMPF_NFC_IMX25_BBT::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                           std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk + 2u < m_dev_blocks) {
        partition::DropUnmapped(m_pBlockMap, blk, mode, data);
        return;
    }
    dbgprintf("PageDataGet Blk:%d P:%d S:%d\n", static_cast<int>(blk), static_cast<int>(page),
              static_cast<int>(m_page_sz_bytes));
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (page == 0 && (active >> s & 1u) != 0) BuildTable(s, blk, nullptr);
        else std::memset(m_pBBTPage[s], 0xFF, m_page_sz_bytes);
        data[s] = m_pBBTPage[s];
    }
    // Pages 1 and up are the same erased page on every socket.
    if (page == 0) mode = DATA_PER_DUT;
    partition::DropUnmapped(m_pBlockMap, blk, mode, data);
    if (page == 0 && data[0] != nullptr)
        dbgprintf("Added BB-TABLE in image.bin %d %d %x %x\n", static_cast<int>(blk), static_cast<int>(page),
                  data[0][512], data[0][513]);
}

int BBMgr_GMPF_NFC_IMX25_BBT::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    if (index < 0 || index >= 4) return 0;
    const std::uint32_t blk = m_dev_blocks - 4u + static_cast<std::uint32_t>(index);
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || pages[s] == nullptr || m_pBBTPage[s] == nullptr) continue;
        ReadPageBytes(s, pages[s]);
        const std::uint8_t* page = m_pBBTPage[s];
        dbgprintf("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n",
                  static_cast<int>(s), blk, index, m_page_size, active, s, page[512], page[513]);
        const int found = AdoptSectoredTable(s, blk, index);
        if (found < 0) continue;
        dbgprintf("BB-Signature found in device: %d  block: %d  index: %d\n", static_cast<int>(4u - s),
                  static_cast<int>(blk), index);
        if (found == 0) continue;
        // The table block itself is erased and programmed again, not taken as bad.
        dbgprintf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n",
                  static_cast<int>(4u - s), static_cast<int>(blk), index);
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, blk, true);
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, blk, true);
        m_prog_api_p->BlockEnableUpdate();
    }
    return 1;
}

}  // namespace

BBM_REGISTER_SCHEME(252, "Generic MPF NFC IMX25 BBT", "..\\BBMgr_GMPF_NFC_IMX25_BBT",
                    &BBMgr_GMPF_NFC_IMX25_BBT::Construct)
