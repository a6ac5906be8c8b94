// The generic partition frame through its table-less members, 257 ("MPF IECC") and 284
// ("MPF - Davinci"): setting checks, the program list, identity outside the partitions, the
// walk inside, the descriptor, the on-chip ECC answer and the boot-area rules.
#include <gtest/gtest.h>

#include <array>

#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::N;
using qmptest::Part;
using qmptest::Partitions;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kIecc = 257;
constexpr std::uint32_t kDaVinci = 284;

Settings With(Settings s, const std::string& name, std::uint32_t v) {
    s[name] = v;
    return s;
}

TEST(MpfFrame, Registrations) {
    EXPECT_TRUE(bench::Registered(kIecc, "MPF IECC", "..\\BBMgr_MPF_IECC"));
    EXPECT_TRUE(bench::Registered(kDaVinci, "MPF - Davinci", "..\\BBMgr_MPF_DaVinci"));
}

TEST(MpfFrame, SettingChecks) {
    struct Case {
        const char* what;
        Settings settings;
        const char* msg;  // null: accepted
    };
    const Settings two = Partitions({{0, 99, 90}, {100, 199, 100}});
    Settings gap = Partitions({{0, 99, 90}, {N, N, N}, {200, 299, 10}});
    const Case cases[] = {
        {"two partitions", two, nullptr},
        {"length over size", Partitions({{0, 99, 90}, {100, 199, 101}}),
         "Partition length exceeds partition size."},
        {"start on previous end", Partitions({{0, 99, 90}, {99, 199, 10}}), "Partition overlap."},
        {"unused partition between", gap, "Partition overlap."},
        {"end past device", Partitions({{0, 1024, 10}}), "Partition End Address exceeds device size."},
        {"end below start", Partitions({{50, 40, 1}}), "Partition Start address exceeds end address."},
        {"end tested before overlap", Partitions({{0, 99, 90}, {50, 1024, 1}}),
         "Partition End Address exceeds device size."},
        {"marker offset past the descriptor",
         With(With(two, "Special BB Mark Valid", 1), "Bad Block Marker Offset", 63),
         "Bad Block Marker Offset is invalid value."},
        {"offset ignored without Valid", With(two, "Bad Block Marker Offset", 63), nullptr},
    };
    for (const Case& c : cases) {
        const host::HostThrow t = Caught([&] { SchemeUnit u(kIecc, bench::LargePage(), c.settings); });
        if (c.msg == nullptr) {
            EXPECT_EQ(t.code, 0u) << c.what << ": " << t.msg;
            continue;
        }
        EXPECT_EQ(t.code, 553u) << c.what;
        EXPECT_EQ(t.msg, c.msg) << c.what;
    }
    // A missing partition setting.
    Settings missing = two;
    missing.erase("QMP Partition 3 End");
    const host::HostThrow t = Caught([&] { SchemeUnit u(kIecc, bench::LargePage(), missing); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_NE(t.msg.find("QMP Partition 3 End"), std::string::npos) << t.msg;
}

TEST(MpfFrame, ProgramListAndIdentityOutside) {
    for (std::uint32_t id : {kIecc, kDaVinci}) {
        SchemeUnit u(id, bench::LargePage(), Partitions({{0, 99, 90}, {100, 199, 100}}));
        for (std::uint32_t b = 0; b < 1024; ++b)
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b < 90 || (b >= 100 && b < 200))
                << id << " " << b;
        EXPECT_EQ(u.host().blockUpdates(), 1u) << id;
        u.powerUp({{500}, {}, {}, {}});
        EXPECT_EQ(u.translate(500), (std::array<std::uint32_t, 4>{500, 500, 500, 500})) << id;
        EXPECT_EQ(u->NumBlocksProgGet(), 1024u);
        const host::HostThrow t = Caught([&] { u.translate(1024); });
        EXPECT_EQ(t.code, 552u) << id;
        EXPECT_EQ(t.msg, "Wrong Block # Passed In") << id;
    }
}

TEST(MpfFrame, WalkInsideAPartitionNeverPassesEnd) {
    SchemeUnit u(kIecc, bench::LargePage(), Partitions({{0, 99, 90}, {100, 199, 100}}));
    u.powerUp({{3, 4, 7}, {}, {}, {}});
    EXPECT_EQ(u.translate(3)[0], 5u);
    EXPECT_EQ(u.translate(5)[0], 8u);
    EXPECT_EQ(u.translate(96)[0], 99u);
    // The last three logical blocks have no good block left inside the partition.
    EXPECT_EQ(u.translate(97)[0], N);
    EXPECT_EQ(u.translate(99)[0], N);
    EXPECT_EQ(u.translate(99)[1], 99u);
    for (const char* line : {"SKT:4, Blocks mapped 3 --> 5", "SKT:4, Blocks mapped 4 --> 6",
                             "SKT:4, Blocks mapped 7 --> 10", "Skt P StartB EndB Size BB",
                             "  4 0    0   99   90    3"})
        EXPECT_TRUE(u.harness().eventLogContains(line)) << line;
    // A block without one gets null pages on that socket only.
    const SchemeUnit::PageData d = u.pageData(97, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_FALSE(d.present[0]);
    EXPECT_TRUE(d.present[1]);
}

TEST(MpfFrame, ShortPartitionIsReportedAndMappingGoesOn) {
    SchemeUnit u(kIecc, bench::LargePage(), Partitions({{0, 9, 8}, {10, 19, 10}}),
                 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{}, {1, 2, 3}, {}, {}});
    EXPECT_TRUE(u.harness().eventLogContains("Not enough blocks in partition 0 on DUT3 \n"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x02);
    EXPECT_EQ(u.failReports()[0].address, 0u);
    EXPECT_EQ(u.failReports()[0].value, 1u);
    EXPECT_EQ(u.translate(6)[1], 9u);
    EXPECT_EQ(u.translate(7)[1], N);
    EXPECT_EQ(u.translate(10)[1], 10u);
}

TEST(MpfFrame, EndOfAllOnesPassesInitializeAndFailsTheMapping) {
    SchemeUnit u(kIecc, bench::LargePage(), Partitions({{0, N, 5}}));
    const host::HostThrow t = Caught([&] { u.powerUp({}); });
    EXPECT_EQ(t.code, 32u);
    EXPECT_EQ(t.msg, "assert failed: endPart<m_dev_blocks");
}

TEST(MpfFrame, Descriptor) {
    struct Case {
        const char* what;
        bench::Geometry g;
        Settings extra;
        std::vector<std::pair<unsigned, std::uint16_t>> codes;  // the non-zero entries below 63
    };
    bench::Geometry small8;  // 512 + 16, 8-bit
    bench::Geometry large16 = bench::LargePage();
    large16.busWidth = 16;
    large16.mainBytes = 1024;
    large16.spareBytes = 32;
    bench::Geometry small16;
    small16.busWidth = 16;
    small16.mainBytes = 256;
    small16.spareBytes = 8;
    const Case cases[] = {
        {"8-bit 512", small8, {}, {{5, 3}}},
        {"8-bit 2048", bench::LargePage(), {}, {{0, 3}}},
        {"8-bit 2048 with offset", bench::LargePage(), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}},
         {{0, 3}, {7, 3}}},
        {"16-bit large", large16, {}, {{0, 1}}},
        {"16-bit small", small16, {}, {{0, 1}, {5, 1}}},
        {"16-bit masks 1", large16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {9, 3}}},
        {"16-bit masks 2", small16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {5, 5}, {9, 5}}},
    };
    for (const Case& c : cases) {
        Settings s = Partitions({{0, 99, 90}});
        for (const auto& [k, v] : c.extra) s[k] = v;
        SchemeUnit u(kIecc, c.g, s);
        ASSERT_TRUE(u->HasSpecialBBmark());
        const std::uint16_t* d = u->GetSpecialBBmark();
        ASSERT_NE(d, nullptr) << c.what;
        std::array<std::uint16_t, 64> want{};
        for (const auto& [at, code] : c.codes) want[at] = code;
        want[63] = 15;
        for (unsigned i = 0; i < 64; ++i) EXPECT_EQ(d[i], want[i]) << c.what << " entry " << i;
    }
}

