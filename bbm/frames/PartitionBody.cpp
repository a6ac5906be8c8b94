#include "bbm/frames/PartitionBody.h"

namespace partition {

namespace {

std::int64_t DataEnd(const Partition& p) { return static_cast<std::int64_t>(p.start) + p.length; }

}  // namespace

void DisableGaps(FlashProgAPI& host, const Partition* parts, std::uint32_t count,
                 std::uint32_t dev_blocks, const GapEdits& edits, std::uint32_t* gaps) {
    const std::int64_t dev = dev_blocks;
    std::int64_t lastUsed = -1;
    for (std::uint32_t n = 0; n < count; ++n)
        if (IsUsed(parts[n])) lastUsed = n;
    auto disable = [&host](std::int64_t b) {
        host.BlockEnableSet(BLOCK_LIST_PROGRAM, static_cast<std::uint32_t>(b), false);
    };
    for (std::int64_t n = static_cast<std::int64_t>(count) - 1; n >= 0; --n) {
        const Partition& p = parts[n];
        std::int64_t top = 0;
        std::int64_t gap = 0;
        if (!IsUsed(p)) {
            // Only the index right behind the last used partition carries the tail.
            if (n > 0 && n - 1 == lastUsed) {
                top = dev;
                gap = dev - DataEnd(parts[n - 1]);
            }
        } else {
            if (n == static_cast<std::int64_t>(count) - 1 && edits.tail_behind_last_index)
                for (std::int64_t b = dev - 1; b >= DataEnd(p); --b) disable(b);
            // Below the first used partition the gap reaches down to block 0.
            std::int64_t below = 0;
            for (std::int64_t q = n - 1; q >= 0; --q)
                if (IsUsed(parts[q])) {
                    below = DataEnd(parts[q]);
                    break;
                }
            top = p.start;
            gap = top - below;
        }
        if (gap < 0) gap = 0;
        const std::int64_t low = top - gap > 0 ? top - gap : 0;
        for (std::int64_t b = (top < dev ? top : dev) - 1; b >= low; --b) disable(b);
        if (gaps != nullptr) gaps[n] = static_cast<std::uint32_t>(gap);
        if (edits.update == GapEdits::Update::EachIndex) host.BlockEnableUpdate();
    }
    if (edits.update == GapEdits::Update::Once) host.BlockEnableUpdate();
}

DataOrder CheckDataOrder(const Partition* parts, std::uint32_t count, std::uint32_t dev_blocks) {
    const Partition* previous = nullptr;
    for (std::uint32_t n = 0; n < count; ++n) {
        const Partition& p = parts[n];
        if (!IsUsed(p)) continue;
        if (previous != nullptr && static_cast<std::int64_t>(p.start) < DataEnd(*previous))
            return {DataOrder::Overlap, n};
        if (DataEnd(p) > dev_blocks) return {DataOrder::PastDevice, n};
        previous = &p;
    }
    return {DataOrder::None, 0};
}

}  // namespace partition
