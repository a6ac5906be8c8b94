/*
 * Turns a scheme's positions and codes into a host-heap array of 16-bit codes, and frees it again.
 * The positions for both bus widths are checked before allocation, so the later writes need no
 * range test. The caller's pointer is set only when the array is complete, so a failed build
 * leaves no partial one behind.
 */
#include "bbm/SpecialBBmark.h"

namespace {

bool Fits(const BBMarkCodes& c, std::uint32_t entries) {
    for (std::size_t i = 0; i < c.count; ++i)
        if (c.codes[i].position >= entries) return false;
    return true;
}

}  // namespace

BBMarkBuild BuildSpecialBBmark(FlashProgAPI* api, std::uint16_t*& desc,
                               const BBMarkDescSpec& spec, std::uint32_t wordBytes) {
    if (desc != nullptr) return BBMarkBuild::Kept;
    // With end 6 and endLast 0 only entry 6 gets the end code; with endLast 8, entries 6 to 8 do.
    const std::uint32_t endLast = spec.endLast < spec.end ? spec.end : spec.endLast;
    if (endLast >= spec.entries || !Fits(spec.bus8, spec.entries) ||
        !Fits(spec.bus16, spec.entries))
        return BBMarkBuild::BadSpec;

    std::uint16_t* d = static_cast<std::uint16_t*>(api->Malloc(2u * spec.entries));
    if (d == nullptr) return BBMarkBuild::NoMemory;
    const BBMarkCodes* codes = wordBytes == 1 ? &spec.bus8 : wordBytes == 2 ? &spec.bus16 : nullptr;
    if (codes == nullptr || !codes->accepted) {
        api->Free(d);
        return BBMarkBuild::WidthRefused;
    }
    for (std::uint32_t i = 0; i < spec.entries; ++i) d[i] = SBBM_SKIP;
    for (std::size_t i = 0; i < codes->count; ++i) d[codes->codes[i].position] = codes->codes[i].code;
    for (std::uint32_t i = spec.end; i <= endLast; ++i) d[i] = SBBM_END;
    desc = d;
    return BBMarkBuild::Built;
}

void FreeSpecialBBmark(FlashProgAPI* api, std::uint16_t*& desc) {
    if (desc == nullptr) return;
    api->Free(desc);
    desc = nullptr;
}
