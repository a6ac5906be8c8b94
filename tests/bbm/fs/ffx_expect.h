// Expected FlashFX block-map pages, written from the page format (bbm/LAYOUT.md): signature,
// header fields at 8-31, entries from 32, spare 0xFF; byte pairs of the main area exchanged on
// a 16-bit bus.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bbm/fs/FfxBlockMap.h"
#include "tests/support/SchemeBench.h"

namespace ffxtest {

using Bytes = std::vector<std::uint8_t>;
using Entries = std::map<std::uint32_t, std::uint32_t>;  // index -> value; others free
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kBad = 0x7FFFFFFEu;
constexpr std::uint32_t kMap = 0x7FFFFFFFu;
constexpr std::uint32_t kUser = 0x80000000u;

struct Fields {
    std::uint32_t uba;
    std::uint16_t blockSize;
    std::uint16_t rba;
};

inline void Le(Bytes& p, std::size_t at, std::uint32_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) p[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// mainBytes and spareBytes in bytes.
inline Bytes Page(const Fields& f, const Entries& e, std::uint32_t copy, std::uint32_t mainBytes,
                  std::uint32_t spareBytes, bool wide) {
    Bytes p(mainBytes + spareBytes, 0xFF);
    const std::uint8_t sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    for (unsigned i = 0; i < 8; ++i) p[i] = sig[i];
    Le(p, 8, f.uba, 4);
    Le(p, 12, f.blockSize, 2);
    Le(p, 14, copy == 0 ? 0x0000 : 0xFFFF, 2);
    Le(p, 16, f.uba, 4);
    Le(p, 20, f.blockSize, 2);
    Le(p, 22, mainBytes <= 512 ? 512 : 2048, 2);
    Le(p, 26, f.rba, 2);
    Le(p, 28, f.rba, 2);
    const std::uint32_t n = (mainBytes - 32) / 4;
    for (const auto& [k, v] : e)
        if (k < n) Le(p, 32 + 4 * k, v, 4);
    if (wide)
        for (std::uint32_t i = 0; i + 1 < mainBytes; i += 2) std::swap(p[i], p[i + 1]);
    return p;
}

// Entry k of a page as the target reads it.
inline std::uint32_t EntryOf(const Bytes& p, std::uint32_t k, bool wide) {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint32_t at = 32 + 4 * k + i;
        v |= std::uint32_t{p[wide ? at ^ 1u : at]} << (8 * i);
    }
    return v;
}

inline BBMgr_FfxBlockMap* Ffx(bench::SchemeUnit& u) { return static_cast<BBMgr_FfxBlockMap*>(u.get()); }

// Large pages (2048 + 64 bytes) with a short image; 16-bit: 1024 + 32 words.
inline bench::Geometry Large(std::uint32_t blocks = 1024, std::uint8_t bus = 8,
                             std::uint32_t pages = 2) {
    bench::Geometry g = bench::LargePage(blocks);
    g.imageBlocks = blocks;
    g.pagesPerBlock = pages;
    g.busWidth = bus;
    if (bus == 16) {
        g.mainBytes = 1024;
        g.spareBytes = 32;
    }
    return g;
}

}  // namespace ffxtest
