// The "SMP" partition schemes (66, 120, 149, 215): settings in pages, their program lists, the
// boot-block copy of 120 and the pair range of 215, on the bench and on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "bbm/mpf/BBMgr_SkipMPF.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeBench;
using bench::SchemeUnit;
constexpr std::uint32_t N = 0xFFFFFFFFu;
using Map4 = std::array<std::uint32_t, 4>;

struct PagePart {
    std::uint32_t start, end, length;  // pages
};

std::map<std::string, std::uint32_t> Smp(const std::vector<PagePart>& parts) {
    std::map<std::string, std::uint32_t> s = {{"SMP Partition Number", static_cast<std::uint32_t>(parts.size())}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string base = "SMP Partition " + std::to_string(i + 1) + " ";
        s[base + "Start"] = parts[i].start;
        s[base + "End"] = parts[i].end;
        s[base + "Length"] = parts[i].length;
    }
    return s;
}

// Blocks b0 .. b1 (inclusive) with `blocks` image blocks, in pages of two-page blocks.
PagePart Blocks(std::uint32_t b0, std::uint32_t b1, std::uint32_t blocks) {
    return {b0 * 2, b1 * 2 + 1, blocks * 2};
}

std::vector<std::uint32_t> Enabled(host::Host& h, std::uint32_t blocks) {
    std::vector<std::uint32_t> on;
    for (std::uint32_t b = 0; b < blocks; ++b)
        if (h.BlockEnableGet(BLOCK_LIST_PROGRAM, b)) on.push_back(b);
    return on;
}

std::vector<std::uint32_t> Range(std::uint32_t from, std::uint32_t to) {  // inclusive
    std::vector<std::uint32_t> r;
    for (std::uint32_t b = from; b <= to; ++b) r.push_back(b);
    return r;
}

std::uint32_t ReadReports(const std::vector<host::FailReport>& reports, std::uint8_t mask) {
    return static_cast<std::uint32_t>(std::count_if(reports.begin(), reports.end(), [&](const host::FailReport& r) {
        return r.op == AlgorithmTypes::READ && r.mask == mask;
    }));
}

TEST(SmpPartitions, PagesRoundToBlocksAndAFullPartitionHasNoSpare) {
    bench::SchemeJob job;
    job.schemeId = 66;
    job.geometry = bench::LargePage(64);  // spare byte 0 alone carries the mark
    job.geometry.pagesPerBlock = 64;
    job.geometry.maxBad = 4;
    job.bad = {{}, {11}, {}, {}};
    job.settings = Smp({{640, 767, 100}});  // blocks 10 and 11, Length 2 blocks
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(Enabled(b.harness().host(), 64), Range(10, 11));
    for (unsigned dut : {0u, 2u, 3u}) {
        EXPECT_EQ(b.holds(dut, 10), 10);
        EXPECT_EQ(b.holds(dut, 11), 11);
    }
    EXPECT_TRUE(b.eventLogContains("Not enough blocks in partition 0 on DUT3 \n"));
    EXPECT_EQ(ReadReports(b.failReports(), 0x02), 1u);
    EXPECT_EQ(b.map(1)[10], 10u);
    EXPECT_EQ(b.map(1)[11], N);  // never onto block 12, past End
}

// Partition 1: Size 10, Length 8, bad Start + 1 and Start + 2 on DUT 2; partition 2: blocks
// 40-49 with 5 image blocks.
TEST(SmpPartitions, ImageBlocksSkipInsideThePartitionAndTheTailStaysOff) {
    bench::SchemeJob job;
    job.schemeId = 66;
    job.geometry = bench::LargePage(1024);
    job.bad = {{}, {}, {21, 22}, {42}};
    job.settings = Smp({{40, 59, 15}, Blocks(40, 49, 5)});  // 15 pages: 8 blocks
    SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    std::vector<std::uint32_t> data = Range(20, 27);
    for (std::uint32_t blk : Range(40, 44)) data.push_back(blk);
    EXPECT_EQ(Enabled(b.harness().host(), 1024), data);
    EXPECT_TRUE(b.failReports().empty());

    const std::vector<std::uint32_t> m2 = b.map(2);
    const std::vector<std::uint32_t> expect = {20, 23, 24, 25, 26, 27, 28, 29, N, N};
    EXPECT_EQ(std::vector<std::uint32_t>(m2.begin() + 20, m2.begin() + 30), expect);
    EXPECT_EQ(b.holds(2, 20), 20);
    EXPECT_EQ(b.holds(2, 23), 21);
    EXPECT_EQ(b.holds(2, 29), 27);
    EXPECT_EQ(b.holds(0, 27), 27);
    EXPECT_TRUE(b.blockErased(0, 28));
    EXPECT_EQ(b.holds(3, 45), 44);
    EXPECT_TRUE(b.blockErased(3, 46));
    EXPECT_TRUE(b.blockErased(3, 0));
}

