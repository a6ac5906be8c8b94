// "Skip_Inventec": blocks 0 to 9 must be good. At the first program the algorithm writes 0x00
// into byte 5 of each 16-byte spare section of every page of every bad block (the positions of
// this scheme's descriptor), as the target marks its bad blocks.
#include "bbm/frames/SkipFrame.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_Skip_Inventec";

const BBMarkCode kMark8[] = {
    {5, SBBM_LOW_OR}, {21, SBBM_LOW_OR}, {37, SBBM_LOW_OR}, {53, SBBM_LOW_OR}};
const BBMarkCode kMark16[] = {{0, SBBM_WORD_AND}};
// 64 spare words: the end code stands at 63.
const BBMarkDescSpec kMark = {64, 63, 63, kMark8, kMark16};

class BBMgr_Skip_Inventec : public RequiredGoodSkip {
public:
    using RequiredGoodSkip::RequiredGoodSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Skip_Inventec>(p, kFile);
    }
    ~BBMgr_Skip_Inventec() override { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }
    void Initialize() override { InitializeRequired(kMark); }

protected:
    void ReadRequiredArea() override {
        m_req_good_start = 0;
        m_req_good_count = 10;
    }
};

}  // namespace

BBM_REGISTER_SCHEME(88, "Skip_Inventec", kFile, &BBMgr_Skip_Inventec::Construct)
