// Shared pieces of the table-member tests: a job with a table partition at the top of the
// device, byte helpers, pages as the algorithm reads them back, and one reader pass.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace tabletest {

using Settings = std::map<std::string, std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

// Image partition 0 .. D-9 (D-100 blocks of data), table partition D-8 .. D-1 (`tableLength`).
inline Settings TableJob(std::uint32_t blocks, std::uint32_t bbt = 0, std::uint32_t debug = 1,
                         std::uint32_t tableLength = 2) {
    Settings s = qmptest::Partitions({{0, blocks - 9, blocks - 100}, {blocks - 8, blocks - 1, tableLength}});
    s["BBT Enabled"] = bbt;
    s["Debug Messages in Eventlog"] = debug;
    return s;
}

inline Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

inline Bytes Hex(std::initializer_list<std::uint8_t> v) { return Bytes(v); }

// A blank page with the main signature, 01, FF at `at` and the given bytes set.
inline Bytes MainTable(std::size_t pageBytes, std::size_t at,
                       std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes = {}) {
    Bytes p(pageBytes, 0xFF);
    std::memcpy(&p[at], "Bbt0", 4);
    p[at + 4] = 1;
    for (const auto& [k, v] : bytes) p[k] = v;
    return p;
}

// The words the algorithm reads back from an 8-bit device: one byte per word.
inline std::vector<std::uint16_t> AsRead(const Bytes& page) {
    return std::vector<std::uint16_t>(page.begin(), page.end());
}

// Hands the reader page 0 of the last four blocks: pages[idx][s] (blank where missing). Returns
// the reader's answers.
inline std::vector<int> ReadTables(BadBlockMgr& m, const std::map<int, std::array<Bytes, 4>>& pages,
                                   std::size_t pageBytes) {
    const Bytes blank(pageBytes, 0xFF);
    std::vector<int> answers;
    m.BB_InitialHandleBBMark();
    for (int idx = 0; idx < 4; ++idx) {
        std::array<std::vector<std::uint16_t>, 4> words;
        std::uint16_t* ptrs[4];
        const auto it = pages.find(idx);
        for (unsigned s = 0; s < 4; ++s) {
            words[s] = AsRead(it != pages.end() && !it->second[s].empty() ? it->second[s] : blank);
            ptrs[s] = words[s].data();
        }
        answers.push_back(m.BB_TableAnalyzeResult(idx, ptrs));
    }
    return answers;
}

// Page `page` of image block blk of the bench's default image.
inline Bytes ImagePage(const bench::Geometry& g, std::uint32_t blk, std::uint32_t page) {
    return bench::MarkSafeImage(g, g.imageBlocks)
        .bytes(std::uint64_t{blk} * g.blockBytes() + std::uint64_t{page} * g.pageBytes(), g.pageBytes());
}

// Whether the event log holds a line starting with `prefix`.
inline bool Posted(const std::vector<std::string>& log, const std::string& prefix) {
    for (const std::string& l : log)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace tabletest
