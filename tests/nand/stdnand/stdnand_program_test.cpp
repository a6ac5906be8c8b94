// Program and verify on four sockets over the plain and engine paths, and what the first
// Program after power-up writes besides the image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/nand/stdnand/stdnand_devices.h"
#include "tests/nand/stdnand/stdnand_scheme.h"

namespace stdnand_test {
namespace {

// The FPGA id and revision pair decides which path the module takes. Several tests below pass the
// same pairs as literals (0x0008 with 0, 0xF116 with 6), so a change to the two constants has to
// be repeated there.
struct Path {
    const char* name;
    std::uint16_t fpga;
    std::uint8_t revision;
};
const Path kStandard{"Standard", 0x0008, 0};
const Path kEngine{"Engine", 0xF116, 6};

// SetUp() resets the module state once per test. A test that builds more than one harness
// therefore calls FreshModuleState() again itself, as the Verify Level and pre-program flag tests
// do.
class Programming : public ::testing::Test {
protected:
    void SetUp() override { FreshModuleState(); }
};

// Physical block of logical block `logical` on a socket with these bad blocks (skip rule).
std::uint32_t SkipTarget(std::uint32_t logical, const std::vector<std::uint32_t>& bad) {
    // `n` counts the good blocks passed so far and bad blocks do not advance it. With bad = {3, 4}
    // and logical = 3, blocks 0, 1 and 2 take n to 3, blocks 3 and 4 are passed over, and 5 is
    // returned. The comparison uses n before its increment, so logical 0 maps to the first good
    // block.
    std::uint32_t phys = 0;
    for (std::uint32_t n = 0;; ++phys) {
        bool isBad = false;
        for (std::uint32_t b : bad) isBad = isBad || b == phys;
        if (isBad) continue;
        if (n++ == logical) return phys;
    }
}

struct LayoutCase {
    // Becomes the suffix of the test name through the lambda of the instantiation. GoogleTest
    // requires such suffixes to be unique within the table and to hold only letters, digits and
    // underscores.
    const char* name;
    Path path;
    std::uint32_t scheme;
};

// The parameter comes in through WithParamInterface because Programming already derives from
// ::testing::Test; TestWithParam would bring in a second Test base. The other parameterised
// fixtures here follow the same pattern.
class ImageLayout : public Programming, public ::testing::WithParamInterface<LayoutCase> {};

// The four sockets have different bad-block lists, so a placement worked out once for all of them
// would be wrong on some. Under skip, logical block 3 belongs at block 4 on DUT 0, at block 5 on
// DUT 1 and at block 3 on DUTs 2 and 3.
TEST_P(ImageLayout, EverySocketHoldsTheImageAtItsOwnBlocks) {
    const LayoutCase& c = GetParam();
    const bool skip = c.scheme == 1;
    // Skip: bad blocks inside the programmed range; None: programs straight through, so its
    // bad blocks lie beyond the range.
    const std::vector<std::uint32_t> bad[4] = {
        skip ? std::vector<std::uint32_t>{2} : std::vector<std::uint32_t>{40}, {3, 4}, {7}, {}};
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(c.path.fpga, c.path.revision, 16);
    cfg.setting("Bad block handling type", c.scheme);
    // The None rows add 30 to each number, giving blocks 70, 33, 34 and 37, all past the last
    // programmed block 11. Factory faults go into cfg before the harness is built from it; faults
    // added later go through h.sim().faults(), as the verify tests do.
    for (unsigned dut = 0; dut < 4; ++dut)
        for (std::uint32_t b : bad[dut]) cfg.sim.faults.factoryBadBlock(dut, skip ? b : b + 30);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    ASSERT_EQ(h.program(0, 12).rc, 0u) << Describe(h);
    ASSERT_EQ(h.verify(0, 12).rc, 0u) << Describe(h);
    for (unsigned dut = 0; dut < 4; ++dut) {
        for (std::uint32_t l = 0; l < 12; ++l) {
            // The source block in the image is always `l`; the place on the device differs per
            // socket. Under skip, logical 11 ends up at block 12 on DUTs 0 and 2, at 13 on DUT 1
            // and at 11 on DUT 3.
            const std::uint32_t phys = skip ? SkipTarget(l, bad[dut]) : l;
            for (std::uint32_t p = 0; p < 8; ++p)
                ASSERT_EQ(h.page(dut, phys, p), h.imagePage(l, p))
                    << "dut " << dut << " logical " << l << " page " << p;
        }
        if (skip) {
            for (std::uint32_t b : bad[dut]) EXPECT_FALSE(h.pageErased(dut, b, 0));  // marks kept
        }
    }
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
    // The report list is checked again afterwards, so a failure raised while powering down also
    // fails the test.
    EXPECT_EQ(h.powerDown().rc, 0u);
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
}

INSTANTIATE_TEST_SUITE_P(Rows, ImageLayout,
                         ::testing::Values(LayoutCase{"NoneStandard", kStandard, 0},
                                           LayoutCase{"NoneEngine", kEngine, 0},
                                           LayoutCase{"SkipStandard", kStandard, 1},
                                           LayoutCase{"SkipEngine", kEngine, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter is a whole Path, and the instantiation at the end of the file runs each of these
// tests once with kStandard and once with kEngine.
class BothPaths : public Programming, public ::testing::WithParamInterface<Path> {
protected:
    // Type 0 serves the tests that need nothing from a scheme. Tests that fill in Script() pass
    // kTestSchemeId, since the scripted answers belong to that handling type. The result is
    // returned by value so that a test can still add faults and fail rules before it builds the
    // harness.
    host::HarnessConfig Bench(TestDevice& dev, std::uint32_t scheme = 0) {
        host::HarnessConfig cfg = dev.config(GetParam().fpga, GetParam().revision, 16);
        cfg.setting("Bad block handling type", scheme);
        return cfg;
    }
};

TEST_P(BothPaths, PerSocketPagesLeaveASocketWithoutDataUntouched) {
    Script().perDutPages = true;
    // Bit 2 of the mask takes the data away from DUT 2. Its pages must stay erased while DUTs 0
    // and 3 receive the image.
    Script().perDutNull = 0x4;
    TestDevice dev(Kind::Small8);
    host::Harness h(Bench(dev, kTestSchemeId));
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    ASSERT_EQ(h.program(0, 2).rc, 0u) << Describe(h);
    // This passes although DUT 2 is still erased, so a socket without data must be left out of the
    // compare as well as out of the programming.
    EXPECT_EQ(h.verify(0, 2).rc, 0u) << Describe(h);
    for (std::uint32_t p = 0; p < 8; ++p) {
        EXPECT_EQ(h.page(0, 1, p), h.imagePage(1, p));
        EXPECT_EQ(h.page(3, 1, p), h.imagePage(1, p));
        EXPECT_TRUE(h.pageErased(2, 1, p));
    }
    EXPECT_EQ(AsStdNand(h)->SktSwitchedOff(), 0u);  // switched back on after each page
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
}

TEST_P(BothPaths, AProgramFailureIsReportedWithItsPageWhileTheOthersComplete) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    // The location reads DUT 1, die 0, block 5, page 3, which is what the mask 0x2 and the address
    // checked below have to show.
    cfg.sim.faults.failProgram(sim::Loc{1, 0, 5, 3});
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    // No fail rule is set, so the host lets the run go on and the failed page shows up as a
    // report, not as an error code. The next test injects the same fault and has the host stop.
    EXPECT_EQ(h.program(0, 8).rc, 0u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    const host::FailReport& r = h.failReports()[0];
    EXPECT_EQ(r.op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(r.mask, 0x2);
    // The page sits in the low 12 bits and the block above them: 3 + 5 * 4096 = 20483.
    EXPECT_EQ(r.address, 3u | (5u << 12));
    // Block 7, page 7 is the last page of the run, so a match there shows that the healthy sockets
    // were served to the end after DUT 1 failed at block 5.
    for (unsigned dut : {0u, 2u, 3u}) EXPECT_EQ(h.page(dut, 7, 7), h.imagePage(7, 7));
}

TEST_P(BothPaths, AProgramFailureTheHostStopsOnEndsWith6) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.sim.faults.failProgram(sim::Loc{1, 0, 5, 3});
    cfg.host.failRules = {host::FailRule{0, AlgorithmTypes::PROGRAM, 0, 0}};
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    EXPECT_EQ(h.program(0, 8).rc, 6u) << Describe(h);
    // DUT 0 did not fail. An erased page on it shows that the stop ended the run for all sockets
    // and did not merely drop DUT 1.
    EXPECT_TRUE(h.pageErased(0, 7, 0));  // stopped before block 7
}

TEST_P(BothPaths, AStopRequestEndsProgramWith1) {
    TestDevice dev(Kind::Small8);
    host::Harness h(Bench(dev));
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    // The stop is placed relative to the calls made so far, so the number of calls that
    // initialize() and powerUp() make does not matter. Four calls on, the run of eight blocks is
    // under way but has not reached block 7, which the last check relies on.
    h.host().config().sysEvtStopCall = h.host().sysEvtCalls() + 4;
    EXPECT_EQ(h.program(0, 8).rc, 1u) << Describe(h);
    EXPECT_TRUE(h.pageErased(0, 7, 0));
}

TEST_P(BothPaths, TheStatusIsReadBeforeTheNextPageNarrowsTheSockets) {
    // DUT 1 fails page 3; page 4 has no data for DUT 1.
    Script().perDutPages = true;
    Script().perDutNull = 0x2;
    Script().perDutNullPage = 4;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev, kTestSchemeId);
    cfg.sim.faults.failProgram(sim::Loc{1, 0, 0, 3});
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    EXPECT_EQ(h.program(0, 1).rc, 0u) << Describe(h);
    // Page 3 was programmed on all sockets, but page 4 works on a set without DUT 1. If the status
    // of page 3 were collected after that narrowing, the failure of DUT 1 could be missed. The
    // mask 0x2 and address 3 (block 0, page 3) tie the report to the right socket and page.
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].mask, 0x2);
    EXPECT_EQ(h.failReports()[0].address, 3u);
}

// ---------------------------------------------------------------------------------------------
// Verify and bit errors

struct FlipCase {
    const char* name;
    Path path;
    // The job's allowance, which is compared with the scheme's limit. With 4 here and a scheme
    // limit of 2 the page may have 2 errors, so 3 flips fail although the log line prints 4. With
    // 2 here and a scheme limit of 5 the page allowance stays 2, and 0 here stays 0 whatever the
    // scheme says.
    std::uint32_t allowance;  // "Error bits allowed in one page"
    unsigned flips;
    bool fails;
    int schemePage = -1;          // the scheme's ErrorBitsAllowedPerPage (-1: no limit)
    // Left null where the row checks the report alone.
    const char* line = nullptr;   // the event-log line of a failing socket
};

class BitErrors : public Programming, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(BitErrors, VerifyFailsExactlyAboveTheAllowance) {
    const FlipCase& c = GetParam();
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(c.path.fpga, c.path.revision, 4);
    Script().errorBitsPerPage = c.schemePage;
    // Rows without a scheme limit run under type 0. The others need the scripted scheme, because
    // that is where schemePage comes from.
    cfg.setting("Bad block handling type", c.schemePage == -1 ? 0 : kTestSchemeId)
        .setting("Error bits allowed in one page", c.allowance);
    cfg.host.failRules = {host::FailRule{0, AlgorithmTypes::VERIFY, 0, 0}};  // stop at a failure
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    // The bits are flipped after programming, so the program step sees no fault and the verify
    // alone has to find them. The place is DUT 3, block 2, page 4, matching the mask 0x8 and the
    // address 4 + 2 * 4096 = 8196 expected below.
    h.sim().faults().flipBits(sim::Loc{3, 0, 2, 4}, c.flips);
    const host::OpResult r = h.verify(0, 4);
    if (!c.fails) {
        EXPECT_EQ(r.rc, 0u) << Describe(h);
        EXPECT_TRUE(h.failReports().empty()) << Describe(h);
        // Tolerated errors are still recorded: the page is counted under its number of errors, and
        // the chip's remaining budget drops by that number. Two flips leave 0x0FFFFFFF - 2 =
        // 0x0FFFFFFD. A page without flips has no such entry to check.
        if (c.flips >= 1 && c.flips <= 4) {
            EXPECT_EQ(AsStdNand(h)->BitErrStat(3, static_cast<int>(c.flips)), 1u);
            EXPECT_EQ(AsStdNand(h)->ChipErrBitsLeft(3),
                      0x0FFFFFFF - static_cast<std::int32_t>(c.flips));
        }
        return;
    }
    // The code 11 comes from the host's stop. Without a fail rule a failing verify returns 0 and
    // leaves just the report, as the gang and per-socket tests below show.
    EXPECT_EQ(r.rc, 11u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(h.failReports()[0].mask, 0x8);
    EXPECT_EQ(h.failReports()[0].address, 4u | (2u << 12));
    if (c.line != nullptr) {
        // The expected lines name the failing DUT 3 as Skt1, so the socket number in the log is
        // not the DUT index used in the masks.
        const std::vector<std::string> log = LogFrom(h, "Verify blk 2 page 4 - fail");
        ASSERT_FALSE(log.empty()) << Describe(h);
        EXPECT_EQ(log[0], c.line);
    }
}

// The page allowance is the smaller of the scheme's and the job's; the line shows the job's.
INSTANTIATE_TEST_SUITE_P(
    Rows, BitErrors,
    ::testing::Values(FlipCase{"StandardClean", kStandard, 0, 0, false},
                      FlipCase{"StandardOneFlipNoAllowance", kStandard, 0, 1, true},
                      FlipCase{"StandardAtAllowance", kStandard, 2, 2, false},
                      FlipCase{"StandardAboveAllowance", kStandard, 2, 3, true},
                      FlipCase{"EngineOneFlipNoAllowance", kEngine, 0, 1, true},
                      FlipCase{"EngineAtAllowance", kEngine, 2, 2, false},
                      FlipCase{"EngineAboveAllowance", kEngine, 2, 3, true},
                      FlipCase{"EngineAboveSchemeAllowance", kEngine, 4, 3, true, 2,
                               "Verify blk 2 page 4 - fail Skt1 (3 bit-errors) - "
                               "PageErrorBitsAllowed 4\n"},
                      FlipCase{"EngineAtSchemeAllowance", kEngine, 4, 2, false, 2},
                      FlipCase{"EngineSettingBelowScheme", kEngine, 2, 3, true, 5,
                               "Verify blk 2 page 4 - fail Skt1 (3 bit-errors) - "
                               "PageErrorBitsAllowed 2\n"},
                      FlipCase{"EngineSchemeCannotRaiseZero", kEngine, 0, 1, true, 5},
                      FlipCase{"StandardAboveSchemeAllowance", kStandard, 4, 3, true, 2,
                               "Verify blk 2 page 4 - fail Skt1 (3 bit-errors) - "
                               "PageErrorBitsAllowed 4\n"},
                      FlipCase{"StandardAtSchemeAllowance", kStandard, 4, 2, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Programming, AnEngineVerifyStoppedByTheHostReportsNoFurtherPage) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(kEngine.fpga, kEngine.revision, 4);
    cfg.setting("Bad block handling type", 0);
    cfg.host.failRules = {host::FailRule{0, AlgorithmTypes::VERIFY, 0, 0}};
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    // Page 4's compare is already running when page 3's failure is collected and stopped on.
    h.sim().faults().flipBits(sim::Loc{3, 0, 2, 3}, 1);
    h.sim().faults().flipBits(sim::Loc{2, 0, 2, 4}, 1);
    EXPECT_EQ(h.verify(0, 4).rc, 11u) << Describe(h);
    // A second report with mask 0x4 and page 4 would mean that the compare still running for DUT 2
    // was judged after the host had already asked to stop.
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].mask, 0x8);
    EXPECT_EQ(h.failReports()[0].address, 3u | (2u << 12));
}

TEST_F(Programming, AnEngineFailureIsJudgedBeforeTheNextPageLeavesASocketOut) {
    Script().perDutPages = true;
    Script().perDutOnThatPageOnly = true;
    Script().perDutNull = 0x1;
    Script().perDutNullPage = 4;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(kEngine.fpga, kEngine.revision, 4);
    cfg.setting("Bad block handling type", kTestSchemeId);
    cfg.host.failRules = {host::FailRule{0, AlgorithmTypes::VERIFY, 0, 0}};
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    // Page 3's failure is collected at page 4, which DUT 0 sits out: the stop still counts.
    h.sim().faults().flipBits(sim::Loc{3, 0, 2, 3}, 1);
    EXPECT_EQ(h.verify(0, 4).rc, 11u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].mask, 0x8);
    EXPECT_EQ(h.failReports()[0].address, 3u | (2u << 12));
    // The early end must also switch DUT 0 back on; otherwise it would stay out of whatever
    // operation comes next.
    EXPECT_EQ(AsStdNand(h)->SktSwitchedOff(), 0u);
}

TEST_F(Programming, PerSocketVerifyReportsTheWordWhereASocketWentAboveOnce) {
    Script().perDutPages = true;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", kTestSchemeId)
        .setting("Error bits allowed in one page", 1);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 2).rc, 0u) << Describe(h);
    // Two words of DUT 0's block 1 page 2 lose a bit each: the second pushes it above 1.
    const std::vector<std::uint8_t> image = h.imagePage(1, 2);
    std::uint32_t first = 0, second = 0;
    // Looks for two non-zero image words more than 10 apart. They must be non-zero because a
    // programmed cell can only lose a 1 bit, and a zero word has none left. The value 0 in `first`
    // and `second` means not found yet, which is why word 0 is never chosen.
    for (std::uint32_t w = 0; w < 2048 && second == 0; ++w) {
        if (image[w] == 0) continue;
        if (first == 0 && w > 0)
            first = w;
        else if (first != 0 && w > first + 10)
            second = w;
    }
    // Isolates the lowest set bit of the word. For 0x6C, 0u - 0x6C ends in 0x94, and 0x6C & 0x94 =
    // 0x04. The inverted mask 0xFFFB then clears just that bit in the die and leaves the rest of
    // the word alone.
    const std::uint16_t bit1 = static_cast<std::uint16_t>(image[first] & (0u - image[first]));
    const std::uint16_t bit2 = static_cast<std::uint16_t>(image[second] & (0u - image[second]));
    h.die(0).andWord(1, 2, first, static_cast<std::uint16_t>(~bit1));
    h.die(0).andWord(1, 2, second, static_cast<std::uint16_t>(~bit2));
    EXPECT_EQ(h.verify(0, 2).rc, 0u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(h.failReports()[0].mask, 0x1);
    // The per-socket verify adds the word index to the row address. Block 1, page 2 is 4098, so
    // the reported address is 4098 plus the second damaged word, where the count rose from 1 to 2
    // and passed the allowance.
    EXPECT_EQ(h.failReports()[0].address, ((1u << 12) | 2u) + second);
    EXPECT_EQ(AsStdNand(h)->BitErrStat(0, 2), 1u);  // the page charged once, with 2 errors
    EXPECT_EQ(AsStdNand(h)->BitErrStat(0, 1), 0u);
}

