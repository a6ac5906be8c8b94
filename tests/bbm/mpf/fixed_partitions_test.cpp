// The partition schemes that translate on demand: "Palm MultiPartition" (three partitions at
// fixed blocks with reserved tails) and "MTK_MTD_MP" (partitions packed in the image, skipped
// from block 0).
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "platform/ose/ose_sim.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;
using Map4 = std::array<std::uint32_t, 4>;

// For translations that agree on the four sockets.
Map4 All(std::uint32_t b) { return {b, b, b, b}; }

// ---- 93 -----------------------------------------------------------------------------------------

Settings Palm(std::uint32_t boot, std::uint32_t tokens, std::uint32_t tokensStart, std::uint32_t osStart) {
    // The keys are looked up by their exact text, so their spelling must stay as it is here.
    return {{"PMP: BootCode Parition MaxBB", boot},
            {"PMP: Tokens Parition MaxBB", tokens},
            {"PMP: Tokens Parition Physical Block starts", tokensStart},
            {"PMP: OS Image Parition Physical Block starts", osStart}};
}

bench::Geometry Hundred() {
    bench::Geometry g = bench::LargePage(100);
    g.maxBad = 10;
    g.imageBlocks = 100;
    return g;
}

// With these settings the boot code partition is 0 to 9 with its last two blocks reserved, and the
// tokens partition is 10 to 29 with its last three reserved. The five reserved blocks are not
// programmed, which leaves 95. A bad block 3 moves logical 7 to block 8, into the reserved tail,
// but does not move the tokens partition: 10 stays at 10.
TEST(PalmPartitions, RegistrationAndReservedBlocks) {
    ASSERT_TRUE(bench::Registered(93, "Palm MultiPartition", "..\\BBMgr_Palm_MultiPartition"));
    ose_sim::clearDebug();
    {
        SchemeUnit u(93, Hundred(), Palm(2, 3, 10, 30));
        std::set<std::uint32_t> off;
        for (std::uint32_t b = 0; b < 100; ++b)
            if (!u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b)) off.insert(b);
        EXPECT_EQ(off, (std::set<std::uint32_t>{8, 9, 27, 28, 29}));
        EXPECT_EQ(u.host().blockUpdates(), 1u);
        EXPECT_EQ(u->NumBlocksProgGet(), 95u);
        EXPECT_EQ(u->NumBlocksReadGet(), 95u);
        ASSERT_FALSE(u.powerUp({{}, {3}, {}, {}}));
        EXPECT_EQ(u.translate(3), (Map4{3, 4, 3, 3}));
        EXPECT_EQ(u.translate(7), (Map4{7, 8, 7, 7}));
        EXPECT_EQ(u.translate(10), All(10));
        // A reserved block has no data of its own, so it is sent to the top of the device, block
        // 99, on all sockets.
        EXPECT_EQ(u.translate(8), All(99));
        EXPECT_EQ(u.translate(28), All(99));
    }
    // The unit was destroyed at the end of the inner scope, so the two destructor lines are
    // already in the log when it is read.
    const std::vector<std::string> lines = ose_sim::debugLines();
    for (const char* want : {"BBMgr_PalmMP: contruct\n", "BBMgr_PalmMP::Initialize ()\n",
                             "BCPMAXBB=#2, TPMAXBB=#3,TPBS=#10,OPBS=#30\n", "BBMgr_PalmMP: dtor\n",
                             "BadBlockMgr: dtor\n"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
}

// One block number is used for all four sockets. Block 99 is bad only on socket 2, yet the others
// get 98 as well.
TEST(PalmPartitions, ReservedBlocksTakeTheHighestBlockGoodOnEverySocket) {
    SchemeUnit u(93, Hundred(), Palm(2, 3, 10, 30));
    ASSERT_FALSE(u.powerUp({{}, {}, {99}, {}}));
    EXPECT_EQ(u.translate(8), All(98));
    EXPECT_EQ(u.translate(27), All(98));
}

// The allowance is the reserved count: two for boot code and three for tokens, so three and four
// bad blocks are one too many. Block 10 is the first of the tokens partition and is counted there.
TEST(PalmPartitions, TooFewReservedBlocksAreReportedPerSocket) {
    struct Case {
        const char* what;
        bench::SocketLists bad;
        const char* line;
        std::uint8_t mask;
    } cases[] = {
        {"three in the boot code partition", {{}, {3, 4, 5}, {}, {}},
         "There are too many bad blocks#3 in bootcode partition on DUT3 \n", 0x02},
        {"four in the tokens partition, block 10 among them", {{}, {}, {}, {10, 11, 12, 13}},
         "There are too many bad blocks#4 in tokens partition on DUT1 \n", 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(93, Hundred(), Palm(2, 3, 10, 30));
        ASSERT_FALSE(u.powerUp(c.bad));
        EXPECT_EQ(u.eventLog().back(), c.line);
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, c.mask);
        EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
    }
    {
        // Two in the boot code partition (block 10 is the tokens partition's): no report.
        SchemeUnit u(93, Hundred(), Palm(2, 3, 10, 30));
        // Blocks 8 and 9 lie in the reserved tail and still count for the boot code partition,
        // which makes exactly the two allowed.
        ASSERT_FALSE(u.powerUp({{8, 9, 10}, {}, {}, {}}));
        EXPECT_TRUE(u.failReports().empty());
    }
    // The host stops the job.
    SchemeUnit v(93, Hundred(), Palm(2, 3, 10, 30), 0x0F, {host::FailRule::answerAt(1, false)});
    // Three bad blocks exceed the allowance of two; with the first report answered by stop,
    // power-up returns true.
    EXPECT_TRUE(v.powerUp({{1, 2, 3}, {}, {}, {}}));
}

// The two allowances are compared differently. Boot code may equal the size of its partition, so
// 10 of 10 passes and 11 is refused. Tokens must stay below theirs: with the OS at 13 the
// partition has 13 - 10 = 3 blocks, and an allowance of 3 is refused.
TEST(PalmPartitions, SettingsAreCheckedAtInitialize) {
    struct Case {
        const char* what;
        Settings settings;
        std::uint32_t code;
        const char* msg;
    } cases[] = {
        {"boot code allowance above the tokens start", Palm(11, 3, 10, 30), 553,
         "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
        {"the whole boot code partition reserved", Palm(10, 3, 10, 30), 0, nullptr},
        {"tokens allowance not below the tokens partition", Palm(2, 3, 10, 13), 553,
         "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        {"OS start below the tokens start", Palm(2, 3, 30, 10), 553,
         "ERROR: OS Image Parition Physical Block starts is invalid value."},
        {"OS start beyond the device", Palm(2, 3, 10, 101), 553,
         "ERROR: OS Image Parition Physical Block starts is invalid value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::HostThrow t = Caught([&] { SchemeUnit u(93, Hundred(), c.settings); });
        EXPECT_EQ(t.code, c.code) << t.msg;
        if (c.msg != nullptr) {
            EXPECT_EQ(t.msg, c.msg);
        }
    }
    struct Missing {
        const char* name;
        const char* msg;
    } missing[] = {
        {"PMP: BootCode Parition MaxBB", "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
        {"PMP: Tokens Parition MaxBB", "Missed Special Feature 'PMP: Tokens Parition MaxBB'"},
        {"PMP: Tokens Parition Physical Block starts", "Missed PMP: Tokens Parition Physical Block starts'"},
        {"PMP: OS Image Parition Physical Block starts", "Missed PMP: OS Image Parition Physical Block starts'"},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.name);
        // Starting from a full, valid set and removing a single key makes sure the error comes
        // from that key and not from another check.
        Settings s = Palm(2, 3, 10, 30);
        s.erase(m.name);
        const host::HostThrow t = Caught([&] { SchemeUnit u(93, Hundred(), s); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, m.msg);
        EXPECT_EQ(t.file, "..\\BBMgr_Palm_MultiPartition");
    }
}

TEST(PalmPartitions, TranslationsPastTheDeviceAreRefused) {
    {
        // Bad blocks from 93 up on one socket: the top good block lies below the block count.
        SchemeUnit u(93, Hundred(), Palm(2, 3, 10, 30));
        // Power-up accepts the seven bad blocks; the error comes only when a reserved block is
        // translated. The highest block good on all sockets is then 92, below the 95 blocks the
        // scheme programs.
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {93, 94, 95, 96, 97, 98, 99}}));
        const host::HostThrow t = Caught([&] { u.translate(8); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Too many BadBlocks ERROR: Please use another chip to load!");
    }
    // The OS partition's bad blocks push its last block past the device, also on a socket out of
    // the job.
    SchemeUnit u(93, Hundred(), Palm(2, 3, 10, 30), 0x07);
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {40}}));
    // Block 40 is bad on socket 3, so its OS blocks move up by one from there: 98 still fits at
    // 99, while 99 would need block 100. The whole call is refused even though the three sockets
    // in the job could hold it.
    EXPECT_EQ(u.translate(98)[3], 99u);
    EXPECT_EQ(Caught([&] { u.translate(99); }).code, 40u);
}

