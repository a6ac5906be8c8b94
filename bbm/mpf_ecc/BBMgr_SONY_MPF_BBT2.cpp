// "SONY Multiple Partition style": the QMP partitions with a main ("Bbt0") and a mirror ("1tbB")
// table page per socket, page 0 of logical blocks dev-1 and dev-2 on the socket's highest good
// block and the next good block below it. The page is cut into 540-byte units: 512 table bytes
// (2048 blocks, two bits each) and their 10 check bytes; unit 0 also carries the signature field
// 01, signature, FF FF FF and its own check bytes. Other pages of the table blocks stay erased.
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Bch.h"
#include "bbm/codes/Rs10.h"
#include "bbm/fs/SocketReport.h"
#include "bbm/mpf_ecc/TableGuards.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr char kFile[] = "..\\BBMgr_SONY_MPF_BBT2";
constexpr std::size_t kUnit = 540;
constexpr std::size_t kUnitTable = 512;
constexpr std::uint32_t kUnitBlocks = 2048;
constexpr std::uint32_t kMaxUnits = 3;
constexpr std::size_t kField = 522;       // unit 0: 01, signature, FF FF FF
constexpr std::size_t kFieldBytes = 8;
constexpr std::size_t kFieldCheck = 530;  // its check bytes
constexpr codes::mtd::MapLayout kUnits{0, kUnitTable, kUnit};

constexpr B::Variant kVariant = {
    "BBMgr_SONY_MPF_BBT2", kFile, partition::kQmpNames, 16, B::List::Gaps,
    {true, partition::GapEdits::Update::EachIndex},
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on SKT %d \n"};

class BBMgr_SONY_MPF_BBT2 : public BBMgr_PartitionBody {
public:
    explicit BBMgr_SONY_MPF_BBT2(const BB_SCHEME_PARAMS& p)
        : BBMgr_PartitionBody(p, kVariant),
          m_pMirrorBBTPage{},
          m_pMainBBTPage{},
          m_MirrorBBTLoc{},
          m_MainBBTLoc{},
          m_MirrorBBTBlk(p.dev_blks - 2u),
          m_MainBBTBlk(p.dev_blks - 1u) {
        dbgprintf("BBMgr_SONY_MPF_BBT2: ctor\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_SONY_MPF_BBT2>(params);
    }
    ~BBMgr_SONY_MPF_BBT2() override {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            FreeHostBuffer(m_pMirrorBBTPage[s]);
            FreeHostBuffer(m_pMainBBTPage[s]);
        }
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_PartitionBody::BlockNumTranslate;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override {
        dbgprintf("BBMgr_SONY_MPF_BBT2: BadBlocksReadNotify\n");
        return BBMgr_PartitionBody::BadBlocksReadNotify();
    }
    // Main areas without a descriptor have no special mark.
    bool HasSpecialBBmark() override { return m_pSpecialBBmark != nullptr; }

protected:
    void ReadSettings() override;
    void EditProgramList() override;
    void MapSocket(std::uint32_t s) override;
    void BuildDescriptor() override {
        if (tableguard::DescribedMainArea(m_page_size * m_dev_word_size)) BBMgr_PartitionBody::BuildDescriptor();
    }

private:
    std::uint32_t Units() const { return m_dev_blocks <= kUnitBlocks ? 1u : (m_dev_blocks + kUnitBlocks - 1u) / kUnitBlocks; }
    void Blank(std::uint8_t* page, codes::mtd::Copy copy) const;
    void MakeSpare(std::uint8_t* page) const;

    std::uint8_t* m_pMirrorBBTPage[MAX_SOCKET_NUM];
    std::uint8_t* m_pMainBBTPage[MAX_SOCKET_NUM];
    std::uint32_t m_MirrorBBTLoc[MAX_SOCKET_NUM];
    std::uint32_t m_MainBBTLoc[MAX_SOCKET_NUM];
    std::uint32_t m_MirrorBBTBlk;
    std::uint32_t m_MainBBTBlk;
};

void BBMgr_SONY_MPF_BBT2::Initialize() {
    dbgprintf("BBMgr_SONY_MPF_BBT2: Initialize\n");
    // The units must fit the page and three units hold 6144 blocks; refused before anything
    // is taken.
    if (m_dev_blocks < 2 || m_dev_blocks > kMaxUnits * kUnitBlocks || m_page_sz_bytes < Units() * kUnit)
        Fail(EXC_GENERAL, __LINE__, "Bad block table units do not fit this device.");
    BBMgr_PartitionBody::Initialize();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pMirrorBBTPage[s] == nullptr) {
            HostBuffer(m_pMirrorBBTPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, kFile, "Malloc is not successful.");
            Blank(m_pMirrorBBTPage[s], codes::mtd::Copy::Mirror);
        }
        if (m_pMainBBTPage[s] == nullptr) {
            HostBuffer(m_pMainBBTPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, kFile, "Malloc is not successful.");
            Blank(m_pMainBBTPage[s], codes::mtd::Copy::Main);
        }
    }
}

