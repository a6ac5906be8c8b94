// The skip schemes with fixed areas: block 0 pinned (IDs 254, 228), a private area (ID 107) and
// two fixed partitions mapped per socket (ID 203).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bbm/skip/BBMgr_PhoenixSkipType.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;
using bench::Geometry;
using bench::SchemeUnit;

bool IsBad(const BlockList& bad, std::uint32_t b) {
    return std::find(bad.begin(), bad.end(), b) != bad.end();
}

// Block 0 pinned: logical 0 on block 0, logical k > 0 on the k-th good block after block 0
// counted as "Skip Bad Blocks" counts, a bad block 0 included.
std::vector<std::uint32_t> PinnedMap(const BlockList& bad, std::uint32_t n) {
    std::vector<std::uint32_t> skip = bench::GoodBlocks(bad, n);
    skip[0] = 0;
    return skip;
}

const bench::SocketLists kLists = {{}, {0}, {3}, {5, 6, 1000}};

// ---- IDs 254 and 228 ---------------------------------------------------------------------------

struct PinnedCase {
    std::uint32_t id;
    bool block0Fails;
};

void PrintTo(const PinnedCase& c, std::ostream* os) { *os << "Id" << c.id; }

class PinnedBlock0Job : public ::testing::TestWithParam<PinnedCase> {};

// DUT 1's block 0 is bad: it still receives logical 0 (its mark stays), and logical 1 lands on
// block 2. Only ID 228 reports the socket at power-up; the host keeps it in the job.
TEST_P(PinnedBlock0Job, LogicalZeroStaysOnBlockZeroAndTheRestSkip) {
    bench::SchemeJob job;
    job.schemeId = GetParam().id;
    job.geometry.imageBlocks = 16;
    job.bad = kLists;
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.verify().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.powerDown().rc, 0u) << b.harness().last();

    std::vector<host::FailReport> powerUp, verify;
    for (const host::FailReport& f : b.failReports())
        (f.op == AlgorithmTypes::VERIFY ? verify : powerUp).push_back(f);
    if (GetParam().block0Fails) {
        EXPECT_TRUE(b.eventLogContains("Block 0 is bad on Skt3"));
        ASSERT_EQ(powerUp.size(), 1u);
        EXPECT_EQ(powerUp[0].op, AlgorithmTypes::READ);
        EXPECT_EQ(powerUp[0].mask, 0x02);
        EXPECT_EQ(powerUp[0].value, 1u);
    } else {
        EXPECT_FALSE(b.eventLogContains("Block 0 is bad"));
        EXPECT_TRUE(powerUp.empty());
    }
    // The factory mark left in DUT 1's block 0 is the one difference verify finds.
    ASSERT_EQ(verify.size(), 1u);
    EXPECT_EQ(verify[0].mask, 0x02);
    EXPECT_EQ(verify[0].address, 0u);
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const std::vector<std::uint32_t> map = PinnedMap(kLists[dut], 16);
        EXPECT_EQ(b.map(dut), map);
        // Bad blocks keep their mark: never an image block, block 0 programmed or not.
        EXPECT_EQ(b.contents(dut), bench::ExpectedContents(job.geometry.blocks, kLists[dut], map));
    }
    // Block 0 of DUT 1 holds image block 0 under its factory mark.
    std::vector<std::uint8_t> marked = b.imagePage(0, 0);
    marked[job.geometry.mainBytes] = 0x00;
    EXPECT_EQ(b.page(1, 0, 0), marked);
}

INSTANTIATE_TEST_SUITE_P(Ids, PinnedBlock0Job,
                         ::testing::Values(PinnedCase{254, false}, PinnedCase{228, true}),
                         [](const auto& i) { return "Id" + std::to_string(i.param.id); });

