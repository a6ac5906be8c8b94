// "Skip ECC BL": the QMP partitions, and page 0 of logical block 0 rebuilt per socket as a boot
// page: the image's main area with bytes 8-39 replaced by the low bytes of the socket's blocks
// of logical blocks 1-32 (0xFF where one has none), and a spare area holding the SmartMedia ECC
// of each 256-byte piece as P1, P0, P2, FF; the rest of the spare area 0xFF. Built for
// 2048 + 64-byte pages on an 8-bit bus only.
#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/SmartMedia.h"
#include "bbm/fs/SocketReport.h"
#include "bbm/frames/PartitionBody.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;

constexpr char kFile[] = "..\\BBMgr_Skip_ECC_BL";
constexpr std::uint32_t kMain = 2048;
constexpr std::uint32_t kSpare = 64;
constexpr std::uint32_t kMapAt = 8;           // page byte of logical block 1's entry
constexpr std::uint32_t kMapped = 32;         // logical blocks 1 .. 32
constexpr std::uint32_t kBootMapBytes = 34;
constexpr std::uint32_t kPiece = 256;

constexpr B::Variant kVariant = {
    "BBMgr_Skip_ECC_BL", kFile, partition::kQmpNames, 16, B::List::Gaps,
    {true, partition::GapEdits::Update::EachIndex},
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "Not enough blocks in partition %d on SKT %d \n"};

class BBMgr_Skip_ECC_BL : public BBMgr_PartitionBody {
public:
    explicit BBMgr_Skip_ECC_BL(const BB_SCHEME_PARAMS& p)
        : BBMgr_PartitionBody(p, kVariant), m_pBootBlockMap{}, m_pBootPage{} {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_ECC_BL>(params); }
    ~BBMgr_Skip_ECC_BL() override {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            FreeHostBuffer(m_pBootBlockMap[s]);
            FreeHostBuffer(m_pBootPage[s]);
        }
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

private:
    void BuildBootPage(std::uint32_t s, const std::uint8_t* image);

    std::uint8_t* m_pBootBlockMap[MAX_SOCKET_NUM];  // byte k: logical block k + 1
    std::uint8_t* m_pBootPage[MAX_SOCKET_NUM];
};

void BBMgr_Skip_ECC_BL::Initialize() {
    // Eight pieces of 256 bytes and their codes fill exactly this page.
    if (m_dev_word_size != 1 || m_mainarea_sz_bytes != kMain || m_spare_sz_bytes != kSpare)
        Fail(EXC_GENERAL, __LINE__, "Bad block manager supports only 2048 + 64 byte pages on an 8-bit bus.");
    BBMgr_PartitionBody::Initialize();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pBootBlockMap[s] == nullptr) {
            HostBuffer(m_pBootBlockMap[s], kBootMapBytes, EXC_GENERAL, __LINE__, kFile, "Malloc is not successful.");
            std::memset(m_pBootBlockMap[s], 0xFF, kBootMapBytes);
        }
        if (m_pBootPage[s] == nullptr) {
            HostBuffer(m_pBootPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, kFile, "Malloc is not successful.");
            std::memset(m_pBootPage[s], 0xFF, m_page_sz_bytes);
        }
    }
}

bool BBMgr_Skip_ECC_BL::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* boot = m_pBootBlockMap[s];
        if (boot == nullptr || m_pBlockMap[s] == nullptr) continue;
        bool reported = false;
        for (std::uint32_t k = 0; k < kBootMapBytes; ++k) {
            const std::uint32_t logical = k + 1u;
            const std::uint32_t phys = logical < m_dev_blocks ? m_pBlockMap[s][logical] : kNoBlock;
            boot[k] = phys == kNoBlock ? 0xFF : static_cast<std::uint8_t>(phys);
            // The target reads one byte per block: a higher block would lead it elsewhere.
            if (stop || reported || phys == kNoBlock || phys < 256 || logical > kMapped) continue;
            char line[100];
            std::snprintf(line, sizeof line, "Block %d of logical block %d does not fit the boot page on SKT %d \n",
                          static_cast<int>(phys), static_cast<int>(logical), static_cast<int>(SocketNumChange(s + 1u)));
            fsfmt::PostAndReport(*this, s, line);
            reported = true;
        }
    }
    return stop;
}

void BBMgr_Skip_ECC_BL::BuildBootPage(std::uint32_t s, const std::uint8_t* image) {
    std::uint8_t* page = m_pBootPage[s];
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page, image, kMain);
    std::memcpy(page + kMapAt, m_pBootBlockMap[s], kMapped);
    for (std::uint32_t j = 0; j < kMain / kPiece; ++j) {
        std::uint8_t ecc[3];
        codes::SmartMediaEcc21(page + kPiece * j, ecc);
        std::uint8_t* at = page + kMain + 4u * j;
        at[0] = ecc[1];
        at[1] = ecc[0];
        at[2] = ecc[2];
    }
}

void BBMgr_Skip_ECC_BL::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                    std::uint8_t* data[4], ImagePageInfo& ipi) {
    BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    if (blk != 0 || page != 0) return;
    mode = DATA_PER_DUT;
    // A socket without a block for logical block 0 keeps its null page.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (data[s] == nullptr || m_pBootPage[s] == nullptr) continue;
        BuildBootPage(s, data[s]);
        data[s] = m_pBootPage[s];
    }
}

}  // namespace

BBM_REGISTER_SCHEME(261, "Skip ECC BL", kFile, &BBMgr_Skip_ECC_BL::Construct)
