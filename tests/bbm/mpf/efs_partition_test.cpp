// The EFS partition schemes (9, 56, 43): the boot/code part from block 0, the EFS part from its
// device start, the gap between, and each scheme's per-socket check.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeBench;
using bench::SchemeUnit;
// The value that map and translate give for a logical block with no device block behind it.
constexpr std::uint32_t N = 0xFFFFFFFFu;

// 1100 blocks, up to 24 bad: the scheme programs logical 0 .. 1075.
bench::Geometry Device(std::uint32_t maxBad = 24) {
    bench::Geometry g;
    g.blocks = 1100;
    g.imageBlocks = 1100;
    g.maxBad = maxBad;
    return g;
}

// Consecutive blocks, last one from + count - 1; Blocks(100, 23) is 100 to 122.
std::vector<std::uint32_t> Blocks(std::uint32_t from, std::uint32_t count) {
    std::vector<std::uint32_t> r;
    for (std::uint32_t i = 0; i < count; ++i) r.push_back(from + i);
    return r;
}

// Compares whole lines, so the expected text must include the trailing blank and newline where the
// scheme writes them.
bool Logged(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// By default the front part is 0 to 899 and the EFS part starts at 1023, which leaves a gap of 123
// blocks, 900 to 1022. With blocks 5 and 6 bad, socket 1 holds image block 5 in block 7 and 899 in
// 901. Socket 3 shows the same skipping inside the EFS part, where 1030 moves to 1031.
TEST(EfsPartitions, DefaultLayoutOnFourSockets) {
    for (std::uint32_t id : {9u, 56u, 43u}) {
        SCOPED_TRACE(id);
        bench::SchemeJob job;
        job.schemeId = id;
        job.geometry = Device();
        job.bad = {{}, {5, 6}, {}, {1030}};
        SchemeBench b(job);
        ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
        host::Host& h = b.harness().host();
        for (std::uint32_t blk : {0u, 899u, 1023u, 1075u}) EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, blk)) << blk;
        for (std::uint32_t blk : {900u, 1000u, 1022u}) EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, blk)) << blk;
        EXPECT_GE(h.blockUpdates(), 1u);
        EXPECT_EQ(b.holds(0, 899), 899);
        EXPECT_TRUE(b.blockErased(0, 900));
        EXPECT_TRUE(b.blockErased(0, 1022));
        EXPECT_EQ(b.holds(0, 1023), 1023);
        EXPECT_EQ(b.holds(1, 4), 4);
        EXPECT_EQ(b.holds(1, 7), 5);
        EXPECT_EQ(b.holds(1, 901), 899);
        EXPECT_TRUE(b.blockErased(1, 902));
        EXPECT_EQ(b.holds(1, 1023), 1023);  // the EFS part does not shift with the front
        EXPECT_EQ(b.holds(3, 1029), 1029);
        EXPECT_EQ(b.holds(3, 1031), 1030);
        // Scheme 43 still maps the gap, here block 950 to itself, while 9 and 56 leave it
        // unmapped. None of the three programs it.
        EXPECT_EQ(b.map(0)[950], id == 43 ? 950u : N);
        EXPECT_TRUE(b.failReports().empty());
    }
}

// The front can move by at most 1023 - 900 = 123 blocks before it meets the EFS part. Scheme 9
// counts bad blocks in front and refuses a bad start block. Scheme 56 counts them wherever they
// are, even from 1050 up. With the start block bad too, scheme 43 accepts 122 in front and refuses
// 123.
TEST(EfsPartitions, PerSocketChecks) {
    struct Case {
        const char* what;
        std::uint32_t id;
        std::vector<std::uint32_t> bad;  // DUT 1
        std::string line;                // "" = none
    };
    const std::vector<Case> cases = {
        {"9: EFS start bad", 9, {1023}, "Device FS Start block is bad on DUT 3."},
        {"9: 123 bad in front", 9, Blocks(100, 123), ""},
        {"9: 124 bad in front", 9, Blocks(100, 124),
         "There are too many bad blocks before the FS start on the device need:123 blocks of padding on DUT3 \n"},
        {"56: 124 bad anywhere", 56, Blocks(1050, 124), "Reserved block array too small, need:124 blocks on DUT3 \n"},
        {"56: 123 bad and the start", 56, [] { auto r = Blocks(100, 122); r.push_back(1023); return r; }(), ""},
        {"43: 122 in front and the start", 43, [] { auto r = Blocks(100, 122); r.push_back(1023); return r; }(), ""},
        {"43: 123 in front and the start", 43, [] { auto r = Blocks(100, 123); r.push_back(1023); return r; }(),
         "There are too many bad blocks before the FS start on the device need:123 blocks of padding on DUT3 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A maximum of 130 lies above the 124 bad blocks used here, so the general limit does not
        // answer before the scheme's own check. The 1300 device blocks leave room for the 1100
        // image blocks to move by that many.
        bench::Geometry g = Device(130);
        g.blocks = 1300;
        g.imageBlocks = 1100;
        SchemeUnit u(c.id, g);
        // Power-up returns false even when the socket is rejected, since the host answers to go
        // on. Socket index 1 has mask 0x02 and is called DUT3 in the messages.
        ASSERT_FALSE(u.powerUp({{}, c.bad, {}, {}}));
        if (c.line.empty()) {
            EXPECT_TRUE(u.failReports().empty());
            continue;
        }
        EXPECT_TRUE(Logged(u.eventLog(), c.line));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x02);
        EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
    }
}

