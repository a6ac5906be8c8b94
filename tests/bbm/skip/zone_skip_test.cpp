// The zone skip schemes: placement inside 1024-block zones, block counts, the refused small
// device, the mark-offset setting, and the per-zone bad-block limit of each version.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;

Geometry Zones(std::uint32_t blocks, std::uint32_t images = 0, std::uint32_t maxBad = 24) {
    Geometry g;
    g.blocks = blocks;
    g.imageBlocks = images != 0 ? images : blocks;
    g.maxBad = maxBad;
    return g;
}

// `count` blocks from `first`.
bench::BlockList Blocks(std::uint32_t first, std::uint32_t count) {
    bench::BlockList l;
    for (std::uint32_t i = 0; i < count; ++i) l.push_back(first + i);
    return l;
}

struct PlaceCase {
    const char* label;
    std::uint32_t id;
    bench::BlockList bad;  // DUT 0
    std::map<std::uint32_t, std::uint32_t> placed;  // logical -> physical on DUT 0
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.label; }

const PlaceCase kPlacements[] = {
    {"V1NoBadBlocks", 21, {}, {{0, 0}, {1000, 1000}, {1001, 1024}, {2000, 2023}}},
    {"V2NoBadBlocks", 54, {}, {{0, 0}, {999, 999}, {1000, 1024}, {1999, 2023}}},
    {"V1ZoneOneStartsBad", 21, {1024, 1025}, {{1000, 1000}, {1001, 1026}, {1002, 1027}}},
    // Bad blocks of zone 0 move no block of zone 1.
    {"V1ZoneZeroBadOnly", 21, {5, 6, 1000}, {{5, 7}, {998, 1001}, {1000, 1003}, {1001, 1024}}},
    {"V2ZoneZeroBadOnly", 54, {5, 1020}, {{5, 6}, {998, 999}, {999, 1000}, {1000, 1024}}},
};

class ZonePlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ZonePlacement, CountsBadBlocksFromTheZonesFirstBlock) {
    const PlaceCase& c = GetParam();
    SchemeUnit u(c.id, Zones(2048));
    ASSERT_FALSE(u.powerUp({c.bad}));
    for (const auto& [logical, physical] : c.placed) {
        EXPECT_EQ(u.translate(logical)[0], physical) << "logical " << logical;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZonePlacement, ::testing::ValuesIn(kPlacements),
                         [](const auto& i) { return std::string(i.param.label); });

struct CountCase {
    std::uint32_t id, blocks, images, count;
};

class ZoneCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ZoneCount, ProgramsTheZonesLogicalBlocks) {
    const CountCase& c = GetParam();
    SchemeUnit u(c.id, Zones(c.blocks, c.images));
    EXPECT_EQ(u->NumBlocksProgGet(), c.count);
    EXPECT_EQ(u->NumBlocksReadGet(), c.count);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoneCount,
                         ::testing::Values(CountCase{21, 1024, 1200, 1001},
                                           CountCase{54, 1024, 1200, 1000},
                                           CountCase{21, 1500, 1500, 1477},
                                           CountCase{54, 1500, 1500, 1476},
                                           CountCase{21, 2048, 1500, 1500}),
                         [](const auto& i) {
                             return "Id" + std::to_string(i.param.id) + "_D" +
                                    std::to_string(i.param.blocks) + "_I" +
                                    std::to_string(i.param.images);
                         });

TEST(ZoneSkip, BothVersionsRefuseADeviceWithoutAWholeZone) {
    for (std::uint32_t id : {21u, 54u}) {
        SCOPED_TRACE(id);
        host::HostThrow t = bench::Caught([&] { SchemeUnit u(id, Zones(1000)); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Device does not contain the correct number of blocks for this method");
    }
}

// The partial zone of a 1500-block device: its last logical block needs every block up to 1499.
TEST(ZoneSkip, PartialZoneBlockPastTheDeviceOnAnInactiveSocketThrows40) {
    SchemeUnit u(21, Zones(1500), {}, 0x07);
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {1100}}));
    EXPECT_EQ(u.translate(1475)[3], 1499u);
    host::HostThrow t = bench::Caught([&] { u.translate(1476); });
    EXPECT_EQ(t.code, 40u);
    EXPECT_TRUE(t.msg.empty()) << t.msg;
}

