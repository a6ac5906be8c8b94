// The partition body: partitions taken from job settings ("QMP Partition n Start" and the like),
// each skip-mapped on every socket from its own first block, and the program-list rule that
// leaves only the partitions' image data (Start .. Start + Length - 1) to be programmed.
//
// The pieces here take the partition list as an argument, so that frames and schemes on other
// bases (the SG table frame, skip schemes with a partition list) use the same rule.
#pragma once

#include <cstdint>

#include "FlashProgAPI.h"

namespace partition {

constexpr std::uint32_t kUnused = 0xFFFFFFFFu;  // a Start of all ones: partition not used

struct Partition {
    std::uint32_t start;      // kUnused: not used
    std::uint32_t end;        // inclusive
    std::uint32_t length;     // image blocks
    std::uint32_t size;       // end - start + 1 (modulo 2^32)
    std::uint32_t attribute;  // kept, no effect
};

inline bool IsUsed(const Partition& p) { return p.start != kUnused; }

// How a scheme edits the program list around the gap rule.
struct GapEdits {
    enum class Update : std::uint8_t {
        EachIndex,  // BlockEnableUpdate after every partition index, used or not
        Once,       // one BlockEnableUpdate after the last edit
    };
    // A used last partition (index count - 1) also drops the device's tail behind its data.
    bool tail_behind_last_index;
    Update update;
};

// Gap rule: walking the partition indexes from the last down, disables in the program list
// (highest block first) the blocks below each used partition's Start down to the previous used
// partition's data end (block 0 below the first used one), and behind the last used partition's
// data the device's tail. Unused partitions between used ones end nothing, so exactly the used
// partitions' data stay enabled; a data end past the next Start or past the device disables
// nothing there. gaps, when given, gets per index the blocks disabled below it (the tail counted
// at the index behind the last used partition). The erase list is not touched.
void DisableGaps(FlashProgAPI& host, const Partition* parts, std::uint32_t count,
                 std::uint32_t dev_blocks, const GapEdits& edits, std::uint32_t* gaps = nullptr);

// Whether the used partitions' data lie in ascending order inside the device.
struct DataOrder {
    enum Fault : std::uint8_t {
        None,
        Overlap,     // a used partition starts below the previous used one's Start + Length
        PastDevice,  // Start + Length lies beyond the device
    };
    Fault fault;
    std::uint32_t index;  // the partition index at fault
};
DataOrder CheckDataOrder(const Partition* parts, std::uint32_t count, std::uint32_t dev_blocks);

}  // namespace partition
