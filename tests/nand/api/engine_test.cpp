// The state-machine engine driver against the model: set-up registers, page program and
// compare on four sockets, results, time-outs and bit-error records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/nand/api/rig.h"

namespace nandtest {
namespace {

// Engine address words of one page: one address cycle per word, DUT s in bits 8s..8s+7.
void engineAddress(const sim::DeviceConfig& d, const std::uint32_t blocks[4], std::uint32_t page,
                   unsigned long out[5]) {
    // The first row word follows the column words: index 1 for styles 0 and 1, index 2 for the
    // rest. With one column cycle the three row bytes fill words 1 to 3 and word 4 stays zero.
    const bool oneColumn = d.aleStyle <= 1;
    for (int k = 0; k < 5; ++k) out[k] = 0;
    for (int s = 0; s < 4; ++s) {
        // Example with 64 pages per block, two column cycles, blocks 20, 31, 42, 53 and page 1:
        // the rows are 0x501, 0x7C1, 0xA81, 0xD41. Word 2 collects the low bytes as 0x4181C101,
        // DUT 0 lowest, and word 3 the next bytes as 0x0D0A0705.
        const std::uint32_t row = blocks[s] * d.pagesPerBlock + page;
        const unsigned first = oneColumn ? 1 : 2;
        for (unsigned b = 0; b < 3 && first + b < 5; ++b)
            out[first + b] |= static_cast<unsigned long>((row >> (8 * b)) & 0xFF) << (8 * s);
    }
}

// Same block on all four sockets, so each row word carries one byte value repeated four times.
void engineAddress(const sim::DeviceConfig& d, std::uint32_t block, std::uint32_t page,
                   unsigned long out[5]) {
    const std::uint32_t blocks[4] = {block, block, block, block};
    engineAddress(d, blocks, page, out);
}

struct EngineCase {
    const char* name;
    sim::FpgaConfig fpga;
    unsigned width;
};

// Any width other than 16 yields the default device. The 16-bit one has 1024 + 32 words, which is
// 2112 bytes.
sim::DeviceConfig deviceOf(unsigned width) {
    sim::DeviceConfig d;
    if (width == 16) {
        d.dataWidth = 16;
        d.mainWords = 1024;
        d.spareWords = 32;
    }
    return d;
}

const EngineCase kEngineCases[] = {
    {"F116Rev6x8", sim::FpgaConfig::accelerated(6), 8},
    {"F110Rev3x8", {0xF110, 3}, 8},
    {"F116Rev6x16", sim::FpgaConfig::accelerated(6), 16},
    {"F110Rev3x16", {0xF110, 3}, 16},
};

class EngineProgram : public ::testing::TestWithParam<EngineCase> {};

// Two pages through the engine (one from each buffer and address set), a different block on
// every socket, against the same pages written through the register path.
TEST_P(EngineProgram, WritesWhatTheRegisterPathWrites) {
    const EngineCase& c = GetParam();
    RigConfig cfg;
    cfg.sim.fpga = c.fpga;
    cfg.sim.device = deviceOf(c.width);
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    NANDHardwareAPI& nand = rig.nand();
    const std::uint32_t words = rig.device().pageWords();

    const std::uint32_t engineBlocks[4] = {20, 31, 42, 53};
    const std::vector<std::uint8_t> pages[2] = {patternPage(rig.pageBytes(), 11),
                                                patternPage(rig.pageBytes(), 12)};
    // Results are cleared and the engine is switched onto the pins once for both pages. Per page
    // the order is address, buffer, start, result; the result is fetched before the next page
    // starts.
    nand.SM_Clear();
    nand.SM_SetSwitchMask(2, 1);
    for (std::uint32_t p = 0; p < 2; ++p) {
        const bool second = p == 1;
        unsigned long addr[5];
        engineAddress(rig.device(), engineBlocks, p, addr);
        nand.SM_SetNandAddr(addr, second);
        // pages[p] is const and remains the reference for the comparison at the end, so the engine
        // is fed from a writable copy.
        std::vector<std::uint8_t> copy = pages[p];
        nand.CopyData2BRAM(copy.data(), second, copy.size());
        // The engine is given a count of words, while CopyData2BRAM above takes bytes. On the
        // 16-bit device that is 1056 here against 2112 there.
        nand.SM_DataWriteBuff8(words, second);
        EXPECT_EQ(nand.SM_ProgData_GetResult(), 0) << "page " << p;
    }
    // The pins go back to the register path before programPage uses it.
    nand.SM_ResetSwitchMask();

    // Block 60 is none of the engine's blocks, so both versions of each page sit side by side in
    // every die.
    for (std::uint32_t p = 0; p < 2; ++p) rig.programPage(60, p, pages[p]);
    for (unsigned s = 0; s < 4; ++s) {
        for (std::uint32_t p = 0; p < 2; ++p) {
            const std::vector<std::uint8_t> viaEngine = rig.stored(s, engineBlocks[s], p);
            EXPECT_EQ(viaEngine, rig.stored(s, 60, p)) << "DUT " << s << " page " << p;
            // Checked against the source as well, because two paths that went wrong in the same
            // way would still agree with each other.
            EXPECT_EQ(viaEngine, pages[p]) << "DUT " << s << " page " << p;
        }
    }
    EXPECT_TRUE(rig.sim().checker().clean()) << rig.sim().checker().summary();
}

INSTANTIATE_TEST_SUITE_P(Fpgas, EngineProgram, ::testing::ValuesIn(kEngineCases),
                         [](const ::testing::TestParamInfo<EngineCase>& i) {
                             return i.param.name;
                         });

// Engine bench: a programmed page on every socket, engine set up for work.
struct EngineRig {
    // A constructor cannot use the ASSERT macros, as they return a value-less result from the
    // function, so a failed init is recorded and construction goes on. Faults have to be in the
    // configuration already when it is passed in.
    explicit EngineRig(RigConfig cfg) : rig(std::move(cfg)) {
        EXPECT_FALSE(rig.init().threw);
        rig.setUp();
        rig.powerUp();
        expected = patternPage(rig.pageBytes(), 21);
        for (unsigned s = 0; s < 4; ++s) rig.storeDirect(s, kBlock, kPage, expected);
    }
    // Starts an engine compare of the page against `expected` and returns its result byte.
    unsigned compare() {
        // Runs the whole sequence from clear to mask reset, so it can be called on a rig in any
        // idle state. The result has one bit per DUT that differs in the low four bits; DUTs that
        // timed out are also flagged in the high four.
        NANDHardwareAPI& nand = rig.nand();
        nand.SM_Clear();
        nand.SM_SetSwitchMask(2, 1);
        unsigned long addr[5];
        engineAddress(rig.device(), kBlock, kPage, addr);
        nand.SM_SetNandAddr(addr, false);
        nand.CopyData2BRAM(expected.data(), false, expected.size());
        EXPECT_EQ(nand.SM_DataCompareBuff8(rig.device().pageWords(), false, true), 0);
        const unsigned r = nand.SM_VerData_GetResult();
        nand.SM_ResetSwitchMask();
        return r;
    }
    // Fault plans in the tests are aimed at this block and page. Being static constants, they can
    // be used before a rig exists.
    static constexpr std::uint32_t kBlock = 9, kPage = 4;
    Rig rig;
    std::vector<std::uint8_t> expected;
};

struct FlipCase {
    const char* name;
    sim::FpgaConfig fpga;
    unsigned flips[4];     // injected bit errors per DUT
    unsigned result;       // compare result byte
    std::uint32_t bitErr;  // engine bit-error result register
};

// On the accelerated FPGA the register has a byte per DUT: flips 2, 5, 1, 20 read 0x14010502. On
// the 0xF110 row it has four bits per DUT: 4, 0, 2, 0 read 0x0204. The result byte sets bit s
// wherever DUT s has at least one flip, so 0, 1, 0, 3 gives 0b1010.
const FlipCase kFlipCases[] = {
    {"NoneDiffer", sim::FpgaConfig::accelerated(), {0, 0, 0, 0}, 0, 0},
    {"BytesPerDutOnRecordFpga", sim::FpgaConfig::accelerated(), {0, 1, 0, 3}, 0b1010, 0x03000100},
    {"AllSockets", sim::FpgaConfig::accelerated(), {2, 5, 1, 20}, 0b1111, 0x14010502},
    {"NibblesWithoutRecords", {0xF110, 6}, {4, 0, 2, 0}, 0b0101, 0x00000204},
};

class EngineCompare : public ::testing::TestWithParam<FlipCase> {};

TEST_P(EngineCompare, CountsInjectedBitErrorsPerSocket) {
    const FlipCase& c = GetParam();
    RigConfig cfg;
    cfg.sim.fpga = c.fpga;
    for (unsigned s = 0; s < 4; ++s)
        if (c.flips[s] != 0)
            cfg.sim.faults.flipBits(sim::Loc{s, 0, EngineRig::kBlock, EngineRig::kPage},
                                    c.flips[s]);
    EngineRig e(cfg);
    EXPECT_EQ(e.compare(), c.result);
    // compare() has already reset the switch mask, so the error counts must outlive it.
    EXPECT_EQ(e.rig.read32(sim::addr::kSmBitErr), c.bitErr);
    // Without a per-sector allowance the register is handed back untouched.
    unsigned char counts[NANDHardwareAPI::MAX_ERR_SECTORS][4] = {};
    EXPECT_EQ(e.rig.nand().GetBitErrStatus(counts, 2048, 64), c.bitErr);
    for (auto& row : counts)
        for (unsigned char v : row) EXPECT_EQ(v, 0);
}

INSTANTIATE_TEST_SUITE_P(Flips, EngineCompare, ::testing::ValuesIn(kFlipCases),
                         [](const ::testing::TestParamInfo<FlipCase>& i) { return i.param.name; });

// One spot in the page where a DUT is made to differ. The number of set bits is the number of
// errors: 0x30 counts as two, 0x07 as three.
struct SectorFlip {
    unsigned dut;
    unsigned byte;
    std::uint8_t bits;
};

struct SectorCase {
    const char* name;
    std::uint32_t mainBytes, spareBytes;
    unsigned structure;
    std::vector<SectorFlip> flips;
    // expected non-zero counts: {sector, dut, count}
    std::vector<std::array<unsigned, 3>> counts;
};

// Offsets are chosen around sector borders. Byte 1580 lies in sector 2 when sectors are 528 bytes
// (1056 to 1583) but in sector 3 when they are 512 (1536 to 2047). Bytes 2050 and 2100 are in the
// spare area.
const std::vector<SectorFlip> kFlips2k = {{0, 100, 0x01},  {0, 530, 0x02},  {1, 1100, 0x30},
                                          {1, 1580, 0x01}, {2, 2050, 0x04}, {3, 2100, 0x07}};

// Structures 0 and 2 cut the page, spare included, into consecutive sectors; 1 and 3 give each 512
// main bytes a share of the spare. So 2050 is sector 3 as 2050 / 528, but sector 0 as (2050 -
// 2048) / 16. On 4096 + 224, structure 2 uses 4320 / 8 = 540: byte 1079 is the last of sector 1,
// while fixed 528 puts it in sector 2.
const SectorCase kSectorCases[] = {
    {"Continuous528",
     2048,
     64,
     0,
     kFlips2k,
     {{0, 0, 1}, {1, 0, 1}, {2, 1, 3}, {3, 2, 1}, {3, 3, 3}}},
    {"Main512Spare16",
     2048,
     64,
     1,
     kFlips2k,
     {{0, 0, 1}, {1, 0, 1}, {2, 1, 2}, {3, 1, 1}, {0, 2, 1}, {3, 3, 3}}},
    {"AutoContinuous",
     2048,
     64,
     2,
     kFlips2k,
     {{0, 0, 1}, {1, 0, 1}, {2, 1, 3}, {3, 2, 1}, {3, 3, 3}}},
    {"AutoMainPlusShare",
     2048,
     64,
     3,
     kFlips2k,
     {{0, 0, 1}, {1, 0, 1}, {2, 1, 2}, {3, 1, 1}, {0, 2, 1}, {3, 3, 3}}},
    // 4096 + 224: automatic sectors of 540 bytes, spare shares of 28.
    {"Auto540", 4096, 224, 2, {{0, 1079, 0x01}, {1, 4100, 0x03}}, {{1, 0, 1}, {7, 1, 2}}},
    {"Fixed528Beside540", 4096, 224, 0, {{0, 1079, 0x01}, {1, 4100, 0x03}}, {{2, 0, 1}, {7, 1, 2}}},
    {"Share28",
     4096,
     224,
     3,
     {{0, 1079, 0x01}, {1, 4100, 0x03}, {2, 4096 + 28 * 5, 0x01}},
     {{2, 0, 1}, {0, 1, 2}, {5, 2, 1}}},
};

class SectorCounts : public ::testing::TestWithParam<SectorCase> {};

TEST_P(SectorCounts, DistributeTheRecordsOverTheSectors) {
    const SectorCase& c = GetParam();
    RigConfig cfg;
    cfg.sim.device.mainWords = c.mainBytes;
    cfg.sim.device.spareWords = c.spareBytes;
    // A non-zero allowance is what turns the per-sector counts on. Without it GetBitErrStatus
    // leaves the table at zero, as the flip test checks.
    cfg.host.values["Error bits allowed per sector"] = 1;
    cfg.host.values["sector structure for error bits"] = c.structure;
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();

    std::vector<std::uint8_t> expected = patternPage(rig.pageBytes(), 33);
    // The bits are set in the expected page first and then cleared on the chosen DUT. That makes
    // each one a sure mismatch whatever the pattern holds there, so the count equals the number of
    // bits in the mask.
    for (const SectorFlip& f : c.flips) expected[f.byte] |= f.bits;
    std::uint32_t perDut[4] = {0, 0, 0, 0};
    for (unsigned s = 0; s < 4; ++s) {
        std::vector<std::uint8_t> onDevice = expected;
        // A DUT receives its own flips only; the other sockets store the expected page at that
        // spot. For kFlips2k the totals are 2, 3, 1 and 3, which the packed register shows as
        // 0x03010302.
        for (const SectorFlip& f : c.flips)
            if (f.dut == s) {
                onDevice[f.byte] &= static_cast<std::uint8_t>(~f.bits);
                perDut[s] += static_cast<std::uint32_t>(__builtin_popcount(f.bits));
            }
        rig.storeDirect(s, 3, 0, onDevice);
    }

    NANDHardwareAPI& nand = rig.nand();
    nand.SM_Clear();
    nand.SM_SetSwitchMask(2, 1);
    unsigned long addr[5];
    engineAddress(rig.device(), 3, 0, addr);
    nand.SM_SetNandAddr(addr, false);
    nand.CopyData2BRAM(expected.data(), false, expected.size());
    nand.SM_DataCompareBuff8(rig.device().pageWords(), false, true);
    // The result byte is not needed, but the call must stay: it waits for the compare to end, and
    // the counts are read after that.
    nand.SM_VerData_GetResult();

    unsigned char counts[NANDHardwareAPI::MAX_ERR_SECTORS][4] = {};
    const std::uint32_t reg = nand.GetBitErrStatus(counts, static_cast<unsigned short>(c.mainBytes),
                                                   static_cast<unsigned short>(c.spareBytes));
    nand.SM_ResetSwitchMask();
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ((reg >> (8 * s)) & 0xFF, perDut[s]) << "DUT " << s;
    unsigned want[NANDHardwareAPI::MAX_ERR_SECTORS][4] = {};
    for (const auto& e : c.counts) want[e[0]][e[1]] = e[2];
    // The full table is compared, so a count that lands in a wrong sector fails twice: where it is
    // missing and where it turned up.
    for (unsigned k = 0; k < NANDHardwareAPI::MAX_ERR_SECTORS; ++k)
        for (unsigned s = 0; s < 4; ++s)
            EXPECT_EQ(counts[k][s], want[k][s]) << "sector " << k << " DUT " << s;
}

INSTANTIATE_TEST_SUITE_P(Structures, SectorCounts, ::testing::ValuesIn(kSectorCases),
                         [](const ::testing::TestParamInfo<SectorCase>& i) {
                             return i.param.name;
                         });

TEST(EngineCompare, OnlyActiveSocketsAreDistributed) {
    RigConfig cfg;
    cfg.host.values["Error bits allowed per sector"] = 1;
    cfg.sim.faults.flipBits(sim::Loc{0, 0, EngineRig::kBlock, EngineRig::kPage}, 2);
    cfg.sim.faults.flipBits(sim::Loc{3, 0, EngineRig::kBlock, EngineRig::kPage}, 2);
    EngineRig e(cfg);
    EXPECT_EQ(e.compare(), 0b1001u);
    // The compare ran on all sockets and found errors on DUTs 0 and 3. Narrowing the mask
    // afterwards must keep DUT 3 out of the table although the engine did record its errors.
    e.rig.setActive(0b0001);
    unsigned char counts[NANDHardwareAPI::MAX_ERR_SECTORS][4] = {};
    e.rig.nand().GetBitErrStatus(counts, 2048, 64);
    unsigned dut0 = 0, dut3 = 0;
    // Summed over the sectors because the test does not choose where in the page flipBits puts its
    // two errors.
    for (auto& row : counts) {
        dut0 += row[0];
        dut3 += row[3];
    }
    EXPECT_EQ(dut0, 2u);
    EXPECT_EQ(dut3, 0u);
}

TEST(EngineResult, SocketTimeOutSetsItsBits) {
    RigConfig cfg;
    cfg.sim.faults.stuckBusy(sim::Loc{2}, sim::OpKind::Program);
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    NANDHardwareAPI& nand = rig.nand();
    nand.SM_Clear();
    nand.SM_SetSwitchMask(2, 1);
    unsigned long addr[5];
    engineAddress(rig.device(), 2, 0, addr);
    nand.SM_SetNandAddr(addr, false);
    std::vector<std::uint8_t> page = patternPage(rig.pageBytes(), 5);
    nand.CopyData2BRAM(page.data(), false, page.size());
    nand.SM_DataWriteBuff8(rig.device().pageWords(), false);
    // A timed-out DUT appears in both halves of the byte: mask 0x4 gives 0x40 for the time-out and
    // 0x04 for the failed socket.
    EXPECT_EQ(nand.SM_ProgData_GetResult(), 0x44);
    EXPECT_TRUE(rig.debugContains("ProgData_GetResult: DUT timeout, mask 0x4\n"));
    // The reset pulse leaves the engine ready for the next page.
    EXPECT_EQ(rig.read32(sim::addr::kSmCmd) & 0xFF, 0u);
    nand.SM_ResetSwitchMask();
}

TEST(EngineResult, CompareTimeOutIsOredWithTheMismatches) {
    RigConfig cfg;
    cfg.sim.faults.flipBits(sim::Loc{0, 0, EngineRig::kBlock, EngineRig::kPage}, 1);
    cfg.sim.faults.slowBusy(sim::Loc{2}, sim::OpKind::Read, 5000);
    EngineRig e(cfg);
    // DUT 2 timing out contributes 0x44 and the mismatch on DUT 0 adds 0x01, so one slow socket
    // does not hide the outcome of another.
    EXPECT_EQ(e.compare(), 0x45u);
    EXPECT_TRUE(e.rig.debugContains("VerData_GetResult: DUT timeout, mask 0x4\n"));
}

TEST(EngineResult, EngineThatNeverFinishes) {
    RigConfig cfg;
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    // Switched on after set-up, so only the page transfer meets it. An engine that does not finish
    // gives 0xFF and its own message, distinct from a single DUT's time-out such as 0x44.
    rig.sim().faults().engineNeverIdle = true;
    NANDHardwareAPI& nand = rig.nand();
    nand.SM_SetSwitchMask(2, 1);
    unsigned long addr[5];
    engineAddress(rig.device(), 2, 0, addr);
    nand.SM_SetNandAddr(addr, false);
    nand.SM_DataWriteBuff8(rig.device().pageWords(), false);
    EXPECT_EQ(nand.SM_ProgData_GetResult(), 0xFF);
    EXPECT_TRUE(rig.debugContains("ProgData_GetResult: SM timeout\n"));
    // The fault is taken away before the switch mask is reset, so the clean-up works on an engine
    // that can go idle again.
    rig.sim().faults().engineNeverIdle = false;
    nand.SM_ResetSwitchMask();
}

TEST(EngineResult, InvalidCompareResultIsThrown) {
    RigConfig cfg;
    EngineRig e(cfg);
    NANDHardwareAPI& nand = e.rig.nand();
    // The steps of compare() are spelled out because the fault has to be raised between starting
    // the compare and fetching its result.
    nand.SM_Clear();
    nand.SM_SetSwitchMask(2, 1);
    unsigned long addr[5];
    engineAddress(e.rig.device(), EngineRig::kBlock, EngineRig::kPage, addr);
    nand.SM_SetNandAddr(addr, false);
    nand.CopyData2BRAM(e.expected.data(), false, e.expected.size());
    nand.SM_DataCompareBuff8(e.rig.device().pageWords(), false, true);
    e.rig.sim().faults().engineQOverflow = true;
    const Outcome o = e.rig.run([&] { nand.SM_VerData_GetResult(); });
    // Lowered before the assertions, since a failing ASSERT leaves the test at once and would
    // otherwise leave the fault on during teardown.
    e.rig.sim().faults().engineQOverflow = false;
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 32u);
    EXPECT_EQ(o.thrown.msg, "VerData_GetResult: invalid SM_COMP_Q_REG");
    EXPECT_TRUE(e.rig.debugContains("VerData_GetResult: SM_COMP_Q_REG return 0x"));
    nand.SM_ResetSwitchMask();
}

// fault is a plain function pointer, so the lambdas in the table must not capture anything.
struct ClearCase {
    const char* name;
    void (*fault)(sim::Programmer&);
    const char* message;
};

const ClearCase kClearCases[] = {
    {"ResultsNotCleared", [](sim::Programmer& p) { p.faults().engineResultsSticky = true; },
     "Clear: Compare result reset failed"},
    {"TimerStopped",
     [](sim::Programmer& p) { p.controller().setTimer(sim::Mpc850::Timer::Stopped); },
     "Clear: controller timer not running"},
};

class EngineClear : public ::testing::TestWithParam<ClearCase> {};

TEST_P(EngineClear, ReportsWhatItCannotReset) {
    RigConfig cfg;
    cfg.sim.faults.flipBits(sim::Loc{1, 0, EngineRig::kBlock, EngineRig::kPage}, 1);
    EngineRig e(cfg);
    // A real mismatch on DUT 1 comes first, so there is a non-zero result for SM_Clear to reset.
    // The fault is applied after this compare, which must itself run undisturbed.
    EXPECT_EQ(e.compare(), 0b0010u);
    GetParam().fault(e.rig.sim());
    const Outcome o = e.rig.run([&] { e.rig.nand().SM_Clear(); });
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 32u);
    EXPECT_EQ(o.thrown.msg, GetParam().message);
    // Both faults are lifted whichever case ran. The last SM_Clear is outside run(), so an error
    // thrown there fails the test: a refused clear must work once its cause is gone.
    e.rig.sim().faults().engineResultsSticky = false;
    e.rig.sim().controller().setTimer(sim::Mpc850::Timer::Normal);
    e.rig.nand().SM_Clear();
}

