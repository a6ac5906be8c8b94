// "Multi-Partition w NFC an BBT": the generic partition scheme with NFC MPF's mark descriptor and
// zero-filled bad blocks, and a Linux-MTD table page in page 0 of every block from the last used
// partition's Start: per socket the two-bit map of blocks 0-2047 in bytes 0-511, "Bbt0" and
// version 01 at 512 (the pairs exchanged on a 16-bit bus), and the NFC sector ECC of bytes 0-518
// at 519-527; the rest 0xFF. No table when only partition 1 (or none) is used.
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Bch.h"
#include "bbm/codes/NfcRs9.h"
#include "bbm/fs/SocketReport.h"
#include "bbm/frames/PartitionBody.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr char kFile[] = "..\\BBMgr_NFC_GMPF_LinBBT";
constexpr std::uint32_t kMapBlocks = 2048;  // the 512 data bytes of the first sector
constexpr std::size_t kSignature = 512;
constexpr BBMarkCode kNarrow[] = {{0, SBBM_LOW_AND}, {53, SBBM_LOW_AND}};
constexpr BBMarkCode kWide[] = {{0, SBBM_WORD_AND}, {5, SBBM_WORD_AND}};

constexpr B::Variant kVariant = {
    "BBMgr_NFC_GMPF_LinBBT", kFile, partition::kQmpNames, 16, B::List::DataOnly,
    {false, partition::GapEdits::Update::Once},
    /*page_size_check*/ false, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::Fixed, B::Descriptor::Entries::Count, 64, {kNarrow, 54}, {kWide, 6}},
    B::Special::Always, "Not enough blocks in partition %d on DUT%d \n"};

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_PartitionBody {
public:
    explicit BBMgr_NFC_GMPF_LinBBT(const BB_SCHEME_PARAMS& p)
        : BBMgr_PartitionBody(p, kVariant), m_BBTBlock(p.dev_blks), m_pBBTPage{} {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_NFC_GMPF_LinBBT>(params);
    }
    ~BBMgr_NFC_GMPF_LinBBT() override {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) FreeHostBuffer(m_pBBTPage[s]);
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    int FillBadBlocksWithZeros() override { return 1; }

private:
    bool WritesTable() const { return m_BBTBlock < m_dev_blocks; }
    void BuildPage(std::uint32_t s);

    std::uint32_t m_BBTBlock;  // first block whose page 0 carries the table; the device's size: none
    std::uint8_t* m_pBBTPage[MAX_SOCKET_NUM];
};

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
    BBMgr_PartitionBody::Initialize();
    // The table goes from the last used partition's Start on, unless that is partition 1's.
    m_BBTBlock = m_dev_blocks;
    for (std::uint32_t n = 0; n < PartitionCount(); ++n)
        if (IsPartitionUsed(n)) m_BBTBlock = PartitionAt(n).start;
    if (m_BBTBlock == PartitionAt(0).start) m_BBTBlock = m_dev_blocks;
    if (!WritesTable()) return;
    if (m_page_sz_bytes < codes::kNfcSectorBytes)
        Fail(EXC_GENERAL, __LINE__, "Bad block table does not fit the page.");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        HostBuffer(m_pBBTPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, kFile, "No Enough memory allocated\n");
}

void BBMgr_NFC_GMPF_LinBBT::BuildPage(std::uint32_t s) {
    std::uint8_t* page = m_pBBTPage[s];
    std::memset(page, 0xFF, m_page_sz_bytes);
    codes::mtd::WriteSignature(page + kSignature, codes::mtd::Copy::Main);
    // The signature and version as a 16-bit bus carries them.
    if (m_dev_word_size == 2) codes::SwapBytePairs(page + kSignature, 6);
    std::uint32_t* list = nullptr;
    const std::uint32_t count = GetBadBlockTable(s, &list);
    codes::mtd::MarkBadList(page, codes::mtd::kUnbroken, list, count,
                            m_dev_blocks < kMapBlocks ? m_dev_blocks : kMapBlocks);
    codes::ECC_NfcRS_9BYTE(page, page + codes::kNfcCoveredBytes);
    dbgprintf("\n ECC for Socket# %d: ", static_cast<int>(SocketNumChange(s + 1u)));
    for (std::size_t k = 0; k < codes::kNfcEccBytes; ++k) dbgprintf("%02X ", page[codes::kNfcCoveredBytes + k]);
}

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
    dbgprintf("BBMgr_NFC_GMPF_LinBBT: BadBlocksReadNotify\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (WritesTable()) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            BuildPage(s);
            // The map has no entry for it: the target would take the block as good.
            for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                const std::uint32_t b = m_bad_blk_list[s][i].block;
                if (b < kMapBlocks) continue;
                char line[100];
                std::snprintf(line, sizeof line, "Bad block %d on DUT%d lies beyond the bad block table \n",
                              static_cast<int>(b), static_cast<int>(SocketNumChange(s + 1u)));
                fsfmt::PostAndReport(*this, s, line);
                break;
            }
        }
    }
    MapBlocks();
    return false;
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                        std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(EXC_ADDR_RANGE, __LINE__, nullptr);
    BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    if (blk < m_BBTBlock || page != 0) return;
    dbgprintf("BBMgr_NFC_GMPF_LinBBT: PageDataGet: table page in block %d\n", static_cast<int>(blk));
    mode = DATA_PER_DUT;
    // A socket without a block for blk keeps its null page.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (m_pBlockMap[s] != nullptr && m_pBlockMap[s][blk] != kNoBlock && m_pBBTPage[s] != nullptr)
            data[s] = m_pBBTPage[s];
}

}  // namespace

BBM_REGISTER_SCHEME(160, "Multi-Partition w NFC an BBT", kFile, &BBMgr_NFC_GMPF_LinBBT::Construct)
