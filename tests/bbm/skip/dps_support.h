// Shared pieces of the DPS header scheme tests: the devices, a header put into a pattern image,
// and the header's fields read back, written from the format's description.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace dpstest {

using Bytes = std::vector<std::uint8_t>;

struct Record {
    std::uint32_t tag, block;
};

// 2112-byte pages (IDs 84, 134): 64 blocks of 8 pages, at most 8 bad blocks.
inline bench::Geometry Geometry2112(std::uint32_t pages = 8) {
    bench::Geometry g;
    g.blocks = 64;
    g.pagesPerBlock = pages;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.maxBad = 8;
    g.imageBlocks = 64;
    return g;
}

// 4320-byte pages (ID 177): 64 blocks of 4 pages.
inline bench::Geometry Geometry4320() {
    bench::Geometry g = Geometry2112(4);
    g.mainBytes = 4096;
    g.spareBytes = 224;
    return g;
}

// Page byte of a logical header offset.
inline std::size_t At(std::uint32_t shift, std::uint32_t logical) {
    return logical <= 512 ? logical : logical + shift;
}
inline std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t RecordBlock(std::uint32_t j) { return 96 + 48 * j + 8; }
inline std::uint32_t RecordTag(std::uint32_t j) { return 96 + 48 * j + 4; }

// Records 0..5 in use (ascending blocks, the last, 45, followed by a record of block 0), 6..13
// unused with block 0, 14 in use but erased (all ones), 15 unused and erased.
inline std::vector<Record> StandardRecords() {
    std::vector<Record> r = {{1, 1}, {1, 5}, {1, 9}, {1, 20}, {1, 30}, {1, 45}};
    while (r.size() < 14) r.push_back({255, 0});
    r.push_back({7, 0xFFFFFFFFu});
    r.push_back({255, 0xFFFFFFFFu});
    return r;
}

// The pattern image of g with a header in page 0 of image block `block`: signature (or `sig`),
// block field, records. Other bytes keep the pattern.
inline Bytes HeaderImage(const bench::Geometry& g, std::uint32_t block, std::uint32_t shift,
                         const std::vector<Record>& records, std::uint32_t blockField = 10,
                         std::uint32_t sig = 0x400DB1B1u) {
    const host::Image base = bench::MarkSafeImage(g, g.imageBlocks);
    Bytes img = base.bytes(0, static_cast<std::size_t>(base.size()));
    std::uint8_t* h = &img[std::size_t{block} * g.blockBytes()];
    PutLe32(h, sig);
    PutLe32(h + At(shift, 52), blockField);
    for (std::uint32_t j = 0; j < records.size(); ++j) {
        PutLe32(h + At(shift, RecordTag(j)), records[j].tag);
        PutLe32(h + At(shift, RecordBlock(j)), records[j].block);
    }
    return img;
}

// A SchemeUnit/SchemeJob tweak that hands the host this image.
inline std::function<void(host::HarnessConfig&)> WithImage(Bytes img) {
    return [img](host::HarnessConfig& cfg) { cfg.image = host::Image::fromBytes(img); };
}

}  // namespace dpstest
