// "L5000 Multiple Partition style": the QMP partitions under "SMP Partition n" names, and the
// last logical block on each socket's highest good block, where page 0 carries the fixed
// signature page and page 1 the socket's table page (0x3F in the second byte of each bad block's
// two-byte entry, blocks 0-1023). Both pages of 2048 + 64 bytes are cut into four 519-byte
// sectors (512 data bytes, 7 parity bytes) and a 29-byte spare range with its 7 parity bytes:
// BCH over GF(2^13), t = 4, MSB first. A socket with four bad blocks in a row is refused.
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Bch.h"
#include "bbm/fs/SocketReport.h"
#include "bbm/mpf_ecc/TableGuards.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr char kFile[] = "..\\BBMgr_L5000_MPF_BBT";
constexpr std::uint32_t kPage = 2112;
constexpr std::uint32_t kMain = 2048;
constexpr std::uint32_t kSector = 519;
constexpr std::uint32_t kData = 512;
constexpr std::uint32_t kParity = 7;
constexpr std::uint32_t kSpareData = 4 * kSector;  // 2076
constexpr std::uint32_t kSpareBytes = 29;
constexpr std::uint32_t kSpareParity = kSpareData + kSpareBytes;  // 2105
constexpr std::uint32_t kTableSignature = 2084;
constexpr std::uint8_t kSignature[4] = {0xBB, 0xBB, 0xAC, 0xAC};
constexpr std::uint32_t kTableBlocks = 1024;

constexpr partition::SettingNames kSmpNames = {"SMP Partition %d Start", "SMP Partition %d End",
                                               "SMP Partition %d Length", nullptr};

