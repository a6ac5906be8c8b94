/*
 * Finds the first used, non-empty partition whose data reach a given block or lie above it.
 */
#include "bbm/mpf_ecc/TableGuards.h"

namespace tableguard {

std::uint32_t DataReaching(const BBMgr_PartitionBody& m, std::uint32_t first) {
    for (std::uint32_t n = 0; n < m.PartitionCount(); ++n) {
        if (!m.IsPartitionUsed(n)) continue;
        const partition::Partition& p = m.PartitionAt(n);
        // Start 10 with length 5 ends at block 14, so it does not reach 15; the 64-bit sum cannot
        // wrap.
        if (p.length != 0 && static_cast<std::uint64_t>(p.start) + p.length > first) return n;
    }
    return m.PartitionCount();
}

}  // namespace tableguard