TEST(MpfIecc, OnChipEccAnswerByLogicalBlock) {
    struct Case {
        const char* what;
        Settings extra;
        std::vector<std::pair<int, std::uint8_t>> answers;
    };
    const Case cases[] = {
        {"absent", {}, {{0, 15}, {1023, 15}}},
        {"100", {{"Internal ECC Starting Block #", 100}}, {{0, 0}, {99, 0}, {100, 15}, {1023, 15}}},
        {"past the device", {{"Internal ECC Starting Block #", 5000}}, {{0, 0}, {1023, 0}}},
    };
    for (const Case& c : cases) {
        Settings s = Partitions({{0, 199, 190}});
        for (const auto& [k, v] : c.extra) s[k] = v;
        SchemeUnit u(kIecc, bench::LargePage(), s);
        // The answer follows the logical block, not where a socket puts it.
        u.powerUp({{10, 11}, {}, {}, {}});
        for (const auto& [blk, want] : c.answers)
            EXPECT_EQ(u->QueryExpOnChipECCState(blk), want) << c.what << " " << blk;
        EXPECT_EQ(u->GetNumBlocksPreProg(), 0u);
        EXPECT_EQ(u->BB_QueryStyle(), BBMARK_TABLE);
        EXPECT_EQ(u->BB_TableGetNumPages(), 0);
    }
    SchemeUnit u(kIecc, bench::LargePage(),
                 With(With(Partitions({{0, 99, 90}}), "Internal ECC Starting Block #", 7),
                      "Debug Messages in Eventlog", 2));
    bool built = false;
    for (const std::string& l : u.eventLog())
        built = built || (l.rfind("BBMgr_MPF_IECC was built on ", 0) == 0 &&
                          l.find("  Int. ECC Block# :7 dbg:2") != std::string::npos);
    EXPECT_TRUE(built);
}

