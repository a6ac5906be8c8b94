// The QMP partition body through its registrations on the scheme object alone: the settings and
// their checks, the program list, the mapping and its shortage reports, the null pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "bbm/frames/PartitionBody.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::N;
using qmptest::Part;
using qmptest::Partitions;
using Settings = std::map<std::string, std::uint32_t>;
using Map4 = std::array<std::uint32_t, 4>;

std::set<std::uint32_t> Range(std::uint32_t a, std::uint32_t b, std::set<std::uint32_t> s = {}) {
    for (std::uint32_t x = a; x < b; ++x) s.insert(x);
    return s;
}

bench::Geometry Device(std::uint32_t blocks = 1024) { return bench::LargePage(blocks); }

// Sixteen partitions of 8 blocks with 4 image blocks each, the last one's data ending at 124.
std::vector<Part> SixteenParts() {
    std::vector<Part> p;
    for (std::uint32_t n = 0; n < 16; ++n) p.push_back({8 * n, 8 * n + 7, 4});
    return p;
}

TEST(QmpPartitions, ProgramListKeepsExactlyThePartitionsData) {
    struct Case {
        const char* what;
        std::uint32_t id;
        std::vector<Part> parts;
        std::uint32_t blocks;
        std::set<std::uint32_t> enabled;
        std::uint32_t updates;
    };
    std::set<std::uint32_t> sixteen;
    for (std::uint32_t n = 0; n < 16; ++n) sixteen = Range(8 * n, 8 * n + 4, sixteen);
    const std::vector<Case> cases = {
        {"two partitions", 26, {{0, 99, 90}, {100, 199, 50}}, 1024, Range(100, 150, Range(0, 90)), 16},
        {"two partitions, 311", 311, {{0, 99, 90}, {100, 199, 50}}, 1024, Range(100, 150, Range(0, 90)), 16},
        {"used 1, 2, 4 around an unused 3", 26, {{0, 19, 10}, {20, 39, 10}, {N, N, N}, {60, 79, 10}},
         128, Range(60, 70, Range(20, 30, Range(0, 10))), 16},
        {"partition 1 unused", 26, {{N, N, N}, {10, 29, 5}}, 128, Range(10, 15), 16},
        {"all sixteen: the tail goes", 26, SixteenParts(), 138, sixteen, 16},
        {"all sixteen under 105: the tail stays, one update", 105, SixteenParts(), 138,
         Range(124, 138, sixteen), 1},
        {"105 with two partitions", 105, {{0, 99, 90}, {100, 199, 50}}, 1024, Range(100, 150, Range(0, 90)), 1},
        {"ranges overlapping, data not", 26, {{0, 99, 50}, {60, 199, 50}}, 1024,
         Range(60, 110, Range(0, 50)), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(c.id, Device(c.blocks), Partitions(c.parts));
        for (std::uint32_t b = 0; b < c.blocks; ++b) {
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), c.enabled.count(b) == 1) << b;
            EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_ERASE, b)) << b;
        }
        EXPECT_EQ(u.host().blockUpdates(), c.updates);
    }
}