TEST_F(Programming, AGangVerifyJudgesASocketWithItsCountWhereItWentAbove) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(kStandard.fpga, kStandard.revision, 4);
    cfg.setting("Bad block handling type", 0).setting("Error bits allowed in one page", 1);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 2).rc, 0u) << Describe(h);
    // DUT 3 loses one bit in each of three words: the second takes it above the allowance.
    const std::vector<std::uint8_t> image = h.imagePage(1, 2);
    std::vector<std::uint32_t> hit;
    // Samples words 50, 150, 250 and so on, and passes over zero words because they have no bit to
    // lose. The size check that follows guards the use of hit[1] further down.
    for (std::uint32_t w = 50; w < 2048 && hit.size() < 3; w += 100)
        if (image[w] != 0) hit.push_back(w);
    ASSERT_EQ(hit.size(), 3u);
    for (std::uint32_t w : hit) {
        const std::uint16_t bit = static_cast<std::uint16_t>(image[w] & (0u - image[w]));
        h.die(3).andWord(1, 2, w, static_cast<std::uint16_t>(~bit));
    }
    EXPECT_EQ(h.verify(0, 2).rc, 0u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].mask, 0x8);
    // Unlike the per-socket verify, the gang verify reports the bare row address 4098 without a
    // word offset. The word where the socket went above the allowance appears in the log line
    // instead, as hit[1].
    EXPECT_EQ(h.failReports()[0].address, (1u << 12) | 2u);
    const std::string line = "Dut#3 found ErrorBits#2 till byte#" + std::to_string(hit[1]) +
                             " (in one page), block=#1, page=#2\n";
    const std::vector<std::string> log = LogFrom(h, "Dut#3 found");
    ASSERT_FALSE(log.empty()) << Describe(h);
    EXPECT_EQ(log[0], line);
    // Three bits are gone, but the page is charged with 2 errors: the count is taken where it
    // first exceeds the allowance of 1, so the third damaged word does not add to it.
    EXPECT_EQ(AsStdNand(h)->BitErrStat(3, 2), 1u);
    EXPECT_EQ(AsStdNand(h)->BitErrStat(3, 3), 0u);
}

