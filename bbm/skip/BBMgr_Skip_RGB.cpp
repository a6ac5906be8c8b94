// "Skip with Required Good Blocks": the blocks of the area named by the job settings must be
// good; a bad one fails the socket while the bad blocks are reported.
#include <cstdint>

#include "bbm/frames/SkipFrame.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_Skip_RGB";

const BBMarkCode kMark8[] = {{5, SBBM_LOW_AND}};
const BBMarkCode kMark16[] = {{0, SBBM_WORD_AND}};
const BBMarkDescSpec kMark = {64, 63, 63, kMark8, kMark16};

class BBMgr_Skip_RGB : public RequiredGoodSkip {
public:
    using RequiredGoodSkip::RequiredGoodSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Skip_RGB>(p, kFile);
    }
    ~BBMgr_Skip_RGB() override { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }
    void Initialize() override { InitializeRequired(kMark); }

protected:
    void ReadRequiredArea() override {
        unsigned long value = 0;
        if (!m_prog_api_p->SFValueGet(m_spec_func_needed_good_blk_start, &value))
            BB_THROW(EXC_GENERAL, "Missed Special Feature 'Required good block area: Start block'");
        m_req_good_start = static_cast<std::uint32_t>(value);
        if (!m_prog_api_p->SFValueGet(m_spec_func_needed_good_blk_size, &value))
            BB_THROW(EXC_GENERAL,
                     "Missed Special Feature 'Required good block area: Number of blocks'");
        m_req_good_count = static_cast<std::uint32_t>(value);
    }
};

}  // namespace

BBM_REGISTER_SCHEME(94, "Skip with Required Good Blocks", kFile,
                    &BBMgr_Skip_RGB::Construct)
