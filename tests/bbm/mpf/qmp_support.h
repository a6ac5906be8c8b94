// Shared pieces of the QMP partition scheme tests: the partition settings of a layout.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace qmptest {

constexpr std::uint32_t N = 0xFFFFFFFFu;  // not used / no block

struct Part {
    std::uint32_t start, end, length;
};

// "<family> n Start / End / Length" for n = 1 .. count: the given partitions first, the rest
// unused.
inline std::map<std::string, std::uint32_t> Partitions(const std::vector<Part>& parts,
                                                       const std::string& family = "QMP Partition",
                                                       unsigned count = 16) {
    std::map<std::string, std::uint32_t> s;
    for (unsigned n = 1; n <= count; ++n) {
        const std::string base = family + " " + std::to_string(n) + " ";
        const bool used = n <= parts.size();
        s[base + "Start"] = used ? parts[n - 1].start : N;
        s[base + "End"] = used ? parts[n - 1].end : N;
        s[base + "Length"] = used ? parts[n - 1].length : N;
    }
    return s;
}

// The two partitions of the tests: blocks 0-99 for 90 image blocks, 100-199 for 50.
inline std::map<std::string, std::uint32_t> TwoPartitions(const std::string& family = "QMP Partition") {
    return Partitions({{0, 99, 90}, {100, 199, 50}}, family);
}

// The setting family of a registration.
inline std::string FamilyOf(std::uint32_t id) {
    return id == 136 ? "IMP Partition" : id == 283 ? "MMP Partition" : "QMP Partition";
}

// Every partition registration of the family.
inline const std::vector<std::uint32_t>& PartitionIds() {
    static const std::vector<std::uint32_t> ids = {26,  167, 256, 292, 294, 296, 105, 136,
                                                   190, 217, 283, 154, 311, 219, 231};
    return ids;
}

// The v2.1 family's settings: "QMP Max Partitions" = count (0: as many as given), "QMP Data
// Offset" (bus words), then "QMP Partition n Start / End / Length" for n = 0 .. count - 1, the
// given partitions first, the rest unused.
inline std::map<std::string, std::uint32_t> V21(const std::vector<Part>& parts,
                                                std::uint32_t offset = 0, std::uint32_t count = 0) {
    if (count == 0) count = static_cast<std::uint32_t>(parts.size());
    std::map<std::string, std::uint32_t> s = {{"QMP Max Partitions", count}, {"QMP Data Offset", offset}};
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        const Part q = n < parts.size() ? parts[n] : Part{N, N, N};
        s[p + "Start"] = q.start;
        s[p + "End"] = q.end;
        s[p + "Length"] = q.length;
    }
    return s;
}

// A large-page bench device of `blocks` blocks with main and spare area in bytes on a bus of
// `width` bits.
inline bench::Geometry MarkDevice(unsigned width, std::uint32_t mainBytes, std::uint32_t spareBytes,
                                  std::uint32_t blocks = 256) {
    bench::Geometry g = bench::LargePage(blocks);
    g.busWidth = static_cast<std::uint8_t>(width);
    g.mainBytes = mainBytes / (width / 8u);
    g.spareBytes = spareBytes / (width / 8u);
    return g;
}

}  // namespace qmptest
