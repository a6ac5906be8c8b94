// "Skip MPF BTSS": the 16 "QMP Partition" settings skip-mapped as the partition body does, and
// per socket its bad-block list in block 0: pages 0-2 three copies of the list page (BA DD B1 0C,
// the count and the blocks big-endian, CRC-16 low byte first), page 3 the "STAT" page. Both carry
// the 8-bit BCH of each 512-byte quarter in the spare area at 4 + 14k. Pages of 2048 + 64 bytes
// only: the formats have no other layout.
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Bch8Lib.h"
#include "bbm/codes/Crc.h"
#include "bbm/frames/PartitionBody.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr std::uint32_t kMain = 2048;
constexpr std::uint32_t kSpare = 64;
constexpr std::uint32_t kWorkspaceMin = 0x4200;  // eight pages of 2112 bytes
constexpr std::uint32_t kListPages = 3;          // pages 0-2; page 3 is the status page
constexpr std::uint32_t kMostListed = (kMain - 8) / 2;  // 6 + 2n + 2 bytes in the main area
constexpr std::uint32_t kStatusCrcAt = 2020;
constexpr std::uint8_t kListSignature[4] = {0xBA, 0xDD, 0xB1, 0x0C};

constexpr codes::Crc kCrc(codes::kCrc16Msb8005Init4F4E);

const BBMgr_PartitionBody::Variant kVariant = {
    "BBMgr_MPF_BTTS", "..\\BBMgr_Skip_MPF_BTSS",
    {"QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length",
     "QMP Partition %d Attribute"},
    16, B::List::DataOnly, {false, partition::GapEdits::Update::Once},
    /*page_size_check*/ false, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::None, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "Not enough blocks in partition %d on DUT%d \n"};

class BBMgr_MPF_BTTS : public BBMgr_PartitionBody {
public:
    explicit BBMgr_MPF_BTTS(const BB_SCHEME_PARAMS& p)
        : BBMgr_PartitionBody(p, kVariant),
          m_MainBytes(m_page_size * m_dev_word_size),
          m_SpareBytes(m_spare_sz_words * m_dev_word_size),
          m_PageBytes(m_MainBytes + m_SpareBytes),
          m_WorkspaceSize(0),
          m_pWorkspace(nullptr),
          m_bch{} {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_MPF_BTTS>(params);
    }
    ~BBMgr_MPF_BTTS() override { dbgprintf("BBMgr_MPF_BTTS: dtor\n"); }

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

protected:
    void EditProgramList() override;
    void MapSocket(std::uint32_t s) override;

private:
    std::uint8_t* ListPage(std::uint32_t s) const { return m_pWorkspace + s * 2u * m_PageBytes; }
    std::uint8_t* StatusPage(std::uint32_t s) const { return ListPage(s) + m_PageBytes; }
    void BuildPages(std::uint32_t s);
    // CRC-16 of bytes [0, n) stored low byte first at n.
    static void PutCrc(std::uint8_t* page, std::uint32_t n) {
        PutLE16(page + n, static_cast<std::uint16_t>(kCrc(page, n)));
    }
    // The BCH parity of each 512-byte quarter of the main area at spare 4 + 14k.
    void PutParity(std::uint8_t* page) const {
        for (std::uint32_t k = 0; k < 4; ++k)
            codes::bch_compute_checks(&m_bch, page + 512u * k, page + m_MainBytes + 4u + 14u * k);
    }

    std::uint32_t m_MainBytes;
    std::uint32_t m_SpareBytes;
    std::uint32_t m_PageBytes;  // the stride of the pages in the work area
    std::uint32_t m_WorkspaceSize;
    std::uint8_t* m_pWorkspace;  // the host's; holds the built pages
    codes::codeparams m_bch;     // set up once per job
};

void BBMgr_MPF_BTTS::Initialize() {
    // The list and status formats, the quarter parity and the work area are laid out for this
    // page alone, and the list holds 16-bit block numbers.
    if (m_MainBytes != kMain || m_SpareBytes != kSpare)
        BB_THROW(EXC_GENERAL, "This BBM only support 2048 + 64 byte pages.");
    if (m_dev_blocks > 0x10000u)
        BB_THROW(EXC_GENERAL, "This BBM only support devices up to 65536 blocks.");
    BBMgr_PartitionBody::Initialize();
    void* area = nullptr;
    m_WorkspaceSize = m_prog_api_p->WorkspaceGet(&area);
    m_pWorkspace = static_cast<std::uint8_t*>(area);
    if (m_pWorkspace == nullptr || m_WorkspaceSize < kWorkspaceMin)
        BB_THROW(EXC_NO_MEMORY, "Work Space not large enough, check Database !!!");
    codes::decparams dp{};
    codes::initialize_BCH(&m_bch, &dp);
}

void BBMgr_MPF_BTTS::EditProgramList() {
    BBMgr_PartitionBody::EditProgramList();
    // Block 0 carries the list pages whatever the partitions are.
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgr_MPF_BTTS::MapSocket(std::uint32_t s) {
    BBMgr_PartitionBody::MapSocket(s);
    if (m_pBlockMap[s] == nullptr) return;
    for (std::uint32_t n = 0; n < m_count; ++n)
        if (IsPartitionUsed(n) && m_part[n].start == 0) return;
    // Block 0 outside every partition still receives the list pages in its own place.
    m_pBlockMap[s][0] = 0;
}

bool BBMgr_MPF_BTTS::BadBlocksReadNotify() {
    const bool rejected = BadBlockMgr::BadBlocksReadNotify();
    if (!rejected) MapBlocks();
    std::memset(m_pWorkspace, 0xFF, m_WorkspaceSize);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) BuildPages(s);
    return rejected;
}

void BBMgr_MPF_BTTS::BuildPages(std::uint32_t s) {
    const std::uint32_t n = m_bad_blk_list[s] != nullptr ? m_bad_blk_listed[s] : 0u;
    if (n > kMostListed) {
        // 6 + 2n bytes and the CRC no longer fit in the main area: no list for this socket.
        char msg[100];
        std::snprintf(msg, sizeof msg, "Too many bad blocks (%d) for the bad block list on Skt%d",
                      static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1u)));
        m_prog_api_p->EvtLogPost(msg);
        m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
        return;
    }
    std::uint8_t* list = ListPage(s);
    std::memcpy(list, kListSignature, 4);
    PutBE16(list + 4, static_cast<std::uint16_t>(n));
    for (std::uint32_t i = 0; i < n; ++i)
        PutBE16(list + 6 + 2 * i, static_cast<std::uint16_t>(m_bad_blk_list[s][i].block));
    PutCrc(list, 6 + 2 * n);
    PutParity(list);

    std::uint8_t* status = StatusPage(s);
    std::memcpy(status, "STAT", 4);
    PutBE16(status + 4, static_cast<std::uint16_t>(n));
    PutBE16(status + 6, 1);
    PutBE16(status + 8, 1);
    std::memset(status + 10, 0, 6);
    std::memset(status + 1266, 0, 4);
    PutCrc(status, kStatusCrcAt);
    PutParity(status);
}

void BBMgr_MPF_BTTS::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk != 0 || page > kListPages) {
        BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
        return;
    }
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        data[s] = page < kListPages ? ListPage(s) : StatusPage(s);
}

}  // namespace

BBM_REGISTER_SCHEME(237, "Skip MPF BTSS", kVariant.file, &BBMgr_MPF_BTTS::Construct)
