// "Skip_SG_BBT": the image skip-placed over the device from block 0; each socket carries its
// bad-block table (two copies, header and map page each) on its two top good blocks, with the
// 16-bit parity code of every 256 bytes in the spare area unless "Hardware ECC" is non-zero.
#include "bbm/frames/BBMgr_SG_Table.h"

namespace {

using V = BBMgr_SG_Table::Variant;
using S = V::Site;

constexpr V kVariant = {
    "BBMgr_SG_BBT", "..\\BBMgr_Skip_SG_BBT",
    V::kGeometryCheck | V::kBuildTables | V::kWorkArea,
    /*table_pages*/ 2,
    {{S::Geometry, 174},
     {S::HwEcc, 396},
     {S::WorkArea, 427}}};
static_assert(BBMgr_SG_Table::Check(kVariant) == BBMgr_SG_Table::VariantFault::None,
              "descriptor options and throw sites disagree");

}  // namespace

BBM_REGISTER_SCHEME(227, "Skip_SG_BBT", kVariant.file,
                    &BBMgr_SG_Table::ConstructWith<kVariant>)
