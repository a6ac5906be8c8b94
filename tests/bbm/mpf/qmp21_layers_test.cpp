// The layers on the v2.1 partition scheme: 182's partition 0 in place and its block-7 reports,
// 306's log lines and Length bit 31, 298's special areas, 316's Attribute cap and active
// sockets; the ten registrations as the registry knows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "platform/ose/ose_sim.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeBench;
using bench::SchemeUnit;
using qmptest::N;
using qmptest::Part;
using qmptest::V21;
using Settings = std::map<std::string, std::uint32_t>;
using Map4 = std::array<std::uint32_t, 4>;


// Compares whole lines, so the caller has to give the trailing blank and newline too, and the same
// message for another socket is not counted.
std::size_t Count(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
}

// ---- 182 --------------------------------------------------------------------------------------

TEST(NcL300, PartitionZeroKeepsItsBlocksInPlaceAndTheRestSkip) {
    // Each triple is Start, End, Length. The list at index 1 makes blocks 3 and 12 bad on socket
    // 1, one inside partition 0 and one inside partition 1, so that both ways of handling a bad
    // block show up in one unit.
    SchemeUnit u(182, bench::LargePage(1024), V21({{0, 9, 9}, {10, 99, 80}}));
    ASSERT_FALSE(u.powerUp({{}, {3, 12}, {}, {}}));
    // N marks a socket that has no block for that number. On socket 1 logical 3 becomes a hole and
    // 4 stays at 4, while 12 moves on to 13. Blocks 10 to 99 without 12 are 89 good ones, so
    // logical 99, the ninetieth, finds none there. Logical 100 lies past both partitions and has
    // no block on any socket.
    struct Case {
        std::uint32_t logical;
        Map4 phys;
    } cases[] = {{0, {0, 0, 0, 0}}, {2, {2, 2, 2, 2}}, {3, {3, N, 3, 3}}, {4, {4, 4, 4, 4}},
                 {9, {9, 9, 9, 9}}, {10, {10, 10, 10, 10}}, {11, {11, 11, 11, 11}},
                 {12, {12, 13, 12, 12}}, {99, {99, N, 99, 99}}, {100, {N, N, N, N}}};
    for (const Case& c : cases) EXPECT_EQ(u.translate(c.logical), c.phys) << c.logical;
    // Partition 1 needs 80 blocks and socket 1 still has 89, so the missing block for logical 99
    // is no shortage.
    EXPECT_TRUE(u.failReports().empty());
    // The hole reaches the algorithm as no page on that socket.
    const SchemeUnit::PageData d = u.pageData(3, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    const std::array<bool, 4> present = {true, false, true, true};
    EXPECT_EQ(d.present, present);
}

TEST(NcL300, PartitionZeroIsNeverShortButItsRangeIsChecked) {
    {
        // Eleven bad blocks in partition 0 of 10: no shortage report, only holes.
        SchemeUnit u(182, bench::LargePage(1024), V21({{0, 19, 19}}));
        ASSERT_FALSE(u.powerUp({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}, {}, {}}));
        EXPECT_TRUE(u.failReports().empty());
        const Map4 l12 = {12, 12, 12, 12};
        EXPECT_EQ(u.translate(12), l12);
    }
    {
        // An End of N gets through construction; the range is checked when powerUp builds the map,
        // hence a host assert with code 32 and not the scheme's own 553.
        SchemeUnit u(182, bench::LargePage(1024), V21({{0, N, 19}}));
        const host::HostThrow t = Caught([&] { u.powerUp({}); });
        EXPECT_EQ(t.code, 32u);
        EXPECT_EQ(t.msg, "assert failed: endPart<m_dev_blocks");
    }
    // Partition 0 may not be an unused entry: construction itself refuses it. The same N, N, 0 is
    // accepted for partition 1 in the next test.
    const host::HostThrow t = Caught([&] { SchemeUnit u(182, bench::LargePage(1024), V21({{N, N, 0}, {10, 19, 5}})); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "Partition Start Address is invalid value.");
    EXPECT_EQ(t.file, "..\\BBMgr_NC_L300_04");
}

TEST(NcL300, ABadBlockSevenFailsTheSocketOncePerUsedPartitionAfterTheFirst) {
    struct Case {
        const char* what;
        Settings settings;
        std::size_t lines;
    } cases[] = {
        {"partitions 0, 1, 2", V21({{0, 9, 9}, {10, 19, 5}, {20, 29, 5}}), 2},
        {"partitions 0, 2 around an unused 1", V21({{0, 9, 9}, {N, N, 0}, {20, 29, 5}}), 1},
        {"partition 0 alone", V21({{0, 9, 9}}), 0},
    };
    // Block 7 lies inside partition 0, yet the reports are counted by the other partitions in use:
    // two for partitions 1 and 2, one when 1 is unused, none for partition 0 alone. The bad block
    // 6 on socket 2 adds nothing, so each report carries mask 0x01. The log calls the socket at
    // index 0 DUT4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(182, bench::LargePage(1024), c.settings);
        // powerUp returns false in the rows with fail reports as well, so its result does not tell
        // whether a socket was failed; the reports have to be checked separately.
        ASSERT_FALSE(u.powerUp({{7}, {}, {6}, {}}));
        EXPECT_EQ(Count(u.eventLog(), "Block#7 is bad on DUT4 \n"), c.lines);
        EXPECT_EQ(u.failReports().size(), c.lines);
        for (const host::FailReport& r : u.failReports()) {
            EXPECT_EQ(r.op, AlgorithmTypes::READ);
            EXPECT_EQ(r.mask, 0x01);
            EXPECT_EQ(r.address, 0u);
            EXPECT_EQ(r.value, 1u);
        }
    }
}

