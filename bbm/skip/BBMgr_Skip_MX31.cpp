// "Skip_MX31": a target booting from a DPS header in the last four blocks, 2112-byte pages. Each
// socket's copy of the eight-page header area carries its own block numbers and bad-block
// count, with the 3-byte code of every sector of its first three pages and the 2-byte code of
// their spare bytes 0..2.
#include <cstdint>

#include "bbm/frames/DpsSkip.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_Skip_MX31";
const char kMarkSetting[] = "Bad Block Marker Offset";

const DpsSkip::Variant kVariant = {{16, 8, false, codes::dps::Seal::HammingWithSpare, 12}, kFile};

class BBMgr_Skip_MX31 : public DpsSkip {
public:
    explicit BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& p) : DpsSkip(p, kVariant) {
        unsigned long value = 0;
        if (!m_prog_api_p->SFValueGet(kMarkSetting, &value) || value != 1) return;
        if (m_page_size != 2048)
            BB_THROW(EXC_GENERAL, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = 48;
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MX31>(p); }
    ~BBMgr_Skip_MX31() override { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

    void Initialize() override {
        BadBlockMgr::Initialize();
        TakeMaps();
        // Only the image below the reserve and the header blocks are programmed.
        const std::uint32_t below = m_dev_blocks - m_blk_bad_max - 4u;
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b)
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b,
                                         b < below || b >= m_dev_blocks - 4u);
        m_prog_api_p->BlockEnableUpdate();
        ReadHeaderArea();
        if (!CompareWordOutOfWorkspace(codes::dps::kSignature, 0)) BB_THROW(EXC_ADDR_RANGE, nullptr);
        ReadRecords();
    }
};

}  // namespace

BBM_REGISTER_SCHEME(134, "Skip_MX31", kFile, &BBMgr_Skip_MX31::Construct)
