#include "bbm/fs/DbbmHeader.h"

namespace {

const BBMgr_Dbbm::Variant kVariant = {"..\\BBMgr_Datalight_v33", "BBMgrDatalight_v33: dtor\n", 24, 2,
                                      BBMgr_Dbbm::Search::NextThenHeader};

}  // namespace

BBM_REGISTER_SCHEME(206, "Datalight FlashFX Pro 3.3", "..\\BBMgr_Datalight_v33",
                    &BBMgrDatalight_v33::Construct)

BBMgrDatalight_v33::BBMgrDatalight_v33(const BB_SCHEME_PARAMS& p) : BBMgr_Dbbm(p, kVariant) {}

BBMgrDatalight_v33::BBMgrDatalight_v33(const BB_SCHEME_PARAMS& p, const Variant& v) : BBMgr_Dbbm(p, v) {}

BadBlockMgr* BBMgrDatalight_v33::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrDatalight_v33>(params);
}