struct SetReportCase {
    const char* name;
    bool stop;  // the host's answer to the first report
    // In the order the reports must arrive. The mask joins the sockets that fail at the same word:
    // DUTs 0 and 1 give 0x1 | 0x2 = 0x3, and DUT 2 gives 0x4.
    std::vector<std::pair<std::uint8_t, std::uint32_t>> reports;  // {mask, word}
};

class PerSocketReports : public Programming,
                         public ::testing::WithParamInterface<SetReportCase> {};

// DUTs 0 and 1 lose a bit at word 100, DUT 2 at word 300; no bit errors are allowed.
TEST_P(PerSocketReports, SocketsFailingAtOneWordShareOneReport) {
    const SetReportCase& c = GetParam();
    Script().perDutPages = true;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", kTestSchemeId);
    // Answers the first report with a stop. The GoOn row sets no rule, so the host lets the verify
    // continue to word 300.
    if (c.stop) cfg.host.failRules = {host::FailRule::answerAt(1, false)};
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 2).rc, 0u) << Describe(h);
    const std::vector<std::uint8_t> image = h.imagePage(1, 2);  // every DUT's page
    for (unsigned dut = 0; dut < 3; ++dut) {
        const std::uint32_t w = dut < 2 ? 100 : 300;
        // A zero word could not lose a bit, and the case would then expect a failure that never
        // happens. The check makes a change of the image pattern show up here and not as a
        // puzzling report count.
        ASSERT_NE(image[w], 0) << dut;
        const std::uint16_t bit = static_cast<std::uint16_t>(image[w] & (0u - image[w]));
        h.die(dut).andWord(1, 2, w, static_cast<std::uint16_t>(~bit));
    }
    // After the stop the failure of DUT 2 at word 300 must not be reported, even though it lies in
    // the same page. When the host goes on, the addresses are 4098 + 100 = 4198 and 4098 + 300 =
    // 4398.
    EXPECT_EQ(h.verify(0, 2).rc, c.stop ? 11u : 0u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), c.reports.size()) << Describe(h);
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
        EXPECT_EQ(h.failReports()[i].op, AlgorithmTypes::VERIFY);
        EXPECT_EQ(h.failReports()[i].mask, c.reports[i].first) << i;
        EXPECT_EQ(h.failReports()[i].address, ((1u << 12) | 2u) + c.reports[i].second) << i;
        EXPECT_EQ(h.failReports()[i].value, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PerSocketReports,
    ::testing::Values(SetReportCase{"GoOn", false, {{0x3, 100}, {0x4, 300}}},
                      SetReportCase{"StopAtTheFirst", true, {{0x3, 100}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Programming, VerifyLevelAppliesToTheEnginePathOnly) {
    for (const Path& path : {kStandard, kEngine}) {
        // Both paths run inside one test, so SetUp() has reset the module for the first of them
        // only.
        FreshModuleState();
        TestDevice dev(Kind::Small8);
        host::HarnessConfig cfg = dev.config(path.fpga, path.revision, 2);
        cfg.setting("Bad block handling type", 0).setting("Verify Level", 50);
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u);
        ASSERT_EQ(h.program(0, 2).rc, 0u);
        // Half of the 8 pages of a block are pages 0 to 3. The flip in page 6 is therefore out of
        // reach for a 50 percent verify, but not for a verify that reads the whole block.
        h.sim().faults().flipBits(sim::Loc{0, 0, 1, 6}, 1);  // page 6: beyond the first half
        // The code is 0 on both paths, because no fail rule stops the verify. The number of
        // reports is what tells them apart.
        EXPECT_EQ(h.verify(0, 2).rc, 0u);
        EXPECT_EQ(h.failReports().size(), path.fpga == 0x0008 ? 1u : 0u) << path.name;
    }
}

TEST_F(Programming, AProgramAndVerifyJobSkipsTheEngineVerifyWhenProgramVerified) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 2);
    cfg.setting("Bad block handling type", 0).setting("Verify After Programming", 1);
    host::Harness h(cfg);  // the bench runs verify() as operation 10, program-and-verify
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 2).rc, 0u);
    // A separate verify would find this bit, which is lost after programming ended. That no report
    // follows is the evidence that the pages were not compared again.
    h.sim().faults().flipBits(sim::Loc{0, 0, 1, 1}, 1);
    EXPECT_EQ(h.verify(0, 2).rc, 0u);
    EXPECT_TRUE(h.failReports().empty());
    EXPECT_TRUE(h.debugContains("Verify After Programming - Skip separate Verify"));
}