TEST(SmpPartitions, NumberZeroTakesEveryBlockOut) {
    SchemeUnit u(66, bench::Geometry{}, Smp({}));
    EXPECT_TRUE(Enabled(u.host(), 1024).empty());
    ASSERT_FALSE(u.powerUp({{}, {3}, {}, {}}));
    for (std::uint32_t blk : {0u, 3u, 1023u}) EXPECT_EQ(u.translate(blk), (Map4{N, N, N, N})) << blk;
}

TEST(SmpPartitions, MarkDescriptorFromTheSettings) {
    struct Case {
        const char* what;
        bench::Geometry g;
        std::map<std::string, std::uint32_t> mark;
        std::map<std::uint32_t, std::uint16_t> codes;  // entries that are not 0
    };
    bench::Geometry wide = bench::LargePage(1024);
    wide.busWidth = 16;
    wide.mainBytes = 1024;
    wide.spareBytes = 32;
    bench::Geometry wideSmall;
    wideSmall.busWidth = 16;
    wideSmall.mainBytes = 256;
    wideSmall.spareBytes = 8;
    const std::vector<Case> cases = {
        {"8-bit, 512-byte pages", bench::Geometry{}, {}, {{0, 3}, {5, 3}}},
        {"8-bit, offset 9 valid", bench::LargePage(1024), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}},
         {{0, 3}, {9, 3}}},
        {"16-bit 2048-byte pages, masks 2", wide,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}}, {{0, 5}, {2, 5}}},
        {"16-bit 256-word pages, masks 1", wideSmall,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 62}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {5, 3}, {62, 3}}},
        {"16-bit, offset ignored without Valid", wide, {{"Bad Block Marker Offset", 200}}, {{0, 1}}},
    };
    for (std::uint32_t id : {66u, 215u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.what);
            std::map<std::string, std::uint32_t> s = Smp({Blocks(0, 99, 90)});
            s.insert(c.mark.begin(), c.mark.end());
            s["SWP: Special Range Start Block"] = 10;
            s["SWP: Special Range End Block"] = 19;
            SchemeUnit u(id, c.g, s);
            EXPECT_TRUE(u->HasSpecialBBmark());
            const std::uint16_t* d = u->GetSpecialBBmark();
            ASSERT_NE(d, nullptr);
            for (std::uint32_t e = 0; e < 64; ++e) {
                const auto it = c.codes.find(e);
                const std::uint16_t want = e == 63 ? 15 : it != c.codes.end() ? it->second : 0;
                EXPECT_EQ(d[e], want) << e;
            }
        }
    for (std::uint32_t id : {120u, 149u}) {
        SchemeUnit u(id, bench::Geometry{}, Smp({Blocks(0, 9, 5)}));
        EXPECT_FALSE(u->HasSpecialBBmark()) << id;
        EXPECT_EQ(u->GetSpecialBBmark(), nullptr) << id;
    }
}

