// Read, blank check, Program and Verify on the Hyper-Feed engine, and the OTP area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/nand/stdnand/stdnand_devices.h"
#include "tests/nand/stdnand/stdnand_scheme.h"

namespace stdnand_test {
namespace {

// Clears the module state before each test body. SetUp runs once per test and not once per loop
// pass, so tests that walk through several variants call FreshModuleState themselves at the top of
// the loop.
class Reading : public ::testing::Test {
protected:
    void SetUp() override { FreshModuleState(); }
};

// Programs eight blocks, then reads them back once per socket and compares each result with the
// logical image. Under scheme 1 the two planted bad blocks must not show: the data has to come
// back in logical order, with no gap and no shift.
TEST_F(Reading, EachSocketReadsBackTheLogicalImage) {
    for (std::uint32_t scheme : {0u, 1u}) {
        FreshModuleState();
        TestDevice dev(Kind::Small8);
        host::HarnessConfig cfg = dev.config(0xF116, 6, 16);
        cfg.setting("Bad block handling type", scheme);
        if (scheme == 1) cfg.sim.faults.factoryBadBlock(1, 2).factoryBadBlock(2, 5);
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u);
        ASSERT_EQ(h.program(0, 8).rc, 0u) << Describe(h);
        const std::vector<std::uint8_t> want = h.config().image.bytes(0, 8 * dev.blockBytes());
        for (int dut = 0; dut < 4; ++dut) {
            // The read buffer holds the data of one socket, so the socket is chosen before each
            // read. The change works on the running harness, without a new power-up.
            h.host().config().singleDut = dut;
            ASSERT_EQ(h.read(0, 8).rc, 0u) << Describe(h);
            EXPECT_TRUE(h.readBack() == want) << "scheme " << scheme << " dut " << dut;
        }
        EXPECT_EQ(h.powerDown().rc, 0u);
        EXPECT_TRUE(h.failReports().empty()) << Describe(h);
    }
}

// Blocks 64 and 65 are part of the 66-block image but lie past the blocks the scheme hands out.
// The read has to succeed all the same and leave 0xFF in both blocks of the buffer.
TEST_F(Reading, AReadWindowBeyondTheSchemeReadsNothingButStillNotifies) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0x0008, 0, 66);
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    // Tracing starts after initialize and power-up, so their bus cycles do not count towards the
    // limit below.
    h.trace().enable(true);
    EXPECT_EQ(h.read(64, 2).rc, 0u) << Describe(h);
    EXPECT_TRUE(h.readBack() == std::vector<std::uint8_t>(2 * dev.blockBytes(), 0xFF));
    std::size_t dataOut = 0;
    for (const auto& r : h.trace().forSocket(3))
        if (r.kind == sim::TraceKind::DataOut) ++dataOut;
    // A single page holds 2112 bytes, so even one page read by mistake would go far beyond this
    // limit.
    EXPECT_LT(dataOut, 100u);  // status polls of the closing reset only
}

// ---------------------------------------------------------------------------------------------
// Blank check

struct BlankCase {
    const char* name;
    std::uint16_t fpga;
    std::uint8_t revision;
    // Half-level rows use 50 here. The setting is left out of the configuration for 0, so those
    // rows run with the default.
    std::uint32_t verifyLevel;  // 0 = not set
    // The page of block 4 on socket 2 in which the test clears one bit.
    std::uint32_t dirtyPage;
    // Whether the second blank check has to report that bit. A false row expects rc 0 and no
    // report.
    bool found;
    std::uint32_t wordInAddress;  // the word index added on the plain path
};

class BlankCheck : public Reading, public ::testing::WithParamInterface<BlankCase> {};