// The bad start block causes one report, which the host answers with stop, and power-up then
// returns true.
TEST(EfsPartitions, HostStopOnAReportEndsPowerUpUnmapped) {
    SchemeUnit u(9, Device(), {}, 0x0F, {host::FailRule::answerAt(1, false)});
    EXPECT_TRUE(u.powerUp({{1023}, {}, {}, {}}));
}

// Socket 0 has 23 bad blocks in front, so its gap blocks move by 23 as well: 999 lands on 1022,
// the last block before the EFS part. Block 1000 would land on 1023, so 1000 to 1022 get no device
// block on this socket.
TEST(EfsPartitions, MiddleBlocksWalkOnAndThoseReachingTheStartLeaveTheEraseList) {
    SchemeUnit u(43, Device());
    ASSERT_FALSE(u.powerUp({Blocks(100, 23), {}, {}, {}}));
    EXPECT_EQ(u.translate(899)[0], 922u);
    EXPECT_EQ(u.translate(900)[0], 923u);
    EXPECT_EQ(u.translate(999)[0], 1022u);
    for (std::uint32_t k = 1000; k <= 1022; ++k) {
        EXPECT_EQ(u.translate(k)[0], N) << k;
        // The erase list is shared by the sockets, so a block that one socket cannot map is taken
        // out for all, although socket 1 still maps 1000 to itself.
        EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_ERASE, k)) << k;
    }
    EXPECT_EQ(u.translate(1000)[1], 1000u);
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_ERASE, 999));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_ERASE, 1023));
    EXPECT_EQ(u.translate(1023)[0], 1023u);
    // A short socket's boot blocks get null pages, never the EFS part's blocks.
    const SchemeUnit::PageData d = u.pageData(1000, 0);
    EXPECT_FALSE(d.present[0]);
    EXPECT_TRUE(d.present[1]);
}

// Block 1023 is bad in each row, which scheme 43 accepts. Image start 1000 keeps the device start
// at 1023, so the first EFS block skips to 1024. With device start 1040 the bad block lies outside
// the part, and logical 1023 goes straight to 1040.
TEST(EfsPartitions, SettingsMoveTheParts) {
    struct Case {
        const char* what;
        std::map<std::string, std::uint32_t> settings;
        std::uint32_t logical, phys;  // DUT 0 with bad block 1023
    };
    const std::vector<Case> cases = {
        {"image EFS start 1000", {{"EFS: Image Start block", 1000}}, 1000, 1024},
        {"boot size 10", {{"EFS: Boot/Code Partition Size", 10}}, 9, 9},
        {"device EFS start 1040", {{"EFS: Device Start block", 1040}}, 1023, 1040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(43, Device(), c.settings);
        ASSERT_FALSE(u.powerUp({{1023}, {}, {}, {}}));
        EXPECT_EQ(u.translate(c.logical)[0], c.phys);
    }
}

TEST(EfsPartitions, RefusedSettingsAndShortDevices) {
    struct Case {
        const char* what;
        std::map<std::string, std::uint32_t> settings;
        std::string msg;
    };
    const std::vector<Case> cases = {
        {"image EFS start above the device's", {{"EFS: Image Start block", 1024}},
         "Device FS start is less than the Image FS start."},
        {"boot/code above the EFS start", {{"EFS: Boot/Code Partition Size", 1024}},
         "Boot/Code Partition Size exceeds the Device FS start."},
        {"boot/code at the EFS start", {{"EFS: Boot/Code Partition Size", 1023}}, "<nothing thrown>"},
    };
    for (std::uint32_t id : {9u, 56u, 43u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.what);
            // Constructing the unit is enough to raise these errors. Caught puts its own marker
            // text in msg when nothing is thrown, which is how the accepted row is recognised: a
            // front part of 1023 blocks just touches the EFS start.
            const host::HostThrow t = Caught([&] { SchemeUnit u(id, Device(), c.settings); });
            EXPECT_EQ(t.msg, c.msg);
            if (c.msg != "<nothing thrown>") {
                EXPECT_EQ(t.code, 553u);
            }
        }
    // The EFS part moved up by 40 blocks needs 53 blocks and finds 37 before the device's end.
    SchemeUnit u(9, Device(), {{"EFS: Device Start block", 1063}}, 0x0F,
                 {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    // No block is bad here; the length alone fails the sockets, so all four are reported.
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    EXPECT_TRUE(Logged(u.eventLog(), "EFS part exceeds the device size on DUT4 \n"));
    EXPECT_EQ(u.failReports().size(), 4u);
}

// The first and the fourth allocation are refused in turn, so an early and a later failure must
// both end in the same error while the unit is being constructed.
TEST(EfsPartitions, HostHeapRefusalGives553) {
    for (std::uint32_t id : {9u, 56u, 43u})
        for (std::uint32_t failing : {1u, 4u}) {
            const host::HostThrow t = Caught([&] {
                SchemeUnit u(id, Device(), {}, 0x0F, {},
                             [&](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {failing}; });
            });
            EXPECT_EQ(t.code, 553u) << id;
            EXPECT_EQ(t.msg, "Malloc is not successful.") << id;
        }
}

}  // namespace