// ---- 213 ----------------------------------------------------------------------------------------

// B: main-area bytes of a block (2048 x 2).
constexpr std::uint32_t kB = 4096;

// Each entry is the partition number with its start and size, both in bytes. Numbers left out get
// no settings at all, which the tests below rely on.
Settings Packed(std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> parts) {
    Settings s;
    for (const auto& [i, p] : parts) {
        s["Partition " + std::to_string(i) + " Physical Start"] = p.first;
        s["Partition " + std::to_string(i) + " Data Size"] = p.second;
    }
    return s;
}

// Ten blocks at block 0 and five at block 20. In the image they follow each other without a gap,
// so the second one's data starts at image block 10.
const Settings kTwoPacked = Packed({{0, {0, 10 * kB}}, {1, {20 * kB, 5 * kB}}});

bench::Geometry Small() {
    bench::Geometry g = bench::LargePage(64);
    g.imageBlocks = 32;
    return g;
}

// Image block 12 is the third of partition 1 and belongs at 20 + (12 - 10) = 22. On socket 1 the
// bad block 5 moves it to 23: bad blocks are skipped from block 0, not from the partition's start,
// so one in an earlier partition counts too.
TEST(PackedPartitions, ImageBlocksGoFromTheirPhysicalStartSkippingFromBlock0) {
    ASSERT_TRUE(bench::Registered(213, "MTK_MTD_MP", "..\\BBMgr_MTK_MTD_MP"));
    SchemeUnit u(213, Small(), kTwoPacked);
    // The program count stays at the 32 image blocks. Only the enable list shows that just the
    // first 15, ten and five, carry data.
    EXPECT_EQ(u->NumBlocksProgGet(), 32u);
    for (std::uint32_t b = 0; b < 32; ++b)
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b < 15) << b;
    for (const char* line : {"Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#10\n",
                             "Partition #1: PhyStartBlock#20, DataStartBlock#10, DataBlocks#5\n",
                             "Please note data blocks should be continuously allocated, NO padding data!!!!\n",
                             "Please note FW >= 5.35.00 required!!!!\n"})
        EXPECT_TRUE(u.harness().eventLogContains(line)) << line;
    ASSERT_FALSE(u.powerUp({{}, {5}, {}, {}}));
    EXPECT_EQ(u.translate(12), (Map4{22, 23, 22, 22}));
    EXPECT_EQ(u.translate(4), All(4));
    EXPECT_EQ(u.translate(5), (Map4{5, 6, 5, 5}));
    // Image block 15 comes after the last partition's data, so there is nowhere to put it.
    EXPECT_EQ(Caught([&] { u.translate(15); }).code, 40u);
}

