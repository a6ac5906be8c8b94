// "Multiple Partition Uboot": the generic partition scheme with a main ("Bbt0") and a mirror
// ("1tbB") table page in page 0 of the last and the second-to-last block of every socket, which
// keep their place. The page is built in the plain layout (2048 main bytes: the two-bit map;
// 64 spare bytes: signature, 01, FF FF in sector 0's 16), each 512-byte sector gets the NFC
// sector ECC over its data and first 7 spare bytes, and the page goes out interleaved: four
// sectors of 512 data bytes and their 16 spare bytes. The other pages of both blocks are 0xFF.
// Detection by page check: page 0 of a block differing from 0xFF at bytes 512, 517 and 2048 on
// a socket makes it bad there. Built for 2048 + 64-byte pages on an 8-bit bus only.
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/NfcRs9.h"
#include "bbm/fs/SocketReport.h"
#include "bbm/mpf/BBMgr_GenericMPF.h"
#include "bbm/mpf_ecc/TableGuards.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr char kFile[] = "..\\BBMgr_MPF_Uboot";
constexpr char kMemoryMsg[] = "Not Enough Available memory.";
constexpr std::uint32_t kMain = 2048;
constexpr std::uint32_t kSpare = 64;
constexpr std::uint32_t kSectorData = 512;
constexpr std::uint32_t kSectorSpare = 16;
constexpr std::uint32_t kSectors = kMain / kSectorData;
constexpr std::uint32_t kChecked[] = {512, 517, 2048};  // page-check words

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
public:
    explicit BBMgr_MPF_Uboot(const BB_SCHEME_PARAMS& p)
        : BBMgr_GenericMPF(p),
          m_pBlankPage(nullptr),
          m_ppBBTPage{},
          m_pMarkCompData(nullptr),
          m_pMarkCompMask(nullptr),
          m_pBBMarkInfo(nullptr) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MPF_Uboot>(params); }
    ~BBMgr_MPF_Uboot() override {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) FreeHostBuffer(m_ppBBTPage[s]);
        FreeHostBuffer(m_pBlankPage);
        FreeHostBuffer(m_pMarkCompData);
        FreeHostBuffer(m_pMarkCompMask);
        FreeHostBuffer(m_pBBMarkInfo);
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_GenericMPF::BlockNumTranslate;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int blk, int& page, std::uint16_t* data, std::uint16_t* mask) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int blk, std::uint16_t* result) override;
    int BB_MarkGetNumPages(int) override { return 1; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

    // The scheme's own operations, in their order.
    virtual void GetBlankPage(DATA_MODE_E& mode, std::uint8_t** data);
    virtual void GetBBTable(int type, DATA_MODE_E& mode, std::uint8_t** data);
    virtual void GenerateBBTable(int type, std::uint8_t* page, const BAD_BLK_ENTRY* list, int count);
    virtual void InsertECCInPage(std::uint8_t* page);
    virtual void PopulateSubPageBuffer(int sector, const std::uint8_t* page, std::uint8_t* sub);
    virtual void CopyECCToPageBuffer(int sector, std::uint8_t* page, const std::uint8_t* ecc);
    virtual void RearrangePageBuffer(std::uint8_t* page);

protected:
    void ReadSettings() override;

private:
    std::uint32_t FirstTableBlock() const { return m_dev_blocks - 2u; }

    std::uint8_t* m_pBlankPage;
    std::uint8_t* m_ppBBTPage[MAX_SOCKET_NUM];
    std::uint16_t* m_pMarkCompData;
    std::uint16_t* m_pMarkCompMask;
    std::uint8_t* m_pBBMarkInfo;
};

