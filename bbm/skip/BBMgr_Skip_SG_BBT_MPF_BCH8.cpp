// "Skip SG BBT MPF BCH8": the V2 partitions only: no page-size check, no table pages, no work
// area, no read-back.
#include "bbm/frames/BBMgr_SG_Table.h"

namespace {

using V = BBMgr_SG_Table::Variant;
using S = V::Site;

constexpr V kVariant = {
    "BBMgr_Skip_SG_BBT_MPF_BCH8", "..\\BBMgr_Skip_SG_BBT_MPF_BCH8",
    V::kSecondGen | V::kPartitions,
    /*table_pages*/ 0,
    {{S::OnePage, 293}}};
static_assert(BBMgr_SG_Table::Check(kVariant) == BBMgr_SG_Table::VariantFault::None,
              "descriptor options and throw sites disagree");

}  // namespace

BBM_REGISTER_SCHEME(314, "Skip SG BBT MPF BCH8", kVariant.file,
                    &BBMgr_SG_Table::ConstructWith<kVariant>)
