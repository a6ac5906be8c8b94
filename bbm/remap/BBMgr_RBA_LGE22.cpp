// "RBALGE22" (ID 280): RBALGE25 with table blocks 3952/3953 and the reserve from 3968.
#include "bbm/remap/BBMgr_RBA_LGE25.h"

namespace {

using B = BBMgr_RbaMapPage::Bound;
const BBMgr_RbaMapPage::Scheme kScheme = {
    "..\\BBMgr_RBA_LGE22",
    "BBMgrRBALGE22: dtor\n",
    BBMgrRBALGE25::kWalk,
    BBMgr_RbaMapPage::Layout::A,
    B::BelowR,
    {261, 264, 267, 270},
    false, true, true, true, false,
};

// T1 is 3952 and R is 3968, so the two table copies have blocks 3952 to 3967 to land on, and a
// 4096-block device leaves 128 blocks of reserve.
const BBMgrRBALGE25::Fixed kFixed = {3952, 3968};

class BBMgrRBALGE22 : public BBMgrRBALGE25 {
public:
    // Handing over this file's kScheme makes the base class report its checks with these line
    // numbers and this file name.
    explicit BBMgrRBALGE22(const BB_SCHEME_PARAMS& p) : BBMgrRBALGE25(p, kScheme) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgrRBALGE22>(params);
    }
    ~BBMgrRBALGE22() override = default;
    void Initialize() override { InitializeFixed(kFixed); }
};

}  // namespace

BBM_REGISTER_SCHEME(280, "RBALGE22", "..\\BBMgr_RBA_LGE22", &BBMgrRBALGE22::Construct)
