// FPGA self tests: a healthy FPGA passes and is left as found; stuck register and block-RAM bits
// are reported with the code of the failing register or memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/nand/api/rig.h"

namespace nandtest {
namespace {

constexpr unsigned kCmpData = 27;  // fault index of the compare-data register

// One set of stuck register bits and the failure code expected for it. Each stuck entry is
// register index, bit mask, and true for stuck at 1 or false for stuck at 0.
struct RegStuckCase {
    const char* name;
    std::vector<sim::FaultPlan::RegStuck> stuck;
    int code;  // 0 = passes
};

// Of register 9 only the low byte is tested, so the stuck bit 0x0100 must pass while 0x0004 fails
// with code 7. The last row has two faults and expects the code of the register checked later.
const RegStuckCase kRegCases[] = {
    {"CompareData", {{kCmpData, 0x0001, true}}, 1},
    {"SktAddr1", {{0, 0x8000, false}}, 2},
    {"SktAddr2", {{1, 0x0040, true}}, 3},
    {"SktAddr3", {{2, 0x0100, false}}, 4},
    {"SktAddr4", {{3, 0x0002, true}}, 5},
    {"DataOverride", {{7, 0x0800, false}}, 6},
    {"Reg9LowByte", {{9, 0x0004, true}}, 7},
    {"Reg9HighByteIgnored", {{9, 0x0100, true}}, 0},
    // Register 9 is checked after the override; its last pattern is always even, so a bit 0
    // stuck at 1 fails it in the final step too.
    {"LaterRegisterWins", {{7, 0x0800, false}, {9, 0x0001, true}}, 7},
};

class RegisterTest : public ::testing::TestWithParam<RegStuckCase> {};

TEST_P(RegisterTest, ReportsTheStuckRegister) {
    const RegStuckCase& c = GetParam();
    RigConfig cfg;
    // The faults must be in the configuration before the rig is built, because the rig takes its
    // own copy.
    for (const sim::FaultPlan::RegStuck& s : c.stuck)
        cfg.sim.faults.stuckReg(s.index, s.mask, s.one);
    Rig rig(cfg);
    const Outcome o = rig.init();
    if (c.code == 0) {
        EXPECT_FALSE(o.threw) << o.thrown.msg;
        return;
    }
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 32u);
    char msg[64];
    // The newline belongs to the expected text; the block-RAM message further down has none.
    std::snprintf(msg, sizeof msg, "FPGARegisterTest failed - code %d\n", c.code);
    EXPECT_EQ(o.thrown.msg, msg);
    EXPECT_FALSE(rig.debugContains("FPGATest_BRAM"));  // the block-RAM test does not run
}

INSTANTIATE_TEST_SUITE_P(Stuck, RegisterTest, ::testing::ValuesIn(kRegCases),
                         [](const ::testing::TestParamInfo<RegStuckCase>& i) {
                             // The case name becomes part of the test name, so it must be unique
                             // and use only letters, digits and underscores.
                             return i.param.name;
                         });

TEST(RegisterTest, LeavesTheRegistersAsFound) {
    Rig rig;
    const unsigned regs[] = {0, 1, 2, 3, 7, 9, kCmpData};
    // Each register gets a different value, 0x0A00 to 0x0A06, so restoring one register with
    // another's content would also be noticed. They are written before init() because the self
    // test runs inside Initialize.
    for (unsigned i = 0; i < 7; ++i) rig.sim().fpga().setReg(regs[i], 0x0A00 + i);
    ASSERT_FALSE(rig.init().threw);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_EQ(rig.sim().fpga().reg(regs[i]), 0x0A00 + i) << regs[i];
}

// The pattern start is kept between runs, so each run begins 1000 higher in 16 bits. A first write
// of 65000 is followed in the next run by 66000 - 65536 = 464.
TEST(RegisterTest, NextRunContinuesThePatterns) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    std::vector<std::uint32_t> writes;
    rig.sim().trace().setBusHook([&](const sim::TraceRecord& r) {
        if (r.kind == sim::TraceKind::RegWrite && r.addr == sim::addr::kCmpData)
            writes.push_back(r.value);
    });
    ASSERT_FALSE(rig.run([&] { rig.nand().FPGARegisterTest(); }).threw);
    ASSERT_FALSE(writes.empty());
    const std::uint32_t firstRun = writes.front();
    // Emptied so that front() is the first write of the second run.
    writes.clear();
    ASSERT_FALSE(rig.run([&] { rig.nand().FPGARegisterTest(); }).threw);
    // The hook refers to the local vector, which is destroyed before the rig. The rig's destructor
    // still restores hardware defaults, so the hook has to be gone by then.
    rig.sim().trace().setBusHook(nullptr);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), (firstRun + 1000) & 0xFFFF);
}