// On the algorithm: table style without a table.
TEST(MpfIecc, DetectionOneFailsAndTwoReadsTheMarks) {
    for (std::uint32_t detection : {1u, 2u, 0u}) {
        bench::SchemeJob job;
        job.schemeId = kIecc;
        job.geometry = bench::LargePage(256);
        job.bad = {{3}, {}, {}, {}};
        job.settings = Partitions({{0, 199, 190}});
        job.settings["bad block detection"] = detection;
        bench::SchemeBench b(job);
        const host::OpResult r = b.run();
        if (detection == 1) {
            EXPECT_NE(r.rc, 0u) << detection;
            continue;
        }
        ASSERT_EQ(r.rc, 0u) << detection << " " << b.harness().last();
        EXPECT_EQ(b.holds(0, 4), 3) << detection;
        EXPECT_EQ(b.holds(1, 3), 3) << detection;
    }
}

bench::Geometry DaVinciDevice() { return bench::LargePage(256); }

TEST(MpfDaVinci, BootPartitionsKeepTheirPlace) {
    struct Case {
        std::uint32_t kernel;
        bool dropped;  // block 3 left out on DUT 0
    };
    for (const Case c : {Case{50, true}, Case{2, false}}) {
        SchemeUnit u(kDaVinci, DaVinciDevice(),
                     With(Partitions({{0, 9, 10}, {10, 19, 10}, {20, 99, 60}}), "Kernel Block #", c.kernel));
        u.powerUp({{3, 25}, {}, {}, {}});
        EXPECT_EQ(u.translate(3), (std::array<std::uint32_t, 4>{3, 3, 3, 3}));
        EXPECT_FALSE(u.harness().eventLogContains("Not enough good blocks"));
        EXPECT_TRUE(u.failReports().empty());
        // The third partition skips.
        EXPECT_EQ(u.translate(24)[0], 24u);
        EXPECT_EQ(u.translate(25)[0], 26u);
        const SchemeUnit::PageData d = u.pageData(3, 0);
        EXPECT_EQ(d.present[0], !c.dropped) << c.kernel;
        EXPECT_TRUE(d.present[1]);
        EXPECT_EQ(d.mode == BadBlockMgr::DATA_PER_DUT, c.dropped) << c.kernel;
        EXPECT_TRUE(u->BBMDisturbBlankCheck());
    }
}

