// Power-up with bad-block discovery and the scheme notifications, the ID check, power-down with
// the second mark read, and erase.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/nand/stdnand/stdnand_devices.h"
#include "tests/nand/stdnand/stdnand_scheme.h"

namespace stdnand_test {
namespace {

// Runs a simulated gang of sockets through initialize and power-up, then through ID check,
// programming, erase or power-down, and compares the bad-block table, fail reports, event log and
// recorded scheme calls with what the prepared device should give. A test puts its settings and
// marks into the config before the harness is built from it; later changes go in through h.sim(),
// h.die() or h.host(). Script() and SchemeEvents() live outside the harness, so SetUp resets
// module state, and tests that build one harness per loop pass reset it again. In masks and table
// bytes bit n stands for DUT n.
class PowerUp : public ::testing::Test {
protected:
    void SetUp() override { FreshModuleState(); }

    // Small8 on the accelerated FPGA with the test scheme (skip translation).
    host::HarnessConfig Bench(TestDevice& dev, std::uint32_t scheme = kTestSchemeId,
                              std::uint16_t fpga = 0xF116, std::uint8_t rev = 6) {
        host::HarnessConfig cfg = dev.config(fpga, rev, 16);
        // The erase tests rely on two other values here: 0 erases bad blocks like good ones, and 1
        // (Skip) leaves them alone.
        cfg.setting("Bad block handling type", scheme);
        return cfg;
    }

    // Limits a factory mark to the given pages; the other MarkSpec fields keep their defaults.
    static sim::MarkSpec OnPages(std::vector<std::uint32_t> pages) {
        sim::MarkSpec m;
        m.pages = std::move(pages);
        return m;
    }
};

TEST_F(PowerUp, FindsEachSocketsBadBlocksAndTellsTheSchemeInOrder) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    // Block 5 is bad on DUTs 0 and 1, so its table byte is 0x1 | 0x2 = 0x3; block 9 is bad on DUT
    // 1 alone and gives 0x2.
    cfg.sim.faults.factoryBadBlock(0, 5).factoryBadBlock(1, 5).factoryBadBlock(1, 9);
    // A scan that looked at page 0 only would miss this one and leave table[20] at 0 instead of
    // 0x4.
    cfg.sim.faults.factoryBadBlock(2, 20, OnPages({1}));  // the mark of page 1 alone
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);

    const std::uint8_t* table = AsStdNand(h)->PrimaryBadBlockInfo();
    for (std::uint32_t b = 0; b < 64; ++b) {
        const std::uint8_t want = b == 5 ? 0x3 : b == 9 ? 0x2 : b == 20 ? 0x4 : 0x0;
        EXPECT_EQ(table[b], want) << "block " << b;
    }
    // The reports run by ascending block, not by socket, with the sockets merged into one mask:
    // block 5 is reported once as 0x3 although two sockets have it. The whole sequence is
    // compared, so an extra or swapped call fails the test too.
    const std::vector<std::string> order = {"GetBlocksToMarkBad",     "NewDevicesNotify",
                                            "ReportBadBlock(0x3,5)",  "ReportBadBlock(0x2,9)",
                                            "ReportBadBlock(0x4,20)", "ReportBackBadBlock",
                                            "PostBadBlockInfo",       "BadBlocksReadNotify"};
    EXPECT_EQ(SchemeEvents(), order);
    // Socket numbers run against DUT numbers: DUT n is printed as Skt(4 - n). DUT 1 with blocks 5
    // and 9 therefore appears as Skt3, and the clean DUT 3 as Skt1 with a count of 0.
    for (const char* line : {"Skt4 bad blocks= < 1> 5,", "Skt3 bad blocks= < 2> 5, 9,",
                             "Skt2 bad blocks= < 1> 20,", "Skt1 bad blocks= < 0>"})
        EXPECT_NE(std::find(h.eventLog().begin(), h.eventLog().end(), line), h.eventLog().end())
            << line;
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
    EXPECT_EQ(h.powerDown().rc, 0u);
    // Power-down reads the marks a second time, so a log without this word means both readings
    // agree.
    EXPECT_FALSE(h.eventLogContains("Inconsistent")) << Describe(h);
}

