// Expected XSR management pages, written from the on-flash formats (bbm/LAYOUT.md) byte by byte,
// for the remap tests. Socket lists are the factory bad blocks per DUT index, ascending (the
// order the algorithm reports them in).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "platform/ose/ose_sim.h"
#include "tests/support/SchemeBench.h"

namespace xsrtest {

using Bytes = std::vector<std::uint8_t>;
using bench::BlockList;

inline bool In(const BlockList& l, std::uint32_t b) {
    for (std::uint32_t x : l)
        if (x == b) return true;
    return false;
}

// A device of `blocks` blocks of `pages` pages (main and spare in bus words), the image as large.
inline bench::Geometry Device(std::uint32_t blocks, std::uint32_t main = 512,
                              std::uint32_t spare = 16, std::uint8_t bus = 8,
                              std::uint32_t pages = 8) {
    bench::Geometry g;
    g.blocks = blocks;
    g.imageBlocks = blocks;
    g.pagesPerBlock = pages;
    g.mainBytes = main;
    g.spareBytes = spare;
    g.busWidth = bus;
    return g;
}

// The areas of a job.
struct Areas {
    std::uint32_t rbaStart, rbaCount, ubaStart, unlocked;
};

// Management blocks and replacements of one socket, worked out by hand from the rules.
struct Placement {
    std::vector<std::uint32_t> mgmt;  // in logical order (3 or 6)
    std::vector<std::uint32_t> repl;  // per listed block, in list order
};

// boot: listed blocks below it are laid out by skipping and get no replacement (none: 0).
inline Placement Place(const BlockList& bad, const Areas& a, std::uint32_t devBlocks, bool v22,
                       std::uint32_t boot = 0) {
    Placement p;
    std::uint32_t top = devBlocks - 1;
    while (In(bad, top)) --top;
    std::uint32_t top2 = top;
    if (v22) {
        top2 = top - 1;
        while (In(bad, top2)) --top2;
    }
    std::uint32_t down = top2 - 1;
    std::vector<std::uint32_t> bottom;
    std::uint32_t up = a.rbaStart;
    for (unsigned k = 0; k < (v22 ? 4u : 2u); ++k) {
        while (In(bad, up)) ++up;
        bottom.push_back(up++);
    }
    p.mgmt = bottom;
    p.mgmt.push_back(top);
    if (v22) p.mgmt.push_back(top2);
    for (std::uint32_t b : bad) {
        if (b < boot) {
            p.repl.push_back(0);
        } else if (b < a.unlocked) {
            while (In(bad, down)) --down;
            p.repl.push_back(down--);
        } else if (b < a.rbaStart) {
            while (In(bad, up)) ++up;
            p.repl.push_back(up++);
        } else {
            p.repl.push_back(b);
        }
    }
    return p;
}

inline void Le16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Le32(std::uint8_t* p, std::uint32_t v) {
    Le16(p, v);
    Le16(p + 2, v >> 16);
}

inline Bytes Sector() { return Bytes(512, 0xFF); }

inline Bytes PcbSector(const char* sig, std::uint32_t block) {
    Bytes s = Sector();
    std::memcpy(s.data(), sig, 8);
    s[8] = 0x01;
    s[9] = 0x00;
    Le16(&s[10], block);
    std::memset(&s[12], 0, 8);
    return s;
}

// Map sector n of the map listing the bad blocks b with low <= b < high.
inline Bytes MapSector(const BlockList& bad, const Placement& p, std::uint32_t low,
                       std::uint32_t high, std::uint32_t rbaStart, unsigned n,
                       std::uint8_t headerByte2 = 0x01) {
    Bytes s = Sector();
    const std::uint8_t head[4] = {0xFE, 0xFC, headerByte2, 0x00};
    std::memcpy(s.data(), head, 4);
    unsigned k = 0;
    for (std::size_t i = 0; i < bad.size(); ++i) {
        if (bad[i] < low || bad[i] >= high) continue;
        if (k / 127 == n) {
            const unsigned e = k % 127;
            Le16(&s[4 + 4 * e], bad[i]);
            Le16(&s[6 + 4 * e], p.repl[i] - rbaStart);
        }
        ++k;
    }
    return s;
}

struct Part {
    std::uint32_t id, attr, start, length;
};

// signature: 8 bytes; fill: the sector's bytes behind the entries.
inline Bytes PartiSector(const std::vector<Part>& parts, const char* signature = "XSRPARTI",
                         std::uint32_t version = 0x11000, std::uint8_t fill = 0xFF) {
    Bytes s(512, fill);
    std::memcpy(s.data(), signature, 8);
    Le32(&s[8], version);
    Le32(&s[12], static_cast<std::uint32_t>(parts.size()));
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Le32(&s[16 + 16 * k], parts[k].id);
        Le32(&s[20 + 16 * k], parts[k].attr);
        Le32(&s[24 + 16 * k], parts[k].start);
        Le32(&s[28 + 16 * k], parts[k].length);
    }
    return s;
}