constexpr B::Variant kVariant = {
    "BBMgr_L5000_MPF_BBT", kFile, kSmpNames, 16, B::List::Gaps,
    {true, partition::GapEdits::Update::EachIndex},
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on SKT %d \n"};

void CalculateECC(std::uint8_t* parity, const std::uint8_t* data, std::uint32_t bytes) {
    static const codes::BchEncoder& bch = codes::BchEncoder::NarrowSense(13, 0x201B, 4);
    bch.Encode(data, bytes, codes::BchLayout{}, parity, kParity);
}

void MakeSpare(std::uint8_t* page) {
    dbgprintf("BBMgr_L5000_MPF_BBT: PageDataGet : MakeSpare\n");
    for (std::uint32_t k = 0; k < 4; ++k) CalculateECC(page + kSector * k + kData, page + kSector * k, kData);
    CalculateECC(page + kSpareParity, page + kSpareData, kSpareBytes);
}

class BBMgr_L5000_MPF_BBT : public BBMgr_PartitionBody {
public:
    explicit BBMgr_L5000_MPF_BBT(const BB_SCHEME_PARAMS& p)
        : BBMgr_PartitionBody(p, kVariant), m_pSigPage(nullptr), m_pBBTPage{} {
        dbgprintf("BBMgr_L5000_MPF_BBT: ctor\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_L5000_MPF_BBT>(params); }
    ~BBMgr_L5000_MPF_BBT() override {
        FreeHostBuffer(m_pSigPage);
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) FreeHostBuffer(m_pBBTPage[s]);
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

protected:
    void EditProgramList() override;
    void MapSocket(std::uint32_t s) override;
    void BuildDescriptor() override {
        if (tableguard::DescribedMainArea(m_page_size * m_dev_word_size)) BBMgr_PartitionBody::BuildDescriptor();
    }

private:
    void BuildTablePage(std::uint32_t s);
    void PlaceTableBlock(std::uint32_t s);

    std::uint8_t* m_pSigPage;
    std::uint8_t* m_pBBTPage[MAX_SOCKET_NUM];
};

void BBMgr_L5000_MPF_BBT::Initialize() {
    // The sector layout fills exactly this page.
    if (m_page_sz_bytes != kPage || m_mainarea_sz_bytes != kMain)
        Fail(EXC_GENERAL, __LINE__, "Bad block manager supports only 2048 + 64 byte pages.");
    dbgprintf("BBMgr_L5000_MPF_BBT: Initialize\n");
    BBMgr_PartitionBody::Initialize();
    if (m_pSigPage == nullptr) {
        dbgprintf("Write the signature in the 1st page of the last block.\n");
        HostBuffer(m_pSigPage, kPage, EXC_GENERAL, __LINE__, kFile, "Malloc is not successful.");
        std::memset(m_pSigPage, 0xFF, kPage);
        m_pSigPage[3] = 0x00;
        std::memcpy(m_pSigPage + 28, kSignature, sizeof kSignature);
        MakeSpare(m_pSigPage);
        if (m_dev_word_size == 2) codes::SwapBytePairs(m_pSigPage, kPage);
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pBBTPage[s] != nullptr) continue;
        HostBuffer(m_pBBTPage[s], kPage, EXC_GENERAL, __LINE__, kFile, "Malloc is not successful.");
        BuildTablePage(s);
    }
    dbgprintf("Write the signature in the 2nd page of the last block.\n");
}

void BBMgr_L5000_MPF_BBT::EditProgramList() {
    BBMgr_PartitionBody::EditProgramList();
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_dev_blocks - 1u, true);
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgr_L5000_MPF_BBT::BuildTablePage(std::uint32_t s) {
    std::uint8_t* page = m_pBBTPage[s];
    std::memset(page, 0xFF, kPage);
    std::memcpy(page + kTableSignature, kSignature, sizeof kSignature);
    bool reported = false;
    for (std::uint32_t i = 0; m_bad_blk_list[s] != nullptr && i < m_bad_blk_listed[s]; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        if (b < kTableBlocks) {
            page[2u * b + 1u + kParity * (b / 256u)] = 0x3F;
            continue;
        }
        // The table has no entry for it: the target would take the block as good.
        if (reported) continue;
        char line[100];
        std::snprintf(line, sizeof line, "Bad block %d on SKT %d lies beyond the bad block table \n",
                      static_cast<int>(b), static_cast<int>(SocketNumChange(s + 1u)));
        fsfmt::PostAndReport(*this, s, line);
        reported = true;
    }
    MakeSpare(page);
    if (m_dev_word_size == 2) codes::SwapBytePairs(page, kPage);
}

bool BBMgr_L5000_MPF_BBT::BadBlocksReadNotify() {
    dbgprintf("BBMgr_L5000_MPF_BBT: BadBlocksReadNotify\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t run = 0;
        for (std::uint32_t i = 1; i < m_bad_blk_listed[s]; ++i) {
            run = m_bad_blk_list[s][i].block == m_bad_blk_list[s][i - 1].block + 1u ? run + 1u : 0u;
            if (run < 3) continue;
            char line[100];
            std::snprintf(line, sizeof line, "There are 4 bad blocks straight on SKT %d \n",
                          static_cast<int>(SocketNumChange(s + 1u)));
            stop = fsfmt::PostAndReport(*this, s, line) || stop;
            break;
        }
    }
    if (!stop) MapBlocks();
    return stop;
}

void BBMgr_L5000_MPF_BBT::MapSocket(std::uint32_t s) {
    dbgprintf("BBMgr_L5000_MPF_BBT: MapBlocks\n");
    if (m_pBBTPage[s] != nullptr) BuildTablePage(s);
    BBMgr_PartitionBody::MapSocket(s);
    PlaceTableBlock(s);
}

void BBMgr_L5000_MPF_BBT::PlaceTableBlock(std::uint32_t s) {
    if (m_pBlockMap[s] == nullptr) return;
    // Down over the run of bad blocks at the top of the device.
    std::uint32_t block = m_dev_blocks - 1u;
    for (std::uint32_t i = m_bad_blk_listed[s]; i > 0 && m_bad_blk_list[s][i - 1].block == block && block > 0; --i) {
        --block;
        if (block + 4u >= m_dev_blocks) continue;
        char line[100];
        std::snprintf(line, sizeof line, "There is no block for the bad block table on SKT %d. \n",
                      static_cast<int>(SocketNumChange(s + 1u)));
        fsfmt::PostAndReport(*this, s, line);
    }
    m_pBlockMap[s][m_dev_blocks - 1u] = block;
}

void BBMgr_L5000_MPF_BBT::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& ipi) {
    BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    if (blk + 1u != m_dev_blocks || page > 1) return;
    if (page == 0) {
        dbgprintf("BBMgr_L5000_MPF_BBT: PageDataGet : 1st page\n");
        mode = DATA_COMMON;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pSigPage;
        return;
    }
    dbgprintf("BBMgr_L5000_MPF_BBT: PageDataGet : 2nd page\n");
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBBTPage[s];
}

}  // namespace

BBM_REGISTER_SCHEME(117, "L5000 Multiple Partition style", kFile, &BBMgr_L5000_MPF_BBT::Construct)