struct NeedsEngineCase {
    const char* name;
    std::uint32_t chip;  // "Error bits allowed per chip" (0: not set)
    // -1 means that the scheme sets no limit. 0 is a limit like any other, so it must be refused
    // in the same way as 5.
    int block;           // the scheme's TotallyErrorBitsAllowedInBlock
    const char* msg;
};

class NeedsTheEngine : public Programming,
                       public ::testing::WithParamInterface<NeedsEngineCase> {};

TEST_P(NeedsTheEngine, TheStandardVerifyRefusesChipAndBlockAllowances) {
    const NeedsEngineCase& c = GetParam();
    Script().errorBitsPerBlock = c.block;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0x0008, 0, 2);
    cfg.setting("Bad block handling type", kTestSchemeId);
    if (c.chip != 0) cfg.setting("Error bits allowed per chip", c.chip);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    // Nothing has been programmed. The refusal is expected as an exception with its own message,
    // not as a mismatch between erased blocks and the image.
    const host::OpResult r = h.verify(0, 2);
    ASSERT_TRUE(r.threw);
    EXPECT_EQ(r.thrown.code, 552u);
    EXPECT_EQ(r.thrown.msg, c.msg);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NeedsTheEngine,
    ::testing::Values(
        NeedsEngineCase{"ChipAllowance", 100, -1,
                        "Error bits allowed per chip not supported on KVI"},
        NeedsEngineCase{"BlockAllowance", 0, 5,
                        "TotallyErrorBitsAllowedInBlock not supported on KVI"},
        NeedsEngineCase{"BlockAllowanceZero", 0, 0,
                        "TotallyErrorBitsAllowedInBlock not supported on KVI"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// First-Program actions

TEST_F(Programming, NewBadBlockMarksAreWrittenOncePerPowerUp) {
    Script().markBadAnswer = 0;
    // The index is the DUT and the list holds the blocks the scheme wants marked on it. Both
    // blocks lie outside the blocks programmed by this test, so whatever is written there comes
    // from the marking.
    Script().markBad[2] = {40};
    Script().markBad[1] = {41};
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", kTestSchemeId);
    cfg.sim.faults.factoryBadBlock(1, 41);  // already bad on DUT 1: nothing written there
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 2).rc, 0u) << Describe(h);
    // programCount() counts page programs (a fully programmed block of this device gives 8), so 1
    // means that a single mark page was written.
    EXPECT_EQ(h.die(2).programCount(40), 1u);
    // Byte 2048 is the first byte after the 2048-byte main area, so it is the mark byte in the
    // spare area.
    EXPECT_EQ(h.page(2, 40, 0)[2048], 0x00);
    EXPECT_EQ(h.die(1).programCount(41), 0u);
    for (unsigned dut : {0u, 1u, 3u}) EXPECT_TRUE(h.blockErased(dut, 40));
    // A second Program in the same power cycle, on other blocks. The count for block 40 must stay
    // at 1, since marking again would program the same page twice without an erase.
    ASSERT_EQ(h.program(2, 2).rc, 0u) << Describe(h);
    EXPECT_EQ(h.die(2).programCount(40), 1u);
}