TEST_F(PowerUp, WithZeroMeaningBadOnlyAZeroMarkOnAnActiveSocketIsBad) {
    TestDevice dev(Kind::Small8);
    // Bit 7 of layout_flags selects the rule under test. It has to be set before Bench() builds
    // the config from dev.
    dev.parms.layout_flags |= 1u << 7;
    host::HarnessConfig cfg = Bench(dev);
    // The simulated device carries its own copy of the flags and must agree with the driver's
    // parameters.
    cfg.sim.device.layoutFlags = dev.parms.layout_flags;
    cfg.jobSockets(0x7);  // DUT 3 takes no part
    sim::MarkSpec other;
    // Not 0xFF, yet not zero either, so under this rule block 4 on DUT 2 has to count as good.
    other.value = 0x55;
    // Of the three marks only DUT 1's on block 3 qualifies, giving 0x2: block 4 carries 0x55, and
    // block 6 belongs to the socket outside the 0x7 job mask.
    cfg.sim.faults.factoryBadBlock(1, 3).factoryBadBlock(2, 4, other).factoryBadBlock(3, 6);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    const std::uint8_t* table = AsStdNand(h)->PrimaryBadBlockInfo();
    for (std::uint32_t b = 0; b < 64; ++b) EXPECT_EQ(table[b], b == 3 ? 0x2 : 0x0) << b;
}

// ---------------------------------------------------------------------------------------------
// ID check

struct IdCase {
    const char* name;
    // ID bytes to falsify, added to the simulator after power-up.
    std::vector<sim::FaultPlan::WrongId> wrong;
    // The host's answers to fail reports; empty leaves the harness's default, under which the
    // check goes on.
    std::vector<host::FailRule> rules;
    // What the check should return: true stands for rc 1, which here means passed, also after a
    // mismatch that the host let go.
    bool result;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> reports;  // {mask, address}
    // Parallel to reports, so it needs at least as many entries. These are the expected ID bytes,
    // not the 0x00 that was read.
    std::vector<std::uint16_t> values;
};

class IdCheck : public PowerUp, public ::testing::WithParamInterface<IdCase> {};

TEST_P(IdCheck, ReportsEachMismatchWithItsAddressAndFollowsTheHost) {
    const IdCase& c = GetParam();
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev, 0);
    // The extra IDs are given twice, to the device and to the settings below, and have to match,
    // or even the "Matching" case would report a mismatch.
    cfg.sim.device.extraIds = {0x51, 0x95};
    cfg.setting("forcely close safety ID check", 1)
        .setting("extra ID: check extra IDs", 2)
        .setting("extra ID: 1th ID value", 0x51)
        .setting("extra ID: 2th ID value", 0x95);
    cfg.host.failRules = c.rules;
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    // The wrong bytes come in only after power-up, so the reports counted below are those of
    // idCheck() alone.
    for (const auto& w : c.wrong) h.sim().faults().wrongId.push_back(w);
    // Unlike the other operations in these tests, where 0 is success, the ID check answers 1 for
    // passed and 0 for stopped.
    EXPECT_EQ(h.idCheck().rc, c.result ? 1u : 0u) << Describe(h);
    // Must be an ASSERT, as the loop indexes failReports() by the expected count.
    ASSERT_EQ(h.failReports().size(), c.reports.size()) << Describe(h);
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
        EXPECT_EQ(h.failReports()[i].op, AlgorithmTypes::IDCHECK);
        EXPECT_EQ(h.failReports()[i].mask, c.reports[i].first);
        EXPECT_EQ(h.failReports()[i].address, c.reports[i].second);
        EXPECT_EQ(h.failReports()[i].value, c.values[i]);
    }
}

// Makes one DUT answer 0x00 for the ID byte at the given index: 0 is the maker, 1 the device, and
// the extra IDs follow from 2.
sim::FaultPlan::WrongId Wrong(unsigned dut, unsigned index) {
    return sim::FaultPlan::WrongId{sim::Loc{dut}, index, 0x00};
}

// Maker and device mismatches are reported at address 0 and 1, while the second extra ID, byte
// index 3, is reported at 0xED01. In "MakerWrongStop" DUT 2's wrong device byte brings no report,
// because the stop answer to DUT 1's maker byte ends the check first.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdCheck,
    ::testing::Values(IdCase{"Matching", {}, {}, true, {}, {}},
                      IdCase{"MakerWrongGoOn", {Wrong(1, 0)}, {}, true, {{0x2, 0}}, {0xAD}},
                      IdCase{"DeviceWrong", {Wrong(3, 1)}, {}, true, {{0x8, 1}}, {0xAC}},
                      IdCase{"MakerWrongStop",
                             {Wrong(1, 0), Wrong(2, 1)},
                             {host::FailRule{1, -1, 0, 0}},
                             false,
                             {{0x2, 0}},
                             {0xAD}},
                      IdCase{
                          "SecondExtraIdWrong", {Wrong(2, 3)}, {}, true, {{0x4, 0xED01}}, {0x95}}),
    [](const auto& info) { return std::string(info.param.name); });

