// The three-group partition scheme 243: places kept, places kept by pairs, skip; per-socket null
// pages in program, verify and blank check; the settings it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "bbm/mpf/BBMgr_MBBS_MPF.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeBench;
using bench::SchemeUnit;
constexpr std::uint32_t N = 0xFFFFFFFFu;

struct Part {
    std::uint32_t start, length, size;
};

std::map<std::string, std::uint32_t> Mbbs(const std::vector<Part>& parts, int b0 = -1, int b1 = -1) {
    std::map<std::string, std::uint32_t> s;
    for (std::size_t n = 0; n < parts.size(); ++n) {
        if (parts[n].start == N) continue;
        const std::string base = "ALG_MBBS: Partition " + std::to_string(n) + " ";
        s[base + "Start"] = parts[n].start;
        s[base + "Length"] = parts[n].length;
        s[base + "Size"] = parts[n].size;
    }
    if (b0 >= 0) s["ALG_MBBS: BBS 0 partition"] = static_cast<std::uint32_t>(b0);
    if (b1 >= 0) s["ALG_MBBS: BBS 1 partition"] = static_cast<std::uint32_t>(b1);
    return s;
}

bool Logged(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Default groups: partition 0 (0-19) keeps places, 1 (20-39) keeps pairs, 2 (40-99, 50 image
// blocks) skips. DUT 1: bad 5; DUT 2: bad 25; DUT 3: bad 45.
TEST(MbbsPartitions, ThreeGroupsOnFourSockets) {
    bench::SchemeJob job;
    job.schemeId = 243;
    job.geometry = bench::LargePage(1024);
    job.bad = {{}, {5}, {25}, {45}};
    job.settings = Mbbs({{0, 20, 20}, {20, 20, 20}, {40, 50, 60}});
    SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    host::Host& h = b.harness().host();
    for (std::uint32_t blk = 0; blk < 1024; ++blk)
        EXPECT_EQ(h.BlockEnableGet(BLOCK_LIST_PROGRAM, blk), blk < 90) << blk;

    // Group 1: the bad block is a hole on its socket only.
    EXPECT_EQ(b.holds(0, 5), 5);
    EXPECT_EQ(b.map(1)[5], N);
    EXPECT_EQ(b.holds(1, 4), 4);
    EXPECT_EQ(b.holds(1, 6), 6);
    const std::vector<int> c1 = b.contents(1);
    EXPECT_EQ(std::count(c1.begin(), c1.end(), 5), 0);
    // Group 2: the pair 24-25 is out on DUT 2, its good partner 24 too.
    EXPECT_EQ(b.map(2)[24], N);
    EXPECT_EQ(b.map(2)[25], N);
    EXPECT_TRUE(b.blockErased(2, 24));
    EXPECT_EQ(b.holds(2, 26), 26);
    EXPECT_EQ(b.holds(0, 24), 24);
    // Group 3 skips.
    EXPECT_EQ(b.holds(3, 44), 44);
    EXPECT_EQ(b.holds(3, 46), 45);
    EXPECT_EQ(b.holds(3, 90), 89);
    EXPECT_TRUE(b.failReports().empty());

    // The blank check leaves the holes out on their sockets: a programmed DUT-0 block 5 and a
    // hole on DUT 1 pass only when each socket checks its own blocks.
    EXPECT_TRUE(b.scheme()->BBMDisturbBlankCheck());
}

TEST(MbbsPartitions, HolesAreLeftOutOfTheBlankCheck) {
    bench::SchemeJob job;
    job.schemeId = 243;
    job.geometry = bench::LargePage(1024);
    job.bad = {{}, {5}, {}, {}};
    job.settings = Mbbs({{0, 20, 20}, {20, 20, 20}});
    SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    // A bad block carries its mark: checked as blank it would fail DUT 1.
    const host::OpResult r = b.harness().blankCheck();
    EXPECT_EQ(r.rc, 0u) << b.harness().last();
    for (const host::FailReport& f : b.failReports()) EXPECT_NE(f.op, AlgorithmTypes::BLANKCHECK);
}

TEST(MbbsPartitions, AllBadGroupsFailTheSocket) {
    // Group 1: partitions 0 (0-3) and 1 (4-7); group 2: partition 2 (8-11); group 3: 3 (12-19, 6).
    const auto settings = Mbbs({{0, 4, 4}, {4, 4, 4}, {8, 4, 4}, {12, 6, 8}}, 1, 2);
    bench::Geometry g;
    g.maxBad = 8;
    SchemeUnit u(243, g, settings, 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    ASSERT_FALSE(u.powerUp({{0, 1, 2, 3}, {9, 10}, {12, 13, 14}, {}}));
    const auto& log = u.eventLog();
    EXPECT_TRUE(Logged(log, "Not enough blocks in partition 0 on SKT 4 \n"));
    EXPECT_TRUE(Logged(log, "Not enough blocks in partition 2 on SKT 3 \n"));
    EXPECT_TRUE(Logged(log, "Not enough blocks in partition 3 on SKT 2 \n"));
    EXPECT_FALSE(Logged(log, "Not enough blocks in partition 1 on SKT 4 \n"));
    std::vector<std::uint8_t> masks;
    for (const host::FailReport& r : u.failReports()) masks.push_back(r.mask);
    // DUT 0 first for its bad block 0 (the base check), then once per short group.
    EXPECT_EQ(masks, (std::vector<std::uint8_t>{0x01, 0x01, 0x02, 0x04}));
    // DUT 0: group 1 ended at partition 0, the later groups mapped.
    EXPECT_EQ(u.translate(4)[0], N);
    EXPECT_EQ(u.translate(8)[0], 8u);
    EXPECT_EQ(u.translate(12)[0], 12u);
    // DUT 2: the short group-3 partition is still mapped.
    EXPECT_EQ(u.translate(12)[2], 15u);
    EXPECT_EQ(u.translate(16)[2], 19u);
    EXPECT_EQ(u.translate(17)[2], N);
    EXPECT_EQ(u.translate(20)[3], N);  // outside every partition
    const SchemeUnit::PageData d = u.pageData(4, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_EQ(d.present, (std::array<bool, 4>{false, true, true, true}));
}

TEST(MbbsPartitions, SettingsItRefuses) {
    struct Case {
        const char* what;
        std::map<std::string, std::uint32_t> settings;
        std::string msg;
    };
    const std::string index = "BBS Partition index error.";
    const std::vector<Case> cases = {
        {"defaults", Mbbs({{0, 4, 4}, {4, 4, 4}, {8, 4, 4}}), "<nothing thrown>"},
        {"B0 = B1", Mbbs({{0, 4, 4}, {4, 4, 4}}, 1, 1), "<nothing thrown>"},
        {"partitions 0 and 1 overlap", Mbbs({{0, 4, 8}, {4, 4, 4}}), "<nothing thrown>"},
        {"B1 below B0", Mbbs({{0, 4, 4}, {4, 4, 4}, {8, 4, 4}}, 2, 1), index},
        {"B0 at 16", Mbbs({{0, 4, 4}}, 16, 16), index},
        {"B1 at 16", Mbbs({{0, 4, 4}}, 0, 16), index},
        {"undefined partition inside group 2", Mbbs({{0, 4, 4}}), index},
        {"undefined partition 0", Mbbs({{N, 0, 0}, {4, 4, 4}}, 1, 1), index},
        {"odd size in group 2", Mbbs({{0, 4, 4}, {4, 3, 5}}), "BBS 2 must be aligned to 2."},
        {"odd size in group 3", Mbbs({{0, 4, 4}, {4, 4, 4}, {8, 3, 5}}), "<nothing thrown>"},
        {"past the device", Mbbs({{0, 4, 4}, {4, 4, 4}, {1000, 20, 25}}), "Partition End Address exceeds device size."},
        {"to the device's end", Mbbs({{0, 4, 4}, {4, 4, 4}, {1000, 20, 24}}), "<nothing thrown>"},
        {"Length above Size", Mbbs({{0, 5, 4}}), "Partition size too small for data."},
        {"partitions 1 and 2 overlap", Mbbs({{0, 4, 4}, {4, 4, 4}, {7, 4, 4}}), "Partition overlap."},
        {"defined after an undefined one", Mbbs({{0, 4, 4}, {4, 4, 4}, {N, 0, 0}, {20, 4, 4}}), "Partition overlap."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::HostThrow t = Caught([&] { SchemeUnit u(243, bench::Geometry{}, c.settings); });
        EXPECT_EQ(t.msg, c.msg);
        if (c.msg != "<nothing thrown>") {
            EXPECT_EQ(t.code, 553u);
            EXPECT_EQ(t.file, "..\\BBMgr_MBBS_MPF");
        }
    }
}

TEST(MbbsPartitions, HostHeapRefusalsGive553) {
    for (std::uint32_t failing : {1u, 4u, 7u, 8u}) {
        const host::HostThrow t = Caught([&] {
            SchemeUnit u(243, bench::Geometry{}, Mbbs({{0, 4, 4}, {4, 4, 4}}), 0x0F, {},
                         [&](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {failing}; });
        });
        EXPECT_EQ(t.code, 553u) << failing;
        EXPECT_EQ(t.msg, "Malloc is not successful.") << failing;
    }
}

TEST(MbbsPartitions, GapsAndDescriptor) {
    SchemeUnit u(243, bench::LargePage(1024), Mbbs({{10, 5, 10}, {20, 4, 10}, {40, 10, 20}}));
    host::Host& h = u.host();
    for (std::uint32_t blk = 0; blk < 1024; ++blk) {
        const bool data = (blk >= 10 && blk < 15) || (blk >= 20 && blk < 24) || (blk >= 40 && blk < 50);
        EXPECT_EQ(h.BlockEnableGet(BLOCK_LIST_PROGRAM, blk), data) << blk;
    }
    const auto* s = static_cast<BBMgr_MBBS_MPF*>(u.get());
    EXPECT_EQ(s->GapBlocks(0), 10u);
    EXPECT_EQ(s->GapBlocks(1), 5u);
    EXPECT_EQ(s->GapBlocks(2), 16u);
    EXPECT_EQ(s->GroupEnd(0), 0u);
    EXPECT_EQ(s->GroupEnd(1), 1u);
    ASSERT_EQ(s->MarkEntries(), 64u);
    const std::uint16_t* d = u->GetSpecialBBmark();
    EXPECT_TRUE(u->HasSpecialBBmark());
    EXPECT_EQ(d[0], 3u);
    EXPECT_EQ(d[5], 0u);
    EXPECT_EQ(d[63], 15u);
}

}  // namespace
