// Expected relocation-table pages for the remap tests, written from the table format
// (bbm/LAYOUT.md): the table bytes of an 8-bit bus, their 16-bit buffer form, and the check that
// a page's boot-ROM parity makes a codeword.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bbm/codes/BootRomBch.h"
#include "tests/bbm/codes/codes_ref.h"
#include "tests/support/SchemeBench.h"

namespace reloctest {

using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;

// Large pages (2048 + 64 bytes) of `pages` pages; a short image keeps the unit tests small.
inline bench::Geometry Large(std::uint32_t blocks = 1024, std::uint8_t bus = 8,
                             std::uint32_t imageBlocks = 4, std::uint32_t pages = 2) {
    bench::Geometry g = bench::LargePage(blocks);
    g.imageBlocks = imageBlocks;
    g.pagesPerBlock = pages;
    g.busWidth = bus;
    if (bus == 16) {
        g.mainBytes = 1024;  // words
        g.spareBytes = 32;
    }
    return g;
}

// The 4 + 4R table bytes on an 8-bit bus: entries (bad block, written replacement).
inline Bytes Table8(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
                    std::uint32_t R) {
    Bytes t(4 + 4 * R, 0xFF);
    auto put = [&](std::size_t at, std::uint32_t v) {
        t[at] = static_cast<std::uint8_t>(v);
        t[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put(0, 0x524E);
    put(2, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t j = 0; j < entries.size(); ++j) {
        put(4 + 4 * j, entries[j].first);
        put(6 + 4 * j, entries[j].second);
    }
    return t;
}

inline Bytes Swapped(Bytes b) {
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

// Device-order page (main then spare): its first 2080 bytes followed by spare bytes 32-61 form
// a codeword of the boot-ROM code when the parity sits there reversed.
inline bool BootRomCodeword(const Bytes& page, std::uint32_t mainBytes) {
    Bytes word(page.begin(), page.begin() + codes::kBootRomMessageBytes);
    word.insert(word.end(), page.begin() + mainBytes + 32, page.begin() + mainBytes + 62);
    const std::vector<std::uint8_t> rem =
        coderef::Remainder(coderef::Bits(word, true), codes::BootRomBchEncoder().Generator());
    for (std::uint8_t b : rem)
        if (b) return false;
    return true;
}

inline Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

// A construction case: the scheme built with these settings on g is refused with 553 msg (from
// file), or accepted when msg is null.
struct Refusal {
    const char* name;
    bench::Geometry g;
    Settings settings;
    const char* msg;
};

inline bench::Geometry SmallPage() {
    bench::Geometry g = Large();
    g.mainBytes = 512;
    g.spareBytes = 16;
    return g;
}

inline void ExpectRefusals(std::uint32_t id, const char* file, const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const host::HostThrow t = bench::Caught([&] { bench::SchemeUnit u(id, c.g, c.settings); });
        if (c.msg == nullptr) {
            EXPECT_EQ(t.code, 0u) << t.msg;
        } else {
            EXPECT_EQ(t.code, 553u);
            EXPECT_EQ(t.msg, c.msg);
            EXPECT_EQ(t.file, file);
        }
    }
}

}  // namespace reloctest