// "Fill00 to Initial BB" on a device whose second die counts its blocks from 0: the zeros go
// into the bad block's own mark pages on that die.
TEST_F(Programming, Fill00ToInitialBBWritesTheDieRelativeBlock) {
    TestDevice dev(Kind::TwoDie16);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 64);
    cfg.setting("Bad block handling type", 1).setting("Fill00 to Initial BB", 1);
    cfg.sim.faults.factoryBadBlock(3, 5, {}, 1);  // DUT 3, die 1, die block 5 = block 37
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    // No Program follows in this test. With this setting the zeros are already written while
    // power-up discovers the bad blocks, so the pages can be checked straight afterwards.
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    // The table is indexed by the block number across both dies, 32 + 5 = 37, and each entry is a
    // mask of sockets, here DUT 3. The writes and the page reads below address die 1 with its own
    // block number 5 instead.
    EXPECT_EQ(AsStdNand(h)->PrimaryBadBlockInfo()[37], 0x8);
    // The size parameter is doubled to get bytes on this 16-bit device. The comparison stops at
    // the end of the main area.
    const std::uint32_t mainBytes = dev.params.main_bytes * 2u;
    for (std::uint32_t p : {0u, 1u}) {
        const std::vector<std::uint8_t> page = h.page(3, 5, p, 1);
        EXPECT_EQ(std::vector<std::uint8_t>(page.begin(), page.begin() + mainBytes),
                  std::vector<std::uint8_t>(mainBytes, 0x00))
            << "page " << p;
    }
    for (unsigned dut = 0; dut < 3; ++dut) EXPECT_TRUE(h.blockErased(dut, 5, 1)) << dut;
}

// A scheme asking for more mark pages than a block has: the marks stay inside the block.
TEST_F(Programming, NewBadBlockMarksStayInsideTheirBlock) {
    Script().markBadAnswer = 0;
    Script().markBad[2] = {40};
    // The block has 8 pages, so 12 of the 20 requested marks have no page of their own. Carried on
    // page by page, they would fill the 8 pages of block 41 and 4 pages of block 42, which is why
    // both neighbours are checked.
    Script().markBadPages = 20;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", kTestSchemeId);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 2).rc, 0u) << Describe(h);
    for (std::uint32_t p = 0; p < 8; ++p) EXPECT_EQ(h.page(2, 40, p)[2048], 0x00) << p;
    EXPECT_TRUE(h.blockErased(2, 41));
    EXPECT_TRUE(h.blockErased(2, 42));
}

TEST_F(Programming, FillBadBlockWithZeroFillsTheFirstTwoPagesOnTheBadSocketAlone) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", 1).setting("Fill bad block with zero", 1);
    cfg.sim.faults.factoryBadBlock(1, 9);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 2).rc, 0u) << Describe(h);
    // Whole pages are compared, spare area included, so the fill covers more than the mark byte.
    // Page 2 is the first one that must stay erased.
    for (std::uint32_t p = 0; p < 2; ++p)
        EXPECT_EQ(h.page(1, 9, p), std::vector<std::uint8_t>(dev.pageBytes(), 0x00));
    EXPECT_TRUE(h.pageErased(1, 9, 2));
    EXPECT_TRUE(h.blockErased(0, 9));
}