void BBMgr_MPF_Uboot::Initialize() {
    // The page check and the interleaving serve this geometry only; refused before anything
    // sized for it is taken.
    if (m_dev_word_size != 1 || m_mainarea_sz_bytes != kMain || m_spare_sz_bytes != kSpare || m_dev_blocks < 4)
        Fail(EXC_GENERAL, __LINE__, "Bad block manager supports only 2048 + 64 byte pages on an 8-bit bus.");
    BBMgr_GenericMPF::Initialize();
    if (m_mainarea_sz_bytes < m_dev_blocks / 4u)
        Fail(EXC_GENERAL, __LINE__, "Bad block manager does not support creating tables larger than 1 page.");
    for (std::uint32_t blk = m_dev_blocks - 2u; blk < m_dev_blocks; ++blk) {
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, blk, true);
        m_prog_api_p->BlockEnableUpdate();
    }
    const std::uint32_t bytes = m_page_sz_bytes;
    if (m_pBlankPage == nullptr) {
        HostBuffer(m_pBlankPage, bytes, EXC_GENERAL, __LINE__, kFile, kMemoryMsg);
        std::memset(m_pBlankPage, 0xFF, bytes);
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        HostBuffer(m_ppBBTPage[s], bytes, EXC_GENERAL, __LINE__, kFile, kMemoryMsg);
    if (m_pMarkCompData == nullptr) {
        HostBuffer(m_pMarkCompData, bytes * 2u, EXC_GENERAL, __LINE__, kFile, kMemoryMsg);
        HostBuffer(m_pMarkCompMask, bytes * 2u, EXC_GENERAL, __LINE__, kFile, kMemoryMsg);
        for (std::uint32_t k = 0; k < bytes; ++k) m_pMarkCompData[k] = m_pMarkCompMask[k] = 0x00FF;
        for (std::uint32_t k : kChecked) m_pMarkCompMask[k] = 0;
    }
    if (m_pBBMarkInfo == nullptr) {
        HostBuffer(m_pBBMarkInfo, m_dev_blocks, EXC_GENERAL, __LINE__, kFile, kMemoryMsg);
        std::memset(m_pBBMarkInfo, 0, m_dev_blocks);
    }
}

void BBMgr_MPF_Uboot::ReadSettings() {
    BBMgr_GenericMPF::ReadSettings();
    // The table blocks would take the place of image data.
    if (tableguard::DataReaching(*this, FirstTableBlock()) != PartitionCount())
        Fail(EXC_GENERAL, __LINE__, "Partition data reach the bad block table blocks.");
}

void BBMgr_MPF_Uboot::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk < FirstTableBlock()) {
        BBMgr_GenericMPF::BlockNumTranslate(blk, phys);
        return;
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = blk;
}

void BBMgr_MPF_Uboot::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk < FirstTableBlock()) {
        BBMgr_GenericMPF::PageDataGet(blk, page, mode, data, ipi);
        return;
    }
    if (page != 0) {
        GetBlankPage(mode, data);
        return;
    }
    GetBBTable(static_cast<int>(m_dev_blocks - blk), mode, data);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) InsertECCInPage(data[s]);
}

bool BBMgr_MPF_Uboot::BadBlocksReadNotify() {
    const bool stop = BBMgr_GenericMPF::BadBlocksReadNotify();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        char line[100];
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b + 4u < m_dev_blocks) continue;
            std::snprintf(line, sizeof line, "Device failed due to bad block in table area: skt:%d blkNum:%d",
                          static_cast<int>(s), static_cast<int>(b));
            m_prog_api_p->EvtLogPost(line);
            m_prog_api_p->SktFailReport(AlgorithmTypes::BBSTYLE, static_cast<std::uint8_t>(1u << s), 0, 0);
            break;
        }
        if (stop) continue;
        // Bad blocks that push data onto the table blocks would have them programmed twice.
        if (tableguard::DataOnTable(*this, m_pBlockMap[s],
                                    [this](std::uint32_t b) { return b >= FirstTableBlock(); })) {
            std::snprintf(line, sizeof line, "Image data reach the bad block table blocks on DUT%d \n",
                          static_cast<int>(SocketNumChange(s + 1u)));
            fsfmt::PostAndReport(*this, s, line);
        }
    }
    return stop;
}

// ---- page check ----------------------------------------------------------------------------

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
    if (m_pBBMarkInfo != nullptr) std::memset(m_pBBMarkInfo, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int index, int, int& page, std::uint16_t* data, std::uint16_t* mask) {
    page = index;
    std::memcpy(data, m_pMarkCompData, m_page_sz_bytes * 2u);
    std::memcpy(mask, m_pMarkCompMask, m_page_sz_bytes * 2u);
    return 1;
}

