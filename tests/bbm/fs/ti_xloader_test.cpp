// TI X-Loader and FFX3.0 (ID 141): the two code images skipped onto their regions, padding,
// the file-system map with entries b - F, the header counts of the region, the reports and the
// layout refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/bbm/fs/ffx_expect.h"

namespace {

using namespace ffxtest;
using bench::SchemeUnit;

bool Logged(const SchemeUnit& u, const std::string& line) {
    return std::find(u.eventLog().begin(), u.eventLog().end(), line) != u.eventLog().end();
}

TEST(TiXLoader, DefaultsPlaceTheImagesAndThePadding) {
    SchemeUnit u(141, Large(1024));
    EXPECT_TRUE(Logged(u, "1st ptn, start at blk #0, total #52 blks\n"));
    EXPECT_TRUE(Logged(u, "2nd ptn, start at blk #53, total #56 blks\n"));
    EXPECT_TRUE(Logged(u, "FFX ptn, start at blk #165\n"));
    const std::uint32_t listed = 20;  // m_blk_bad_max of the large-page geometry
    EXPECT_EQ(u->NumBlocksProgGet(), 1024 - listed + 2);
    ASSERT_FALSE(u.powerUp({{10}, {}, {60}, {}}));
    struct Row {
        std::uint32_t logical;
        std::array<std::uint32_t, 4> phys;
    };
    const Row rows[] = {
        {9, {9, 9, 9, 9}},     {10, {11, 10, 10, 10}}, {51, {52, 51, 51, 51}},
        {52, {0, 0, 0, 0}},    {53, {53, 53, 53, 53}}, {60, {60, 60, 61, 60}},
        {108, {108, 108, 109, 108}}, {109, {0, 0, 0, 0}}, {164, {0, 0, 0, 0}},
        {165, {165, 165, 165, 165}},
    };
    for (const Row& r : rows) EXPECT_EQ(u.translate(r.logical), r.phys) << r.logical;
    // Padding is not programmed.
    for (const std::uint32_t b : {52u, 109u, 164u}) EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b)) << b;
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 51));
}

TEST(TiXLoader, HeaderOfTheFileSystemRegionAndRelativeEntries) {
    SchemeUnit u(141, Large(1024, 8, 64));
    // 170 - 165 = 5 (two ones, parity set); 200 - 165 = 35 (three ones).
    ASSERT_FALSE(u.powerUp({{170, 200, 1023}, {}, {}, {}}));
    const auto p = u.pageData(1024 - 20, 0);
    ASSERT_EQ(p.mode, BadBlockMgr::DATA_PER_DUT);
    // U' = 839 with parity, block size 2048 x 64 cut to 16 bits (0) with parity, R' = 20.
    const Fields f = {0x80000347, 0x8000, 0x8014};
    const Entries e = {{0, kBad}, {1, kMap}, {2, kMap}, {3, 0x80000005}, {4, 35}};
    EXPECT_EQ(p.bytes[0], Page(f, e, 0, 2048, 64, false));
    EXPECT_EQ(p.bytes[1], Page(f, {{0, kMap}, {1, kMap}}, 0, 2048, 64, false));
    EXPECT_EQ(u.translate(170)[0], 1020u);
    EXPECT_EQ(u.translate(200)[0], 1019u);
    EXPECT_EQ(u.translate(1004)[0], 1021u);
    EXPECT_EQ(u.translate(1005)[1], 1023u);
}

TEST(TiXLoader, TooManyBadBlocksInAnImageReportTheSocket) {
    struct Case {
        const char* name;
        bench::BlockList bad;
        const char* line;
    };
    const Case cases[] = {
        {"two in image 1", {10, 20},
         "There are too many bad blocks in Image 1 on the device need:1 blocks of padding on DUT4 \n"},
        {"one on S2 counts for image 1", {10, 53},
         "There are too many bad blocks in Image 1 on the device need:1 blocks of padding on DUT4 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(141, Large(1024));
        EXPECT_FALSE(u.powerUp({c.bad, {}, {}, {}}));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x1);
        EXPECT_TRUE(Logged(u, c.line));
    }
    // Image 2 has 56 padding blocks: 57 bad blocks after S2.
    bench::BlockList many;
    for (std::uint32_t b = 54; b <= 110; ++b) many.push_back(b);
    bench::Geometry g = Large(1024);
    g.maxBad = 60;
    SchemeUnit u(141, g);
    EXPECT_FALSE(u.powerUp({{}, {}, many, {}}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x4);
    EXPECT_TRUE(Logged(u, "There are too many bad blocks in Image 2 on the device need:56 blocks of padding on DUT2 \n"));
}

// A bad block in image 1's padding is passed by the walk, so image 2's bad blocks are still
// skipped; a bad block on S2 and a full image 2 padding would push image 2 into the file system.
TEST(TiXLoader, WalkNeverLandsOnABadBlockOrTheNextRegion) {
    {
        SchemeUnit u(141, Large(1024));
        ASSERT_FALSE(u.powerUp({{52, 60}, {}, {}, {}}));
        EXPECT_EQ(u.translate(51)[0], 51u);
        EXPECT_EQ(u.translate(60)[0], 61u);
        EXPECT_TRUE(u.failReports().empty());
    }
    bench::BlockList bad = {53};
    for (std::uint32_t b = 109; b < 165; ++b) bad.push_back(b);  // 56 more in image 2's region
    bench::Geometry g = Large(1024);
    g.maxBad = 60;
    SchemeUnit u(141, g);
    EXPECT_FALSE(u.powerUp({{}, bad, {}, {}}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x2);
    EXPECT_TRUE(Logged(u, "There are too many bad blocks in Image 2 on the device need:56 blocks of padding on DUT3 \n"));
}

TEST(TiXLoader, LayoutRefusals) {
    struct Case {
        const char* name;
        Settings settings;
        std::uint32_t mainBytes;
        const char* msg;
    };
    const char* const order = "Image 1 followed by 2 then File System";
    const Case cases[] = {
        {"image 2 before image 1", {{"TI Parition: 1st Image Start Block", 60}}, 2048, order},
        {"file system before image 2", {{"TI Partition: FS Image Start Block", 50}}, 2048, order},
        {"image 1 larger than its region", {{"TI Partition: 1st Image Code Size (blocks)", 54}}, 2048, order},
        {"image 2 larger than its region", {{"TI Partition: 2nd Image Code Size (blocks)", 113}}, 2048, order},
        {"file system beyond the device", {{"TI Partition: FS Image Start Block", 1024}}, 2048, order},
        {"page beyond the entry array", {}, 8192, "Page too large for the block map."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench::Geometry g = Large(1024);
        g.mainBytes = c.mainBytes;
        g.spareBytes = c.mainBytes / 32;
        const auto t = bench::Caught([&] { SchemeUnit u(141, g, c.settings); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
        EXPECT_EQ(t.file, "..\\BBMgr_TI_XL_FFX3");
    }
}

}  // namespace