// One stuck block-RAM bit on a given FPGA and the expected code. The stuck fields are window
// offset, word index, bit mask and stuck level.
struct BramCase {
    const char* name;
    sim::FpgaConfig fpga;
    sim::FaultPlan::BramStuck stuck;
    int code;  // 0 = passes
};

// A code has to be read together with the configuration: 2 is the second buffer's counting phase
// on the accelerated FPGA but the page RAM's on the hyper-feed one. Revision 3 lacks the second
// buffer, so a fault in that window must go unnoticed.
const BramCase kBramCases[] = {
    // A stuck-at-1 bit shows in the counting phase; word 0 always counts 0, so a stuck-at-0
    // bit there is only seen by the patterns.
    {"PageBufferCounting", sim::FpgaConfig::accelerated(), {0x10000, 5, 0x1, true}, 1},
    {"PageBufferPattern", sim::FpgaConfig::accelerated(), {0x10000, 0, 0x10, false}, 50},
    {"AddressSets", sim::FpgaConfig::accelerated(), {0x12000, 1, 0x1, true}, 51},
    {"SecondBufferCounting", sim::FpgaConfig::accelerated(), {0x14000, 9, 0x1, true}, 2},
    {"SecondBufferPattern", sim::FpgaConfig::accelerated(), {0x14000, 0, 0x10, false}, 52},
    {"Revision3HasNoSecondBuffer", sim::FpgaConfig::accelerated(3), {0x14000, 9, 0x1, true}, 0},
    {"PageRamCounting", sim::FpgaConfig::hyperFeed(), {0x18000, 4000, 0x1, true}, 2},
    {"PageRamPattern", sim::FpgaConfig::hyperFeed(), {0x18000, 0, 0x10, false}, 3},
};

class BramTest : public ::testing::TestWithParam<BramCase> {};

// Runs the self test through init() and checks the reported code, then the clean-up, which has to
// happen after a failure too.
TEST_P(BramTest, ReportsTheStuckMemoryAndClearsIt) {
    const BramCase& c = GetParam();
    RigConfig cfg;
    cfg.sim.fpga = c.fpga;
    cfg.sim.faults.stuckBram(c.stuck.window, c.stuck.word, c.stuck.mask, c.stuck.one);
    Rig rig(cfg);
    const Outcome o = rig.init();
    if (c.code == 0) {
        EXPECT_FALSE(o.threw) << o.thrown.msg;
    } else {
        ASSERT_TRUE(o.threw);
        EXPECT_EQ(o.thrown.code, 32u);
        char msg[64];
        std::snprintf(msg, sizeof msg, "Reset to solve: BRAM failed - code %d", c.code);
        EXPECT_EQ(o.thrown.msg, msg);
    }
    // Whatever the outcome the memories are left cleared and the pattern buffer returned.
    const std::uint32_t page = sim::addr::kNandPage;
    // Word 17, byte offset 68, is in none of the fault cases, so a stuck-at-1 bit cannot make a
    // cleared memory read as nonzero. The address-set check uses word 2 for the same reason, as
    // its fault is in word 1.
    const std::uint32_t probe =
        c.fpga.isHyperFeed() ? page + 0x18000 + 4 * 17 : page + 0x10000 + 4 * 17;
    EXPECT_EQ(rig.read32(probe), 0u);
    EXPECT_EQ(rig.read32(sim::addr::kAddrSets + 4 * 2), 0u);
    EXPECT_TRUE(rig.host().leaks().empty());
    EXPECT_TRUE(rig.sim().checker().clean()) << rig.sim().checker().summary();
}

INSTANTIATE_TEST_SUITE_P(Stuck, BramTest, ::testing::ValuesIn(kBramCases),
                         [](const ::testing::TestParamInfo<BramCase>& i) { return i.param.name; });

TEST(BramTest, WithoutAPatternBufferEndsClearly) {
    RigConfig cfg;
    // The host's first allocation fails, which is the one for the pattern buffer. The test must
    // end with the host's code 545 and without a bus violation.
    cfg.host.mallocFailCalls = {1};
    Rig rig(cfg);
    const Outcome o = rig.init();
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 545u);
    EXPECT_TRUE(rig.sim().checker().clean()) << rig.sim().checker().summary();
}

// Initialize must succeed on an FPGA without an engine, leaving no register test in the debug log
// and making no host allocation at all.
TEST(SelfTests, RunOnlyWithAnEngine) {
    RigConfig cfg;
    cfg.sim.fpga = sim::FpgaConfig::standard();
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    EXPECT_FALSE(rig.debugContains("FPGARegisterTest"));
    EXPECT_EQ(rig.host().mallocCalls(), 0u);
}

}  // namespace
}  // namespace nandtest