INSTANTIATE_TEST_SUITE_P(Faults, EngineClear, ::testing::ValuesIn(kClearCases),
                         [](const ::testing::TestParamInfo<ClearCase>& i) { return i.param.name; });

TEST(EngineSetUp, ControlAndLengthOfTheReferenceDevice) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp(10);
    EXPECT_EQ(rig.read32(sim::addr::kSmControl), 0x0315u);
    EXPECT_EQ(rig.read32(sim::addr::kSmLength), 2112u);
    EXPECT_TRUE(rig.debugContains(
        "NandAPI params: PageSize=2112\tNumAddrBytes=5\tTwoByteReadCmd=1\tWaitStates=0\n"));
    // The delay is given in microseconds and the register counts 48 MHz clocks: 10 * 48 = 480. The
    // length word is the page size, 2048 + 64 = 2112.
    EXPECT_EQ(rig.read32(sim::addr::kSmBusyWait), 480u);
    EXPECT_TRUE(rig.debugContains("*m_SM_BUSYWAIT_REG = #480(clks at 48Mhz)\n"));
}

struct BusyWaitCase {
    const char* name;
    sim::FpgaConfig fpga;
    bool supported;
};

// Support depends on revision as well as type, so the table has two FPGAs on each side of the
// limit.
const BusyWaitCase kBusyWaitCases[] = {
    {"F116", sim::FpgaConfig::accelerated(1), true},
    {"F110Rev6", {0xF110, 6}, true},
    {"F111Rev5", {0xF111, 5}, false},
    {"F117", sim::FpgaConfig::hyperFeed(), false},
};