// Erases and checks the devices first, so that a failure in the second check can come only from
// the bit planted between the two. The fpga and revision of the row decide whether the plain path
// or the engine does the check.
TEST_P(BlankCheck, FindsOneProgrammedSpareBitWithItsAddress) {
    const BlankCase& c = GetParam();
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(c.fpga, c.revision, 4);
    cfg.setting("Bad block handling type", 0);
    if (c.verifyLevel) cfg.setting("Verify Level", c.verifyLevel);
    // This rule turns the reported failure into the end of the run with rc 3. Without a rule, one
    // failing socket is reported and the check still ends with 0, as the scheme test further down
    // shows.
    cfg.host.failRules = {host::FailRule{0, AlgorithmTypes::BLANKCHECK, 0, 0}};
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.erase().rc, 0u);
    ASSERT_EQ(h.blankCheck().rc, 0u) << Describe(h);
    // 0xFE clears bit 0 alone. Column 2048 is the first spare byte, so the dirt sits at column
    // 2058, outside the main data.
    h.die(2).andWord(4, c.dirtyPage, 2048 + 10, 0xFE);
    const host::OpResult r = h.blankCheck();
    if (!c.found) {
        EXPECT_EQ(r.rc, 0u) << Describe(h);
        EXPECT_TRUE(h.failReports().empty());
        return;
    }
    EXPECT_EQ(r.rc, 3u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    const host::FailReport& f = h.failReports()[0];
    EXPECT_EQ(f.op, AlgorithmTypes::BLANKCHECK);
    // One bit per socket: die 2 gives 1 << 2 = 0x4.
    EXPECT_EQ(f.mask, 0x4);
    // The page sits in the low bits and the block starts at bit 12. For page 6 of block 4 that is
    // 6 + 16384 = 16390, which is what the engine reports. The plain path adds the word index 2058
    // and reports 18448.
    EXPECT_EQ(f.address, (c.dirtyPage | (4u << 12)) + c.wordInAddress);
    EXPECT_EQ(f.value, 0xFFFF);
}

// The half-level rows pin down a difference between the paths: at level 50 the engine finds dirt
// on page 3 but not on page 6, while the plain path still finds page 6. The row name becomes the
// test's suffix, so it must be unique and made of characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Rows, BlankCheck,
    ::testing::Values(BlankCase{"Standard", 0x0008, 0, 0, 6, true, 2058},
                      BlankCase{"Engine", 0xF116, 6, 0, 6, true, 0},
                      BlankCase{"EngineHalfLevelMissesPage6", 0xF116, 6, 50, 6, false, 0},
                      BlankCase{"EngineHalfLevelChecksPage3", 0xF116, 6, 50, 3, true, 0},
                      BlankCase{"StandardHalfLevelChecksAll", 0x0008, 0, 50, 6, true, 2058}),
    [](const auto& info) { return std::string(info.param.name); });

// Dirt on a socket that the scheme leaves out of a block must go unnoticed, and dirt on a socket
// it includes must still be found. Both are run on the plain path and on the engine.
TEST_F(Reading, ASchemeTakingPartChoosesTheSocketsOfEachBlock) {
    for (std::uint16_t fpga : {std::uint16_t{0x0008}, std::uint16_t{0xF116}}) {
        FreshModuleState();
        Script().disturbBlankCheck = true;
        // One socket mask per block. 0x0F has all four sockets checked, and the two lines below
        // narrow blocks 4 and 6.
        Script().blankSockets.assign(64, 0x0F);
        Script().blankSockets[4] = 0x1;  // only DUT 0 checked in block 4
        Script().blankSockets[6] = 0x0;  // block 6 not checked at all
        TestDevice dev(Kind::Small8);
        host::HarnessConfig cfg = dev.config(fpga, fpga == 0x0008 ? 0 : 6, 4);
        cfg.setting("Bad block handling type", kTestSchemeId);
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u);
        // The dirt is on page 1, although the test scheme answers per socket for page 0 only. The
        // checks below therefore hold only if the answer for page 0 decides the sockets of the
        // whole block.
        h.die(2).andWord(4, 1, 7, 0x00);
        h.die(3).andWord(6, 1, 7, 0x00);
        EXPECT_EQ(h.blankCheck().rc, 0u) << Describe(h);
        EXPECT_TRUE(h.failReports().empty()) << Describe(h);
        // Block 5 still has mask 0x0F, so this one must be reported, with mask 1 << 1 = 0x2. The
        // dirt in blocks 4 and 6 is still there and must stay silent, which is why exactly one
        // report is expected.
        h.die(1).andWord(5, 1, 7, 0x00);
        EXPECT_EQ(h.blankCheck().rc, 0u) << Describe(h);
        ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
        EXPECT_EQ(h.failReports()[0].mask, 0x2);
    }
}