std::uint16_t BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int blk, std::uint16_t* result) {
    const std::uint16_t v = static_cast<std::uint16_t>(result[kChecked[0]] & result[kChecked[1]] & result[kChecked[2]]);
    if (v != 0 && blk >= 0 && static_cast<std::uint32_t>(blk) < m_dev_blocks)
        m_pBBMarkInfo[blk] = static_cast<std::uint8_t>(v);
    return 0;
}

int BBMgr_MPF_Uboot::BB_GetBadBlockInfo(std::uint8_t* table) {
    std::memcpy(table, m_pBBMarkInfo, m_dev_blocks);
    return 1;
}

// ---- table pages ---------------------------------------------------------------------------

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, std::uint8_t** data) {
    mode = DATA_COMMON;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBlankPage;
}

void BBMgr_MPF_Uboot::GetBBTable(int type, DATA_MODE_E& mode, std::uint8_t** data) {
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        GenerateBBTable(type, m_ppBBTPage[s], m_bad_blk_list[s], static_cast<int>(m_bad_blk_listed[s]));
        data[s] = m_ppBBTPage[s];
    }
}

void BBMgr_MPF_Uboot::GenerateBBTable(int type, std::uint8_t* page, const BAD_BLK_ENTRY* list, int count) {
    codes::mtd::TablePageFormat f;
    f.signatureOffset = m_mainarea_sz_bytes;
    f.fillAfterVersion = 2;
    const codes::mtd::Copy copy = type == 1   ? codes::mtd::Copy::Main
                                  : type == 2 ? codes::mtd::Copy::Mirror
                                              : codes::mtd::Copy::None;
    if (copy == codes::mtd::Copy::None) f.signatureOffset = codes::mtd::TablePageFormat::kNoSignature;
    codes::mtd::BuildTablePage(f, copy, page, m_page_sz_bytes, nullptr, 0, m_dev_blocks);
    // One entry at a time: the list's entries carry an aux word beside the block.
    for (int i = 0; i < count; ++i) codes::mtd::MarkBadList(page, codes::mtd::kUnbroken, &list[i].block, 1, m_dev_blocks);
}

void BBMgr_MPF_Uboot::InsertECCInPage(std::uint8_t* page) {
    std::uint8_t sub[codes::kNfcCoveredBytes];
    std::uint8_t ecc[kSectorSpare];
    for (std::uint32_t i = 0; i < m_mainarea_sz_bytes / kSectorData; ++i) {
        PopulateSubPageBuffer(static_cast<int>(i), page, sub);
        codes::calc_ecc(sub, ecc);
        CopyECCToPageBuffer(static_cast<int>(i), page, ecc);
    }
    RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(int sector, const std::uint8_t* page, std::uint8_t* sub) {
    const std::uint32_t i = static_cast<std::uint32_t>(sector);
    std::memcpy(sub, page + kSectorData * i, kSectorData);
    std::memcpy(sub + kSectorData, page + m_mainarea_sz_bytes + kSectorSpare * i, codes::kNfcCoveredBytes - kSectorData);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(int sector, std::uint8_t* page, const std::uint8_t* ecc) {
    const std::uint32_t at = m_mainarea_sz_bytes + kSectorSpare * static_cast<std::uint32_t>(sector);
    std::memcpy(page + at + 7, ecc + 7, codes::kNfcEccBytes);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(std::uint8_t* page) {
    // From the end down: sector i's data at 528 i, its spare slice right behind it.
    std::uint8_t spare[kSpare];
    std::memcpy(spare, page + kMain, kSpare);
    std::uint32_t main = kMain, rest = kSpare;
    for (std::uint32_t k = kMain + kSpare; k-- > 0;)
        page[k] = k % (kSectorData + kSectorSpare) < kSectorData ? page[--main] : spare[--rest];
}

}  // namespace

BBM_REGISTER_SCHEME(184, "Multiple Partition Uboot", kFile, &BBMgr_MPF_Uboot::Construct)