class BusyWaitRegister : public ::testing::TestWithParam<BusyWaitCase> {};

TEST_P(BusyWaitRegister, WrittenOnlyWhereTheFpgaHasIt) {
    RigConfig cfg;
    cfg.sim.fpga = GetParam().fpga;
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.setUp(3);
    // 3 microseconds at 48 clocks each is 144. Where the register is missing the address must
    // still read 0, and the warning must be logged in exactly those cases.
    EXPECT_EQ(rig.read32(sim::addr::kSmBusyWait), GetParam().supported ? 144u : 0u);
    EXPECT_EQ(rig.debugContains("*WARNNING, Delay before busy poll NOT supportted while "
                                "uSdelayBusyPoll = #3!!!!!\n"),
              !GetParam().supported);
}

INSTANTIATE_TEST_SUITE_P(Fpgas, BusyWaitRegister, ::testing::ValuesIn(kBusyWaitCases),
                         [](const ::testing::TestParamInfo<BusyWaitCase>& i) {
                             return i.param.name;
                         });

TEST(EngineSetUp, RefusesOtherBusWidths) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    NAND_API_PARMS p = rig.params();
    // Only the width differs from parameters that are otherwise the rig's own, so the refusal can
    // be put down to it.
    p.DataWidth = 32;
    const Outcome o = rig.run([&] { rig.nand().SM_InitNandParameters(&p); });
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 32u);
    EXPECT_EQ(o.thrown.msg, "unsupported data width");
}