// "BB: mark position" on a 16-bit small-page device rebuilds the default descriptor with the one
// word it names, and counts only when that word lies in the spare area and in the descriptor.
struct MarkPositionCase {
    const char* name;
    // Assigned unchanged to main_bytes and spare_bytes, so for this 16-bit device those two
    // parameters count words.
    std::uint32_t mainWords, spareWords;
    std::uint32_t position;       // "BB: mark position"
    std::uint32_t offset;         // the mark offset taken
    int checkedWord;              // the descriptor's one checked word (code 2); -1 = unchanged
    // At power-up the descriptor's words count from spare word 0: the taken position is read
    // once, not at twice its value, and an ignored one leaves spare word 0 checked.
    std::uint32_t markWord;       // spare word of DUT 2's factory mark on block 5
    bool bad;                     // block 5 found bad on DUT 2
};

class MarkPosition16 : public PowerUp, public ::testing::WithParamInterface<MarkPositionCase> {};

TEST_P(MarkPosition16, NamesTheOneMarkWordOfTheDefaultDescriptor) {
    const MarkPositionCase& c = GetParam();
    TestDevice dev(Kind::Small16);
    dev.params.main_bytes = c.mainWords;
    dev.params.spare_bytes = c.spareWords;
    host::HarnessConfig cfg = Bench(dev, 1);
    cfg.setting("BB: mark position", c.position);
    sim::MarkSpec mark;
    // The column counts from the start of the page, so the main area is added to the spare word:
    // 256 + 3 = 259 in "TakenFindsItsWord".
    mark.column = c.mainWords + c.markWord;
    cfg.sim.faults.factoryBadBlock(2, 5, mark);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    // Offset and descriptor are examined before power-up, which shows that the setting already
    // takes effect in initialize().
    EXPECT_EQ(AsStdNand(h)->BadBlkmarkOffset(), c.offset);
    const std::uint16_t* desc = StdNand::DefaultBBmark16BitSmallPage();
    if (c.checkedWord < 0) {
        // The default list checks word 0 (code 2) and ends with 15 at index 6.
        const std::uint16_t unchanged[7] = {2, 0, 0, 0, 0, 0, 15};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(desc[i], unchanged[i]) << i;
    } else {
        // A rebuilt descriptor is longer than the default one: words 0 to 31, with the closing 15
        // at index 32. That makes 31 the highest position that can be taken, however large the
        // spare area is.
        for (int i = 0; i < 32; ++i) EXPECT_EQ(desc[i], i == c.checkedWord ? 2 : 0) << i;
        EXPECT_EQ(desc[32], 15);
    }
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    EXPECT_EQ(AsStdNand(h)->PrimaryBadBlockInfo()[5], c.bad ? 0x4 : 0x0) << Describe(h);
    // The neighbours must stay good, so a mark credited to the wrong block would show here.
    for (std::uint32_t b : {4u, 6u}) EXPECT_EQ(AsStdNand(h)->PrimaryBadBlockInfo()[b], 0x0);
}

