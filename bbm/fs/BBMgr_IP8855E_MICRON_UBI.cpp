// "HUMAX IP8855E Ubi Style": the UBI layout of 260 on 2112-byte pages of 64 per block, with
// big-endian erase-counter pages built here and the BCH-8 code of each sector at spare bytes
// 12 + 13 j; page 0 of block 0 holds each socket's zero-block record (where partitions 1 and 2
// begin on that socket, in pages).
#include "bbm/fs/UbiLayout.h"

namespace {

constexpr ubi::Variant kVariant = {"BBMgr_IP8855E_MICRON_UBI", "..\\BBMgr_IP8850E_MICRON_UBI", ubi::Template::BuiltBigEndian, true, false, true,
                                   {359, 389, 390, 763}, "BBMgr_HUMAXUBI: dtor\n"};

class BBMgr_IP8855E_MICRON_UBI : public BBMgr_UbiLayout {
public:
    explicit BBMgr_IP8855E_MICRON_UBI(const BB_SCHEME_PARAMS& p) : BBMgr_UbiLayout(p, kVariant) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_IP8855E_MICRON_UBI>(params); }
};

}  // namespace

BBM_REGISTER_SCHEME(253, "HUMAX IP8855E Ubi Style", "..\\BBMgr_IP8850E_MICRON_UBI", &BBMgr_IP8855E_MICRON_UBI::Construct)
