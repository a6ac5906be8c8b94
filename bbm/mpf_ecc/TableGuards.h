// Guards of the partition schemes that write their own table blocks next to the image: data
// that would reach those blocks is refused at Initialize, a socket whose bad blocks push data
// onto them is failed at power-up, and a bad block the table cannot hold fails its socket.
#pragma once

#include <cstdint>

#include "bbm/frames/PartitionBody.h"

namespace tableguard {

// The used partition whose data (Start .. Start + Length - 1) reach block `first` or above;
// the partition count when none does.
std::uint32_t DataReaching(const BBMgr_PartitionBody& m, std::uint32_t first);

// Whether a data block of a used partition lies, on this map, on a physical block that
// taken(block) claims.
template <class Taken>
bool DataOnTable(const BBMgr_PartitionBody& m, const std::uint32_t* map, Taken taken) {
    if (map == nullptr) return false;
    for (std::uint32_t n = 0; n < m.PartitionCount(); ++n) {
        if (!m.IsPartitionUsed(n)) continue;
        const partition::Partition& p = m.PartitionAt(n);
        for (std::uint64_t l = p.start; l < static_cast<std::uint64_t>(p.start) + p.length && l < m.m_dev_blocks; ++l)
            if (map[l] != partition::kUnused && taken(map[l])) return true;
    }
    return false;
}

// The mark descriptor's rule of the table writers: built only for main areas of 512, 2048 and
// 4096 bytes.
inline bool DescribedMainArea(std::uint32_t main_bytes) {
    return main_bytes == 512 || main_bytes == 2048 || main_bytes == 4096;
}

}  // namespace tableguard
