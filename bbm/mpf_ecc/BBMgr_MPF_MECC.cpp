// "MPF MECC": the generic partition frame with a Linux-MTD table in 528-byte sectors. Page 0 of
// logical blocks dev-1 (main, "Bbt0") and dev-2 (mirror, "1tbB"), per socket: table bytes in
// each sector's 512 data bytes (sectors 0 and 1, 4096 blocks), signature and version at
// 512..516, 517-518 FF, the MECC of each sector's data at 519 and 1047; the rest FF. On a
// 16-bit bus the page is swapped pair by pair before the ECC, which stays unswapped.
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Bch.h"
#include "bbm/codes/Hamming.h"
#include "bbm/mpf/PartitionFrame.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"

namespace {

constexpr std::size_t kSector = 528;
constexpr std::size_t kTwoSectors = 2 * kSector;
constexpr std::uint32_t kTableBlocks = 4096;  // two sectors of table bytes

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_MPF_MECC", "..\\BBMgr_MPF_MECC");

constexpr BBMgr_MPF_Frame::Frame kFrame = {"BBMgr_MPF_MECC", BBMgr_MPF_Frame::FirstSetting::BbtEnabled,
                                           BBMgr_MPF_Frame::Mapped::Always, 1, true};

codes::mtd::TablePageFormat Format(bool wide) {
    codes::mtd::TablePageFormat f;
    f.map = codes::mtd::kSectored;
    f.signatureOffset = 512;
    f.fillAfterVersion = 2;
    f.swapPairs = wide;
    return f;
}

class BBMgr_MPF_MECC : public BBMgr_MPF_Frame {
public:
    explicit BBMgr_MPF_MECC(const BB_SCHEME_PARAMS& p) : BBMgr_MPF_Frame(p, kVariant, kFrame) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_MPF_MECC>(params);
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;

private:
    void BuildPage(std::uint32_t s, std::uint32_t blk);
};

void BBMgr_MPF_MECC::Initialize() {
    BBMgr_MPF_Frame::Initialize();
    if (!HasTablePartition()) return;
    // The sectored page has room for two table sectors: 4096 blocks, 1056 bytes.
    if (m_page_sz_bytes < kTwoSectors) {
        Post("Current only support BBT 1 page,Device block is %d, page main area size is %d\n",
             static_cast<int>(m_dev_blocks), static_cast<int>(m_page_sz_bytes));
        Fail(EXC_GENERAL, __LINE__, m_MsgBuf);
    }
    if (m_dev_blocks > kTableBlocks) {
        Post("Current only support BBT 1 page,Device block is %d, BBT page holds %d blocks\n",
             static_cast<int>(m_dev_blocks), static_cast<int>(kTableBlocks));
        Fail(EXC_GENERAL, __LINE__, m_MsgBuf);
    }
}

void BBMgr_MPF_MECC::BuildPage(std::uint32_t s, std::uint32_t blk) {
    std::uint8_t* page = m_pBBTPage[s];
    const codes::mtd::Copy copy =
        blk == m_dev_blocks - 1u ? codes::mtd::Copy::Main : codes::mtd::Copy::Mirror;
    const std::uint32_t listed = m_bad_blk_list[s] != nullptr ? m_bad_blk_listed[s] : 0u;
    const codes::mtd::TablePageFormat format = Format(m_dev_word_size == 2);
    // Blank with the signature first, then one block at a time (the debug line shows each
    // byte as it becomes), the swap once at the end.
    codes::mtd::TablePageFormat one = format;
    one.swapPairs = false;
    codes::mtd::BuildTablePage(one, copy, page, m_page_sz_bytes, nullptr, 0, m_dev_blocks);
    one.startBlank = false;
    for (std::uint32_t i = 0; i < listed; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        codes::mtd::BuildTablePage(one, copy, page, m_page_sz_bytes, &b, 1, m_dev_blocks);
        if (m_DebugLevel > 1 && b < m_dev_blocks) {
            const std::size_t at = codes::mtd::kSectored.ByteOffset(b / 4u);
            Post("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", 4u - s, m_dev_blocks - blk,
                 static_cast<int>(b), static_cast<unsigned>(at), static_cast<unsigned>(page[at]), b & 3u);
        }
    }
    if (format.swapPairs) codes::SwapBytePairs(page, m_page_sz_bytes);
    codes::ComputeECC_V1(page, page + 519, 0);
    if (m_DebugLevel > 1)
        Post("ecc-tbl0Check %X %X %X %X %X %X %X %X %X", page[519], page[520], page[521], page[522],
             page[523], page[524], page[525], page[526], page[527]);
    codes::ComputeECC_V1(page, page + 1047, kSector);
    if (m_DebugLevel != 0)
        Post("ecc-tbl1Check %X %X %X %X %X %X %X %X %X", page[1047], page[1048], page[1049],
             page[1050], page[1051], page[1052], page[1053], page[1054], page[1055]);
}

void BBMgr_MPF_MECC::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& ipi) {
    BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    if (!HasTablePartition() || blk + 2u < m_dev_blocks || page != 0) return;
    Post("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(blk), static_cast<int>(page),
         static_cast<int>(m_page_sz_bytes), m_first);
    mode = DATA_PER_DUT;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0) continue;
        // A socket without a block for this copy gets no page (the body left it null).
        if (m_pBlockMap[s] != nullptr && m_pBlockMap[s][blk] == kNoBlock) continue;
        BuildPage(s, blk);
        data[s] = m_pBBTPage[s];
    }
    if (m_DebugLevel != 0 && data[0] != nullptr)
        Post("Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(blk), static_cast<int>(page),
             data[0][512], data[0][513]);
}