TEST(EngineSetUp, SecondBufferLengthWord) {
    RigConfig cfg;
    cfg.sim.fpga = sim::FpgaConfig::accelerated(4);
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    rig.nand().SM_SetSwitchMask(2, 1);
    unsigned long addr[5];
    engineAddress(rig.device(), 1, 0, addr);
    rig.nand().SM_SetNandAddr(addr, true);
    rig.nand().SM_DataWriteBuff8(2112, true);
    // The low part is the word count, 0x840 = 2112; selecting the second buffer adds 0x60000000.
    // After plain set-up the same register holds just the count.
    EXPECT_EQ(rig.read32(sim::addr::kSmLength), 0x60000840u);
    EXPECT_EQ(rig.nand().SM_ProgData_GetResult(), 0);
    rig.nand().SM_ResetSwitchMask();
}

TEST(EngineSetUp, DefaultsClearTheEngineRegisters) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.nand().SM_SetSwitchMask(2, 1);
    rig.nand().SM_SetInterleavedVerify(true);
    // Makes sure there is something to clear. The mask and the interleaved mode are both left on,
    // so SetFPGADefaults alone has to bring all six registers to zero.
    EXPECT_NE(rig.read32(sim::addr::kSmControl) & 0x20u, 0u);
    rig.nand().SetFPGADefaults();
    for (std::uint32_t a : {sim::addr::kSmControl, sim::addr::kSmLength, sim::addr::kSmDataMask,
                            sim::addr::kSmPinSel, sim::addr::kSmOeWe, sim::addr::kSmRouting})
        EXPECT_EQ(rig.read32(a), 0u) << std::hex << a;
}

