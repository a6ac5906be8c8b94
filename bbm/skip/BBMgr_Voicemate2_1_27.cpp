// "Voicemate2", later layout: the language count from "Voicemate2 - language cnt" (4 or 5) sets
// the number of groups; see BBMgr_Voicemate2.h.
#include "bbm/skip/BBMgr_Voicemate2.h"

class BBMgr_Voicemate2_1 : public BBMgr_Voicemate2 {
public:
    explicit BBMgr_Voicemate2_1(const BB_SCHEME_PARAMS& p)
        : BBMgr_Voicemate2(p, Version::Later, HOST_FILE) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Voicemate2_1>(params);
    }
};

BBM_REGISTER_SCHEME(65, "Voicemate2", "..\\BBMgr_Voicemate2_1_27", &BBMgr_Voicemate2_1::Construct)