// After power-up every good block holds data; ID 254 erases exactly the blocks its translation
// gives for logical 0 to NumBlocksProgGet - 1, ID 228 every good block in the erase list.
TEST(PinnedBlock0Erase, OnlyId254LeavesTheBlocksBeyondItsMapAlone) {
    for (std::uint32_t id : {254u, 228u}) {
        SCOPED_TRACE(id);
        bench::SchemeJob job;
        job.schemeId = id;
        job.geometry.blocks = 64;
        job.geometry.imageBlocks = 64;
        job.geometry.maxBad = 4;
        job.bad = {{}, {0}, {3}, {5, 6, 60}};
        job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
        bench::SchemeBench b(job);
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
        std::vector<std::uint8_t> data(job.geometry.pageBytes(), 0x00);
        data[job.geometry.mainBytes] = 0xFF;  // a good mark
        for (unsigned dut = 0; dut < 4; ++dut)
            for (std::uint32_t blk = 0; blk < 64; ++blk)
                if (!IsBad(job.bad[dut], blk))
                    for (std::uint32_t p = 0; p < 2; ++p)
                        b.harness().die(dut).programPage(blk, p, data.data());
        ASSERT_EQ(b.harness().erase().rc, 0u) << b.harness().last();
        for (unsigned dut = 0; dut < 4; ++dut) {
            const std::vector<std::uint32_t> map = b.map(dut);
            ASSERT_EQ(map.size(), 60u);
            for (std::uint32_t blk = 0; blk < 64; ++blk) {
                if (IsBad(job.bad[dut], blk)) continue;
                const bool mapped = std::find(map.begin(), map.end(), blk) != map.end();
                EXPECT_EQ(b.blockErased(dut, blk), id == 228 || mapped)
                    << "dut " << dut << " block " << blk;
            }
        }
    }
}

// ID 254 keeps the base judgement but for its block-0 rule.
struct JudgeCase {
    const char* label;
    BlockList bad;  // DUT 0
    const char* line;  // nullptr: no report
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.label; }

class PinnedJudgement : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(PinnedJudgement, Id254ReportsAllButABadBlockZero) {
    const JudgeCase& c = GetParam();
    Geometry g;
    g.blocks = 64;
    g.imageBlocks = 64;
    g.maxBad = 4;
    SchemeUnit u(254, g,
                 {{"Required good block area: Start block", 0},
                  {"Required good block area: Number of blocks", 4}},
                 0x0F, {host::FailRule::answerAt(1, false)});
    const bool stop = u.powerUp({c.bad});
    EXPECT_EQ(stop, c.line != nullptr);
    if (c.line == nullptr) {
        EXPECT_TRUE(u.failReports().empty());
        return;
    }
    EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(), c.line), u.eventLog().end());
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinnedJudgement,
    ::testing::Values(JudgeCase{"Block0InArea", {0, 9}, nullptr},
                      JudgeCase{"Block2InArea", {0, 2},
                                "Bad block in Required good block area on Skt4"},
                      JudgeCase{"TooMany", {0, 9, 10, 11, 12},
                                "To many bad blocks on Skt4, need:6 blocks"}),
    [](const auto& i) { return std::string(i.param.label); });

// ---- ID 107 ------------------------------------------------------------------------------------

struct PrivateCase {
    const char* label;
    std::uint32_t spareBytes;
    std::map<std::string, std::uint32_t> settings;
    std::uint32_t count;  // NumBlocksProgGet; 0 with a refusal
    const char* refusal;
};

void PrintTo(const PrivateCase& c, std::ostream* os) { *os << c.label; }

class PrivateArea : public ::testing::TestWithParam<PrivateCase> {};