// Modelled time of one page: the engine transfers while the controller is free; the register
// path pays a bus access per byte.
TEST(EngineTime, PageThroughEachPath) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    const std::vector<std::uint8_t> page = patternPage(rig.pageBytes(), 2);

    // Times are read from the simulated clock, so the speed of the host running the test has no
    // effect on them.
    const std::uint64_t t0 = rig.sim().clock().ns();
    rig.programPage(40, 0, page);
    const std::uint64_t registerNs = rig.sim().clock().ns() - t0;

    NANDHardwareAPI& nand = rig.nand();
    nand.SM_SetSwitchMask(2, 1);
    // Taken after the switch mask is set, so the engine figure covers address, buffer copy,
    // transfer and programming but not the pin switch-over.
    const std::uint64_t t1 = rig.sim().clock().ns();
    unsigned long addr[5];
    engineAddress(rig.device(), 41, 0, addr);
    nand.SM_SetNandAddr(addr, false);
    std::vector<std::uint8_t> copy = page;
    nand.CopyData2BRAM(copy.data(), false, copy.size());
    nand.SM_DataWriteBuff8(rig.device().pageWords(), false);
    EXPECT_EQ(nand.SM_ProgData_GetResult(), 0);
    const std::uint64_t engineNs = rig.sim().clock().ns() - t1;
    nand.SM_ResetSwitchMask();

    // tPROG is converted from microseconds to nanoseconds. Neither path can beat it; a smaller
    // figure would mean that the path did not wait for the die.
    const std::uint64_t tProgNs = rig.device().timing.tPROG_us * 1000ull;
    EXPECT_GE(registerNs, tProgNs);
    EXPECT_GE(engineNs, tProgNs);
    EXPECT_LT(engineNs, registerNs);
    std::printf("modelled page program: register path %.1f us, engine %.1f us\n",
                static_cast<double>(registerNs) / 1000.0, static_cast<double>(engineNs) / 1000.0);
}

}  // namespace
}  // namespace nandtest