TEST(NcL300Bench, ABadBlockInPartitionZeroLeavesItsImageBlockUnprogrammedThere) {
    bench::SchemeJob job;
    job.schemeId = 182;
    job.geometry = bench::LargePage(256);
    job.bad = {{}, {3, 12}, {}, {}};
    job.settings = V21({{0, 9, 9}, {10, 99, 80}});
    SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // contents gives the image block found on each device block of socket 1. Image 3 is nowhere,
    // because its block is bad and partition 0 does not shift. Partition 1 holds images 10 to 89;
    // from 12 on they sit one block further, so 12 is on 13 and 89 on 90.
    const std::vector<int> c1 = b.contents(1);
    EXPECT_EQ(std::count(c1.begin(), c1.end(), 3), 0);
    EXPECT_EQ(c1[2], 2);
    EXPECT_EQ(c1[4], 4);
    EXPECT_EQ(c1[13], 12);
    EXPECT_EQ(c1[90], 89);
    EXPECT_EQ(b.holds(0, 3), 3);
    EXPECT_EQ(b.holds(0, 12), 12);
    EXPECT_EQ(b.holds(0, 9), bench::kErased);  // partition 0's Length is 9
    EXPECT_TRUE(b.failReports().empty());
}

// ---- 306 --------------------------------------------------------------------------------------

TEST(MultiFormat21, PostsItsSettingsAndIgnoresBit31OfEachLength) {
    // The last argument sets a count of 3 although two partitions are given, so partition 2 is an
    // unused one. Its Length is logged as 0x7fffffff, all ones without bit 31, and 0x80000032
    // becomes 0x32, that is 50 blocks.
    Settings s = V21({{0, 99, 0x80000032u}, {100, 199, 20}}, 0, 3);
    s["QMP Data Offset"] = 0;
    SchemeUnit u(306, bench::LargePage(1024), s);
    const std::vector<std::string> want = {"m_num_partitions = 3\n", "m_data_offset = 0\n",
                                           "QMP Partition 0 Length = 0x32\n",
                                           "QMP Partition 1 Length = 0x14\n",
                                           "QMP Partition 2 Length = 0x7fffffff\n"};
    // Other log lines are passed over, but the wanted ones keep their log order and their repeats,
    // so the comparison fails on a wrong order or a line posted twice.
    std::vector<std::string> seen;
    for (const std::string& l : u.eventLog())
        if (std::find(want.begin(), want.end(), l) != want.end()) seen.push_back(l);
    EXPECT_EQ(seen, want);
    // The masked Lengths decide the program list: blocks 0 to 49 for partition 0 and 100 to 119
    // for partition 1.
    for (std::uint32_t b = 0; b < 1024; ++b)
        ASSERT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b < 50 || (b >= 100 && b < 120)) << b;
    // Length 50 of 100 blocks: ten bad blocks fit.
    bench::SocketLists bad(1);
    // Blocks 50 to 59 are bad on socket 0 alone. Logical 49 lies before them and stays, while
    // logical 50 has to jump over all ten and lands on 60; the other sockets keep 50.
    for (std::uint32_t b = 50; b < 60; ++b) bad[0].push_back(b);
    ASSERT_FALSE(u.powerUp(bad));
    EXPECT_TRUE(u.failReports().empty());
    const Map4 l49 = {49, 49, 49, 49}, l50 = {60, 50, 50, 50};
    EXPECT_EQ(u.translate(49), l49);
    EXPECT_EQ(u.translate(50), l50);
}