TEST_F(Programming, MarkBadBlockNeedsALargePageDevice) {
    TestDevice dev(Kind::Small8);
    // The sizes describe a small-page device. Initialize and power-up still accept it; the refusal
    // comes with the first Program, where the marking runs.
    dev.params.main_bytes = 512;
    dev.params.spare_bytes = 16;
    dev.params.bb_setting_name = "Test scheme ID";
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    // With bb_setting_name changed, the scheme number is taken from "Test scheme ID". That leaves
    // "Bad block handling type" free to carry 88, the value that makes the first Program run the
    // marking.
    cfg.setting("Test scheme ID", 0).setting("Bad block handling type", 88);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    const host::OpResult r = h.program(0, 1);
    ASSERT_TRUE(r.threw) << Describe(h);
    EXPECT_EQ(r.thrown.code, 552u);
    EXPECT_EQ(r.thrown.msg, "MarkBadBlock() can only run with large page device!");
}

struct MarkBadCase {
    const char* name;
    Kind kind;
    std::uint32_t mainBytes;           // bytes of the main area
    // Counted from the start of the page. For the 2048-byte main area these are 2048 + 5 = 2053
    // and then steps of 16: 2069, 2085 and 2101. The 4096-byte row starts at 4096 + 5 = 4101 in
    // the same way.
    std::vector<std::uint32_t> marks;  // page bytes that take 0x00
};

class MarkBadBlock : public Programming, public ::testing::WithParamInterface<MarkBadCase> {};

// Byte 5 of the spare area's 16-byte sections, on either bus width; the main area stays erased.
TEST_P(MarkBadBlock, MarksEveryPageInTheSpareArea) {
    const MarkBadCase& c = GetParam();
    TestDevice dev(c.kind);
    dev.params.bb_setting_name = "Test scheme ID";
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Test scheme ID", 1).setting("Bad block handling type", 88);
    cfg.sim.faults.factoryBadBlock(3, 30);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    // The marking works on the bad blocks found at power-up. If the discovery missed block 30, the
    // later checks would fail for the wrong reason, so the test ends here in that case.
    ASSERT_EQ(AsStdNand(h)->PrimaryBadBlockInfo()[30], 0x8);
    ASSERT_EQ(h.program(0, 1).rc, 0u) << Describe(h);
    for (std::uint32_t p = 0; p < 8; ++p) {
        const std::vector<std::uint8_t> page = h.page(3, 30, p);
        // The loops below index the page by fixed offsets, so its size is settled first.
        ASSERT_EQ(page.size(), dev.pageBytes());
        for (std::uint32_t off : c.marks) EXPECT_EQ(page[off], 0x00) << "page " << p << " " << off;
        for (std::uint32_t b = 0; b < c.mainBytes; ++b)
            ASSERT_EQ(page[b], 0xFF) << "page " << p << " byte " << b;
    }
    for (unsigned dut : {0u, 1u, 2u}) EXPECT_TRUE(h.blockErased(dut, 30));
    // DUT 3 has the marked block, and its normal programming must still have taken place in the
    // same Program call.
    EXPECT_EQ(h.page(3, 0, 4), h.imagePage(0, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Widths, MarkBadBlock,
    ::testing::Values(MarkBadCase{"Bus8", Kind::Small8, 2048, {2053, 2069, 2085, 2101}},
                      MarkBadCase{"Bus16", Kind::Large16, 4096, {4101, 4117, 4133, 4149}}),
    [](const auto& info) { return std::string(info.param.name); });

// Buffers the first-Program actions and the discovery take from the host heap: a refused one
// ends the operation with 553 and its line instead of writing through a null pointer.
struct NoMemoryCase {
    const char* name;
    // The action that needs a buffer. The marking row has no such setting; its action is chosen by
    // the scheme value 88 instead.
    const char* setting;  // set to 1; nullptr = none
    std::uint32_t scheme;
    bool atPowerUp;       // else at the first Program
    const char* message;
};

class FirstUseBuffers : public Programming, public ::testing::WithParamInterface<NoMemoryCase> {};

TEST_P(FirstUseBuffers, ARefusedBufferEndsTheOperationWith553) {
    const NoMemoryCase& c = GetParam();
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", c.scheme);
    // As in the marking tests, 88 occupies "Bad block handling type", so the scheme number has to
    // come from a setting of its own.
    if (c.scheme == 88) {
        dev.params.bb_setting_name = "Test scheme ID";
        cfg.setting("Test scheme ID", 1);
    }
    if (c.setting) cfg.setting(c.setting, 1);
    // A bad block gives the zero fill, the block fill and the marking something to do, so that
    // each of them gets as far as asking for its buffer.
    cfg.sim.faults.factoryBadBlock(1, 2);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    // Refuses the very next allocation, counted from the calls initialize() has already made. For
    // the power-up row this is the first buffer the discovery asks for.
    h.host().config().mallocFailCalls.insert(h.host().mallocCalls() + 1);
    host::OpResult r;
    if (!c.atPowerUp) {
        // For the other rows the refusal is withdrawn, because power-up allocates too and has to
        // succeed. It is set again afterwards so that it hits the first allocation of Program.
        h.host().config().mallocFailCalls.clear();
        ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
        h.host().config().mallocFailCalls.insert(h.host().mallocCalls() + 1);
        r = h.program(0, 1);
    } else {
        r = h.powerUp();
    }
    ASSERT_TRUE(r.threw) << Describe(h);
    EXPECT_EQ(r.thrown.code, 553u);
    EXPECT_EQ(r.thrown.msg, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FirstUseBuffers,
    ::testing::Values(
        NoMemoryCase{"ZeroFillAtDiscovery", "Fill00 to Initial BB", 1, true,
                     "No enough memory allocated\n"},
        NoMemoryCase{"FillBadBlockWithZero", "Fill bad block with zero", 1, false,
                     "No Enough Memory!"},
        NoMemoryCase{"MarkBadBlockPage", nullptr, 88, false, "No Enough Memory!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Programming, ARefusedPreProgramFlagBufferEndsInitializeWith553) {
    // One entry: logical block 3 with a target block for each of the four sockets. A single entry
    // keeps the flag buffer at 1 + 5 = 6 bytes, the size by which the dry run recognises it.
    Script().preProg = {{3, {50, 50, 50, 50}}};
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 16);
    cfg.setting("Bad block handling type", kTestSchemeId);
    std::uint32_t flagsCall = 0;
    {
        // A dry run finds out which allocation is the flag buffer. The buffer is still held after
        // initialize(), so it appears among the blocks not yet freed, with its call number. This
        // relies on the second harness allocating in the same order.
        host::Harness dry(cfg);
        ASSERT_EQ(dry.initialize().rc, 0u) << Describe(dry);
        for (const host::Allocation& a : dry.host().leaks())
            if (a.bytes == 1u + 5u) flagsCall = a.call;  // one flag per block and 5 more
    }
    // If the size of the buffer changes, the search finds nothing. Without this check the refusal
    // would be set on call 0, and the test would fail without naming the cause.
    ASSERT_NE(flagsCall, 0u);
    // The dry run has used the module state, so it is reset and the script is filled in again. The
    // second harness then starts under the same conditions as the first.
    FreshModuleState();
    Script().preProg = {{3, {50, 50, 50, 50}}};
    cfg.host.mallocFailCalls.insert(flagsCall);
    host::Harness h(cfg);
    const host::OpResult r = h.initialize();
    ASSERT_TRUE(r.threw) << Describe(h);
    EXPECT_EQ(r.thrown.code, 553u);
    EXPECT_EQ(r.thrown.msg, "No enough memory m_pPreProgFlags");
}

TEST_F(Programming, PreProgrammedBlocksGoFirstAndReturnToTheListAtPowerUp) {
    // DUT 2 gets its own target, block 51, while the other sockets use 50. This shows that the
    // target is looked up for each socket separately.
    Script().preProg = {{3, {50, 50, 51, 50}}, {20, {52, 52, 52, 52}}};  // 20: beyond the image
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 16);
    cfg.setting("Bad block handling type", kTestSchemeId);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    ASSERT_EQ(h.program(0, 8).rc, 0u) << Describe(h);
    EXPECT_TRUE(h.eventLogContains("PreProgVeriBlocks() LogicBlock 3, ImageSize 0x"));
    EXPECT_EQ(h.page(0, 50, 5), h.imagePage(3, 5));
    EXPECT_EQ(h.page(2, 51, 5), h.imagePage(3, 5));
    EXPECT_TRUE(h.pageErased(0, 3, 0));  // the normal loop left logical 3 out
    // The image has no data for logical 20, so its target block 52 stays erased, and logical 20
    // stays enabled in the program list below.
    EXPECT_EQ(h.page(1, 52, 0), std::vector<std::uint8_t>(dev.pageBytes(), 0xFF));
    // Logical 3 is disabled once its blocks are written, which is how the normal loop comes to
    // leave it out.
    EXPECT_FALSE(h.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 3));
    EXPECT_TRUE(h.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 20));
    // A new power cycle stands for the next device. Logical 3 has to be enabled again by then, or
    // its pre-programming would be lost for that device.
    ASSERT_EQ(h.powerDown().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    EXPECT_TRUE(h.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 3));
}

TEST_F(Programming, AShortImageReadOfAPreProgrammedBlockIsRefused) {
    Script().preProg = {{3, {50, 50, 50, 50}}};
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 16);
    cfg.setting("Bad block handling type", kTestSchemeId);
    // Cuts image read number 1 short. Pre-programmed blocks are handled before the normal loop, so
    // this read belongs to logical block 3 and not to block 0.
    cfg.host.imageShortCalls[1] = 100;
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    const host::OpResult r = h.program(0, 8);
    ASSERT_TRUE(r.threw) << Describe(h);
    EXPECT_EQ(r.thrown.code, 552u);
    EXPECT_EQ(r.thrown.msg, "ImageBufGet Failed");
}

