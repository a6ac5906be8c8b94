// "Magellan Navigation large blocks": the target marks a bad block in the low byte of spare byte
// 5; 8-bit devices only.
#include "bbm/frames/SkipFrame.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_Magellan_Nav_Skip";

const BBMarkCode kMark8[] = {{5, SBBM_LOW_AND}};
// 16-bit devices are refused.
const BBMarkDescSpec kSpec = {64, 63, 63, kMark8, {}};

class BBMgr_Magellan_Nav_Skip : public SkipWithMark {
public:
    using SkipWithMark::SkipWithMark;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Magellan_Nav_Skip>(p, kFile);
    }
    ~BBMgr_Magellan_Nav_Skip() override { dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n"); }

    // The descriptor first, then the base Initialize.
    void Initialize() override {
        if (BuildMark(kSpec) == BBMarkBuild::WidthRefused)
            BB_THROW(EXC_GENERAL, "device data width specified niether 16 nor 8!?");
        BadBlockMgr::Initialize();
    }
};

}  // namespace

BBM_REGISTER_SCHEME(150, "Magellan Navigation large blocks", kFile,
                    &BBMgr_Magellan_Nav_Skip::Construct)
