// "Skip SG BBT MPF V2 2PBBT": "Skip SG BBT MPF V2" with only pages 0-1 of each table block taken
// from the table; pages 2 and up come from the image.
#include "bbm/frames/BBMgr_SG_Table.h"

namespace {

using V = BBMgr_SG_Table::Variant;
using S = V::Site;

constexpr V kVariant = {
    "BBMgr_Skip_SG_BBT_MPF_V2_2PBBT", "..\\BBMgr_Skip_SG_BBT_MPF_V2_2PBBT",
    V::kSecondGen | V::kPartitions | V::kGeometryCheck | V::kBuildTables | V::kBch | V::kReadBack | V::kWorkArea,
    /*table_pages*/ 2,
    {{S::Geometry, 516},
     {S::WorkArea, 765},
     {S::OnePage, 639}}};
static_assert(BBMgr_SG_Table::Check(kVariant) == BBMgr_SG_Table::VariantFault::None,
              "descriptor options and throw sites disagree");

}  // namespace

BBM_REGISTER_SCHEME(303, "Skip SG BBT MPF V2 2PBBT", kVariant.file,
                    &BBMgr_SG_Table::ConstructWith<kVariant>)
