// The generic partition scheme (116) and its two registrations (114, 129): the all-off-then-on
// program list and its checks, the fixed descriptors, 129's zero-filled bad blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "bbm/frames/PartitionBody.h"
#include "platform/sim/faults.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeBench;
using bench::SchemeUnit;
using qmptest::N;
using qmptest::Partitions;
using Settings = std::map<std::string, std::uint32_t>;

const std::uint32_t kIds[] = {116, 114, 129};

TEST(GenericMpf, ProgramListHoldsExactlyThePartitionsDataAfterOneUpdate) {
    struct Case {
        const char* what;
        std::vector<qmptest::Part> parts;
        std::set<std::uint32_t> enabled;
    };
    std::set<std::uint32_t> two, hole, overlap;
    for (std::uint32_t b = 0; b < 1024; ++b) {
        if (b < 90 || (b >= 100 && b < 150)) two.insert(b);
        if (b < 10 || (b >= 60 && b < 70)) hole.insert(b);
        if (b < 80) overlap.insert(b);
    }
    const std::vector<Case> cases = {
        {"two partitions", {{0, 99, 90}, {100, 199, 50}}, two},
        {"an unused partition between used ones", {{0, 19, 10}, {N, N, N}, {60, 79, 10}}, hole},
        // Data that overlap are enabled together: nothing wraps in this list.
        {"overlapping data", {{0, 99, 60}, {50, 199, 30}}, overlap},
    };
    for (std::uint32_t id : kIds)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << id << ": " << c.what);
            SchemeUnit u(id, bench::LargePage(1024), Partitions(c.parts));
            for (std::uint32_t b = 0; b < 1024; ++b) {
                ASSERT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), c.enabled.count(b) == 1) << b;
                ASSERT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_ERASE, b)) << b;
            }
            EXPECT_EQ(u.host().blockUpdates(), 1u);
        }
}

TEST(GenericMpf, InitializeChecksEachUsedPartitionAgainstTheDevice) {
    struct Case {
        const char* what;
        Settings settings;
        const char* msg;  // null: accepted
    };
    Settings missing = qmptest::TwoPartitions();
    missing.erase("QMP Partition 16 End");
    const std::vector<Case> cases = {
        {"Start at the device's end with Length 0", Partitions({{0, 99, 90}, {1024, 1023, 0}}), nullptr},
        {"data ending at the device's end", Partitions({{1000, 1023, 24}}), nullptr},
        {"data one block past the device", Partitions({{0, 99, 90}, {1000, 1023, 25}}),
         "Partition Length is invalid value."},
        {"Start past the device", Partitions({{1025, 1023, 0}}), "Partition Start Address is invalid value."},
        {"Start negative", Partitions({{0x80000000u, 1023, 0}}), "Partition Start Address is invalid value."},
        {"Start + Length negative", Partitions({{0, 1023, 0x80000000u}}), "Partition Length is invalid value."},
        {"End at the device's block count", Partitions({{0, 1024, 10}}),
         "Partition End Address exceeds device size."},
        {"a missing setting", missing, "Missing parameter: QMP Partition 16 End"},
    };
    for (std::uint32_t id : kIds)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << id << ": " << c.what);
            const host::HostThrow t = Caught([&] { SchemeUnit u(id, bench::LargePage(1024), c.settings); });
            if (c.msg == nullptr) {
                EXPECT_EQ(t.code, 0u) << t.msg;
                continue;
            }
            EXPECT_EQ(t.code, 553u);
            EXPECT_EQ(t.msg, c.msg);
            EXPECT_EQ(t.file, "..\\BBMgr_GenericMPF");
        }
}

TEST(GenericMpf, ARefusedPartitionLeavesTheEarlierDataEnabledAndNoUpdate) {
    SchemeUnit u(116, bench::LargePage(1024), qmptest::TwoPartitions());
    const std::uint32_t updates = u.host().blockUpdates();
    Settings s = Partitions({{0, 99, 20}, {1000, 1023, 25}});
    s["Bad block handling type"] = 116;
    u.host().config().values = s;
    const host::HostThrow t = Caught([&] { u->Initialize(); });
    EXPECT_EQ(t.msg, "Partition Length is invalid value.");
    EXPECT_EQ(u.host().blockUpdates(), updates);
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 19));
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 20));
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1000));
}

TEST(GenericMpf, PostsItsBuildLineBeforeReadingThePartitions) {
    for (std::uint32_t id : kIds) {
        SCOPED_TRACE(id);
        SchemeUnit u(id, bench::LargePage(1024), qmptest::TwoPartitions());
        const auto& log = u.eventLog();
        const auto built = std::find_if(log.begin(), log.end(), [](const std::string& l) {
            return l.rfind("Generic Multiple Partition was built on ", 0) == 0;
        });
        ASSERT_NE(built, log.end());
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& l) { return l.find("was built on") != std::string::npos; }),
                  1);
    }
}


