// "MTK NAND FDM 4.5": the File Trans core with a reserved size per partition, the second spare
// form ("Version" 2) and, with "Feature set" bit 0 clear, the FOTA code layout and its pages.
#include "bbm/fs/BBMgr_MTK.h"

namespace {

const BBMgr_MTK::Variant kFdm45 = {"BBMgr_MTK_FDM45", "..\\BBMgr_MTK_FDM45", true};

class BBMgr_MTK_FDM45 : public BBMgr_MTK {
public:
    explicit BBMgr_MTK_FDM45(const BB_SCHEME_PARAMS& p) : BBMgr_MTK(p, kFdm45) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_FDM45>(params); }
};

}  // namespace

BBM_REGISTER_SCHEME(157, "MTK NAND FDM 4.5", "..\\BBMgr_MTK_FDM45", &BBMgr_MTK_FDM45::Construct)
