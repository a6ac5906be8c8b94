// Verify on the engine path against the block, chip and sector budgets, and the bit-error
// statistics posted at power-down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/nand/stdnand/stdnand_devices.h"
#include "tests/nand/stdnand/stdnand_scheme.h"

namespace stdnand_test {
namespace {

class Budgets : public ::testing::Test {
protected:
    void SetUp() override { FreshModuleState(); }
};

// The event-log lines of failing judgements, in order.
std::vector<std::string> FailLines(const host::Harness& h) {
    std::vector<std::string> out;
    for (const std::string& l : h.eventLog())
        if (l.rfind("Verify blk ", 0) == 0 && l.find(" - fail Skt") != std::string::npos)
            out.push_back(l);
    return out;
}

// Clears one set bit of the programmed page on one DUT, at the first byte from `from` on whose
// image byte has one; returns that byte (8-bit bus: bytes are bus words).
std::uint32_t DropBit(host::Harness& h, unsigned dut, std::uint32_t block, std::uint32_t page,
                      std::uint32_t from) {
    const std::vector<std::uint8_t> image = h.imagePage(block, page);
    std::uint32_t w = from;
    while (image[w] == 0) ++w;
    const std::uint16_t bit = static_cast<std::uint16_t>(image[w] & (0u - image[w]));
    h.die(dut).andWord(block, page, w, static_cast<std::uint16_t>(~bit));
    return w;
}

struct Flip {
    unsigned dut;
    std::uint32_t block, page;
    unsigned bits;
};

struct Report {
    std::uint8_t mask;
    std::uint32_t block, page;
};

struct BudgetCase {
    const char* name;
    int blockBudget;    // the scheme's TotallyErrorBitsAllowedInBlock (-1: no limit)
    std::uint32_t chip; // "Error bits allowed per chip" (0: not set)
    std::vector<Flip> flips;
    std::vector<Report> reports;
    std::vector<std::string> lines;
    std::vector<std::int32_t> chipLeft;  // per DUT after the verify; empty: not checked
};

class EngineBudgets : public Budgets, public ::testing::WithParamInterface<BudgetCase> {};

// Pages 0 and 1 carry the factory marks, so no flips there (power-down reads them again).
TEST_P(EngineBudgets, OnlyTheSocketsThatOverrunABudgetFail) {
    const BudgetCase& c = GetParam();
    Script().errorBitsPerBlock = c.blockBudget;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", kTestSchemeId)
        .setting("Error bits allowed in one page", 4);
    if (c.chip != 0) cfg.setting("Error bits allowed per chip", c.chip);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    for (const Flip& f : c.flips)
        h.sim().faults().flipBits(sim::Loc{f.dut, 0, f.block, f.page}, f.bits);
    EXPECT_EQ(h.verify(0, 4).rc, 0u) << Describe(h);  // the host goes on with the others
    ASSERT_EQ(h.failReports().size(), c.reports.size()) << Describe(h);
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
        EXPECT_EQ(h.failReports()[i].op, AlgorithmTypes::VERIFY);
        EXPECT_EQ(h.failReports()[i].mask, c.reports[i].mask) << i;
        EXPECT_EQ(h.failReports()[i].address, c.reports[i].page | (c.reports[i].block << 12)) << i;
    }
    EXPECT_EQ(FailLines(h), c.lines);
    for (std::size_t d = 0; d < c.chipLeft.size(); ++d)
        EXPECT_EQ(AsStdNand(h)->ChipErrBitsLeft(static_cast<int>(d)), c.chipLeft[d]) << d;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EngineBudgets,
    ::testing::Values(
        // DUT 3 spends 2 of 3 on page 2 and overruns on page 4; DUT 2 spends 2 only; block 3
        // starts with a fresh budget.
        BudgetCase{"BlockBudget",
                   3,
                   0,
                   {{3, 2, 2, 2}, {3, 2, 4, 2}, {2, 2, 4, 2}, {3, 3, 2, 3}},
                   {{0x8, 2, 4}},
                   {"Verify blk 2 page 4 - fail Skt1 (2 bit-errors) - "
                    "m_pdwErrorBitsAllowLeftInBlock left #1\n",
                    "Verify blk 2 page 4 - fail Skt1 (2 bit-errors, only 1 bit-errors left "
                    "allowed in this block)\n"},
                   {}},
        BudgetCase{"BlockBudgetZero",
                   0,
                   0,
                   {{1, 1, 5, 1}},
                   {{0x2, 1, 5}},
                   {"Verify blk 1 page 5 - fail Skt3 (1 bit-errors) - "
                    "m_pdwErrorBitsAllowLeftInBlock left #0\n",
                    "Verify blk 1 page 5 - fail Skt3 (1 bit-errors, only 0 bit-errors left "
                    "allowed in this block)\n"},
                   {}},
        // DUT 0 spends 2 of 3 in block 1 and overruns in block 2; DUT 1 spends 2 only.
        BudgetCase{"ChipBudget",
                   -1,
                   3,
                   {{0, 1, 2, 2}, {0, 2, 3, 2}, {1, 2, 3, 2}},
                   {{0x1, 2, 3}},
                   {"Verify blk 2 page 3 - fail Skt4 (2 bit-errors) - "
                    "m_pErrorBitsAllowLeftPerChip left #1\n"},
                   {-1, 1, 3, 3}},
        // Both budgets at once: DUT 2 overruns its chip, DUT 3 its block, on one page.
        BudgetCase{"BlockAndChipBudgets",
                   2,
                   3,
                   {{2, 1, 3, 2}, {2, 2, 3, 2}, {3, 2, 3, 3}},
                   {{0xC, 2, 3}},
                   {"Verify blk 2 page 3 - fail Skt2 (2 bit-errors) - "
                    "m_pErrorBitsAllowLeftPerChip left #1\n",
                    "Verify blk 2 page 3 - fail Skt1 (3 bit-errors) - "
                    "m_pdwErrorBitsAllowLeftInBlock left #2\n",
                    "Verify blk 2 page 3 - fail Skt1 (3 bit-errors, only 2 bit-errors left "
                    "allowed in this block)\n"},
                   {3, 3, -1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Budgets, TheChipBudgetRunsDownAcrossVerifiesUntilPowerUp) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", 0)
        .setting("Error bits allowed in one page", 4)
        .setting("Error bits allowed per chip", 3);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    h.sim().faults().flipBits(sim::Loc{1, 0, 3, 6}, 2);
    EXPECT_EQ(h.verify(0, 4).rc, 0u);
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
    EXPECT_EQ(h.verify(0, 4).rc, 0u);  // the same 2 bits again: 4 of 3
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].mask, 0x2);
    EXPECT_EQ(h.failReports()[0].address, 6u | (3u << 12));
    ASSERT_EQ(h.powerDown().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    EXPECT_EQ(AsStdNand(h)->ChipErrBitsLeft(1), 3);
    EXPECT_EQ(h.verify(0, 4).rc, 0u);
    EXPECT_EQ(h.failReports().size(), 1u) << Describe(h);  // nothing new
}

// "Error bits allowed per sector" 1 on the FPGA with the third block-RAM window: DUT 1 has two
// bit errors in sector 2, DUT 2 one in sector 0 and one in sector 3, within a page allowance of 8.
TEST_F(Budgets, ASectorOverItsAllowanceFailsItsSocketAlone) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", 0)
        .setting("Error bits allowed in one page", 8)
        .setting("Error bits allowed per sector", 1);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    DropBit(h, 1, 2, 4, 1100);
    DropBit(h, 1, 2, 4, 1300);
    DropBit(h, 2, 2, 4, 100);
    DropBit(h, 2, 2, 4, 1700);
    EXPECT_EQ(h.verify(0, 4).rc, 0u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(h.failReports()[0].mask, 0x2);
    EXPECT_EQ(h.failReports()[0].address, 4u | (2u << 12));
    const std::vector<std::string> log = LogFrom(h, "Verify blk 2 page 4 sector");
    ASSERT_FALSE(log.empty()) << Describe(h);
    EXPECT_EQ(log[0],
              "Verify blk 2 page 4 sector 2 - fail Skt3 (2 bit-errors)- "
              "ErrBitsAllowedPerSector 1\n");
    EXPECT_EQ(FailLines(h).size(), 1u) << Describe(h);  // one line, for DUT 1's sector only
    EXPECT_EQ(AsStdNand(h)->BitErrStat(2, 2), 1u);       // both judged pages counted
    EXPECT_EQ(AsStdNand(h)->BitErrStat(1, 2), 1u);
}

TEST_F(Budgets, WithoutASectorAllowanceTheSameErrorsPass) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", 0).setting("Error bits allowed in one page", 8);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    DropBit(h, 1, 2, 4, 1100);
    DropBit(h, 1, 2, 4, 1300);
    EXPECT_EQ(h.verify(0, 4).rc, 0u) << Describe(h);
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
    EXPECT_EQ(AsStdNand(h)->BitErrStat(1, 2), 1u);
}

// ---------------------------------------------------------------------------------------------
// Statistics at power-down

struct StatsCase {
    const char* name;
    bool debugToLog;  // "Debug Messages in Eventlog"
};

class BitErrorStatistics : public Budgets, public ::testing::WithParamInterface<StatsCase> {};

TEST_P(BitErrorStatistics, ArePostedPerSocketAtPowerDownAndClearedAtPowerUp) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", 0).setting("Error bits allowed in one page", 4);
    if (GetParam().debugToLog) cfg.setting("Debug Messages in Eventlog", 1);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    // DUT 0: two pages with 1; DUT 1: one with 3; DUT 2: one with 5 (failed, not counted);
    // DUT 3: one with 4 and one with 2.
    h.sim().faults()
        .flipBits(sim::Loc{0, 0, 1, 2}, 1)
        .flipBits(sim::Loc{0, 0, 3, 7}, 1)
        .flipBits(sim::Loc{1, 0, 2, 2}, 3)
        .flipBits(sim::Loc{2, 0, 2, 5}, 5)
        .flipBits(sim::Loc{3, 0, 0, 5}, 4)
        .flipBits(sim::Loc{3, 0, 3, 3}, 2);
    EXPECT_EQ(h.verify(0, 4).rc, 0u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].mask, 0x4);
    h.sim().faults().flips.clear();
    ASSERT_EQ(h.powerDown().rc, 0u);
    std::vector<std::string> posted;
    for (const std::string& l : h.eventLog())
        if (l.rfind("BitErrors Skt", 0) == 0) posted.push_back(l);
    if (!GetParam().debugToLog) {
        EXPECT_TRUE(posted.empty());
        return;
    }
    const std::vector<std::string> want = {
        "BitErrors Skt4-> 1:002 2:000 3:000 4:000\n",
        "BitErrors Skt3-> 1:000 2:000 3:001 4:000\n",
        "BitErrors Skt2-> 1:000 2:000 3:000 4:000\n",
        "BitErrors Skt1-> 1:000 2:001 3:000 4:001\n",
    };
    EXPECT_EQ(posted, want);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.powerDown().rc, 0u);
    posted.clear();
    for (const std::string& l : h.eventLog())
        if (l.rfind("BitErrors Skt", 0) == 0) posted.push_back(l);
    ASSERT_EQ(posted.size(), 8u);
    for (std::size_t i = 4; i < 8; ++i)
        EXPECT_EQ(posted[i], "BitErrors Skt" + std::to_string(8 - i) +
                                 "-> 1:000 2:000 3:000 4:000\n");
}

INSTANTIATE_TEST_SUITE_P(Settings, BitErrorStatistics,
                         ::testing::Values(StatsCase{"DebugInEventLog", true},
                                           StatsCase{"Quiet", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stdnand_test