// Sizes are rounded down to whole blocks: one byte less than a block gives none, and two and a
// half give two. So in the first row image block 0 already belongs to partition 1 and goes to
// block 8.
TEST(PackedPartitions, SizesAreWholeBlocksAndDataStartsAccumulate) {
    struct Case {
        const char* what;
        Settings settings;
        std::uint32_t logical, device;  // a translation
        std::uint32_t enabled;          // blocks enabled from 0
    } cases[] = {
        {"a size below a block holds nothing", Packed({{0, {0, kB - 1}}, {1, {8 * kB, 2 * kB + kB / 2}}}), 0, 8, 2},
        {"only partition 3's start: its data from image block 0",
         Packed({{3, {30 * kB, 4 * kB}}}), 3, 33, 4},
        {"an unused partition's size still counts", Settings{{"Partition 0 Data Size", 3 * kB},
                                                           {"Partition 1 Physical Start", 40 * kB},
                                                           {"Partition 1 Data Size", 2 * kB}},
         3, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(213, Small(), c.settings);
        ASSERT_FALSE(u.powerUp({}));
        EXPECT_EQ(u.translate(c.logical), All(c.device));
        // This counts only the unbroken run from block 0. In the last row partition 0 has a size
        // but no start, so its three image blocks are not enabled and the count is 0, although
        // partition 1's data begins at image block 3 and is mapped to 40.
        std::uint32_t enabled = 0;
        while (enabled < 32 && u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, enabled)) ++enabled;
        EXPECT_EQ(enabled, c.enabled);
    }
}

// Partition 0 covers blocks 0 to 9, so a second one starting at 9 overlaps it and one starting at
// 10 does not. The error is raised while the unit is being constructed.
TEST(PackedPartitions, OverlapsAndTranslationsPastTheDeviceAreRefused) {
    const host::HostThrow t = Caught([&] {
        SchemeUnit u(213, Small(), Packed({{0, {0, 10 * kB}}, {1, {9 * kB, 5 * kB}}}));
    });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "Partition Physical Start overlaps another partition.");
    EXPECT_EQ(t.file, "..\\BBMgr_MTK_MTD_MP");
    // Touching ranges are accepted.
    EXPECT_EQ(Caught([&] { SchemeUnit u(213, Small(), Packed({{0, {0, 10 * kB}}, {1, {10 * kB, 5 * kB}}})); })
                  .code,
              0u);
    // The last partition's data at the device's end, one bad block below it on a socket out of
    // the job.
    ose_sim::clearDebug();
    // The partition takes the last four blocks, 60 to 63. Socket 0 is left out of the job by mask
    // 0x0E but has block 7 bad, so its data moves up by one.
    SchemeUnit u(213, Small(), Packed({{0, {60 * kB, 4 * kB}}}), 0x0E);
    ASSERT_FALSE(u.powerUp({{7}, {}, {}, {}}));
    EXPECT_EQ(u.translate(2), (Map4{63, 62, 62, 62}));
    // Image block 3 fits at 63 on the other sockets but would need block 64 on socket 0. That
    // alone makes the call fail, and the debug line names the socket and the block number it
    // reached.
    EXPECT_EQ(Caught([&] { u.translate(3); }).code, 40u);
    bool named = false;
    for (const std::string& l : ose_sim::debugLines())
        named = named || l == "blk = #3, dut = #0, translated_block_nums#64 OVER RANGE as >= #64 blcks\n";
    EXPECT_TRUE(named);
}

}  // namespace