inline Bytes EpiaSector(std::uint32_t id, std::uint32_t size, const std::string& inf1,
                        const std::string& inf2) {
    Bytes s = Sector();
    Le32(&s[0], id);
    Le32(&s[4], size);
    std::memcpy(&s[8], inf1.c_str(), std::min<std::size_t>(inf1.size() + 1, 252));
    std::memcpy(&s[260], inf2.c_str(), std::min<std::size_t>(inf2.size() + 1, 252));
    return s;
}

// The small 8-bit spare: with a page number, bytes 0-2 the number, 3-5 FE FF FF, ECC at 6-8,
// 00 00; without, FE FF FF, ECC at 3-5, 00 00.
inline Bytes SmallSpare(const Bytes& sector, std::size_t spareBytes, long pageNumber) {
    Bytes sp(spareBytes, 0xFF);
    codes::EccGen3(sector.data(), false);
    std::size_t at = 0;
    if (pageNumber >= 0) {
        sp[0] = static_cast<std::uint8_t>(pageNumber);
        sp[1] = static_cast<std::uint8_t>(pageNumber >> 8);
        sp[2] = static_cast<std::uint8_t>(pageNumber >> 16);
        at = 3;
    }
    sp[at] = 0xFE;
    std::memcpy(&sp[at + 3], codes::ecc_gen, 3);
    sp[at + 6] = 0x00;
    sp[at + 7] = 0x00;
    return sp;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A 16-byte chunk: FF but 0xFE at byte 5, and the sector's inverted ECC at 8-10 when given.
inline Bytes LargeChunk(const Bytes* eccOf) {
    Bytes c(16, 0xFF);
    c[5] = 0xFE;
    if (eccOf != nullptr) {
        codes::EccGen3(eccOf->data(), true);
        std::memcpy(&c[8], codes::ecc_gen, 3);
    }
    return c;
}

// Half h of an assembled page (2048 main + 64 spare bytes): two copies of a sector's first 512
// bytes and of a chunk's first 16.
inline void Half(Bytes& page, unsigned h, const Bytes& sec, const Bytes& chunk) {
    for (unsigned k = 0; k < 2; ++k) {
        std::copy(sec.begin(), sec.begin() + 512, page.begin() + (2 * h + k) * 512);
        std::copy(chunk.begin(), chunk.begin() + 16, page.begin() + 2048 + (2 * h + k) * 16);
    }
}

// The page geometries the job tests run: main and spare in bus words.
struct Geo {
    const char* label;
    std::uint32_t main, spare;
    std::uint8_t bus;
};
inline const Geo kGeos[] = {{"512x8", 512, 16, 8},
                            {"512x16", 512, 16, 16},
                            {"1024x16", 1024, 32, 16},
                            {"2048x8", 2048, 64, 8}};

// One scheme on one geometry.
struct Case {
    std::uint32_t id;
    Geo geo;
};
inline void PrintTo(const Case& c, std::ostream* os) { *os << "Id" << c.id << "_" << c.geo.label; }

// The cases of these IDs on every geometry but those `skip` refuses.
template <class Skip>
std::vector<Case> Cases(std::initializer_list<std::uint32_t> ids, Skip skip) {
    std::vector<Case> out;
    for (std::uint32_t id : ids)
        for (const Geo& g : kGeos)
            if (!skip(id, g)) out.push_back({id, g});
    return out;
}

// DUT dut's blocks against want (kOther: not checked): image blocks where they belong, the rest
// erased.
inline void ExpectContents(const bench::SchemeBench& b, unsigned dut, const std::vector<int>& want) {
    const std::vector<int> got = b.contents(dut);
    for (std::size_t blk = 0; blk < want.size(); ++blk) {
        if (want[blk] == bench::kOther) continue;
        EXPECT_EQ(got[blk], want[blk]) << "block " << blk;
    }
}

// The debug lines of scheme id's object: those its construction and Initialize write (with
// `settings`), and the "dtor" lines of its release.
struct ObjectLines {
    std::vector<std::string> built, dtors;
};
inline ObjectLines LinesOf(std::uint32_t id, const bench::Geometry& g,
                           const std::map<std::string, std::uint32_t>& settings) {
    ObjectLines out;
    ose_sim::clearDebug();
    {
        bench::SchemeUnit u(id, g, settings);
        out.built = ose_sim::debugLines();
        ose_sim::clearDebug();
    }
    for (const std::string& l : ose_sim::debugLines())
        if (l.find("dtor") != std::string::npos) out.dtors.push_back(l);
    return out;
}

}  // namespace xsrtest