// A stop request in the middle of the check must end it with rc 1 before it reaches the dirty
// block, so no failure may be reported.
TEST_F(Reading, BlankCheckOnThePlainPathStopsBetweenBlocks) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.erase().rc, 0u);
    h.die(1).andWord(10, 0, 0, 0x00);  // a dirty block past the stop
    // The count is relative to the calls already made by initialize, power-up and erase, so the
    // stop falls on the third event call of the blank check. An absolute number would break
    // whenever those steps changed.
    h.host().config().sysEvtStopCall = h.host().sysEvtCalls() + 3;
    EXPECT_EQ(h.blankCheck().rc, 1u);
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
}

TEST_F(Reading, BlankCheckOnTheEngineStopsBeforeAnyBlock) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    // The engine is stopped at the first event call, where the plain path above is stopped at the
    // third. The result code is the same, 1.
    h.host().config().sysEvtStopCall = h.host().sysEvtCalls() + 1;
    EXPECT_EQ(h.blankCheck().rc, 1u);
}

// ---------------------------------------------------------------------------------------------
// Hyper-Feed

class HyperFeed : public Reading {
protected:
    // The 16 blocks match the window (0, 16) that most of these tests pass to program and verify.
    // Scheme 0 keeps bad block handling out of the way, and tests that need another scheme
    // overwrite the setting on the returned copy.
    host::HarnessConfig Bench(TestDevice& dev) {
        host::HarnessConfig cfg = dev.config(0xF117, 2, 16);
        cfg.setting("Bad block handling type", 0);
        cfg.hyperFeedWindows = true;
        return cfg;
    }
};

TEST_F(HyperFeed, ProgramAndVerifyOfAWindowMatchThePlainPath) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.traceCycles = false;
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 16).rc, 0u) << Describe(h);
    // Data alone cannot tell which path wrote it. This message and the one after verify prove that
    // the Hyper-Feed routines ran, and the block range shows that one call covered the window.
    EXPECT_TRUE(h.debugContains("StdNand::Program_HF() blk 0 to 15"));
    ASSERT_EQ(h.verify(0, 16).rc, 0u) << Describe(h);
    EXPECT_TRUE(h.debugContains("StdNand::Verify _HF() blk 0 to 15"));
    // Compares the device content itself with the image, so an error that program and verify share
    // cannot hide.
    for (unsigned dut = 0; dut < 4; ++dut)
        for (std::uint32_t b = 0; b < 16; ++b)
            for (std::uint32_t p : {0u, 5u, 7u}) ASSERT_EQ(h.page(dut, b, p), h.imagePage(b, p));
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
}