TEST(MultiFormat21, TheCountIsPostedBeforeItIsRefused) {
    // The unit is first built with good settings, because a constructor that throws would leave no
    // unit whose log could be read. The refused count is then put in place and Initialize is run a
    // second time.
    SchemeUnit u(306, bench::LargePage(64), V21({{0, 9, 9}}));
    Settings s = V21({}, 0, 0);
    // The assignment below replaces the whole settings map, so the scheme id has to be in the new
    // one as well.
    s["Bad block handling type"] = 306;
    u.host().config().values = s;
    const host::HostThrow t = Caught([&] { u->Initialize(); });
    EXPECT_EQ(t.msg, "Image Error: Number of Partitions set to 0.");
    // Checking the last line shows that nothing else is posted between the count and the refusal.
    EXPECT_EQ(u.eventLog().back(), "m_num_partitions = 0\n");
}

// ---- 298 --------------------------------------------------------------------------------------

Settings Area(Settings s, unsigned n, std::uint32_t start, std::uint32_t end, std::uint32_t most) {
    // Area numbers in the keys start at 1 while partition numbers start at 0: area 1 goes with
    // partition 0. The settings are taken by value, so a shared base map stays unchanged for the
    // next case.
    const std::string p = "BBL Partition " + std::to_string(n) + " ";
    s[p + "Start"] = start;
    s[p + "End"] = end;
    s[p + "Maximum Num of BB Allowed"] = most;
    return s;
}