TEST_F(Programming, AnImageWithABadBlockMarkIsRefused) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", 0);
    std::vector<std::uint8_t> bytes =
        cfg.image.bytes(0, static_cast<std::size_t>(cfg.image.size()));
    // Block 1 is not the first block, and page 1 is not its first page, so the refusal shows that
    // the check covers more than the start of the image. The log line must name exactly this
    // place.
    bytes[dev.blockBytes() + dev.pageBytes() + 2048] = 0x00;  // block 1, page 1, mark byte
    cfg.image = host::Image::fromBytes(bytes);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    const host::OpResult r = h.program(0, 4);
    ASSERT_TRUE(r.threw) << Describe(h);
    EXPECT_EQ(r.thrown.code, 553u);
    EXPECT_TRUE(h.eventLogContains("Datafile has invalid bad block mark: blk=1, page=1\n"));
}

// A scheme with its own mark descriptor: the image's spare bytes are judged by the descriptor
// (one entry per byte on this 8-bit bus) instead of the mark byte.
struct DescriptorCase {
    const char* name;
    // Entry i judges spare byte i, and the lists here all close with 15. In {3, 15} only byte 0
    // can decide; in {0, 0, 4, 15} the decision rests on byte 2.
    std::vector<std::uint16_t> descriptor;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> spare;  // spare byte, value in the image
    // The i in the message is the entry at which the walk ended. A mark found by code 4 on byte 2
    // gives 2. With {3, 15} and byte 0 at 0x7F nothing is decided at entry 0, so the walk ends at
    // entry 1.
    std::string refusal;  // empty: programmed
};

// GoogleTest finds this function through the namespace of the type, so it has to stay in the same
// one. Without it a failing case would be printed as a dump of the struct's raw bytes.
void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }

