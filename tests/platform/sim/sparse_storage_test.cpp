// Storage is sparse and shared: an erased device costs nothing, four sockets programmed with
// the same image hold one copy of each page.
#include <gtest/gtest.h>

#include "nand_bus.h"

using namespace simtest;

namespace {

TEST(SparseStorage, FourSocketsOfTheSameImageHoldOneCopy) {
    sim::ProgrammerConfig cfg;
    cfg.timing.pollNs = 50000;  // few status polls per page: the test is about storage
    Rig r(cfg);
    const std::uint32_t page = cfg.device.pageBytes();
    const std::uint32_t blocks = cfg.device.blocks;
    const std::uint32_t ppb = cfg.device.pagesPerBlock;
    EXPECT_EQ(r.prog.storageBytes(), 0u);
    std::vector<std::uint16_t> w(page);
    std::uint32_t x = 12345;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        for (std::uint32_t p = 0; p < ppb; ++p) {
            for (std::size_t i = 0; i < page; i += 8) {
                x = x * 1664525u + 1013904223u;
                w[i] = static_cast<std::uint16_t>(x >> 24);
            }
            r.bus.program(b * ppb + p, w);
            ASSERT_EQ(r.bus.result(), 0) << b << "/" << p;
        }
    }
    const std::size_t pages = static_cast<std::size_t>(blocks) * ppb;
    EXPECT_EQ(r.prog.storedPages(), 4 * pages);
    EXPECT_LE(r.prog.storageBytes(), pages * page + 8u * page);  // one copy (+ the recent list)
    // The last page reads back on every socket.
    std::vector<std::uint8_t> got(page);
    for (unsigned s = 0; s < 4; ++s) {
        r.prog.die(s).readPage(blocks - 1, ppb - 1, got.data());
        for (std::size_t i = 0; i < page; i += 8) ASSERT_EQ(got[i], w[i]) << s;
    }
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

}  // namespace

namespace {

TEST(SparseStorage, SharedPagesSurviveEvictionAndErase) {
    Rig r;
    const std::uint32_t page = 2112;
    // A on socket 0 only, then enough other pages to push A out of the sharing window.
    r.prog.setActiveMask(0b0001);
    const auto a = pattern(page, 100);
    r.bus.program(0, a);
    r.bus.result();
    r.prog.setActiveMask(0b0011);
    const auto b = pattern(page, 200);
    r.bus.program(64, b);  // B shared by sockets 0 and 1
    r.bus.result();
    for (std::uint32_t i = 0; i < 20; ++i) {
        r.bus.program(128 + i, pattern(page, 300 + i));
        r.bus.result();
    }
    r.prog.setActiveMask(0b0010);
    r.bus.erase(64);  // socket 1 drops its share of B
    r.bus.result();
    std::vector<std::uint8_t> got(page);
    r.prog.die(0).readPage(0, 0, got.data());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), a.begin())) << "page A lost";
    r.prog.die(0).readPage(1, 0, got.data());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), b.begin())) << "page B lost";
    EXPECT_FALSE(r.prog.die(1).pageStored(1, 0));
    EXPECT_EQ(r.prog.storageBytes(), (2u + 20u) * page);
}

}  // namespace