TEST(BbLimitation, ASpecialAreaIsJudgedWithItsPartition) {
    const char* const line =
        "Actual numbers of BB are over max number of BB allowed in the Special Area  1 on DUT3 \n";
    struct Case {
        const char* what;
        Settings settings;
        bench::BlockList bad;  // DUT 1
        std::size_t reports;
    };
    const Settings base = V21({{0, 99, 90}, {100, 199, 50}});
    // The maximum itself is still allowed: two bad blocks against 2 pass and three fail. In the
    // last row three blocks are bad in the partition but just block 5 lies in the area 0 to 9.
    // Partition 0 has 100 blocks for a Length of 90, so no shortage report can mix into the
    // counts.
    const std::vector<Case> cases = {
        {"three bad against two", Area(base, 1, 0, 99, 2), {5, 6, 7}, 1},
        {"two bad against two", Area(base, 1, 0, 99, 2), {5, 6}, 0},
        {"bad blocks outside the area", Area(base, 1, 0, 9, 2), {5, 16, 17}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(298, bench::LargePage(1024), c.settings);
        ASSERT_FALSE(u.powerUp({{}, c.bad, {}, {}}));
        EXPECT_EQ(Count(u.eventLog(), line), c.reports);
        ASSERT_EQ(u.failReports().size(), c.reports);
        if (c.reports != 0) {
            EXPECT_EQ(u.failReports()[0].mask, 0x02);
        }
    }
}

TEST(BbLimitation, AreasOfUnusedPartitionsAndOfIndexesFromSixteenOnAreNeverJudged) {
    // Area 2 would fail every bad block, but partition 1 is not used.
    Settings s = Area(V21({{0, 99, 90}, {N, N, 0}, {200, 299, 50}}), 2, 0, 1023, 0);
    {
        SchemeUnit u(298, bench::LargePage(1024), s);
        // Blocks 5 and 205 both lie in area 2, whose maximum is 0, so judging it would give a
        // report. Area 1 has no settings here and covers block 0, which is good.
        ASSERT_FALSE(u.powerUp({{}, {5, 205}, {}, {}}));
        EXPECT_TRUE(u.failReports().empty());
    }
    {
        // No area settings at all: every area is [0, 0] with a maximum of 0.
        SchemeUnit u(298, bench::LargePage(1024), V21({{0, 99, 90}}));
        // Blocks 1 and 2 lie outside [0, 0], so the count there is 0, which does not exceed the
        // maximum of 0.
        ASSERT_FALSE(u.powerUp({{}, {1, 2}, {}, {}}));
        EXPECT_TRUE(u.failReports().empty());
    }
    // Eighteen partitions: 16 and 17 are mapped and have no area.
    std::vector<Part> parts;
    for (std::uint32_t n = 0; n < 18; ++n) parts.push_back({10 * n, 10 * n + 9, 8});
    Settings many = V21(parts);
    // Areas 1 to 16 belong to partitions 0 to 15. They span the whole device but allow 100 bad
    // blocks, so the two bad ones cannot trip them.
    for (unsigned n = 1; n <= 16; ++n) many = Area(many, n, 0, 1023, 100);
    SchemeUnit u(298, bench::LargePage(1024), many);
    ASSERT_FALSE(u.powerUp({{}, {161, 171}, {}, {}}));
    EXPECT_TRUE(u.failReports().empty());
    // Partitions 16 and 17 start at 160 and 170 and still skip their bad blocks: 161 moves to 162
    // and 171 to 172 on socket 1.
    const Map4 l161 = {161, 162, 161, 161}, l171 = {171, 172, 171, 171};
    EXPECT_EQ(u.translate(161), l161);
    EXPECT_EQ(u.translate(171), l171);
}

TEST(BbLimitation, AnAreaEndPastTheDeviceIsRefused) {
    struct Case {
        std::uint32_t end;
        // The device has 1024 blocks. An End equal to that count still passes and one more is
        // refused, but N is accepted although it is larger. Area 16 is the last one, so the check
        // has to reach the end of the area table.
        bool refused;
    } cases[] = {{1025, true}, {1024, false}, {N, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        const host::HostThrow t = Caught(
            [&] { SchemeUnit u(298, bench::LargePage(1024), Area(V21({{0, 99, 90}}), 16, 0, c.end, 1)); });
        // Caught yields code 0 when nothing was thrown.
        EXPECT_EQ(t.code, c.refused ? 553u : 0u) << t.msg;
        if (c.refused) {
            EXPECT_EQ(t.msg, "BBL Partition End Address exceeds device size.");
        }
    }
}

// ---- 316 --------------------------------------------------------------------------------------

Settings WithAttributes(Settings s, std::uint32_t count, std::uint32_t attribute) {
    // Gives partitions 0 to count - 1 the same Attribute. Scheme 316 refuses to start when one is
    // missing, so count has to cover the partitions in use.
    for (std::uint32_t n = 0; n < count; ++n)
        s["QMP Partition " + std::to_string(n) + " Attribute"] = attribute;
    return s;
}

TEST(MaxBb21, TheAttributeCapsThePartitionsBadBlocks) {
    struct Case {
        const char* what;
        bench::BlockList bad;
        std::size_t reports;
    } cases[] = {
        {"four bad against Attribute 3, room for ten", {1, 2, 3, 4}, 1},
        {"three bad", {1, 2, 3}, 0},
        {"eleven bad: room runs out as well", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(316, bench::LargePage(1024), WithAttributes(V21({{0, 99, 90}}), 1, 3));
        ASSERT_FALSE(u.powerUp({{}, {}, c.bad, {}}));
        EXPECT_EQ(Count(u.eventLog(), "Not enough blocks in partition 0 on Skt2 \n"), c.reports);
        ASSERT_EQ(u.failReports().size(), c.reports);
        if (c.reports != 0) {
            EXPECT_EQ(u.failReports()[0].mask, 0x04);
        }
    }
    Settings s = WithAttributes(V21({{0, 99, 90}, {100, 199, 50}}), 2, 3);
    s.erase("QMP Partition 1 Attribute");
    const host::HostThrow t = Caught([&] { SchemeUnit u(316, bench::LargePage(1024), s); });
    EXPECT_EQ(t.msg, "Missing parameter: QMP Partition 1 Attribute");
}

TEST(MaxBb21, OnlyTheSocketsInTheJobAreMappedAndPagesStayCommon) {
    // The mask 0x03 puts sockets 0 and 1 in the job. The bad block 2 given for sockets 2 and 3 has
    // no effect, as they get N for both numbers.
    SchemeUnit u(316, bench::LargePage(1024), WithAttributes(V21({{0, 99, 90}}), 1, 20), 0x03);
    ASSERT_FALSE(u.powerUp({{}, {2}, {2}, {2}}));
    const Map4 l2 = {2, 3, N, N}, l95 = {95, 96, N, N};
    EXPECT_EQ(u.translate(2), l2);
    EXPECT_EQ(u.translate(95), l95);
    const SchemeUnit::PageData d = u.pageData(2, 0);
    // N on a socket outside the job does not count as a hole: the page stays common and is marked
    // present on all four sockets. In 182 above, a hole on a socket in the job switches the page
    // to per-DUT data.
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
    const std::array<bool, 4> all = {true, true, true, true};
    EXPECT_EQ(d.present, all);
}

// ---- registrations ----------------------------------------------------------------------------

struct Registration {
    std::uint32_t id;
    const char* name;
    const char* file;
    const char* cls;  // the first destructor line's class
};

// Several ids share a class under their own name and file: 114 and 129 end in the destructor of
// 116's class, 266 and 293 in that of 115's.
const Registration kRegistrations[] = {
    {116, "Generic Multiple Partition", "..\\BBMgr_GenericMPF", "BBMgr_GenericMPF"},
    {114, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip", "BBMgr_GenericMPF"},
    {129, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition", "BBMgr_GenericMPF"},
    {115, "Qualcomm Multiple Partition v2.1", "..\\BBMgr_QualcommMPF_21", "BBMgr_QualcommMPF_21"},
    {266, "QMP v2.1 Enhance", "..\\BBMgr_QualcommMPF_21_Enhance", "BBMgr_QualcommMPF_21"},
    {293, "QMP with Partial OOB Region", "..\\BBMgr_QMP_with_Partial_OOB_Region", "BBMgr_QualcommMPF_21"},
    {182, "NComputing L300 0.4", "..\\BBMgr_NC_L300_04", "BBMgr_NC_L300_04"},
    {306, "Qualcomm Multi PartFormat 2.1", "..\\BBMgr_QualcommMultiFormat_21", "BBMgr_QualcommMultiFormat_21"},
    {298, "QMP v21 En with BB Limitation", "..\\BBMgr_QMP_v21_En_with_BB_Limitation",
     "BBMgr_QMP_v21_En_with_BB_Limitation"},
    {316, "QMP v2.1 with Max Bad Blocks", "..\\BBMgr_QualcommMPF_21_MaxBB", "BBMgr_QualcommMPF_21_MaxBB"},
};

void PrintTo(const Registration& c, std::ostream* os) { *os << "Id" << c.id; }

class LayerRegistration : public ::testing::TestWithParam<Registration> {};

TEST_P(LayerRegistration, AnswersItsNameAndFileAndDestroysThroughItsOwnChain) {
    const Registration& r = GetParam();
    ASSERT_TRUE(bench::Registered(r.id, r.name, r.file));
    // These three are built with the settings from TwoPartitions, the rest with the v2.1 keys. 316
    // needs an Attribute for each partition on top.
    const bool generic = r.id == 116 || r.id == 114 || r.id == 129;
    Settings s = generic ? qmptest::TwoPartitions() : V21({{0, 99, 90}, {100, 199, 50}});
    if (r.id == 316) s = WithAttributes(s, 2, 10);
    {
        SchemeUnit u(r.id, bench::LargePage(1024), s);
        EXPECT_TRUE(u.harness().eventLogContains(std::string("Bad blocking scheme = ") + r.name));
        // Drops the lines logged while u was built; its destructors run at the brace that follows
        // and write the lines compared below.
        ose_sim::clearDebug();
    }
    std::vector<std::string> dtors;
    for (const std::string& l : ose_sim::debugLines())
        if (l.find(": dtor") != std::string::npos) dtors.push_back(l);
    const std::vector<std::string> want = {std::string(r.cls) + ": dtor\n", "BBMgr_Qualcomm: dtor\n",
                                           "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"};
    EXPECT_EQ(dtors, want);
}

INSTANTIATE_TEST_SUITE_P(Ids, LayerRegistration, ::testing::ValuesIn(kRegistrations),
                         [](const auto& i) { return "Id" + std::to_string(i.param.id); });

// The aliases program exactly as the class they name.
TEST(LayerRegistrationBench, AliasesProgramAsTheirClass) {
    // Runs a whole job and returns the contents of the four sockets. It returns a value, so it has
    // to use EXPECT: gtest's ASSERT macros work in void functions only.
    auto run = [](std::uint32_t id) {
        bench::SchemeJob job;
        job.schemeId = id;
        job.geometry = bench::LargePage(256);
        job.bad = {{5}, {3, 4, 7}, {}, {120}};
        const bool generic = id == 116 || id == 114;
        job.settings = generic ? qmptest::Partitions({{0, 99, 90}, {100, 199, 50}})
                               : V21({{0, 99, 90}, {100, 199, 50}});
        SchemeBench b(job);
        EXPECT_EQ(b.run().rc, 0u) << b.harness().last();
        std::vector<std::vector<int>> c;
        for (unsigned dut = 0; dut < 4; ++dut) c.push_back(b.contents(dut));
        return c;
    };
    const auto v21 = run(115);
    // Pins the reference before the aliases are compared with it, since equal but wrong contents
    // would pass too. Blocks 3 and 4 are bad on socket 1, so image block 3 lands on 5.
    EXPECT_EQ(v21[1][5], 3);
    EXPECT_EQ(run(266), v21);
    EXPECT_EQ(run(293), v21);
    EXPECT_EQ(run(114), run(116));
}

}  // namespace