// A position counts when it is below both the spare size and 32. With 8 spare words 3 is taken and
// 8 is ignored; with 64 spare words 31 is taken and 40 is ignored. An ignored position leaves word
// 0 checked, which is why a mark at word 0 is then found and one at word 40 is not.
// "TakenNotCountedTwice" puts the mark at word 6, twice the position 3, where it must go unseen.
INSTANTIATE_TEST_SUITE_P(
    Rows, MarkPosition16,
    ::testing::Values(
        MarkPositionCase{"Taken", 256, 8, 3, 3, 3, 0, false},
        MarkPositionCase{"TakenFindsItsWord", 256, 8, 3, 3, 3, 3, true},
        MarkPositionCase{"TakenNotCountedTwice", 256, 8, 3, 3, 3, 6, false},
        MarkPositionCase{"AtSpareSizeIgnored", 256, 8, 8, 0, -1, 0, true},
        MarkPositionCase{"BeyondTheDescriptorIgnored", 512, 64, 40, 0, -1, 0, true},
        MarkPositionCase{"BeyondTheDescriptorNotChecked", 512, 64, 40, 0, -1, 40, false},
        MarkPositionCase{"LastDescriptorWord", 512, 64, 31, 31, 31, 0, false},
        MarkPositionCase{"LastDescriptorWordFound", 512, 64, 31, 31, 31, 31, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProtectCase {
    const char* name;
    Kind kind;
    std::vector<std::string> pins;  // the PinSet calls Protect makes
};

class Protect : public PowerUp, public ::testing::WithParamInterface<ProtectCase> {};

// Protect selects the first die (chip enable of the selected die high, the first die's low) and
// does nothing to the devices.
TEST_P(Protect, SelectsTheFirstDieAndAnswers0) {
    const ProtectCase& c = GetParam();
    TestDevice dev(c.kind);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", 0);
    // Without this the chip-enable PinSet calls would not be in host().calls(), and the two-die
    // case would have nothing to compare.
    cfg.recordCePins = true;
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    // Gives page 3 of block 0 known contents, so the comparison at the end can tell whether
    // Protect altered the devices.
    ASSERT_EQ(h.program(0, 1).rc, 0u) << Describe(h);
    // Power-up and programming may have moved pins as well; only calls from this index on belong
    // to Protect.
    const std::size_t before = h.host().calls().size();
    // Drops what was traced earlier, so that a command found below can only come from Protect.
    h.trace().clear();
    h.trace().enable(true);
    const host::OpResult r = h.call("Protect", [&] {
        return static_cast<std::uint32_t>(h.flash()->Protect());
    });
    h.trace().enable(false);
    EXPECT_FALSE(r.threw);
    EXPECT_EQ(r.rc, 0u);
    EXPECT_TRUE(h.debugContains("StdNand::Protect()\n"));
    std::vector<std::string> pins;
    // rfind with position 0 tests for a prefix, so other host calls made in the meantime are
    // passed over.
    for (std::size_t i = before; i < h.host().calls().size(); ++i)
        if (h.host().calls()[i].rfind("PinSet(", 0) == 0) pins.push_back(h.host().calls()[i]);
    EXPECT_EQ(pins, c.pins);
    EXPECT_EQ(dev.parms.device_id, c.kind == Kind::TwoDie16 ? 0xB1u : 0xACu);
    for (unsigned dut = 0; dut < 4; ++dut) {
        for (const auto& rec : h.trace().forSocket(dut))
            EXPECT_NE(rec.kind, sim::TraceKind::Cmd) << "dut " << dut << " command " << rec.value;
        EXPECT_EQ(h.page(dut, 0, 3), h.imagePage(0, 3));
    }
    EXPECT_TRUE(h.failReports().empty());
}

// Built from the pin constants, so the expected text follows their numeric values.
const std::string kCeHigh =
    "PinSet(" + std::to_string(PIN_CE) + "," + std::to_string(PIN_HIGH) + ")";
const std::string kCeLow =
    "PinSet(" + std::to_string(PIN_CE) + "," + std::to_string(PIN_LOW) + ")";

// With one die there is nothing to select and no pin call is expected. With two, the order counts:
// the selected die's chip enable goes high before the first die's goes low.
INSTANTIATE_TEST_SUITE_P(Devices, Protect,
                         ::testing::Values(ProtectCase{"OneDie", Kind::Small8, {}},
                                           ProtectCase{"TwoDies", Kind::TwoDie16,
                                                       {kCeHigh, kCeLow}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerUp, SafetyIdChecksRunAtPowerUpUnlessForcedOff) {
    for (bool forcedOff : {false, true}) {
        FreshModuleState();
        TestDevice dev(Kind::Small8);
        host::HarnessConfig cfg = Bench(dev, 0);
        if (forcedOff) cfg.setting("forcely close safety ID check", 1);
        // Unlike in the IdCheck cases the wrong maker byte is there from the start, so power-up
        // itself meets it.
        cfg.sim.faults.badId(1, 0, 0x00);
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        // Switched on only after initialize(), which keeps ID reads made there out of the count.
        h.trace().enable(true);
        ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
        std::size_t idReads = 0;
        // 0x90 is the NAND Read ID command. It is counted on DUT 0, whose ID is right, so the
        // number does not depend on how the failing socket is treated.
        for (const auto& r : h.trace().forSocket(0))
            if (r.kind == sim::TraceKind::Cmd && r.value == 0x90) ++idReads;
        if (forcedOff) {
            EXPECT_EQ(idReads, 0u);
            EXPECT_TRUE(h.failReports().empty());
        } else {
            // The check is a loop with more than 256 ID reads in one power-up, yet the bad socket
            // yields a single report. Power-up still returns 0, and the log names DUT 1 as socket
            // 3 (4 - 1).
            EXPECT_GT(idReads, 256u);
            ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
            EXPECT_EQ(h.failReports()[0].mask, 0x2);
            EXPECT_TRUE(h.eventLogContains("StdNand::IDCheckLoop(): failed on socket(s): 3, "));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Detection styles of the scheme

TEST_F(PowerUp, TableStyleTakesTheSchemesTableInsteadOfTheMarks) {
    Script().style = BBMARK_TABLE;
    // Decides how many TableAnalyze calls are expected at the end: one for each of the two pages.
    Script().tablePages = 2;
    Script().deliversTable = true;
    // One byte for each of the device's 64 blocks; 0x9 below marks block 7 bad on DUTs 0 and 3.
    Script().table.assign(64, 0);
    Script().table[7] = 0x9;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    // Value 1 insists on the scheme's own style; the next test shows that 2 falls back to the
    // default marks when that style fails.
    cfg.setting("bad block detection", 1);
    // A mark that the scheme's table does not list, to show which of the two sources wins.
    cfg.sim.faults.factoryBadBlock(0, 3);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    EXPECT_TRUE(h.eventLogContains("BBM Use BBMARK_TABLE BB mark style"));
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    const std::uint8_t* table = AsStdNand(h)->PrimaryBadBlockInfo();
    EXPECT_EQ(table[7], 0x9);
    EXPECT_EQ(table[3], 0x0);  // the factory mark is not read
    const auto& ev = SchemeEvents();
    EXPECT_EQ(std::count_if(ev.begin(), ev.end(),
                            [](const std::string& e) { return e.rfind("TableAnalyze", 0) == 0; }),
              2);
}

TEST_F(PowerUp, AMissingSchemeTableFailsDetectionStyle1AndFallsBackFrom2) {
    for (std::uint32_t detection : {1u, 2u}) {
        FreshModuleState();
        // deliversTable stays unset, so the scheme announces a table style but has no table to
        // hand over.
        Script().style = BBMARK_TABLE;
        Script().tablePages = 1;
        TestDevice dev(Kind::Small8);
        host::HarnessConfig cfg = Bench(dev);
        cfg.setting("bad block detection", detection);
        cfg.sim.faults.factoryBadBlock(0, 3);
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
        // The result is kept instead of asserted at once, because detection 1 ends in an exception
        // and detection 2 in rc 0.
        const host::OpResult r = h.powerUp();
        if (detection == 1) {
            ASSERT_TRUE(r.threw) << Describe(h);
            EXPECT_EQ(r.thrown.code, 553u);
            EXPECT_EQ(r.thrown.msg, "Unknown error calling BadBlockMemUpdate");
            EXPECT_TRUE(h.eventLogContains("BB mark style As error met"));
            ASSERT_EQ(h.failReports().size(), 1u);
            EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::BBSTYLE);
            // The missing table concerns the whole job, so all four sockets are in the mask and
            // the address is 0.
            EXPECT_EQ(h.failReports()[0].mask, 0xF);
            EXPECT_EQ(h.failReports()[0].address, 0u);
        } else {
            ASSERT_EQ(r.rc, 0u) << Describe(h);
            EXPECT_TRUE(h.eventLogContains("Use BBMARK_DEFAULT BB mark style As error met\n"));
            // After the fallback DUT 0's factory mark on block 3 counts again.
            EXPECT_EQ(AsStdNand(h)->PrimaryBadBlockInfo()[3], 0x1);
        }
    }
}

TEST_F(PowerUp, PageCheckStyleComparesWhatTheSchemeAsks) {
    Script().style = BBMARK_PAGECHECK;
    Script().markPagesPerBlock = 1;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.setting("bad block detection", 2);
    cfg.sim.faults.factoryBadBlock(2, 11);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    const auto& ev = SchemeEvents();
    // The mask holds the sockets whose page did not match. Good blocks are passed to the scheme as
    // well, with 0, as block 12 shows.
    EXPECT_NE(std::find(ev.begin(), ev.end(), "MarkAnalyze(11,0x4)"), ev.end());
    EXPECT_NE(std::find(ev.begin(), ev.end(), "MarkAnalyze(12,0x0)"), ev.end());
    // The scheme delivered no table, so the factory marks decide.
    EXPECT_EQ(AsStdNand(h)->PrimaryBadBlockInfo()[11], 0x4);
}

// A page the page-check scan cannot open names the step in the page-check style's own words.
TEST_F(PowerUp, PageCheckStyleNamesAFailedPageOpeningInItsOwnLine) {
    Script().style = BBMARK_PAGECHECK;
    Script().markPagesPerBlock = 1;
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.setting("bad block detection", 2);
    cfg.setting("forcely close safety ID check", 1);
    cfg.sim.faults.stuckBusy(sim::Loc{1}, sim::OpKind::Read);
    cfg.host.failRules = {host::FailRule{0, AlgorithmTypes::READ, 0, 0, true, true}};
    cfg.checkAtEnd = false;  // the stuck socket's read is left unfinished
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    // The result is left unchecked on purpose: this test is about the debug lines, whatever
    // power-up returns.
    h.powerUp();
    const std::vector<std::string> lines = h.debugLines();
    // The first page's read stays busy; the next block's page then cannot be addressed.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BusyWait(m_read_timeout, READ, addr) != 0\n"),
              lines.end());
    // std::find compares the whole line including its newline, so a change in the wording fails
    // here.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                        "m_read_timeout) != 0\n"),
              lines.end())
        << Describe(h);
    EXPECT_FALSE(h.debugContains("BBMARK_TABLE"));
}

TEST_F(PowerUp, ASchemeClaimingItsOwnMarkWithoutADescriptorIsRefused) {
    Script().claimsMarkWithoutDescriptor = true;
    TestDevice dev(Kind::Small8);
    host::Harness h(Bench(dev));
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    const host::OpResult r = h.powerUp();
    ASSERT_TRUE(r.threw);
    // The same code as for a missing scheme table, so only the message tells the two refusals
    // apart.
    EXPECT_EQ(r.thrown.code, 553u);
    EXPECT_EQ(r.thrown.msg,
              "Bad block scheme claims its own bad block mark but gives no descriptor");
}

TEST_F(PowerUp, ASpecialFlagTypeWithoutTheFlagIsRefused) {
    // A descriptor with the single entry 4 before the closing 15. It holds no special flag, which
    // flag type 1 below asks for, and power-up refuses the pair though initialize() accepts it.
    Script().descriptor = {4, 15};
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.setting("Bad Block Flag Type", 1);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    const host::OpResult r = h.powerUp();
    ASSERT_TRUE(r.threw);
    EXPECT_EQ(r.thrown.code, 552u);
    EXPECT_EQ(r.thrown.msg, "Cannot find Special BB mark");
}

TEST_F(PowerUp, BlocksTheSchemeListsJoinTheTableWithoutBeingWritten) {
    // Answer 1 puts the listed blocks into the table only; the later test with answer 0 has them
    // marked on the device too.
    Script().markBadAnswer = 1;
    // The index of markBad is the DUT.
    Script().markBad[0] = {17};
    Script().markBad[1] = {70};  // beyond the device: not a table index
    TestDevice dev(Kind::Small8);
    host::Harness h(Bench(dev));
    ASSERT_EQ(h.initialize().rc, 0u) << Describe(h);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    const auto& ev = SchemeEvents();
    EXPECT_NE(std::find(ev.begin(), ev.end(), "ReportBadBlock(0x1,17)"), ev.end());
    EXPECT_EQ(AsStdNand(h)->PrimaryBadBlockInfo()[17], 0x1);
    // The range covers block 17, so it would be written on DUT 0 if the translation did not skip
    // it.
    ASSERT_EQ(h.program(16, 2).rc, 0u) << Describe(h);
    EXPECT_TRUE(h.blockErased(0, 17));  // skipped by the scheme, no mark written either
    EXPECT_EQ(h.powerDown().rc, 0u);
    // Block 17 is bad in the table but has no mark on the device; power-down must not take that
    // difference for a change.
    EXPECT_FALSE(h.eventLogContains("Inconsistent")) << Describe(h);
    EXPECT_TRUE(h.failReports().empty());
}

// ---------------------------------------------------------------------------------------------
// Power-down

TEST_F(PowerUp, PowerDownReportsAMarkThatAppearedOnAnActiveSocketOnce) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.sim.faults.factoryBadBlock(0, 12);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    // The AND can only clear bits, as programming does in a real NAND cell. Column main_bytes is
    // the first spare byte, where the mark is looked for.
    h.die(1).andWord(12, 0, dev.params.main_bytes, 0x00);  // grows bad on DUT 1
    h.die(2).andWord(13, 1, dev.params.main_bytes, 0x00);  // and on DUT 2
    EXPECT_EQ(h.powerDown().rc, 0u);
    EXPECT_TRUE(
        h.eventLogContains("Inconsistent Bad Block Info: Block 12 was 0x1, now it's 0x3\n"));
    EXPECT_TRUE(
        h.eventLogContains("Inconsistent Bad Block Info: Block 13 was 0x0, now it's 0x4\n"));
    // Both new marks go into one report: 0x2 | 0x4 = 0x6. DUT 0 is absent, since its mark on block
    // 12 was known at power-up. The address is 0 and names no block; the event log does that.
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(h.failReports()[0].mask, 0x6);
    EXPECT_EQ(h.failReports()[0].address, 0u);
    EXPECT_EQ(h.failReports()[0].value, 0u);
}

// A socket the host failed during the job is no longer read at power-down; the bad blocks it
// had at power-up are not news.
TEST_F(PowerUp, PowerDownLeavesASocketTheHostFailedOutOfTheMarkCheck) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = Bench(dev);
    cfg.sim.faults.factoryBadBlock(1, 12).factoryBadBlock(1, 30).factoryBadBlock(2, 12);
    // Fails programming on DUT 1 at block 2, page 0, which the eight-block program below reaches.
    cfg.sim.faults.failProgram(sim::Loc{1, 0, 2, 0});
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
    ASSERT_EQ(h.program(0, 8).rc, 0u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);  // DUT 1 failed, the others go on
    ASSERT_EQ(h.failReports()[0].mask, 0x2);
    EXPECT_EQ(h.powerDown().rc, 0u);
    // If the unread socket were compared as good, block 12 would seem to change from 0x6 to 0x4
    // and block 30 from 0x2 to 0x0.
    EXPECT_FALSE(h.eventLogContains("Inconsistent")) << Describe(h);
    EXPECT_EQ(h.failReports().size(), 1u) << Describe(h);
}

TEST_F(PowerUp, PowerDownSkipsTheMarkCheckWhenOffOrStopped) {
    for (bool stop : {false, true}) {
        FreshModuleState();
        TestDevice dev(Kind::Small8);
        host::HarnessConfig cfg = Bench(dev);
        if (!stop) cfg.setting("Check BB Marker In DataFile", 0);
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u);
        // A new mark that would be logged and reported if the check ran, so the silence below
        // proves it was skipped.
        h.die(1).andWord(12, 0, dev.params.main_bytes, 0x00);
        // Makes the very next host poll answer stop, which is the first one during power-down. The
        // call still returns 0.
        if (stop) h.host().config().sysEvtStopCall = h.host().sysEvtCalls() + 1;
        EXPECT_EQ(h.powerDown().rc, 0u);
        EXPECT_FALSE(h.eventLogContains("Inconsistent"));
        EXPECT_TRUE(h.failReports().empty());
    }
}

TEST_F(PowerUp, MarksTheSchemeWantsWrittenAreExpectedOnlyOnceWritten) {
    for (bool programJob : {false, true}) {
        FreshModuleState();
        // Answer 0 asks for the marks to be written to the device, which happens in a program job
        // and not in the erase.
        Script().markBadAnswer = 0;
        Script().markBad[2] = {40};
        TestDevice dev(Kind::Small8);
        host::Harness h(Bench(dev));
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u) << Describe(h);
        EXPECT_EQ(h.erase().rc, 0u) << Describe(h);
        if (programJob) {
            // Block 40 lies outside the two programmed blocks, so its mark is written for the
            // scheme and not as job data.
            ASSERT_EQ(h.program(0, 2).rc, 0u) << Describe(h);
            EXPECT_EQ(h.page(2, 40, 0)[dev.params.main_bytes], 0x00);  // written on DUT 2 only
            EXPECT_EQ(h.page(1, 40, 0)[dev.params.main_bytes], 0xFF);
        } else {
            EXPECT_TRUE(h.blockErased(2, 40));
        }
        EXPECT_EQ(h.powerDown().rc, 0u);
        // Has to hold in both passes: with the mark written it is expected, and without a program
        // job its absence must not count as a change.
        EXPECT_FALSE(h.eventLogContains("Inconsistent")) << Describe(h);
        EXPECT_TRUE(h.failReports().empty()) << Describe(h);
    }
}

// ---------------------------------------------------------------------------------------------
// Erase

TEST_F(PowerUp, EraseReportsAFailingSocketOnceAndErasesTheOthers) {
    TestDevice dev(Kind::Small8);
    host::Harness h(Bench(dev, 0));
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 8).rc, 0u) << Describe(h);
    // Set after programming, so only the erase of block 6 on DUT 1 fails.
    h.sim().faults().failErase(sim::Loc{1, 0, 6});
    // The host lets the job go on, so the erase returns 0 although one socket failed; the failure
    // shows only in the report.
    EXPECT_EQ(h.erase().rc, 0u) << Describe(h);
    ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
    const host::FailReport& r = h.failReports()[0];
    EXPECT_EQ(r.op, AlgorithmTypes::ERASE);
    EXPECT_EQ(r.mask, 0x2);
    EXPECT_EQ(r.address, 6u << 12);
    EXPECT_EQ(r.value, 0xC0);
    for (unsigned dut : {0u, 2u, 3u})
        for (std::uint32_t b = 0; b < 8; ++b) EXPECT_TRUE(h.blockErased(dut, b)) << dut << " " << b;
}

