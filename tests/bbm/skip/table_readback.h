// Drives a table scheme's read-back as the algorithm does, over devices given page by page.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace tablerb {

using Bytes = std::vector<std::uint8_t>;

// One socket's device as the read-back sees it: pages by (block, page), erased elsewhere.
struct Device {
    std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> pages;
};

// Entries as the algorithm's read gives them on an 8-bit bus: one byte per 16-bit entry (the
// high byte is whatever the bus floats; the scheme must ignore it).
inline std::vector<std::uint16_t> Entries8(const Bytes& bytes, std::size_t pageBytes) {
    std::vector<std::uint16_t> e(pageBytes, 0xA5FF);
    for (std::size_t i = 0; i < bytes.size() && i < pageBytes; ++i)
        e[i] = static_cast<std::uint16_t>(0xA500u | bytes[i]);
    return e;
}

// Words as the algorithm's read gives them on a 16-bit bus: each device word is the host-order
// word the program path took from two bytes of the page buffer, so it reads back the same.
inline std::vector<std::uint16_t> Entries16(const Bytes& bytes, std::size_t pageBytes) {
    std::vector<std::uint16_t> e(pageBytes / 2, 0xFFFF);
    for (std::size_t k = 0; k < e.size() && 2 * k + 1 < bytes.size(); ++k)
        std::memcpy(&e[k], &bytes[2 * k], 2);
    return e;
}

// Runs the read-back protocol over the four devices; returns the answer of BB_GetBadBlockInfo
// and the table it filled.
inline std::pair<bool, Bytes> ReadBack(bench::SchemeUnit& u, const std::array<Device, 4>& devs) {
    const bench::Geometry& g = u.geometry();
    BadBlockMgr* m = u.get();
    EXPECT_EQ(m->BB_QueryStyle(), BBMARK_TABLE);
    m->BB_InitialHandleBBMark();
    for (int i = 0; i < m->BB_TableGetNumPages(); ++i) {
        int blk = 0, page = 0;
        if (!m->BB_TableQueryPage(i, blk, page)) break;
        std::array<std::vector<std::uint16_t>, 4> e;
        std::uint16_t* ptrs[4];
        for (unsigned s = 0; s < 4; ++s) {
            auto it = devs[s].pages.find(
                {static_cast<std::uint32_t>(blk), static_cast<std::uint32_t>(page)});
            const Bytes& page = it == devs[s].pages.end() ? Bytes{} : it->second;
            e[s] = g.busWidth == 16 ? Entries16(page, g.pageBytes()) : Entries8(page, g.pageBytes());
            ptrs[s] = e[s].data();
        }
        if (!m->BB_TableAnalyzeResult(i, ptrs)) break;
    }
    Bytes table(g.blocks, 0);
    const bool ok = m->BB_GetBadBlockInfo(table.data()) != 0;
    return {ok, table};
}

}  // namespace tablerb