class ImageMarkWithDescriptor : public Programming,
                                public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(ImageMarkWithDescriptor, TheDescriptorJudgesTheImagesMarkPages) {
    const DescriptorCase& c = GetParam();
    Script().descriptor = c.descriptor;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", kTestSchemeId);
    std::vector<std::uint8_t> bytes =
        cfg.image.bytes(0, static_cast<std::size_t>(cfg.image.size()));
    // The pattern data leaves only the mark byte erased: erase the first spare bytes of every
    // page, then put the case's bytes into block 1, page 1.
    for (std::size_t at = 2048; at < bytes.size(); at += dev.pageBytes())
        for (std::size_t k = 0; k < 4; ++k) bytes[at + k] = 0xFF;
    // One page alone gets the case's bytes, so a refusal can only name blk=1, page=1, and an
    // accepted image shows that this page was judged good.
    for (const auto& b : c.spare)
        bytes[dev.blockBytes() + dev.pageBytes() + 2048 + b.first] = b.second;
    cfg.image = host::Image::fromBytes(bytes);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    const host::OpResult r = h.program(0, 4);
    if (c.refusal.empty()) {
        EXPECT_EQ(r.rc, 0u) << Describe(h);
        EXPECT_FALSE(r.threw) << r.thrown.msg;
        // An accepted page is programmed as it stands, including the spare bytes that are not
        // 0xFF.
        EXPECT_EQ(h.page(0, 1, 1), h.imagePage(1, 1));
        return;
    }
    ASSERT_TRUE(r.threw) << Describe(h);
    EXPECT_EQ(r.thrown.code, 553u);
    EXPECT_EQ(r.thrown.msg, c.refusal);
    EXPECT_TRUE(h.eventLogContains(c.refusal));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ImageMarkWithDescriptor,
    ::testing::Values(
        // Code 4 on byte 2: a non-erased byte there is a mark; the mark byte 0 is not looked at.
        DescriptorCase{"OrCodeFindsTheMark", {0, 0, 4, 15}, {{2, 0x00}},
                       "Datafile has invalid bad block mark: blk=1, page=1 BBmark != NULL i =  2\n"},
        DescriptorCase{"OrCodeIgnoresTheMarkByte", {0, 0, 4, 15}, {{0, 0x00}}, ""},
        // Code 3 on byte 0: an erased byte decides good; anything else leaves the walk undecided.
        DescriptorCase{"AndCodeErasedIsGood", {3, 15}, {{1, 0x00}}, ""},
        DescriptorCase{"AndCodeUndecidedIsBad", {3, 15}, {{0, 0x7F}},
                       "Datafile has invalid bad block mark: blk=1, page=1 BBmark != NULL i =  1\n"},
        // The walk ends at the first decision: a good byte 0 hides a mark in byte 1.
        DescriptorCase{"FirstDecisionEndsTheWalk", {3, 4, 15}, {{1, 0x00}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Programming, FreePagesAreLeftUnprogrammedWhenAsked) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", 0).setting("Skip Free Pages", 1);
    std::vector<std::uint8_t> bytes =
        cfg.image.bytes(0, static_cast<std::size_t>(cfg.image.size()));
    std::fill_n(bytes.begin() + dev.blockBytes() + 3 * dev.pageBytes(), dev.pageBytes(), 0xFF);
    cfg.image = host::Image::fromBytes(bytes);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    // A page programmed with 0xFF and a page left alone read the same, so the page's content could
    // not show the difference. The die's own record of programmed pages can. Page 4 is checked as
    // well to show that programming resumes after the gap.
    EXPECT_FALSE(h.die(0).pageProgrammed(1, 3));
    EXPECT_TRUE(h.die(0).pageProgrammed(1, 4));
    // The page left out still reads 0xFF, which is what the image holds there, so the verify has
    // nothing to object to.
    EXPECT_EQ(h.verify(0, 4).rc, 0u);
}

struct FreeSpaceCase {
    const char* name;
    Path path;
    bool freePages;      // "Skip Free Pages"
    bool lastFreeSpace;  // "Skip Last Free Space"
    // "Skip Last Free Space" drops just the free run at the end of the block, pages 5 to 7. Page 2
    // is free too but has data after it, so it is programmed unless "Skip Free Pages" is on.
    std::vector<std::uint32_t> unprogrammed;  // block 1 pages left out
};

class FreeSpace : public Programming, public ::testing::WithParamInterface<FreeSpaceCase> {};

// Block 1 has free pages 2, 5, 6 and 7 (all 0xFF); block 2 is free throughout.
TEST_P(FreeSpace, OnlyTheFreePagesTheSettingsNameAreLeftOut) {
    const FreeSpaceCase& c = GetParam();
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(c.path.fpga, c.path.revision, 4);
    cfg.setting("Bad block handling type", 0)
        .setting("Skip Free Pages", c.freePages ? 1 : 0)
        .setting("Skip Last Free Space", c.lastFreeSpace ? 1 : 0);
    std::vector<std::uint8_t> bytes =
        cfg.image.bytes(0, static_cast<std::size_t>(cfg.image.size()));
    for (std::uint32_t p : {2u, 5u, 6u, 7u})
        std::fill_n(bytes.begin() + dev.blockBytes() + p * dev.pageBytes(), dev.pageBytes(), 0xFF);
    // A block without any data is one free run from its first page to its last, so either setting
    // on its own has to leave all of it out.
    std::fill_n(bytes.begin() + 2 * dev.blockBytes(), dev.blockBytes(), 0xFF);
    cfg.image = host::Image::fromBytes(bytes);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    for (unsigned dut = 0; dut < 4; ++dut) {
        for (std::uint32_t p = 0; p < 8; ++p) {
            bool left = false;
            for (std::uint32_t u : c.unprogrammed) left = left || u == p;
            EXPECT_EQ(h.die(dut).pageProgrammed(1, p), !left) << "dut " << dut << " page " << p;
            if (!left) {
                EXPECT_EQ(h.page(dut, 1, p), h.imagePage(1, p));
            }
            EXPECT_FALSE(h.die(dut).pageProgrammed(2, p)) << "dut " << dut << " page " << p;
            // Block 3 follows the block that was left out, so its content shows that the skipping
            // neither ends the run early nor shifts the data.
            EXPECT_EQ(h.page(dut, 3, p), h.imagePage(3, p));
        }
        // Block 0 has data in all its pages: exactly 8 programs mean that none was left out and
        // none was written twice.
        EXPECT_EQ(h.die(dut).programCount(0), 8u);
    }
    // Verify has to accept skipped pages on both paths, since they read as erased and the image
    // holds 0xFF there.
    EXPECT_EQ(h.verify(0, 4).rc, 0u);
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FreeSpace,
    ::testing::Values(FreeSpaceCase{"LastFreeSpaceStandard", kStandard, false, true, {5, 6, 7}},
                      FreeSpaceCase{"LastFreeSpaceEngine", kEngine, false, true, {5, 6, 7}},
                      FreeSpaceCase{"FreePagesEngine", kEngine, true, false, {2, 5, 6, 7}},
                      FreeSpaceCase{"BothStandard", kStandard, true, true, {2, 5, 6, 7}},
                      FreeSpaceCase{"BothEngine", kEngine, true, true, {2, 5, 6, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// The test suffix is the name of the Path itself, Standard or Engine.
INSTANTIATE_TEST_SUITE_P(Paths, BothPaths, ::testing::Values(kStandard, kEngine),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stdnand_test
