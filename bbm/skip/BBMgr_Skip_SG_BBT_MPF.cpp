// "Skip_SG_BBT_MPF": the SG table of "Skip_SG_BBT", with the image in up to 16 partitions from
// the "QMP Partition" settings, skip-mapped inside each; only the partitions' data and the two
// table blocks are programmed.
#include "bbm/frames/BBMgr_SG_Table.h"

namespace {

using V = BBMgr_SG_Table::Variant;
using S = V::Site;

constexpr V kVariant = {
    "BBMgr_SG_BBT_MPF", "..\\BBMgr_Skip_SG_BBT_MPF",
    V::kPartitions | V::kGeometryCheck | V::kBuildTables | V::kWorkArea,
    /*table_pages*/ 2,
    {{S::Geometry, 183},
     {S::HwEcc, 404},
     {S::PartStart, 414},
     {S::PartEnd, 416},
     {S::PartLength, 418},
     {S::PartAttr, 420},
     {S::EndCheck, 425},
     {S::StartCheck, 448},
     {S::LengthCheck, 450},
     {S::WorkArea, 469},
     {S::AssertEnd, 626},
     {S::AssertStart, 627}}};
static_assert(BBMgr_SG_Table::Check(kVariant) == BBMgr_SG_Table::VariantFault::None,
              "descriptor options and throw sites disagree");

}  // namespace

BBM_REGISTER_SCHEME(244, "Skip_SG_BBT_MPF", kVariant.file,
                    &BBMgr_SG_Table::ConstructWith<kVariant>)