// The image data arrives as one continuous stream. The data of a disabled block must still be
// taken from it, or block 6 would receive the data meant for block 5 and each later block would be
// shifted too.
TEST_F(HyperFeed, ABlockLeftOutStillAdvancesTheStream) {
    TestDevice dev(Kind::Small8);
    host::Harness h(Bench(dev));
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    // Verify follows the same list: it passes below although block 5 stays erased.
    h.host().BlockEnableSet(BLOCK_LIST_PROGRAM, 5, false);
    ASSERT_EQ(h.program(0, 16).rc, 0u) << Describe(h);
    ASSERT_EQ(h.verify(0, 16).rc, 0u) << Describe(h);
    for (unsigned dut = 0; dut < 4; ++dut) {
        EXPECT_TRUE(h.blockErased(dut, 5));
        // Block 6 is the first one after the gap and block 15 the last of the window, so a shift
        // would show in either.
        EXPECT_EQ(h.page(dut, 6, 0), h.imagePage(6, 0));
        EXPECT_EQ(h.page(dut, 15, 7), h.imagePage(15, 7));
    }
    // A shifted program would now fail the verify of a shifted block.
    h.die(0).andWord(6, 0, 0, 0x00);
    h.host().config().failRules = {};
    EXPECT_EQ(h.verify(0, 16).rc, 0u);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    // Page 0 of block 6 gives 6 << 12 = 24576. A report at another block would mean that stream
    // and device position had drifted apart.
    EXPECT_EQ(h.failReports()[0].address, 6u << 12);
}

// Runs the same program failure twice, first with a host that goes on and then with one that
// answers stop. The stop changes the result code from 0 to 6 but does not cut the pass short.
TEST_F(HyperFeed, AFailingPageIsReportedAndAStopAnswerFailsTheFirstPass) {
    for (bool stop : {false, true}) {
        FreshModuleState();
        TestDevice dev(Kind::Small8);
        host::HarnessConfig cfg = Bench(dev);
        // The location names socket 1, block 3, page 2. It comes back below as mask 1 << 1 = 0x2
        // and address 2 + 12288 = 12290.
        cfg.sim.faults.failProgram(sim::Loc{1, 0, 3, 2});
        if (stop)
            cfg.host.failRules = {host::FailRule{0, AlgorithmTypes::PROGRAM, 0, 0, false, true}};
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u);
        EXPECT_EQ(h.program(0, 16).rc, stop ? 6u : 0u) << Describe(h);
        ASSERT_GE(h.failReports().size(), 1u) << Describe(h);
        EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::PROGRAM);
        EXPECT_EQ(h.failReports()[0].mask, 0x2);
        EXPECT_EQ(h.failReports()[0].address, 2u | (3u << 12));
        EXPECT_EQ(h.page(0, 15, 7), h.imagePage(15, 7));  // the first pass ran to the end
    }
}

// This verify follows the program within the same power-up, so it is not a first pass. The stop
// answer ends it with 11 after one report.
TEST_F(HyperFeed, AVerifyFailureAnsweredStopEndsWith11) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.host.failRules = {host::FailRule{0, AlgorithmTypes::VERIFY, 0, 0}};
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 16).rc, 0u) << Describe(h);
    // The bit is flipped after programming, so program succeeds and only verify can see it. Socket
    // 2, block 9, page 4 gives mask 0x4 and address 4 + 36864 = 36868.
    h.sim().faults().flipBits(sim::Loc{2, 0, 9, 4}, 1);
    EXPECT_EQ(h.verify(0, 16).rc, 11u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u);
    EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(h.failReports()[0].mask, 0x4);
    EXPECT_EQ(h.failReports()[0].address, 4u | (9u << 12));
}

// Two errors in different blocks show that the pass continues: block 12 is reported even though
// the host has already answered stop for block 9. The code 11 is held back until the end.
TEST_F(HyperFeed, AFirstPassVerifyGoesOnPastAStopAnswerAndEndsWith11) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.host.failRules = {host::FailRule{0, AlgorithmTypes::VERIFY, 0, 0, false, true}};
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 16).rc, 0u) << Describe(h);
    // A new power-up forgets the stream position: the verify is a first pass of its own.
    ASSERT_EQ(h.powerDown().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    h.sim().faults().flipBits(sim::Loc{2, 0, 9, 4}, 1);
    h.sim().faults().flipBits(sim::Loc{1, 0, 12, 2}, 1);
    EXPECT_EQ(h.verify(0, 16).rc, 11u) << Describe(h);
    // The reports come in stream order, block 9 before block 12, whatever the socket numbers are.
    ASSERT_EQ(h.failReports().size(), 2u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(h.failReports()[0].mask, 0x4);
    EXPECT_EQ(h.failReports()[0].address, 4u | (9u << 12));
    EXPECT_EQ(h.failReports()[1].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(h.failReports()[1].mask, 0x2);
    EXPECT_EQ(h.failReports()[1].address, 2u | (12u << 12));
}

// The counterpart without a fail rule: the error is still reported, but the host goes on, so the
// result stays 0. A caller has to look at the reports and not just at the code.
TEST_F(HyperFeed, AFirstPassVerifyWhoseFailureTheHostGoesOnWithEndsWith0) {
    TestDevice dev(Kind::Small8);
    host::Harness h(Bench(dev));
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 16).rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerDown().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    h.sim().faults().flipBits(sim::Loc{2, 0, 9, 4}, 1);
    EXPECT_EQ(h.verify(0, 16).rc, 0u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].mask, 0x4);
    EXPECT_EQ(h.failReports()[0].address, 4u | (9u << 12));
}

