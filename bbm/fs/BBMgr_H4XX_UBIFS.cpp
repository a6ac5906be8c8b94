// "H4XX UBIFS Style": the UBI layout with the erase-counter pages read from the header block at
// multiples of 2112 bytes on every page size, written into spare blocks and erased data blocks of
// the UBI partitions only where the image is erased there.
#include "bbm/fs/UbiLayout.h"

namespace {

constexpr ubi::Variant kVariant = {"BBMgr_H4XX_UBIFS", "..\\BBMgr_H4XX_UBIFS", ubi::Template::ImageAt2112, true, false, false,
                                   {270, 300, 301, 520}, "BBMgr_H4XX_UBIFS: dtor\n"};

class BBMgr_H4XX_UBIFS : public BBMgr_UbiLayout {
public:
    explicit BBMgr_H4XX_UBIFS(const BB_SCHEME_PARAMS& p) : BBMgr_UbiLayout(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_H4XX_UBIFS>(params); }
};

}  // namespace

BBM_REGISTER_SCHEME(260, "H4XX UBIFS Style", "..\\BBMgr_H4XX_UBIFS", &BBMgr_H4XX_UBIFS::Construct)