TEST_F(PowerUp, EraseLeavesBadBlocksAloneExceptWithSchemeNone) {
    for (std::uint32_t scheme : {0u, 1u}) {
        FreshModuleState();
        TestDevice dev(Kind::Small8);
        host::HarnessConfig cfg = Bench(dev, scheme);
        cfg.sim.faults.factoryBadBlock(1, 4);
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u);
        // Blocks 10 and 60 are taken off the host's erase list, then dirtied on DUT 0, so
        // blockErased() tells whether the erase went over them anyway.
        h.host().BlockEnableSet(BLOCK_LIST_ERASE, 10, false);  // inside the program range
        h.host().BlockEnableSet(BLOCK_LIST_ERASE, 60, false);  // beyond it (Skip: 56 blocks)
        h.die(0).andWord(10, 0, 0, 0x00);
        h.die(0).andWord(60, 0, 0, 0x00);
        EXPECT_EQ(h.erase().rc, 0u) << Describe(h);
        EXPECT_EQ(h.blockErased(1, 4), scheme == 0) << "scheme " << scheme;
        // Block 4 is bad on DUT 1 only, so the exclusion has to work per socket and DUT 0's copy
        // is erased under both schemes.
        EXPECT_TRUE(h.blockErased(0, 4));
        EXPECT_FALSE(h.blockErased(0, 10));
        // Under Skip the host's list does not hold back blocks past the 56-block program range, so
        // block 60 is erased; under scheme 0 the list protects it.
        EXPECT_EQ(h.blockErased(0, 60), scheme == 1);
        EXPECT_TRUE(h.failReports().empty()) << Describe(h);
    }
}

