// "AMAX GBBM v2.2": "GBBM v2.2 for SMD Image Format" that builds the management pages again,
// from the lists as they stand, whenever block 0 page 0 is asked for.
#include "bbm/remap/BBMgr_GBBM22_SMDImageFormat.h"

namespace {

constexpr BBMgr_XSR::Variant kAmax = BBMgr_GBBM22_SMDImageFormat::Make(
    "BBMgr_GBBM22_AMAX: dtor\n", "..\\BBMgr_GBBM22_AMAX", BBMgr_XSR::Variant::kRebuildAtStart);

}  // namespace

BBM_REGISTER_SCHEME(112, "AMAX GBBM v2.2", "..\\BBMgr_GBBM22_AMAX",
                    &BBMgr_GBBM22_SMDImageFormat::ConstructWith<kAmax>)