TEST(GenericMpf, DescriptorsAreFixedAndOfferedAsTheSchemeSays) {
    struct Case {
        std::uint32_t id;
        unsigned width;
        std::uint32_t mainBytes, spareBytes;
        bool has;
        std::vector<std::uint16_t> codes;  // up to and with the end code
        std::uint32_t entries;
    };
    std::vector<std::uint16_t> nfc8(55, 0);
    nfc8[0] = 3, nfc8[53] = 3, nfc8[54] = 15;
    const std::vector<std::uint16_t> small8 = {3, 0, 0, 0, 0, 3, 15}, wide = {1, 0, 0, 0, 0, 1, 15};
    const Case cases[] = {
        {116, 8, 512, 16, true, small8, 9},
        {116, 8, 2048, 64, false, small8, 9},
        {116, 16, 1024, 32, true, wide, 9},
        {116, 16, 2048, 64, false, wide, 9},
        {114, 8, 512, 16, true, small8, 9},
        {114, 8, 2048, 64, false, small8, 9},
        {129, 8, 2048, 64, true, nfc8, 64},
        {129, 8, 512, 16, true, nfc8, 64},
        {129, 16, 2048, 64, true, wide, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << ", " << c.width << "-bit, " << c.mainBytes);
        SchemeUnit u(c.id, qmptest::MarkDevice(c.width, c.mainBytes, c.spareBytes), Partitions({{0, 99, 90}}));
        EXPECT_EQ(u->HasSpecialBBmark(), c.has);
        EXPECT_EQ(static_cast<const BBMgr_PartitionBody*>(u.get())->MarkEntries(), c.entries);
        const std::uint16_t* d = u->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::vector<std::uint16_t>(d, d + c.codes.size()), c.codes);
        if (c.id == 129 && c.width == 8) {
            EXPECT_EQ(std::vector<std::uint16_t>(d + 55, d + 64), std::vector<std::uint16_t>(9, 0));
        }
        EXPECT_EQ(u->FillBadBlocksWithZeros(), c.id == 129 ? 1 : 0);
        for (const char* name : {"Special BB Mark Valid", "Bad Block Marker Offset", "BB Mark position"})
            EXPECT_EQ(u.host().settingsAsked().count(name), 0u) << name;
    }
}

TEST(GenericMpf, ShortPartitionsAreReportedPerSocketAndMappedFromTheirStart) {
    SchemeUnit u(116, bench::LargePage(1024), qmptest::TwoPartitions());
    ASSERT_FALSE(u.powerUp({{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {3, 4, 7}, {99}, {}}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
    EXPECT_EQ(u.eventLog().back(), "Not enough blocks in partition 0 on DUT4 \n");
    const std::array<std::uint32_t, 4> l3 = {3, 5, 3, 3}, l89 = {N, 92, 89, 89}, l100 = {100, 100, 100, 100},
                                       l200 = {N, N, N, N};
    EXPECT_EQ(u.translate(3), l3);
    EXPECT_EQ(u.translate(89), l89);
    EXPECT_EQ(u.translate(100), l100);
    EXPECT_EQ(u.translate(200), l200);
}

// 1024 blocks of 2 pages, 0-99/90 and 100-199/50; DUT 0: 5, DUT 1: 3, 4, 7, DUT 3: 120.
bench::SchemeJob Job(std::uint32_t id) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.geometry = bench::LargePage(1024);
    job.bad = {{5}, {3, 4, 7}, {}, {120}};
    job.settings = qmptest::TwoPartitions();
    return job;
}

TEST(GenericMpfBench, ProgramsOnlyThePartitionsDataOnFourSockets) {
    std::vector<std::vector<int>> first;
    for (std::uint32_t id : {116u, 114u}) {
        SCOPED_TRACE(id);
        SchemeBench b(Job(id));
        ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
        host::Host& h = b.harness().host();
        for (std::uint32_t blk = 0; blk < 1024; ++blk)
            ASSERT_EQ(h.BlockEnableGet(BLOCK_LIST_PROGRAM, blk), blk < 90 || (blk >= 100 && blk < 150)) << blk;
        EXPECT_EQ(h.blockUpdates(), 1u);
        std::vector<std::vector<int>> contents;
        for (unsigned dut = 0; dut < 4; ++dut) contents.push_back(b.contents(dut));
        // DUT 1: image 3 on 5, 5 on 8, 89 on 92; partition 2 not shifted.
        EXPECT_EQ(contents[1][5], 3);
        EXPECT_EQ(contents[1][8], 5);
        EXPECT_EQ(contents[1][92], 89);
        EXPECT_EQ(contents[1][93], bench::kErased);
        EXPECT_EQ(contents[1][100], 100);
        // DUT 3: partition 2 skips its bad block 120.
        EXPECT_EQ(contents[3][119], 119);
        EXPECT_EQ(contents[3][121], 120);
        EXPECT_EQ(contents[3][150], 149);
        EXPECT_EQ(contents[2][150], bench::kErased);
        if (first.empty()) first = contents;
        else EXPECT_EQ(contents, first);  // 114 programs as 116
    }
}

TEST(GenericMpfBench, NfcFillsPagesZeroAndOneOfEachBadBlockOnItsSocketOnly) {
    bench::SchemeJob job = Job(129);
    // The descriptor ANDs spare bytes 0 and 53: the factory marks stand at both.
    job.tweak = [&](host::HarnessConfig& cfg) {
        for (unsigned dut = 0; dut < 4; ++dut)
            for (std::uint32_t blk : job.bad[dut]) {
                sim::MarkSpec m;
                m.column = 2048 + 53;
                cfg.sim.faults.factoryBadBlock(dut, blk, m);
            }
    };
    SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const std::vector<std::uint8_t> zeros(2048 + 64, 0);
    for (unsigned dut = 0; dut < 4; ++dut)
        for (std::uint32_t blk : {3u, 4u, 5u, 7u, 120u}) {
            SCOPED_TRACE(testing::Message() << "DUT " << dut << " block " << blk);
            const bool bad = std::count(job.bad[dut].begin(), job.bad[dut].end(), blk) == 1;
            for (std::uint32_t p = 0; p < 2; ++p) EXPECT_EQ(b.page(dut, blk, p) == zeros, bad) << p;
            if (!bad) {
                EXPECT_GE(b.holds(dut, blk), 0);
            }
        }
    EXPECT_EQ(b.holds(1, 5), 3);
    EXPECT_EQ(b.holds(0, 6), 5);
}

}  // namespace