int BBMgr_MPF_MECC::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) {
    const std::uint32_t blk = m_dev_blocks - 4u + static_cast<std::uint32_t>(index);
    if (m_DebugLevel != 0 && index == 0)
        Post("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index, blk, m_page_size);
    if (m_DebugLevel > 2 && index < 10)
        Post("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index, blk, m_page_size);
    if (index < 0 || index >= 4) return 0;
    const std::uint8_t active = ActiveDUTMaskGet();
    const codes::mtd::TablePageFormat format = Format(false);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || pages[s] == nullptr || m_pBBTPage[s] == nullptr) continue;
        ReadPageBytes(s, pages[s]);
        const std::uint8_t* page = m_pBBTPage[s];
        if (m_DebugLevel > 1)
            Post("BBMgr_MPF_MECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", s, blk,
                 index, m_page_size, active, s, page[512], page[513]);
        if (codes::mtd::RecognizeTablePage(format, page, m_page_sz_bytes, true) != codes::mtd::Copy::Main)
            continue;
        if (m_DebugLevel != 0)
            Post("BB-Signature found in device: %d  block: %d  index: %d", 4u - s, blk, index);
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
        codes::mtd::ForEachBadRead([page](std::size_t at) { return page[at]; }, m_page_sz_bytes,
                                   codes::mtd::kSectored, m_dev_blocks, m_mainarea_sz_bytes, blk,
                                   [&](std::uint32_t b) { m_pBBTInfo[b] = static_cast<std::uint8_t>(m_pBBTInfo[b] | bit); });
        // The table marks its own block: taken as good, and only with debug lines on is the
        // table block put back into both lists.
        if (codes::mtd::IsBad(page, codes::mtd::kSectored, blk) && m_DebugLevel != 0) {
            Post("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", 4u - s,
                 blk, index);
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, m_dev_blocks - 1u, true);
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_dev_blocks - 1u, true);
            m_prog_api_p->BlockEnableUpdate();
        }
        TableFound(s, blk, index);
    }
    return 1;
}

}  // namespace

BBM_REGISTER_SCHEME(234, "MPF MECC", "..\\BBMgr_MPF_MECC", &BBMgr_MPF_MECC::Construct)
