// "HUMAX UBI Style": the UBI layout of 260 with erase-counter pages built here, every 32-bit word
// of the header stored byte-reversed as the target's image is, and the BCH-4 code of each sector
// at spare bytes 16 j + 9 .. 16 j + 15.
#include "bbm/fs/UbiLayout.h"

namespace {

constexpr ubi::Variant kVariant = {"BBMgr_HUMAXUBI", "..\\BBMgr_HUMAX_UBI", ubi::Template::BuiltWordReversed, true, false, false,
                                   {331, 361, 362, 657}, "BBMgr_HUMAXUBI: dtor\n"};

class BBMgr_HUMAXUBI : public BBMgr_UbiLayout {
public:
    explicit BBMgr_HUMAXUBI(const BB_SCHEME_PARAMS& p) : BBMgr_UbiLayout(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_HUMAXUBI>(params); }
};

}  // namespace

BBM_REGISTER_SCHEME(250, "HUMAX UBI Style", "..\\BBMgr_HUMAX_UBI", &BBMgr_HUMAXUBI::Construct)