TEST(MpfDaVinci, BootPartitionWithoutAGoodBlock) {
    SchemeUnit u(kDaVinci, DaVinciDevice(), Partitions({{2, 3, 2}, {4, 9, 6}}), 0x0F,
                 {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{}, {2, 3}, {}, {}});
    EXPECT_TRUE(u.harness().eventLogContains("Not enough good blocks in partition 0 on DUT3 \n"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x02);
}

TEST(MpfDaVinci, MappedLinesOfInPlaceBlocksOnlyAboveLevelOne) {
    for (std::uint32_t level : {1u, 2u}) {
        SchemeUnit u(kDaVinci, DaVinciDevice(),
                     With(Partitions({{0, 9, 10}, {10, 19, 5}, {20, 29, 5}}), "Debug Messages in Eventlog", level));
        u.powerUp({{3, 22}, {}, {}, {}});
        EXPECT_EQ(u.harness().eventLogContains("SKT:4, Blocks mapped 3 --> Not used"), level > 1);
        EXPECT_TRUE(u.harness().eventLogContains("SKT:4, Blocks mapped 22 --> 23"));
        EXPECT_EQ(u.harness().eventLogContains("BB found & ignored for Skt: 4 P: 0"), level > 1);
    }
}

TEST(MpfDaVinci, SignatureInBlockOne) {
    struct Case {
        std::uint8_t b1, b2, b3;
        bool refused;
    };
    const Case cases[] = {{0xED, 0xAC, 0xA1, false}, {0x00, 0x12, 0x34, false}, {0x11, 0x22, 0x33, true}};
    for (const Case& c : cases) {
        const bench::Geometry g = DaVinciDevice();
        const std::uint64_t at = g.blockBytes();  // block 1, page 0
        SchemeUnit u(kDaVinci, g, Partitions({{0, 9, 10}}), 0x0F, {}, [&](host::HarnessConfig& cfg) {
            cfg.image = cfg.image.patched({{at + 1, c.b1}, {at + 2, c.b2}, {at + 3, c.b3}});
        });
        u.powerUp({});
        const host::HostThrow t = Caught([&] { u.pageData(1, 0); });
        EXPECT_EQ(t.code, c.refused ? 552u : 0u) << int(c.b1);
        if (!c.refused) continue;
        EXPECT_EQ(t.msg, "Signature missing in image.");
        EXPECT_TRUE(u.harness().eventLogContains("Image does not have proper Signature- 11 22 33"));
    }
}

// On the algorithm: DUT 2's bad block 3 of the boot area is neither programmed nor blank-checked.
TEST(MpfDaVinci, BenchLeavesABootBadBlockAlone) {
    bench::SchemeJob job;
    job.schemeId = kDaVinci;
    job.geometry = DaVinciDevice();
    job.bad = {{}, {}, {3}, {}};
    job.settings = Partitions({{0, 9, 10}, {10, 19, 10}, {20, 99, 60}});
    job.settings["bad block detection"] = 2;
    job.image = bench::MarkSafeImage(job.geometry, job.geometry.imageBlocks)
                    .patched({{job.geometry.blockBytes() + 1, 0xED},
                              {job.geometry.blockBytes() + 2, 0xAC},
                              {job.geometry.blockBytes() + 3, 0xA1}});
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_NE(b.holds(2, 3), 3);
    EXPECT_EQ(b.holds(1, 3), 3);
    EXPECT_EQ(b.holds(2, 4), 4);
}

}  // namespace
