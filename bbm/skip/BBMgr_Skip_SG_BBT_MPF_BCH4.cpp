// "Skip SG BBT MPF BCH4": the V2 partitions and table blocks; the table pages are built (without
// ECC) in the work area but never programmed, and nothing is read back.
#include "bbm/frames/BBMgr_SG_Table.h"

namespace {

using V = BBMgr_SG_Table::Variant;
using S = V::Site;

constexpr V kVariant = {
    "BBMgr_Skip_SG_BBT_MPF_BCH4", "..\\BBMgr_Skip_SG_BBT_MPF_BCH4",
    V::kSecondGen | V::kPartitions | V::kGeometryCheck | V::kBuildTables | V::kWorkArea,
    /*table_pages*/ 0,
    {{S::Geometry, 521},
     {S::WorkArea, 747},
     {S::OnePage, 644}}};
static_assert(BBMgr_SG_Table::Check(kVariant) == BBMgr_SG_Table::VariantFault::None,
              "descriptor options and throw sites disagree");

}  // namespace

BBM_REGISTER_SCHEME(309, "Skip SG BBT MPF BCH4", kVariant.file,
                    &BBMgr_SG_Table::ConstructWith<kVariant>)