void BBMgr_SONY_MPF_BBT2::ReadSettings() {
    BBMgr_PartitionBody::ReadSettings();
    // The table blocks would take the place of image data.
    if (tableguard::DataReaching(*this, m_MirrorBBTBlk) != PartitionCount())
        Fail(EXC_GENERAL, __LINE__, "Partition data reach the bad block table blocks.");
}

void BBMgr_SONY_MPF_BBT2::EditProgramList() {
    BBMgr_PartitionBody::EditProgramList();
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_MirrorBBTBlk, true);
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_MainBBTBlk, true);
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgr_SONY_MPF_BBT2::Blank(std::uint8_t* page, codes::mtd::Copy copy) const {
    std::memset(page, 0xFF, m_page_sz_bytes);
    page[kField] = codes::mtd::kVersion;
    std::memcpy(page + kField + 1, copy == codes::mtd::Copy::Main ? codes::mtd::kMainSignature
                                                                  : codes::mtd::kMirrorSignature,
                codes::mtd::kSignatureBytes);
    codes::Rs10InvertedEcc(page + kField, kFieldBytes, page + kFieldCheck);
}

void BBMgr_SONY_MPF_BBT2::MakeSpare(std::uint8_t* page) const {
    // An all-0xFF unit keeps its all-0xFF check bytes, so every unit can be computed.
    for (std::uint32_t u = 0; u < Units(); ++u)
        codes::Rs10InvertedEcc(page + u * kUnit, kUnitTable, page + u * kUnit + kUnitTable);
}

void BBMgr_SONY_MPF_BBT2::MapSocket(std::uint32_t s) {
    BBMgr_PartitionBody::MapSocket(s);
    std::uint8_t* pages[2] = {m_pMirrorBBTPage[s], m_pMainBBTPage[s]};
    if (pages[0] == nullptr || pages[1] == nullptr) return;
    Blank(pages[0], codes::mtd::Copy::Mirror);
    Blank(pages[1], codes::mtd::Copy::Main);
    std::uint32_t* list = nullptr;
    const std::uint32_t count = GetBadBlockTable(s, &list);
    for (std::uint8_t* page : pages) {
        codes::mtd::MarkBadList(page, kUnits, list, count, m_dev_blocks);
        MakeSpare(page);
        if (m_dev_word_size == 2) codes::SwapBytePairs(page, m_page_sz_bytes);
    }
    dbgprintf("Searching physical location of main,mirror BBT\n");
    const codes::mtd::TableBlocks t = codes::mtd::FindTableBlocks(m_dev_blocks, list, count);
    m_MainBBTLoc[s] = t.main;
    m_MirrorBBTLoc[s] = t.mirror;
    dbgprintf("FindmainBBT::m_location_main\n");
    dbgprintf("FindmainBBT::m_location_mirror\n");
    if (tableguard::DataOnTable(*this, m_pBlockMap[s],
                                [&t](std::uint32_t b) { return b == t.main || b == t.mirror; })) {
        char line[100];
        std::snprintf(line, sizeof line, "Image data reach the bad block table blocks on SKT %d \n",
                      static_cast<int>(SocketNumChange(s + 1u)));
        fsfmt::PostAndReport(*this, s, line);
    }
}

void BBMgr_SONY_MPF_BBT2::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk != m_MainBBTBlk && blk != m_MirrorBBTBlk) {
        BBMgr_PartitionBody::BlockNumTranslate(blk, phys);
        return;
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        phys[s] = blk == m_MainBBTBlk ? m_MainBBTLoc[s] : m_MirrorBBTLoc[s];
}

void BBMgr_SONY_MPF_BBT2::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk != m_MainBBTBlk && blk != m_MirrorBBTBlk) {
        BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
        return;
    }
    // Only page 0 of a table block is programmed.
    mode = DATA_COMMON;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    if (page != 0) return;
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        data[s] = blk == m_MainBBTBlk ? m_pMainBBTPage[s] : m_pMirrorBBTPage[s];
}

}  // namespace

BBM_REGISTER_SCHEME(308, "SONY Multiple Partition style", kFile, &BBMgr_SONY_MPF_BBT2::Construct)