// A socket taken out for its bad block does not excuse another socket's failure of that block:
// answered stop it ends the erase with 10, answered go on the erase passes.
TEST_F(PowerUp, AStopAnswerOnABlockWithATakenOutSocketEndsTheEraseWith10) {
    for (bool stop : {true, false}) {
        FreshModuleState();
        TestDevice dev(Kind::Small8);
        host::HarnessConfig cfg = Bench(dev, 1);
        cfg.sim.faults.factoryBadBlock(1, 5).failErase(sim::Loc{2, 0, 5});
        // The last field is the host's answer: 0 stops, 1 goes on.
        cfg.host.failRules = {host::FailRule{0, AlgorithmTypes::ERASE, 0, stop ? 0 : 1}};
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u);
        // Dirties the block after the failing one, which shows whether the erase got past block 5.
        h.die(0).andWord(6, 0, 0, 0x00);
        EXPECT_EQ(h.erase().rc, stop ? 10u : 0u) << Describe(h);
        ASSERT_EQ(h.failReports().size(), 1u) << Describe(h);
        // Only DUT 2 is blamed; DUT 1, taken out for its bad block, is not in the mask.
        EXPECT_EQ(h.failReports()[0].mask, 0x4);
        EXPECT_EQ(h.failReports()[0].address, 5u << 12);
        EXPECT_EQ(h.blockErased(0, 6), !stop);  // a stop leaves the later blocks alone
        EXPECT_FALSE(h.blockErased(1, 5));      // the taken-out socket's bad block is untouched
    }
}

