// "Generic MPF NFC BBT ECC" (ID 220): the generic partition frame with the i.MX35 controller's
// table page. With "BBT Enabled" 0, page 0 of logical blocks dev-1 ("Bbt0", pre-programmed) and
// dev-2 ("1tbB") per socket: four 528-byte sectors, the table in their data bytes (byte k at
// k + 16 (k / 512), 8192 blocks), signature, 01, FF FF at 512, the NFC Reed-Solomon code of each
// sector at 528 i + 519; pair-swapped last on a 16-bit bus whose host swaps words. Pages above
// 2112 bytes keep that page, the rest 0xFF. A quiet debug level counts as 1.
//
// Read back: a main table in any of the last four blocks adds its bad blocks to the socket's;
// one that marks its own block takes logical block dev-1 out of both host lists at debug level
// 1 and puts it into both at 2 and above (job files rely on that choice).
#include <cstring>

#include "bbm/codes/Bch.h"
#include "bbm/codes/NfcRs9.h"
#include "bbm/mpf_ecc/TableMember.h"
#include "framework/LM_Phapi.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_GMPF_NFC_IMX35_BBT", "..\\BBMgr_GMPF_NFC_IMX35_BBT");

constexpr BBMgr_MPF_TableMember::Member kMember = {
    {"BBMgr_GMPF_NFC_BBT_ECC", BBMgr_MPF_Frame::FirstSetting::BbtEnabled, BBMgr_MPF_Frame::Mapped::NotUsed,
     1, true, 1},
    {0, 0, 4 * codes::kNfcSectorBytes, 8192},
    false};

constexpr std::size_t kSector = codes::kNfcSectorBytes;

class BBMgr_GMPF_NFC_IMX35_BBT : public BBMgr_MPF_TableMember {
public:
    explicit BBMgr_GMPF_NFC_IMX35_BBT(const BB_SCHEME_PARAMS& p) : BBMgr_MPF_TableMember(p, kVariant, kMember) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_GMPF_NFC_IMX35_BBT>(params);
    }

    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;

private:
    void BuildTable(std::uint32_t s, std::uint32_t blk, const std::uint8_t* image) override;
    void PostCode(const char* format, std::uint32_t blk, const std::uint8_t* e) {
        Post(format, static_cast<int>(blk), e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
    }
};

void BBMgr_GMPF_NFC_IMX35_BBT::BuildTable(std::uint32_t s, std::uint32_t blk, const std::uint8_t*) {
    std::uint8_t* page = m_pBBTPage[s];
    std::memset(page, 0xFF, m_page_sz_bytes);
    WriteNfcSignature(page, CopyOf(blk));
    // The code routine against the known code of the blank sector 0, then that field erased.
    std::uint8_t e[codes::kNfcEccBytes];
    codes::ComputeNFC_ECC_IMX35(page, e, 0);
    if (m_DebugLevel >= 1) PostCode("ecc-SanityChk blk:%d  %X %X %X %X %X %X %X %X %X", blk, e);
    CheckNfcSignatureCode(page, e);
    std::memset(page + codes::kNfcCoveredBytes, 0xFF, codes::kNfcEccBytes);
    MarkBadBlocks(s, blk, codes::mtd::kSectored, m_DebugLevel >= 2);
    static const char* const kLines[4] = {"ecc-tbl0Check blk:%d  %X %X %X %X %X %X %X %X %X",
                                          "ecc-tbl1Check blk:%d  %X %X %X %X %X %X %X %X %X",
                                          "ecc-tbl2Check blk:%d  %X %X %X %X %X %X %X %X %X",
                                          "ecc-tbl3Check blk:%d  %X %X %X %X %X %X %X %X %X"};
    static const std::uint32_t kFrom[4] = {1, 2, 3, 3};
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::uint8_t* code = page + kSector * i + codes::kNfcCoveredBytes;
        codes::ComputeNFC_ECC_IMX35(page, code, static_cast<int>(kSector * i));
        if (m_DebugLevel >= kFrom[i]) PostCode(kLines[i], blk, code);
    }
    if (HostSwapsWords()) codes::SwapBytePairs(page, m_page_sz_bytes);
}

int BBMgr_GMPF_NFC_IMX35_BBT::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    const std::uint32_t blk = m_dev_blocks - 4u + static_cast<std::uint32_t>(index);
    if ((m_DebugLevel >= 1 && index == 0) || (m_DebugLevel >= 3 && index < 10))
        Post("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index, blk, m_page_size);
    if (index < 0 || index >= 4) return 0;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || pages[s] == nullptr || m_pBBTPage[s] == nullptr) continue;
        ReadPageBytes(s, pages[s]);
        // The page as built: the writer swapped the pairs only for a host that swaps words.
        if (m_dev_word_size == 2 && !HostSwapsWords()) codes::SwapBytePairs(m_pBBTPage[s], m_page_sz_bytes);
        const std::uint8_t* page = m_pBBTPage[s];
        if (m_DebugLevel >= 2)
            Post("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", s, blk, index,
                 m_page_size, active, s, page[512], page[513]);
        const int found = AdoptSectoredTable(s, blk, index);
        if (found < 0) continue;
        if (m_DebugLevel >= 1)
            Post("BB-Signature found in device: %d  block: %d  index: %d", 4u - s, blk, index);
        if (found == 0) continue;
        // The table marks its own block bad: the level decides which way logical dev-1 goes.
        const bool enable = m_DebugLevel >= 2;
        const unsigned ofst = 16u * (blk / 2048u);
        if (enable)
            Post("BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block.", 4u - s,
                 blk, index, ofst);
        else
            Post("BBmark found: s:%d b:%d i:%d ofst:%x, Disabling Erase & Program for BBTABLE block.", 4u - s,
                 blk, index, ofst);
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, m_dev_blocks - 1u, enable);
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_dev_blocks - 1u, enable);
        m_prog_api_p->BlockEnableUpdate();
    }
    return 1;
}

}  // namespace

BBM_REGISTER_SCHEME(220, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_NFC_IMX35_BBT",
                    &BBMgr_GMPF_NFC_IMX35_BBT::Construct)