namespace nandtest {
namespace {

// Engine registers that do not hold what was written are caught by the read-backs.
struct ReadBackCase {
    const char* name;
    std::uint32_t offset;  // in the NAND register page
    std::uint32_t mask;
    bool one;
    bool viaDefaults;  // SetFPGADefaults, else SM_InitNandParameters alone
    const char* message;
};

// For a register that should be cleared, one bit is stuck at 1. For one that should hold a value,
// the stuck-at-0 bit must be set in that value or nothing would differ: 0x100 is part of control
// word 0x0315, and 0x40 is part of length 0x840.
const ReadBackCase kReadBackCases[] = {
    {"ControlNotCleared", 0x84, 0x80, true, true, "SetFPGADefaults: Register reset fail"},
    {"MaskNotCleared", 0x94, 0x10000000, true, true, "SetFPGADefaults: Register reset fail"},
    {"RoutingNotCleared", 0xA0, 0x1, true, true, "SetFPGADefaults: Register reset fail"},
    {"ControlWord", 0x84, 0x100, false, false, "SM_COUNT_REG verify fail"},
    {"LengthWord", 0x88, 0x40, false, false, "m_SM_START_ADDR_REG verify fail"},
};

class EngineReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(EngineReadBack, ThrowsItsMessage) {
    const ReadBackCase& c = GetParam();
    RigConfig cfg;
    // The stuck bit is there from the start, so init() has to get through with it; the error is
    // expected from the call made inside run().
    cfg.sim.faults.stuckReg(sim::FaultPlan::kPageReg + c.offset, c.mask, c.one);
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    NAND_API_PARMS p = rig.params();
    const Outcome o = rig.run([&] {
        if (c.viaDefaults) {
            rig.nand().SetFPGADefaults();
        } else {
            rig.nand().SM_InitNandParameters(&p);
        }
    });
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 32u);
    EXPECT_EQ(o.thrown.msg, c.message);
}

INSTANTIATE_TEST_SUITE_P(Stuck, EngineReadBack, ::testing::ValuesIn(kReadBackCases),
                         [](const ::testing::TestParamInfo<ReadBackCase>& i) {
                             return i.param.name;
                         });

}  // namespace
}  // namespace nandtest
