// "Multiple Parition Skip for MLC": the partitions of "Harman Multiple Partition style" (its
// 64-entry descriptor from the mark settings), and while the host programs, a page whose image
// data are all 0xFF (every byte of main and spare area, on either bus width) is left out on every
// socket so that it stays erased; verifying hands it out and compares it with 0xFF.
#include <cstring>
#include <new>

#include "bbm/frames/PartitionBody.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using B = BBMgr_PartitionBody;
constexpr partition::GapEdits kStandard = {true, partition::GapEdits::Update::EachIndex};

constexpr B::Variant kVariant = {
    "BBMgr_SkipMPF_MLC", "..\\BBMgr_SkipMPF_MLC", partition::kQmpNames, 16, B::List::Gaps,
    kStandard,
    /*page_size_check*/ false, /*refuse_data_overlap*/ true,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::Count, 64, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on DUT%d \n"};

constexpr std::uint32_t kProgramOp = 3;  // the host's current-operation word while programming

class BBMgr_SkipMPF_MLC : public BBMgr_PartitionBody {
public:
    explicit BBMgr_SkipMPF_MLC(const BB_SCHEME_PARAMS& p) : BBMgr_PartitionBody(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_SkipMPF_MLC>(params);
    }
    ~BBMgr_SkipMPF_MLC() override { delete[] m_pBlankPage; }

    void Initialize() override {
        BBMgr_PartitionBody::Initialize();
        if (m_pBlankPage != nullptr) return;
        m_pBlankPage = new (std::nothrow) std::uint8_t[m_page_sz_bytes];
        if (m_pBlankPage == nullptr) Fail(EXC_GENERAL, __LINE__, "Malloc is not successful.");
        std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
    }

    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override {
        BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
        const std::uint32_t* op = m_prog_api_p->CurOpPtrGet();
        if (op == nullptr || *op != kProgramOp || m_pBlankPage == nullptr) return;
        const std::uint8_t* image = nullptr;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM && image == nullptr; ++s) image = data[s];
        if (image == nullptr || std::memcmp(image, m_pBlankPage, m_page_sz_bytes) != 0) return;
        mode = DATA_COMMON;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(blk),
                  static_cast<int>(page));
    }

private:
    std::uint8_t* m_pBlankPage = nullptr;  // m_page_sz_bytes of 0xFF
};

}  // namespace

BBM_REGISTER_SCHEME(153, "Multiple Parition Skip for MLC", kVariant.file, &BBMgr_SkipMPF_MLC::Construct)