TEST(SmpPartitions, SettingsOutsideTheLayoutAreRefused) {
    struct Case {
        const char* what;
        std::uint32_t id;
        std::map<std::string, std::uint32_t> settings;
        std::uint32_t code;
        std::string msg;
    };
    auto with = [](std::map<std::string, std::uint32_t> s, const std::string& k, std::uint32_t v) {
        s[k] = v;
        return s;
    };
    auto without = [](std::map<std::string, std::uint32_t> s, const std::string& k) {
        s.erase(k);
        return s;
    };
    const auto one = Smp({Blocks(0, 99, 90)});
    const auto range = with(with(one, "SWP: Special Range Start Block", 10), "SWP: Special Range End Block", 19);
    const std::string endMsg = "Partition End Address exceeds device size.";
    const std::vector<Case> cases = {
        {"66: Number 29", 66, with(one, "SMP Partition Number", 29), 553, "Partition Number is invalid value."},
        {"215: Number 29", 215, with(range, "SMP Partition Number", 29), 553, "Partition Number is invalid value."},
        {"120: Number 17", 120, with(one, "SMP Partition Number", 17), 553, "Partition Number is invalid value."},
        {"149: Number 17", 149, with(one, "SMP Partition Number", 17), 553, "Partition Number is invalid value."},
        {"120: Number 0", 120, Smp({}), 553, "Partition Number is invalid value."},
        {"66: Length above Size", 66, Smp({Blocks(0, 9, 11)}), 553, "Partition Length is invalid value."},
        {"149: Length above Size", 149, Smp({Blocks(0, 9, 5), Blocks(10, 19, 11)}), 553,
         "Partition Length is invalid value."},
        {"66: End below Start", 66, Smp({{40, 20, 0}}), 553, "Partition Length is invalid value."},
        {"66: End one block past the device", 66, Smp({{0, 2048, 2}}), 553, endMsg},
        {"66: End of all ones", 66, Smp({{0, N, 2}}), 553, endMsg},
        {"66: missing Length", 66, without(one, "SMP Partition 1 Length"), 553,
         "Missing parameter: SMP Partition 1 Length"},
        {"66: missing Number", 66, {}, 553, "Missing parameter: SMP Partition Number"},
        {"66: mark offset 63", 66, with(with(one, "Special BB Mark Valid", 1), "Bad Block Marker Offset", 63), 553,
         "Bad Block Marker Offset is invalid value."},
        {"215: mark offset 63", 215, with(with(range, "Special BB Mark Valid", 1), "Bad Block Marker Offset", 63), 553,
         "Bad Block Marker Offset is invalid value."},
        {"215: odd range", 215, with(range, "SWP: Special Range End Block", 20), 553,
         "The special Range must have even number of blocks!"},
        {"215: range past the device", 215,
         with(with(range, "SWP: Special Range Start Block", 1020), "SWP: Special Range End Block", 1025), 553,
         "The special Range exceeds device size."},
        {"215: default range on a 1024-block device", 215, one, 553, "The special Range exceeds device size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::HostThrow t = Caught([&] { SchemeUnit u(c.id, bench::Geometry{}, c.settings); });
        EXPECT_EQ(t.code, c.code);
        EXPECT_EQ(t.msg, c.msg);
    }
    // The device's last block and partition 1 Length above Size on 120 (its Length is replaced).
    for (std::uint32_t id : {66u, 120u, 149u}) {
        const host::HostThrow t = Caught([&] { SchemeUnit u(id, bench::Geometry{}, Smp({{0, 2047, id == 120 ? 5000u : 2u}})); });
        EXPECT_EQ(t.msg, "<nothing thrown>") << id;
    }
}

TEST(SmpPartitions, HostHeapRefusalsGive553) {
    for (std::uint32_t id : {66u, 120u, 149u, 215u})
        for (std::uint32_t failing : {1u, 4u, 7u, 8u}) {
            SCOPED_TRACE(std::to_string(id) + " call " + std::to_string(failing));
            std::map<std::string, std::uint32_t> s = Smp({Blocks(0, 99, 90)});
            s["SWP: Special Range Start Block"] = 10;
            s["SWP: Special Range End Block"] = 19;
            const host::HostThrow t = Caught([&] {
                SchemeUnit u(id, bench::Geometry{}, s, 0x0F, {},
                             [&](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {failing}; });
            });
            // 120 and 149 take no descriptor: their eighth call is not made.
            if ((id == 120 || id == 149) && failing == 8) {
                EXPECT_EQ(t.msg, "<nothing thrown>");
                continue;
            }
            EXPECT_EQ(t.code, 553u);
            EXPECT_EQ(t.msg, "Malloc is not successful.");
        }
}

// 120: partition 1 = blocks 0-3, bad block 1 on DUT 1; partition 2 = blocks 10-19 for 5.
bench::SchemeJob BootCopyJob() {
    bench::SchemeJob job;
    job.schemeId = 120;
    job.bad = {{}, {1}, {}, {2, 3}};
    job.settings = Smp({Blocks(0, 3, 1), Blocks(10, 19, 5)});
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    return job;
}

TEST(SmpPartitions, BootBlockCopiedIntoPartitionOne) {
    SchemeBench b(BootCopyJob());
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // Partition 1's last block and partition 2's tail off; the rest as the host has it.
    std::vector<std::uint32_t> data = Range(0, 2);
    for (std::uint32_t blk : Range(4, 14)) data.push_back(blk);
    for (std::uint32_t blk : Range(20, 1023)) data.push_back(blk);
    EXPECT_EQ(Enabled(b.harness().host(), 1024), data);
    // Every programmed block of partition 1 holds image block 0, and verify passed on them.
    for (std::uint32_t blk : {0u, 2u, 3u}) EXPECT_EQ(b.holds(1, blk), 0) << blk;
    for (std::uint32_t blk : {0u, 1u, 2u}) EXPECT_EQ(b.holds(0, blk), 0) << blk;
    EXPECT_TRUE(b.blockErased(0, 3));
    EXPECT_EQ(b.holds(0, 10), 10);
    EXPECT_EQ(b.holds(0, 14), 14);
    EXPECT_TRUE(b.blockErased(0, 15));
    // DUT 3: two bad blocks in partition 1 (one spare): reported, copies on blocks 0 and 1, its
    // logical 2 left out.
    EXPECT_TRUE(b.eventLogContains("Not enough blocks in partition 0 on DUT1 \n"));
    EXPECT_EQ(b.holds(3, 0), 0);
    EXPECT_EQ(b.holds(3, 1), 0);
    EXPECT_EQ(b.map(3)[2], N);
}

TEST(SmpPartitions, BootCopyNeedsABlockOfWorkAreaAndOfImage) {
    const bench::Geometry g;
    struct Case {
        const char* what;
        std::function<void(host::HarnessConfig&)> tweak;
        std::string msg;
    } cases[] = {
        {"work area one byte short", [&](host::HarnessConfig& c) { c.host.workspaceBytes = g.blockBytes() - 1; },
         "Work area is smaller than one block."},
        {"image read one byte short", [&](host::HarnessConfig& c) { c.host.imageShortCalls = {{1, g.blockBytes() - 1}}; },
         "Boot block could not be read from the image."},
        {"exactly one block", [&](host::HarnessConfig& c) { c.host.workspaceBytes = g.blockBytes(); }, "<nothing thrown>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::HostThrow t =
            Caught([&] { SchemeUnit u(120, g, BootCopyJob().settings, 0x0F, {}, c.tweak); });
        EXPECT_EQ(t.msg, c.msg);
        if (c.msg != "<nothing thrown>") {
            EXPECT_EQ(t.code, 553u);
        }
    }
}

TEST(SmpPartitions, NoBootCopyLeavesPartitionOneAsSet) {
    SchemeUnit u(149, bench::Geometry{}, Smp({Blocks(0, 9, 5), Blocks(20, 29, 5), Blocks(40, 49, 10)}));
    host::Host& h = u.host();
    for (std::uint32_t blk : {0u, 5u, 9u, 10u, 19u, 20u, 24u, 40u, 49u, 50u, 1023u})
        EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, blk)) << blk;
    for (std::uint32_t blk : Range(25, 29)) EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, blk)) << blk;
    ASSERT_FALSE(u.powerUp({{3}, {}, {}, {}}));
    EXPECT_EQ(u.translate(3), (Map4{4, 3, 3, 3}));
    const SchemeUnit::PageData d = u.pageData(3, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);  // the image itself
}

