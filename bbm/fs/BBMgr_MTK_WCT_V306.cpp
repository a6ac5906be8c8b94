// "MTK WCT/SE2/CS5 Style V306": the WCT core with a B-image that must be the last code image
// and a U-image before it, partitions whose block order is rotated by one, extension data built
// from each header block's own bytes, and the replacement records cleared at new devices.
#include "bbm/fs/BBMgr_MTK_WCT.h"

namespace {

const BBMgr_MTK_WCT::Variant kV306 = {"BBMgr_MTK_WCT_V306", "..\\BBMgr_MTK_WCT_V306", true};

class BBMgr_MTK_WCT_V306 : public BBMgr_MTK_WCT {
public:
    explicit BBMgr_MTK_WCT_V306(const BB_SCHEME_PARAMS& p) : BBMgr_MTK_WCT(p, kV306) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_WCT_V306>(params); }
};

}  // namespace

BBM_REGISTER_SCHEME(185, "MTK WCT/SE2/CS5 Style V306", "..\\BBMgr_MTK_WCT_V306", &BBMgr_MTK_WCT_V306::Construct)