TEST_P(PrivateArea, InitializeTakesOrRefusesTheArea) {
    const PrivateCase& c = GetParam();
    Geometry g = bench::LargePage();
    g.spareBytes = c.spareBytes;
    g.imageBlocks = 2000;
    if (c.refusal == nullptr) {
        SchemeUnit u(107, g, c.settings);
        EXPECT_EQ(u->NumBlocksProgGet(), c.count);
        EXPECT_EQ(u->NumBlocksReadGet(), c.count);
        return;
    }
    host::HostThrow t = bench::Caught([&] { SchemeUnit u(107, g, c.settings); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, c.refusal);
}

// D = 1024, B = 20: at most 1004 private blocks.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateArea,
    ::testing::Values(
        PrivateCase{"Max", 64, {{"Blocks of Private Area", 1004}}, 1004, nullptr},
        PrivateCase{"OverMax", 64, {{"Blocks of Private Area", 1005}}, 0,
                    "the value of 'Blocks of Private Area' is over range!"},
        PrivateCase{"Missing", 64, {}, 0, "Missed Special Feature 'Blocks of Private Area'"},
        PrivateCase{"SmallPage", 16, {{"Blocks of Private Area", 100}}, 0,
                    "Only Large page devices supportted by this BBM now"}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(PrivateAreaJob, HundredPrivateBlocksOfATwoThousandBlockImage) {
    bench::SchemeJob job;
    job.schemeId = 107;
    job.geometry = bench::LargePage();
    job.geometry.imageBlocks = 2000;
    job.bad = {{}, {2}, {3, 7}, {99}};
    job.settings["Blocks of Private Area"] = 100;
    bench::SchemeBench b(job);
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const std::vector<std::uint32_t> good = bench::GoodBlocks(job.bad[dut], 100);
        EXPECT_EQ(b.map(dut), good);
        EXPECT_EQ(b.contents(dut),
                  bench::ExpectedContents(job.geometry.blocks, job.bad[dut], good));
    }
}

// ---- ID 203 ------------------------------------------------------------------------------------

Geometry Phoenix(std::uint32_t maxBad = 20) {
    Geometry g;
    g.maxBad = maxBad;
    return g;
}

struct PartitionCase {
    const char* label;
    std::map<std::string, std::uint32_t> settings;
    std::uint32_t allowance;    // partition 1
    std::uint32_t lastEnabled;  // in the program list
    std::uint8_t busWidth = 8;
};

void PrintTo(const PartitionCase& c, std::ostream* os) { *os << c.label; }

class PartitionTable : public ::testing::TestWithParam<PartitionCase> {};

TEST_P(PartitionTable, AllowanceAndProgramListFollowTheLength) {
    const PartitionCase& c = GetParam();
    Geometry g = Phoenix();
    g.busWidth = c.busWidth;
    SchemeUnit u(203, g, c.settings);
    auto* mgr = u.get();
    std::uint32_t enabledEnd = 0;
    bool contiguous = true;
    for (std::uint32_t blk = 0; blk < 1024; ++blk) {
        const bool on = u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, blk);
        if (on && enabledEnd != blk) contiguous = false;
        if (on) enabledEnd = blk + 1;
        EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_ERASE, blk));
    }
    EXPECT_TRUE(contiguous);
    EXPECT_EQ(enabledEnd, c.lastEnabled + 1);
    const std::string warning = "Warning: Mixed style for 16bit device has not been implemented "
                                "yet. Only support remapping function under 16bit mode.\n";
    EXPECT_EQ(u.host().eventLogContains(warning), c.busWidth == 16);
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(static_cast<BBMgr_PhoenixSkipType*>(mgr)->m_PartMaxBad[1], c.allowance);
    if (c.allowance >= g.maxBad) return;  // beyond B the base judgement speaks first
    // Below B the allowance shows in what power-up accepts: one bad block more is reported.
    BlockList bad;
    for (std::uint32_t k = 0; k < c.allowance; ++k) bad.push_back(100 + k);
    EXPECT_FALSE(u.powerUp({{}, bad}));
    EXPECT_TRUE(u.failReports().empty());
    bad.push_back(100 + c.allowance);
    EXPECT_FALSE(u.powerUp({{}, bad}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x02);
    EXPECT_TRUE(u.host().eventLogContains("Not enough blocks in partition 1 on skt 3 \n"));
}

// D = 1024, B = 20: the allowance is D - 8 - L below 20, else B; logical blocks to L + 3 enabled.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PartitionTable,
    ::testing::Values(
        PartitionCase{"L1000", {{"Phoenix FileSystem Partition Length", 1000}}, 16, 1003},
        PartitionCase{"L900", {{"Phoenix FileSystem Partition Length", 900}}, 20, 903},
        PartitionCase{"Default", {}, 20, 999},  // L = D - B - 8 = 996
        PartitionCase{"Longest", {{"Phoenix FileSystem Partition Length", 1016}}, 0, 1019},
        PartitionCase{"Bus16", {{"Phoenix FileSystem Partition Length", 1000}}, 16, 1003, 16}),
    [](const auto& i) { return std::string(i.param.label); });