// 215: partition 0-99 with 90 image blocks, the range 10-19.
std::map<std::string, std::uint32_t> PairJob(const std::vector<PagePart>& parts, std::uint32_t from = 10,
                                             std::uint32_t to = 19) {
    std::map<std::string, std::uint32_t> s = Smp(parts);
    s["SWP: Special Range Start Block"] = from;
    s["SWP: Special Range End Block"] = to;
    return s;
}

TEST(SmpPairRange, PairsCountFromTheRunningPosition) {
    bench::SchemeJob job;
    job.schemeId = 215;
    job.geometry = bench::LargePage(1024);
    job.bad = {{5, 13}, {}, {}, {}};
    job.settings = PairJob({Blocks(0, 99, 90)});
    SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const std::vector<std::uint32_t> m = b.map(0);
    const std::vector<std::uint32_t> expect = {0,  1,  2,  3,  4,  6,  7,  8,  9,  10, 11,
                                               12, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    EXPECT_EQ(std::vector<std::uint32_t>(m.begin(), m.begin() + 21), expect);
    EXPECT_TRUE(b.blockErased(0, 14));  // the good partner of 13
    EXPECT_EQ(b.holds(0, 23), 20);
    EXPECT_EQ(b.holds(0, 12), 11);
    EXPECT_EQ(b.holds(0, 15), 12);
    EXPECT_EQ(b.holds(1, 14), 14);
    EXPECT_TRUE(b.failReports().empty());
    const auto* s = static_cast<BBMgr_PartitionBody*>(b.scheme());
    EXPECT_EQ(s->BadBlocksIn(0, 0), 2u);
}

TEST(SmpPairRange, WalksOfThePairRange) {
    struct Case {
        const char* what;
        std::vector<PagePart> parts;
        std::vector<std::uint32_t> bad;                  // DUT 0
        std::map<std::uint32_t, std::uint32_t> expect;  // logical -> physical
        bool reported;
    };
    const std::vector<Case> cases = {
        {"a bad pair is skipped once, a later bad block still skipped", {Blocks(0, 99, 90)}, {5, 13, 14, 40},
         {{9, 10}, {10, 11}, {11, 12}, {12, 15}, {19, 22}, {20, 23}, {36, 39}, {37, 41}}, false},
        {"the range across two partitions: single steps", {Blocks(0, 14, 12), Blocks(15, 99, 80)}, {12},
         {{11, 11}, {12, 13}, {13, 14}, {14, N}, {15, 15}, {16, 16}}, false},
        {"no bad block: every block on itself", {Blocks(0, 99, 90)}, {}, {{10, 10}, {19, 19}, {20, 20}, {99, 99}},
         false},
        // One listed bad block against one spare, but pair 12-13 also costs 12: logical 18
        // finds no block inside the partition.
        {"a lost partner fails the partition", {Blocks(0, 19, 19)}, {13},
         {{11, 11}, {12, 14}, {17, 19}, {18, N}, {19, N}}, true},
        {"a lost partner within the spare", {Blocks(0, 19, 18)}, {13}, {{17, 19}, {18, N}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(215, bench::Geometry{}, PairJob(c.parts));
        ASSERT_FALSE(u.powerUp({c.bad, {}, {}, {}}));
        for (const auto& [logical, phys] : c.expect) EXPECT_EQ(u.translate(logical)[0], phys) << logical;
        EXPECT_EQ(u.failReports().size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(u.failReports()[0].mask, 0x01);
            EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(), "Not enough blocks in partition 0 on DUT4 \n"),
                      u.eventLog().end());
        }
    }
}

TEST(SmpPairRange, DefaultRangeIsPairedOnALargeDevice) {
    bench::Geometry g;
    g.blocks = 4096;
    g.imageBlocks = 4096;
    SchemeUnit u(215, g, Smp({Blocks(0, 4095, 4000)}));
    ASSERT_FALSE(u.powerUp({{510}, {}, {}, {}}));
    EXPECT_EQ(u.translate(508)[0], 508u);
    EXPECT_EQ(u.translate(509)[0], 511u);  // pair 509-510 broken
    EXPECT_EQ(u.translate(510)[0], 512u);
    EXPECT_EQ(u.translate(3708)[0], 3710u);
    EXPECT_EQ(u.translate(3709)[0], 3711u);
}

}  // namespace
