// The schemes that confine the host's program list: "Skip BBT" (ID 247) with each socket's
// block map in its first good block, and "Block 0 Only" (ID 209).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/ose/ose_sim.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;
using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;

// Map page p of a socket: entries p * E on, up to entry shown - 1, high byte first; 0xFF after.
Bytes MapPage(const std::vector<std::uint32_t>& places, std::uint32_t shown, std::uint32_t p,
              std::uint32_t mainBytes, std::uint32_t pageBytes) {
    Bytes page(pageBytes, 0xFF);
    const std::uint32_t perPage = mainBytes / 2;
    for (std::uint32_t i = p * perPage; i < shown && i < (p + 1) * perPage; ++i) {
        const std::uint32_t at = 2 * (i - p * perPage);
        page[at] = static_cast<std::uint8_t>(places[i] >> 8);
        page[at + 1] = static_cast<std::uint8_t>(places[i]);
    }
    return page;
}

// ---- ID 247 ------------------------------------------------------------------------------------

struct MapCase {
    const char* label;
    std::uint32_t blocks;
    BlockList bad;  // DUT 0
    std::uint32_t shown;  // entries on page 0
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.label; }

class SkipBbtMapPage : public ::testing::TestWithParam<MapCase> {};

// B = 20, 2048-byte main areas: 1024 entries a page. Page 0 lists NB - L entries, the rest of
// the block is 0xFF; the other sockets (no bad blocks) list all NB.
TEST_P(SkipBbtMapPage, PageZeroListsTheEntriesThatFit) {
    const MapCase& c = GetParam();
    const Geometry g = bench::LargePage(c.blocks);
    SchemeUnit u(247, g);
    ASSERT_FALSE(u.powerUp({c.bad}));
    const std::uint32_t nb = c.blocks - 20;
    for (std::uint32_t p = 0; p < g.pagesPerBlock; ++p) {
        SCOPED_TRACE(p);
        const SchemeUnit::PageData d = u.pageData(0, p);
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned dut = 0; dut < 4; ++dut) {
            SCOPED_TRACE(dut);
            const BlockList bad = dut == 0 ? c.bad : BlockList{};
            const std::uint32_t shown = dut == 0 ? c.shown : std::min(nb, 1024u);
            ASSERT_TRUE(d.present[dut]);
            EXPECT_EQ(d.bytes[dut],
                      MapPage(bench::GoodBlocks(bad, nb), shown, p, 2048, g.pageBytes()));
        }
    }
    // Every other block is the image's.
    const SchemeUnit::PageData d1 = u.pageData(1, 0);
    EXPECT_EQ(d1.mode, BadBlockMgr::DATA_COMMON);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipBbtMapPage,
    ::testing::Values(
        // NB = 1004 < E: 1001 entries, bytes 0-2001, 0xFF from 2002.
        MapCase{"ThreeBad", 1024, {10, 300, 1000}, 1001},
        MapCase{"Bad2And5", 1024, {2, 5}, 1002},
        // NB = 1024 = E, R = 0: the page before the last ends in 0xFF, 1021 entries.
        MapCase{"FullPageThreeBad", 1044, {2, 3, 1040}, 1021}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(SkipBbtMapPage, EntriesAreBigEndianPhysicalBlocks) {
    SchemeUnit u(247, bench::LargePage(1024));
    ASSERT_FALSE(u.powerUp({{2, 5}}));
    const Bytes b = u.pageData(0, 0).bytes[0];
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 10),
              (Bytes{0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x04, 0x00, 0x06}));
}

struct EndCase {
    const char* label;
    std::map<std::string, std::uint32_t> settings;
    std::uint32_t firstDisabled;  // 1024: none
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.label; }

class SkipBbtEndBlock : public ::testing::TestWithParam<EndCase> {};

TEST_P(SkipBbtEndBlock, BlocksFromTheEndBlockAreLeftOut) {
    SchemeUnit u(247, Geometry{}, GetParam().settings);
    for (std::uint32_t blk = 0; blk < 1024; ++blk) {
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, blk), blk < GetParam().firstDisabled)
            << blk;
        EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_ERASE, blk)) << blk;
    }
    EXPECT_GT(u.host().blockUpdates(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipBbtEndBlock,
    ::testing::Values(EndCase{"End900", {{"Special partition end block", 900}}, 900},
                      EndCase{"Missing", {}, 1024},
                      // Block 0 carries the map, so it is enabled whatever the end block.
                      EndCase{"End0", {{"Special partition end block", 0}}, 1}),
    [](const auto& i) { return std::string(i.param.label); });

// Four pages of 512 + 16 bytes: 256 entries a page, NB = 1000, so pages 0-2 are full and page 3
// holds 232 - L entries. Each socket's first good block holds its own map; image block 0 is on
// no device, image block k > 0 on the k-th good block.
TEST(SkipBbtJob, EachSocketCarriesItsOwnMapInItsFirstGoodBlock) {
    bench::SchemeJob job;
    job.schemeId = 247;
    job.geometry.pagesPerBlock = 4;
    job.geometry.imageBlocks = 1024;
    job.image = bench::MarkSafeImage(job.geometry, 16);
    job.bad = {{}, {0}, {3, 7}, {5, 6, 1000}};
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    bench::SchemeBench b(job);
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    const Geometry& g = job.geometry;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const BlockList& bad = job.bad[dut];
        const std::vector<std::uint32_t> places = bench::GoodBlocks(bad, 1000);
        const std::uint32_t shown = 1000 - static_cast<std::uint32_t>(bad.size());
        for (std::uint32_t p = 0; p < 4; ++p)
            EXPECT_EQ(b.page(dut, places[0], p), MapPage(places, shown, p, 512, g.pageBytes()))
                << "page " << p;
        std::vector<int> want = bench::ExpectedContents(
            g.blocks, bad, std::vector<std::uint32_t>(places.begin(), places.begin() + 16));
        want[places[0]] = bench::kOther;  // the map, not image block 0
        EXPECT_EQ(b.contents(dut), want);
    }
}

// ---- ID 209 ------------------------------------------------------------------------------------

TEST(Block0Only, OnlyBlockZeroOfTheFrontStaysInTheProgramList) {
    ose_sim::clearDebug();
    SchemeUnit u(209, Geometry{});
    for (std::uint32_t blk = 0; blk < 1024; ++blk) {
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, blk), blk == 0 || blk == 1023) << blk;
        EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_ERASE, blk)) << blk;
    }
    EXPECT_GT(u.host().blockUpdates(), 0u);
    const std::vector<std::string> lines = ose_sim::debugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BBMgr_Block0OnlyType: construct\n"),
              lines.end());
    // The module's build time of day, HH:MM:SS.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("*******StdNand was built at ", 0) == 0 && l.size() == 28 + 8 + 20 &&
               l[30] == ':' && l[33] == ':' && l.compare(36, 20, "*******************\n") == 0;
    }));
}

// A job programs block 0 alone (on the first good block) of the image's front.
TEST(Block0Only, AJobProgramsTheFirstGoodBlockOnly) {
    bench::SchemeJob job;
    job.schemeId = 209;
    job.geometry.imageBlocks = 16;
    job.bad = {{}, {0}, {3}, {}};
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    bench::SchemeBench b(job);
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        EXPECT_EQ(b.contents(dut), bench::ExpectedContents(job.geometry.blocks, job.bad[dut],
                                                           bench::GoodBlocks(job.bad[dut], 1)));
    }
}

}  // namespace