// The scheme has only 56 blocks to give while the window holds 64. The remaining eight are
// streamed for the CRC and must not be written to a device.
TEST_F(HyperFeed, AFirstPassStreamsTheRestOfTheWindowWhenTheSchemeEndsEarly) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF117, 2, 64);
    cfg.setting("Bad block handling type", 1);  // Skip: 56 blocks of 64
    cfg.hyperFeedWindows = true;
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 64).rc, 0u) << Describe(h);
    EXPECT_TRUE(h.debugContains("StdNand::Program_HF() blk 56 to 63 - Calc CRC"));
    // Block 55 is the last one the scheme hands out and block 56 the first it does not, so the two
    // checks sit on either side of the boundary.
    EXPECT_EQ(h.page(3, 55, 7), h.imagePage(55, 7));
    EXPECT_TRUE(h.blockErased(3, 56));
    ASSERT_EQ(h.verify(0, 64).rc, 0u) << Describe(h);
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
}

// A first pass that leaves a block part-way on a per-socket page still streams the rest of that
// block and of the window, reports the window's end, and ends with the operation's own code.
struct LeftEarlyCase {
    const char* name;
    // Chooses the operation under test. A verify row needs a program and a new power-up first.
    bool verify;
    std::uint32_t rc;
    // The block expected in the first report. For a verify row it is also where the bit is
    // flipped.
    std::uint32_t failBlock;
    // Used by verify rows only. It is the page with the flipped bit and also the one the scheme
    // hands out per socket.
    std::uint32_t failPage;
};

class HyperFeedLeftEarly : public HyperFeed, public ::testing::WithParamInterface<LeftEarlyCase> {};