struct OffsetCase {
    const char* label;
    std::uint32_t mainBytes, spareBytes;
    std::uint32_t setting;
    std::uint32_t offset;  // the mark offset the scheme answers
    bool refused;
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.label; }

class ZoneMarkOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(ZoneMarkOffset, VersionOneMovesTheMarkOnLargePagesOnly) {
    const OffsetCase& c = GetParam();
    Geometry g = Zones(1024);
    g.mainBytes = c.mainBytes;
    g.spareBytes = c.spareBytes;
    const std::map<std::string, std::uint32_t> settings = {{"Bad Block Marker Offset", c.setting}};
    if (c.refused) {
        host::HostThrow t = bench::Caught([&] { SchemeUnit u(21, g, settings); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Invalid setting for \"BB Marker Offset\"");
        return;
    }
    SchemeUnit u(21, g, settings);
    EXPECT_EQ(u->GetBadBlockMarkOffset(), c.offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoneMarkOffset,
                         ::testing::Values(OffsetCase{"LargePage", 2048, 64, 1, 53, false},
                                           OffsetCase{"SmallPage", 512, 16, 1, 0, true},
                                           OffsetCase{"OtherValue", 512, 16, 2, 0, false}),
                         [](const auto& i) { return std::string(i.param.label); });

TEST(ZoneCheck, VersionOneAccepts22AndFailsASocketOnce) {
    {
        SchemeUnit u(21, Zones(2048, 0, 48));
        EXPECT_FALSE(u.powerUp({Blocks(100, 22)}));
        EXPECT_TRUE(u.failReports().empty());
        EXPECT_LE(u.translate(1000)[0], 1022u);
    }
    // 23 in zone 1 of DUT 0, and 23 in zones 0 and 1 of DUT 2: one line and one report each.
    bench::BlockList both = Blocks(10, 23);
    for (std::uint32_t b : Blocks(1030, 23)) both.push_back(b);
    SchemeUnit u(21, Zones(2048, 0, 48));
    EXPECT_FALSE(u.powerUp({Blocks(1100, 23), {}, both}));
    std::vector<std::string> lines;
    for (const std::string& l : u.eventLog())
        if (l.rfind("Too many bad blocks", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"Too many bad blocks in DUT1 (Zone 1: 23 blks)",
                                               "Too many bad blocks in DUT3 (Zone 0: 23 blks)"}));
    ASSERT_EQ(u.failReports().size(), 2u);
    EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
    EXPECT_EQ(u.failReports()[0].address, 0u);
    EXPECT_EQ(u.failReports()[0].value, 1u);
    EXPECT_EQ(u.failReports()[1].mask, 0x04);
}

TEST(ZoneCheck, HostAnswerZeroStopsPowerUp) {
    SchemeUnit u(21, Zones(2048, 0, 48), {}, 0x0F, {host::FailRule::answerAt(1, false)});
    EXPECT_TRUE(u.powerUp({Blocks(1100, 23)}));
}

// Version 2 without a zone check would put logical 999 of DUT 2 on block 1024, where logical
// 1000 lands too.
TEST(ZoneCheck, VersionTwoFailsOnlyTheSocketWithMoreThan24InOneZone) {
    bench::SchemeJob job;
    job.schemeId = 54;
    job.geometry = Zones(2048, 1002, 48);
    job.bad = {{1030}, {}, Blocks(500, 25), Blocks(1024, 24)};
    bench::SchemeBench b(job);
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    std::vector<std::string> lines;
    for (const std::string& l : b.eventLog())
        if (l.rfind("Too many bad blocks", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, std::vector<std::string>{"Too many bad blocks in DUT3 (Zone 0: 25 blks)"});
    ASSERT_EQ(b.failReports().size(), 1u) << r;
    EXPECT_EQ(b.failReports()[0].mask, 0x04);
    EXPECT_EQ(b.harness().host().failedMask(), 0x04);
    EXPECT_EQ(b.holds(0, 999), 999);
    EXPECT_EQ(b.holds(0, 1024), 1000);
    EXPECT_EQ(b.holds(0, 1025), 1001);
    EXPECT_EQ(b.holds(3, 999), 999);
    EXPECT_EQ(b.holds(3, 1048), 1000);
    EXPECT_EQ(b.holds(2, 0), bench::kErased) << "the failed socket is not programmed";
    EXPECT_EQ(b.holds(2, 1024), bench::kErased);
}

}  // namespace
