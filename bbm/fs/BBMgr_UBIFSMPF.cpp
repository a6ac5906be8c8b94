// "UBIFS Multiple Partition Style": the UBI layout with the header block's pages 1 .. 15 as the
// partitions' erase-counter pages, written into every spare block whatever the image holds; a
// spare run cut at the image's end (its partition ending at the device's last block) borrows block
// 0, which then stands on the device's last block of sockets without bad blocks.
#include "bbm/fs/UbiLayout.h"

namespace {

constexpr ubi::Variant kVariant = {"BBMgr_UBIFSMPF", "..\\BBMgr_UBIFS", ubi::Template::ImagePage, false, true, false,
                                   {263, 299, 300, 511}, "BBMgr_UBIFSMPF: dtor\n"};

class BBMgr_UBIFSMPF : public BBMgr_UbiLayout {
public:
    explicit BBMgr_UBIFSMPF(const BB_SCHEME_PARAMS& p) : BBMgr_UbiLayout(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_UBIFSMPF>(params); }
};

}  // namespace

BBM_REGISTER_SCHEME(282, "UBIFS Multiple Partition Style", "..\\BBMgr_UBIFS", &BBMgr_UBIFSMPF::Construct)