TEST(QmpPartitions, InitializeRefusesWhatTheLayoutCannotHold) {
    struct Case {
        const char* what;
        std::uint32_t id;
        Settings settings;
        const char* msg;  // null: accepted
    };
    Settings missing = qmptest::TwoPartitions();
    missing.erase("QMP Partition 3 Length");
    Settings impMissing = qmptest::TwoPartitions("IMP Partition");
    impMissing.erase("IMP Partition 2 Start");
    impMissing.erase("IMP Partition 1 Length");
    const std::vector<Case> cases = {
        {"End at the device's block count", 26, Partitions({{0, 1024, 10}}),
         "Partition End Address exceeds device size."},
        {"End at the device's block count, 105", 105, Partitions({{0, 1024, 10}}),
         "Partition End Address exceeds device size."},
        {"End on the last block", 26, Partitions({{0, 1023, 10}}), nullptr},
        {"negative data gap", 26, Partitions({{0, 99, 61}, {60, 199, 50}}),
         "Partition Start Address is invalid value."},
        {"negative data gap across an unused partition", 283,
         Partitions({{0, 99, 90}, {N, N, N}, {50, 99, 10}}, "MMP Partition"),
         "Partition Start Address is invalid value."},
        {"data past the device", 26, Partitions({{1000, 1023, 25}}), "Partition Length is invalid value."},
        {"data ending at the device's end", 26, Partitions({{1000, 1023, 24}}), nullptr},
        {"overlapping ranges, disjoint data", 190, Partitions({{0, 99, 50}, {60, 199, 50}}), nullptr},
        {"a missing setting", 26, missing, "Missing parameter: QMP Partition 3 Length"},
        {"read partition by partition", 136, impMissing, "Missing parameter: IMP Partition 1 Length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::HostThrow t = Caught([&] { SchemeUnit u(c.id, Device(), c.settings); });
        if (c.msg == nullptr) {
            EXPECT_EQ(t.code, 0u) << t.msg;
            continue;
        }
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
    }
}

TEST(QmpPartitions, OnlyTheQmpSchemeChecksThePageSize) {
    struct Case {
        std::uint32_t id;
        std::uint32_t mainBytes;
        bool refused;
    } cases[] = {{26, 1024, true}, {219, 1024, true}, {26, 8192, false}, {26, 512, false},
                 {105, 1024, false}, {311, 8192, false}, {190, 8192, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " main " << c.mainBytes);
        bench::Geometry g = Device(256);
        g.mainBytes = c.mainBytes;
        g.spareBytes = c.mainBytes / 32;
        const host::HostThrow t = Caught(
            [&] { SchemeUnit u(c.id, g, qmptest::Partitions({{0, 99, 90}}, qmptest::FamilyOf(c.id))); });
        EXPECT_EQ(t.code, c.refused ? 553u : 0u) << t.msg;
        if (c.refused) {
            EXPECT_EQ(t.msg, "Page Size is not supported");
            EXPECT_EQ(t.file, "..\\BBMgr_QualcommMPF");
        }
    }
}

TEST(QmpPartitions, EachSocketSkipsInsideItsPartitionsAndStopsAtEnd) {
    SchemeUnit u(26, Device(), qmptest::TwoPartitions());
    // DUT 0: eleven bad blocks in partition 1; DUT 1: 3, 4, 7; DUT 2: 99, just below partition 2.
    ASSERT_FALSE(u.powerUp({{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {3, 4, 7}, {99}, {}}));
    struct Case {
        std::uint32_t logical;
        Map4 phys;
    } cases[] = {
        {0, {0, 0, 0, 0}},      {2, {2, 2, 2, 2}},  {3, {3, 5, 3, 3}},        {4, {4, 6, 4, 4}},
        {5, {5, 8, 5, 5}},      {10, {21, 13, 10, 10}}, {88, {99, 91, 88, 88}},   {89, {N, 92, 89, 89}},
        {96, {N, 99, 96, 96}},  {97, {N, N, 97, 97}},   {98, {N, N, 98, 98}},     {99, {N, N, N, 99}},
        {100, {100, 100, 100, 100}}, {149, {149, 149, 149, 149}}, {199, {199, 199, 199, 199}},
        {200, {N, N, N, N}},    {1023, {N, N, N, N}},
    };
    for (const Case& c : cases) EXPECT_EQ(u.translate(c.logical), c.phys) << c.logical;

    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
    EXPECT_EQ(u.failReports()[0].address, 0u);
    EXPECT_EQ(u.failReports()[0].value, 1u);
    EXPECT_EQ(std::count(u.eventLog().begin(), u.eventLog().end(),
                         "Not enough blocks in partition 0 on SKT 4 \n"),
              1);
    const auto* body = static_cast<const BBMgr_PartitionBody*>(u.get());
    EXPECT_EQ(body->BadBlocksIn(0, 0), 11u);
    EXPECT_EQ(body->BadBlocksIn(1, 0), 3u);
    EXPECT_EQ(body->BadBlocksIn(2, 0), 1u);
    EXPECT_EQ(body->BadBlocksIn(2, 1), 0u);
    EXPECT_EQ(body->GapBlocks(1), 10u);
    EXPECT_EQ(body->GapBlocks(2), 874u);
}

TEST(QmpPartitions, ShortageLineNamesPartitionAndSocketInTheSchemesWording) {
    struct Case {
        std::uint32_t id;
        const char* line;
    } cases[] = {
        {26, "Not enough blocks in partition 0 on SKT 2 \n"},
        {190, "Not enough blocks in partition 0 on DUT2 \n"},
        {105, "Not enough blocks in partition 0 on DUT2 \n"},
        {136, "Not enough blocks in partition 0 on DUT2 \n"},
        {217, "Not enough blocks in partition 0 on SKT 2 \n"},
        {283, "Not enough blocks in partition 0 on SKT 2 \n"},
        {154, "Not enough blocks in partition 0 on SKT 2 \n"},
        {311, "Not enough blocks in partition 0 on SKT 2 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeUnit u(c.id, Device(), qmptest::Partitions({{0, 9, 8}}, qmptest::FamilyOf(c.id)));
        ASSERT_FALSE(u.powerUp({{}, {}, {1, 2, 3}, {}}));  // socket index 2: three bad, two spare
        EXPECT_EQ(u.eventLog().back(), c.line);
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x04);
    }
}

// Image blocks a partition cannot hold on any socket: every socket is reported short.
TEST(QmpPartitions, LayoutsThatCannotHoldTheirDataAreReportedOnEverySocket) {
    struct Case {
        const char* what;
        std::vector<Part> parts;
        std::uint32_t unplaced;  // an image block without a block
    } cases[] = {
        {"Length above Size", {{0, 9, 12}, {20, 29, 5}}, 10},
        {"End below Start", {{0, 9, 5}, {30, 20, 5}}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(26, Device(), qmptest::Partitions(c.parts));
        ASSERT_FALSE(u.powerUp({}));
        ASSERT_EQ(u.failReports().size(), 4u);
        const Map4 none = {N, N, N, N};
        EXPECT_EQ(u.translate(c.unplaced), none);
    }
}

TEST(QmpPartitions, UnfitImageBlocksGetNullPagesOnSocketsInTheJob) {
    struct Case {
        std::uint8_t jobSockets;
        std::array<bool, 4> present;  // logical 89
    } cases[] = {{0x0F, {false, true, true, true}}, {0x0E, {true, true, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.jobSockets));
        // The shortage report keeps DUT 0 in the job.
        SchemeUnit u(26, Device(), qmptest::TwoPartitions(), c.jobSockets,
                     {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        ASSERT_FALSE(u.powerUp({{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {}, {}, {}}));
        const SchemeUnit::PageData d = u.pageData(89, 0);
        EXPECT_EQ(d.present, c.present);
        EXPECT_EQ(d.mode, c.jobSockets == 0x0F ? BadBlockMgr::DATA_PER_DUT : BadBlockMgr::DATA_COMMON);
        const SchemeUnit::PageData fit = u.pageData(88, 1);
        EXPECT_EQ(fit.mode, BadBlockMgr::DATA_COMMON);
        EXPECT_EQ(fit.bytes[0], fit.bytes[3]);
    }
}

TEST(QmpPartitions, MappingChecksAtPowerUp) {
    {
        // End all ones on a used partition passes Initialize and stops the mapping.
        SchemeUnit u(26, Device(), qmptest::Partitions({{0, N, 10}}));
        const host::HostThrow t = Caught([&] { u.powerUp({}); });
        EXPECT_EQ(t.code, 32u);
        EXPECT_EQ(t.msg, "assert failed: endPart<m_dev_blocks");
        EXPECT_EQ(t.file, "..\\BBMgr_QualcommMPF");
    }
    // The base's judgement first: too many bad blocks, and the host stops.
    bench::Geometry g = Device();
    g.maxBad = 2;
    SchemeUnit v(26, g, qmptest::TwoPartitions(), 0x0F, {host::FailRule::answerAt(1, false)});
    EXPECT_TRUE(v.powerUp({{1, 2, 3}, {}, {}, {}}));
}

TEST(QmpPartitions, SecondInitializeReadsTheSettingsAgainAndKeepsMapsAndDescriptor) {
    SchemeUnit u(26, Device(), qmptest::TwoPartitions());
    std::uint16_t* desc = u->GetSpecialBBmark();
    ASSERT_NE(desc, nullptr);
    const std::uint32_t mallocs = u.host().mallocCalls();
    Settings s = qmptest::Partitions({{0, 49, 40}});
    s["Bad block handling type"] = 26;
    s["Special BB Mark Valid"] = 1;
    s["Bad Block Marker Offset"] = 7;
    u.host().config().values = s;
    u->Initialize();
    EXPECT_EQ(u.host().mallocCalls(), mallocs);
    EXPECT_EQ(u->GetSpecialBBmark(), desc);
    EXPECT_EQ(desc[7], 0u);  // built once, by the first Initialize
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 45));
    ASSERT_FALSE(u.powerUp({{}, {1}, {}, {}}));
    const Map4 l1 = {1, 2, 1, 1}, l100 = {N, N, N, N};
    EXPECT_EQ(u.translate(1), l1);
    EXPECT_EQ(u.translate(100), l100);
}

TEST(QmpPartitions, HostHeapRefusalsAreReported) {
    // The partition arrays (3), the four maps, then the descriptor.
    for (std::uint32_t failing : {1u, 4u, 7u, 8u}) {
        SCOPED_TRACE(failing);
        const host::HostThrow t = Caught([&] {
            SchemeUnit u(26, Device(), qmptest::TwoPartitions(), 0x0F, {},
                         [&](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {failing}; });
        });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Malloc is not successful.");
        EXPECT_EQ(t.file, "..\\BBMgr_QualcommMPF");
    }
}

TEST(QmpPartitions, TranslationPastTheDeviceIsRefused) {
    SchemeUnit u(26, Device(), qmptest::TwoPartitions());
    std::uint32_t phys[4];
    const host::HostThrow t = Caught([&] { u->BlockNumTranslate(1024, phys); });
    EXPECT_EQ(t.code, 40u);
    EXPECT_EQ(u->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(u->NumBlocksReadGet(), 1024u);
}

TEST(QmpPartitions, Id6SkipsOverTheWholeDevice) {
    bench::Geometry g;
    g.blocks = 1024;
    g.imageBlocks = 1000;
    g.maxBad = 20;
    SchemeUnit u(6, g);
    EXPECT_EQ(u->NumBlocksProgGet(), 1000u);
    EXPECT_EQ(u->NumBlocksReadGet(), 1000u);
    EXPECT_FALSE(u->HasSpecialBBmark());
    ASSERT_FALSE(u.powerUp({{}, {}, {3, 4}, {}}));
    const Map4 l2 = {2, 2, 2, 2}, l3 = {3, 3, 5, 3}, l999 = {999, 999, 1001, 999};
    EXPECT_EQ(u.translate(2), l2);
    EXPECT_EQ(u.translate(3), l3);
    EXPECT_EQ(u.translate(999), l999);
}

}  // namespace