TEST_F(PowerUp, EraseStopsWhenTheHostAsks) {
    TestDevice dev(Kind::Small8);
    host::Harness h(Bench(dev, 0));
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    h.host().config().sysEvtStopCall = h.host().sysEvtCalls() + 3;
    // A stop asked for by the host returns 1, distinct from the 10 of an erase ended by a failure.
    EXPECT_EQ(h.erase().rc, 1u);
}

TEST_F(PowerUp, AStoppedEraseEndsWithoutTheClosingReset) {
    for (bool throughScheme : {false, true}) {
        FreshModuleState();
        TestDevice dev(Kind::Small8);
        dev.parms.ctrl_flags |= 1u << 3;  // one device reset closes the erase
        // Bit 0 sends the erase through the scheme, so both erase paths have to honour the stop.
        if (throughScheme) dev.parms.layout_flags |= 1u;
        host::HarnessConfig cfg = Bench(dev, 0);
        cfg.sim.device.layoutFlags = dev.parms.layout_flags;
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u);
        // Fills blocks 0 to 3; otherwise block 2 would look erased whether or not the stop came in
        // time.
        ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
        // A reset now would time out, be answered stop and turn the stop into an erase failure.
        h.sim().faults().stuckBusy(sim::Loc{0, sim::kAny, sim::kAny, sim::kAny},
                                   sim::OpKind::Reset);
        h.host().config().failRules = {host::FailRule{0, AlgorithmTypes::READ, 0, 0}};
        // The third poll from here answers stop, which falls after blocks 0 and 1 and before block
        // 2.
        h.host().config().sysEvtStopCall = h.host().sysEvtCalls() + 3;
        EXPECT_EQ(h.erase().rc, 1u) << throughScheme << Describe(h);
        EXPECT_TRUE(h.failReports().empty()) << throughScheme << Describe(h);
        // The two blocks before the stop are erased, the third is not reached.
        EXPECT_TRUE(h.blockErased(1, 0)) << throughScheme;
        EXPECT_TRUE(h.blockErased(1, 1)) << throughScheme;
        EXPECT_FALSE(h.blockErased(1, 2)) << throughScheme;
    }
}

TEST_F(PowerUp, SchemeDrivenEraseErasesEachSocketsTranslatedBlocks) {
    TestDevice dev(Kind::Small8);
    dev.parms.layout_flags |= 1u;  // erase through the scheme
    host::HarnessConfig cfg = Bench(dev, 1);
    cfg.sim.device.layoutFlags = dev.parms.layout_flags;
    // With block 1 skipped on DUT 2 its logical blocks 0, 1, 2 land on 0, 2, 3, while on DUT 0
    // they stay at 0, 1, 2.
    cfg.sim.faults.factoryBadBlock(2, 1);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 3).rc, 0u) << Describe(h);
    EXPECT_FALSE(h.blockErased(2, 3));  // logical 2 is physical 3 on DUT 2
    EXPECT_EQ(h.erase().rc, 0u) << Describe(h);
    EXPECT_TRUE(h.blockErased(2, 3));
    EXPECT_FALSE(h.blockErased(2, 1));  // the bad block itself is not a translation target
    EXPECT_TRUE(h.blockErased(0, 2));
}

}  // namespace
}  // namespace stdnand_test
