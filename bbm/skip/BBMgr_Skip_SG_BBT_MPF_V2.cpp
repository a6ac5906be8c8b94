// "Skip SG BBT MPF V2": partitions as "Skip_SG_BBT_MPF"; the table pages carry the BCH code of
// 32 bytes per 1 KB and are programmed into pages 0-3 of each table block (0-1 repeated in
// 2-3); a table already on the device is read back at power-up.
#include "bbm/frames/BBMgr_SG_Table.h"

namespace {

using V = BBMgr_SG_Table::Variant;
using S = V::Site;

constexpr V kVariant = {
    "BBMgr_Skip_SG_BBT_MPF_V2", "..\\BBMgr_Skip_SG_BBT_MPF_V2",
    V::kSecondGen | V::kPartitions | V::kGeometryCheck | V::kBuildTables | V::kBch | V::kReadBack | V::kWorkArea,
    /*table_pages*/ 4,
    {{S::Geometry, 517},
     {S::WorkArea, 766},
     {S::OnePage, 640},
     {S::AssertEnd, 958},
     {S::AssertStart, 959}}};
static_assert(BBMgr_SG_Table::Check(kVariant) == BBMgr_SG_Table::VariantFault::None,
              "descriptor options and throw sites disagree");

}  // namespace

BBM_REGISTER_SCHEME(272, "Skip SG BBT MPF V2", kVariant.file,
                    &BBMgr_SG_Table::ConstructWith<kVariant>)