// A partition 1 longer than D - 8 cannot be placed on any socket.
TEST(PartitionTableRefusal, LengthBeyondTheDeviceIsRefused) {
    for (std::uint32_t maxBad : {20u, 1020u}) {
        SCOPED_TRACE(maxBad);
        std::map<std::string, std::uint32_t> settings;
        if (maxBad == 20) settings["Phoenix FileSystem Partition Length"] = 1017;
        // B = 1020 leaves a default length below zero.
        host::HostThrow t = bench::Caught([&] { SchemeUnit u(203, Phoenix(maxBad), settings); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_NE(t.msg.find("Phoenix FileSystem Partition Length"), std::string::npos) << t.msg;
    }
}

// With B above D - 8 - L (and that at least 20) the allowance is B, yet more than D - 8 - L bad
// blocks in partition 1 would put the last enabled logical blocks past the device.
TEST(PartitionSpare, MoreBadBlocksThanSpareBlocksAreReportedWithinTheAllowance) {
    SchemeUnit u(203, Phoenix(40), {{"Phoenix FileSystem Partition Length", 990}},
                 0x0F, {host::FailRule::answerAt(1, false)});
    BlockList bad;
    for (std::uint32_t k = 0; k < 26; ++k) bad.push_back(200 + k);  // spare: 1024 - 8 - 990
    EXPECT_FALSE(u.powerUp({bad}));
    EXPECT_TRUE(u.failReports().empty());
    EXPECT_EQ(u.translate(993)[0], 1023u);  // L + 3 on the last block
    bad.push_back(300);
    EXPECT_FALSE(u.powerUp({bad}));  // the host's answer 0 is not used
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
    EXPECT_TRUE(u.host().eventLogContains("Not enough blocks in partition 1 on skt 4 \n"));
}

TEST(PartitionMap, EachPartitionSkipsItsOwnBadBlocks) {
    SchemeUnit u(203, Phoenix());
    ASSERT_FALSE(u.powerUp({{2, 9}, {}, {8, 1023}}));
    const std::uint32_t want0[] = {0, 1, 3, 4, 8, 10, 11};
    const std::uint32_t want2[] = {0, 1, 2, 3, 9, 10, 11};
    for (std::uint32_t k = 0; k < 7; ++k) {
        EXPECT_EQ(u.translate(k)[0], want0[k]) << k;
        EXPECT_EQ(u.translate(k)[1], k < 4 ? k : k + 4) << k;
        EXPECT_EQ(u.translate(k)[2], want2[k]) << k;
    }
    EXPECT_EQ(u.translate(1022)[2], 1028u);  // past the device: not checked
    host::HostThrow t = bench::Caught([&] { u.translate(1024); });
    EXPECT_EQ(t.code, 40u);
    EXPECT_TRUE(t.msg.empty()) << t.msg;
}

// Five bad blocks among 0-7 leave partition 0 three good blocks for its four logical blocks.
TEST(PartitionOverflow, ReportedWhateverTheHostAnswersAndPowerUpGoesOn) {
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        SchemeUnit u(203, Phoenix(), {}, 0x0F, {host::FailRule::answerAt(1, answer)});
        EXPECT_FALSE(u.powerUp({{}, {}, {1, 2, 3, 5, 6}}));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
        EXPECT_EQ(u.failReports()[0].mask, 0x04);
        EXPECT_EQ(u.failReports()[0].address, 0u);
        EXPECT_EQ(u.failReports()[0].value, 1u);
        EXPECT_TRUE(u.host().eventLogContains("Not enough blocks in partition 0 on skt 2 \n"));
    }
}

TEST(PartitionJob, FourSocketsEachOnTheirOwnMap) {
    bench::SchemeJob job;
    job.schemeId = 203;
    job.geometry = Phoenix();
    job.geometry.imageBlocks = 24;
    job.bad = {{}, {2, 9}, {0, 8}, {4, 5, 6, 7, 20}};
    job.settings["Phoenix FileSystem Partition Length"] = 16;  // logical 0-19 enabled
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const BlockList& bad = job.bad[dut];
        std::vector<std::uint32_t> place = bench::GoodBlocks(bad, 4);
        for (std::uint32_t blk : bench::GoodBlocks(bad, 16, 8)) place.push_back(blk);
        EXPECT_EQ(b.contents(dut), bench::ExpectedContents(job.geometry.blocks, bad, place));
    }
}

}  // namespace