TEST_P(HyperFeedLeftEarly, StreamsTheWholeWindowAndEndsWithTheOperationsCode) {
    const LeftEarlyCase& c = GetParam();
    Script().perDutPages = true;
    // The scheme writes its own bytes into the page, which fills the window the engine streams
    // from. Without this, per-socket pages are refused with error 552, as a test below shows.
    Script().perDutBuildsInWindow = true;
    if (c.verify) {  // the failing page alone is handed out per socket
        Script().perDutNullPage = static_cast<int>(c.failPage);
        Script().perDutOnThatPageOnly = true;
    }
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.setting("Bad block handling type", kTestSchemeId);
    const int op = c.verify ? AlgorithmTypes::VERIFY : AlgorithmTypes::PROGRAM;
    cfg.host.failRules = {host::FailRule{0, op, 0, 0, false, true}};
    // Socket 1 stays busy from its first program on, so the failure falls in block 0, the block
    // the program row expects.
    if (!c.verify) cfg.sim.faults.stuckBusy(sim::Loc{1}, sim::OpKind::Program);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    if (c.verify) {
        ASSERT_EQ(h.program(0, 16).rc, 0u) << Describe(h);
        ASSERT_EQ(h.powerDown().rc, 0u);  // the verify becomes a first pass of its own
        ASSERT_EQ(h.powerUp().rc, 0u);
        h.sim().faults().flipBits(sim::Loc{2, 0, c.failBlock, c.failPage}, 1);
    }
    const host::OpResult r = c.verify ? h.verify(0, 16) : h.program(0, 16);
    ASSERT_FALSE(r.threw) << r.thrown.msg << Describe(h);
    EXPECT_EQ(r.rc, c.rc) << Describe(h);
    ASSERT_GE(h.failReports().size(), 1u);
    // Masks off the low 12 bits so that only the block is compared. For the verify row that leaves
    // 2 << 12 = 8192.
    EXPECT_EQ(h.failReports()[0].address & ~0xFFFu, c.failBlock << 12);
    char line[80];
    // "Verify " keeps its trailing blank, because the message reads "Verify _HF". The verify row
    // looks for "StdNand::Verify _HF() blk 2 to 15 - Calc CRC".
    std::snprintf(line, sizeof line, "StdNand::%s_HF() blk %u to 15 - Calc CRC",
                  c.verify ? "Verify " : "Program", c.failBlock);
    EXPECT_TRUE(h.debugContains(line)) << Describe(h);
    // The window's end, as a run that passes reports it: the loads after the 8192 bytes the
    // seek put into page RAM.
    const std::string report =
        "MassStorageCtrl(2,1," + std::to_string(16ull * dev.blockBytes() - 8192u) + ",0)";
    // Looks for the exact text among the host's recorded calls, so a report with any other length
    // does not count.
    EXPECT_NE(std::find(h.host().calls().begin(), h.host().calls().end(), report),
              h.host().calls().end())
        << report;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HyperFeedLeftEarly,
    ::testing::Values(LeftEarlyCase{"ProgramBusyAnsweredStop", false, 6, 0, 0},
                      LeftEarlyCase{"VerifyAnsweredStop", true, 11, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HyperFeed, ABlockTooSmallForTheLoadUnitsIsRefused) {
    TestDevice dev(Kind::Small8);
    // Two pages of 2112 bytes make 4224, which is 8 units of 512 and 128 bytes over. The change
    // has to come before config(), which is called on this device.
    dev.params.pages_per_block = 2;  // 4224 bytes: below 8192 and not whole 512-byte units
    host::HarnessConfig cfg = dev.config(0xF117, 2, 8);
    cfg.setting("Bad block handling type", 0);
    cfg.hyperFeedWindows = true;
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    const host::OpResult r = h.program(0, 8);
    // The refusal arrives as an exception that the harness catches and records, so the test looks
    // at threw and not at rc.
    ASSERT_TRUE(r.threw) << Describe(h);
    EXPECT_EQ(r.thrown.code, 32u);
    EXPECT_EQ(r.thrown.msg, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
}

TEST_F(HyperFeed, ASchemeThatHandsOutItsOwnPageIsRefused) {
    // Per-socket pages without perDutBuildsInWindow: the scheme changes the mode but writes no
    // bytes of its own.
    Script().perDutPages = true;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.setting("Bad block handling type", kTestSchemeId);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    // Per-socket pages are the image's own here, so the pseudo window stays unfilled.
    const host::OpResult r = h.program(0, 2);
    ASSERT_TRUE(r.threw) << Describe(h);
    EXPECT_EQ(r.thrown.code, 552u);
    EXPECT_EQ(r.thrown.msg, "HF not compatible with this BBM\n");
}

// ---------------------------------------------------------------------------------------------
// OTP area

class Otp : public Reading {
protected:
    // The image has 66 blocks: 0 to 63 are the main array, and 64 and 65 stand for the two OTP
    // sectors. Revision 6 goes with the engine and revision 0 with fpga 0x0008.
    host::HarnessConfig Bench(TestDevice& dev, std::uint16_t fpga = 0xF116) {
        host::HarnessConfig cfg = dev.config(fpga, fpga == 0x0008 ? 0 : 6, 66);
        cfg.setting("Bad block handling type", 0);
        return cfg;
    }
};

// The OTP sectors' positions come from the sector groups or from a record listing every index.
class OtpSectors : public Otp, public ::testing::WithParamInterface<Kind> {};

// Takes the sectors through a full cycle: blank, programmed, verified, read, and then no longer
// blank. Both kinds of description must lead to the same OTP pages, so the expectations do not
// depend on the parameter.
TEST_P(OtpSectors, BlankCheckProgramVerifyAndReadTheOtpSectors) {
    TestDevice dev(GetParam());
    host::HarnessConfig cfg = Bench(dev);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    ASSERT_EQ(h.blankCheck().rc, 0u) << Describe(h);
    EXPECT_TRUE(h.debugContains("StdNand::BlankCheckOTP()"));

    std::vector<std::uint8_t> buf;
    ImagePageInfo ipi = h.window(64, 2, buf);
    ASSERT_EQ(h.program(ipi).rc, 0u) << Describe(h);
    // The sectors lie back to back in the image from the start of block 64, 512 bytes each. Sector
    // 1 thus begins at offset 512 and not at the start of block 65.
    const std::vector<std::uint8_t> sector0 = h.config().image.bytes(64ull * dev.blockBytes(), 512);
    const std::vector<std::uint8_t> sector1 =
        h.config().image.bytes(64ull * dev.blockBytes() + 512, 512);
    for (unsigned dut = 0; dut < 4; ++dut) {
        std::vector<std::uint8_t> otp(dev.pageBytes());
        // Reads the OTP area straight from the simulated die, so the result does not rest on the
        // read code under test. Sector 0 belongs in page 2 and sector 1 in page 3.
        h.die(dut).readOtp(0, 2, otp.data());
        EXPECT_TRUE(std::equal(sector0.begin(), sector0.end(), otp.begin())) << dut;
        h.die(dut).readOtp(0, 3, otp.data());
        EXPECT_TRUE(std::equal(sector1.begin(), sector1.end(), otp.begin())) << dut;
    }
    ipi = h.window(64, 2, buf);
    EXPECT_EQ(h.verify(ipi).rc, 0u) << Describe(h);

    std::vector<std::uint8_t> readBuf;
    ImagePageInfo rd = h.window(64, 2, readBuf, true);
    // One socket is chosen because the read buffer takes the data of a single device.
    h.host().config().singleDut = 1;
    ASSERT_EQ(h.read(rd).rc, 0u) << Describe(h);
    EXPECT_TRUE(std::equal(sector0.begin(), sector0.end(), readBuf.begin()));
    EXPECT_TRUE(std::equal(sector1.begin(), sector1.end(), readBuf.begin() + 512));
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);

    EXPECT_EQ(h.blankCheck().rc, 3u);  // every socket fails: the host answers stop
    ASSERT_FALSE(h.failReports().empty());
    EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::BLANKCHECK);
    // The upper limit allows for image data that begins with 0xFF: such bytes look blank, so the
    // first failing word may be any of the sector's 512.
    EXPECT_GE(h.failReports()[0].address, 2u);  // page 2 of block 0, column 0, plus the word
    EXPECT_LT(h.failReports()[0].address, 2u + 512u);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, OtpSectors, ::testing::Values(Kind::Otp8, Kind::OtpList8),
                         [](const auto& info) {
                             return std::string(info.param == Kind::Otp8 ? "Groups" : "Record");
                         });

// Two limits of the window: one that holds no OTP sector leaves the OTP area erased, and one that
// cuts a sector short is refused with error 40.
TEST_F(Otp, ASectorOutsideTheWindowIsLeftAloneAndOnePastItsEndIsRefused) {
    TestDevice dev(Kind::Otp8);
    host::Harness h(Bench(dev));
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    std::vector<std::uint8_t> buf;
    ImagePageInfo ipi = h.window(0, 4, buf);  // sectors 0-3: no OTP sector
    ASSERT_EQ(h.program(ipi).rc, 0u) << Describe(h);
    std::vector<std::uint8_t> otp(dev.pageBytes());
    h.die(0).readOtp(0, 2, otp.data());
    EXPECT_EQ(otp, std::vector<std::uint8_t>(dev.pageBytes(), 0xFF));

    ipi = h.window(64, 2, buf);
    // 700 bytes hold sector 64 completely (bytes 0-511) but only 188 bytes of the next one.
    ipi.data_end_p = ipi.data_begin_p + 700;  // sector 65 (bytes 512-1023) does not fit
    const host::OpResult r = h.program(ipi);
    ASSERT_TRUE(r.threw) << Describe(h);
    EXPECT_EQ(r.thrown.code, 40u);
}

// A sector that starts inside its OTP page: the address cycles carry its column, and a failing
// word is reported at page, block, column and word.
TEST_F(Otp, ASectorWithAColumnIsAddressedAndReportedAtIt) {
    TestDevice dev(Kind::Otp8);
    // Must be set before the harness is built from this device. Sector 1 then covers bytes 100 to
    // 611 of its OTP page.
    dev.otpSectors[1].column = 100;
    host::Harness h(Bench(dev));
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    h.host().BlockEnableSet(BLOCK_LIST_PROGRAM, 64, false);  // sector 1 alone
    std::vector<std::uint8_t> buf;
    ImagePageInfo ipi = h.window(64, 2, buf);
    ASSERT_EQ(h.program(ipi).rc, 0u) << Describe(h);
    const std::vector<std::uint8_t> sector1 =
        h.config().image.bytes(64ull * dev.blockBytes() + 512, 512);
    std::vector<std::uint8_t> otp(dev.pageBytes());
    h.die(2).readOtp(0, 3, otp.data());
    // The bytes ahead of the column must stay erased. Data written from column 0 would show up
    // here.
    EXPECT_EQ(std::vector<std::uint8_t>(otp.begin(), otp.begin() + 100),
              std::vector<std::uint8_t>(100, 0xFF));
    EXPECT_TRUE(std::equal(sector1.begin(), sector1.end(), otp.begin() + 100));

    // Sector 0 takes part again but was never programmed, so it passes, and the first report comes
    // from sector 1.
    h.host().BlockEnableSet(BLOCK_LIST_PROGRAM, 64, true);
    EXPECT_EQ(h.blankCheck().rc, 3u);
    ASSERT_FALSE(h.failReports().empty());
    // Leading 0xFF bytes cannot be told from erased ones, so the first failure is expected at the
    // first byte that differs.
    std::uint32_t first = 0;
    while (sector1[first] == 0xFF) ++first;
    // Page 3 of block 0 plus column 100 plus the word: if the sector's first byte is not 0xFF, the
    // address is 103.
    EXPECT_EQ(h.failReports()[0].address, 3u + 100u + first);
}

// Both sectors are programmed and then taken off the program list. The normal check passes over
// them and returns 0, while the forced one still looks at them, finds the data and returns 3.
TEST_F(Otp, ForcedOtpBlankCheckIgnoresTheProgramList) {
    for (bool forced : {false, true}) {
        FreshModuleState();
        TestDevice dev(Kind::Otp8);
        host::HarnessConfig cfg = Bench(dev);
        if (forced) cfg.setting("Force OTP Blank Check", 1);
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u);
        std::vector<std::uint8_t> buf;
        ImagePageInfo ipi = h.window(64, 2, buf);
        ASSERT_EQ(h.program(ipi).rc, 0u);
        h.host().BlockEnableSet(BLOCK_LIST_PROGRAM, 64, false);
        h.host().BlockEnableSet(BLOCK_LIST_PROGRAM, 65, false);
        EXPECT_EQ(h.blankCheck().rc, forced ? 3u : 0u);
        EXPECT_EQ(h.failReports().empty(), !forced) << Describe(h);
    }
}

}  // namespace
}  // namespace stdnand_test
