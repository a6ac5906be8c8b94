// LM_Phapi register members: socket modes, masks, single-bit switches, oscillator, wait states.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/LM_Phapi.h"
#include "phapi_fakes.h"

using phapi_test::FakeHost;
using phapi_test::HostThrow;
using phapi_test::PhapiEnv;

namespace {

const plat::addr_t kSktCtrl = FakeHost::regAddr(6);
const plat::addr_t kCtrl = FakeHost::regAddr(5);
const plat::addr_t kMode = FakeHost::regAddr(26);
const plat::addr_t kOsc = FakeHost::regAddr(8);
const plat::addr_t kOscFreq = FakeHost::regAddr(21);
const plat::addr_t kVersion = FakeHost::regAddr(12);
// This register is not fetched from the host. Set-up derives it from the page of register 6, so
// the address is written out here.
const plat::addr_t kScope = 0xFA40000C;

// Registers the host before each test body, so set-up has already finished when a test pokes its
// start values and cannot disturb them. The reg method looks straight into the bus's registers.
class PhapiRegs : public ::testing::Test {
protected:
    void SetUp() override { env.registerHost(); }
    std::uint32_t reg(plat::addr_t a) const { return env.bus.peek(a); }
    PhapiEnv env;
};

// Expects a host throw of code 39 with no message.
template <class F>
void expectRange39(F f) {
    try {
        f();
        // This leaves only the helper, so the caller's later checks that the registers are
        // unchanged still run.
        FAIL() << "no throw";
    } catch (const HostThrow& t) {
        EXPECT_EQ(t.code, 39u);
        EXPECT_FALSE(t.hasMessage);
    }
}

// DUT numbers start at 1 and the register fields at 0: DUT n gives a read field of n - 1 and the
// mask bit n - 1. DUT 0 selects no socket and clears both fields.
struct SingleCase {
    std::uint16_t dut;
    std::uint32_t readDutField;  // socket-control bits 8-9
    std::uint32_t dutMask;       // socket-control bits 12-15
};

class PhapiSingleSkt : public PhapiRegs, public ::testing::WithParamInterface<SingleCase> {};

// For DUT 3 the start value 0xFBFF becomes 0x4AFF: the top four bits change to 0b0100, bits 8-9 to
// 2, and bit 11 stays set.
TEST_P(PhapiSingleSkt, SelectsOneDutAndKeepsOtherBits) {
    const SingleCase& c = GetParam();
    env.bus.poke(kSktCtrl, 0xFBFF);  // every field dirty, bit 10 clear
    env.bus.poke(kCtrl, 0x0000);
    theLM_Phapi.SetSingleSktMode(c.dut);
    const std::uint32_t sc = reg(kSktCtrl);
    EXPECT_EQ((sc >> 8) & 3u, c.readDutField);
    EXPECT_EQ(sc >> 12, c.dutMask);
    EXPECT_EQ(sc & 0x0CFFu, 0x08FFu);  // bits 0-7 and 10-11 untouched
    // Bit 9 of the control register is the single-socket flag, which gang mode clears again.
    EXPECT_EQ(reg(kCtrl), 1u << 9);
}

INSTANTIATE_TEST_SUITE_P(Duts, PhapiSingleSkt,
                         ::testing::Values(SingleCase{0, 0, 0}, SingleCase{1, 0, 0b0001},
                                           SingleCase{2, 1, 0b0010}, SingleCase{3, 2, 0b0100},
                                           SingleCase{4, 3, 0b1000}));

// 5 and 16 are the first values past the four DUTs and the four-bit mask. The range check comes
// before the first write, so a refused call leaves neither register half changed.
TEST_F(PhapiRegs, SocketModesRefuseOutOfRangeAndLeaveRegisters) {
    env.bus.poke(kSktCtrl, 0x3100);
    env.bus.poke(kCtrl, 0x0200);
    expectRange39([] { theLM_Phapi.SetSingleSktMode(5); });
    expectRange39([] { theLM_Phapi.SetGangSktMode(16); });
    EXPECT_EQ(reg(kSktCtrl), 0x3100u);
    EXPECT_EQ(reg(kCtrl), 0x0200u);
}

// Without a host the throw returns to its caller. The setters must then leave by themselves, or
// the out-of-range value would go on into the registers.
TEST_F(PhapiRegs, RangeThrowWithoutHostReturnsAndChangesNothing) {
    env.bus.poke(kSktCtrl, 0x3100);
    env.bus.poke(kCtrl, 0x0200);
    LM_Phapi::m_flashapi_p = nullptr;
    theLM_Phapi.SetSingleSktMode(9);
    theLM_Phapi.SetGangSktMode(0x20);
    EXPECT_EQ(reg(kSktCtrl), 0x3100u);
    EXPECT_EQ(reg(kCtrl), 0x0200u);
}

// The mask replaces only bits 12-15, so 0x5AFF becomes 0x9AFF, and the read-DUT field in bits 8-9
// keeps its old value. Clearing bit 9 of the control register turns 0xFFFF into 0xFDFF.
TEST_F(PhapiRegs, GangModeWritesTheMaskAndLeavesSingleMode) {
    env.bus.poke(kSktCtrl, 0x5AFF);
    env.bus.poke(kCtrl, 0xFFFF);
    theLM_Phapi.SetGangSktMode(0b1001);
    EXPECT_EQ(reg(kSktCtrl), 0x9AFFu);
    EXPECT_EQ(reg(kCtrl), 0xFDFFu);
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0b1001u);
}

// The same selection is reported as DUT 3, counted from 1, and as socket 2, counted from 0. In
// gang mode there is no single read DUT, so the getter returns false.
TEST_F(PhapiRegs, ReadDutAndSocketFollowSingleMode) {
    theLM_Phapi.SetSingleSktMode(3);
    std::uint16_t dut = 0;
    std::uint16_t socket = 0;
    EXPECT_TRUE(theLM_Phapi.ActiveReadDUTGet(&dut));
    EXPECT_TRUE(theLM_Phapi.ActiveReadSocketGet(&socket));
    EXPECT_EQ(dut, 3u);
    EXPECT_EQ(socket, 2u);

    theLM_Phapi.SetGangSktMode(0xF);
    EXPECT_FALSE(theLM_Phapi.ActiveReadDUTGet(&dut));
}

// A DUT mask as held in the register and the same selection as a socket mask, in which bit n moves
// to bit 3 - n.
struct MaskCase {
    std::uint8_t dutMask;
    std::uint8_t socketMask;
};

class PhapiSocketMask : public PhapiRegs, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(PhapiSocketMask, ReversesTheFourBits) {
    // Sets the bits below the mask field apart from bit 10, so that a missing shift or mask would
    // leak into the result.
    env.bus.poke(kSktCtrl, static_cast<std::uint32_t>(GetParam().dutMask) << 12 | 0x0BFF);
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), GetParam().dutMask);
    EXPECT_EQ(theLM_Phapi.ActiveSocketMaskGet(), GetParam().socketMask);
    // Outside the class this calls the global function, which has to agree with the member.
    EXPECT_EQ(ActiveSocketMaskGet(), GetParam().socketMask);
}

INSTANTIATE_TEST_SUITE_P(Masks, PhapiSocketMask,
                         ::testing::Values(MaskCase{0b0000, 0b0000}, MaskCase{0b0001, 0b1000},
                                           MaskCase{0b0011, 0b1100}, MaskCase{0b0110, 0b0110},
                                           MaskCase{0b1010, 0b0101}, MaskCase{0b1111, 0b1111}));

// A switch under test, held as a std::function so that member calls and the global ScopePinSet
// share one test.
struct SwitchCase {
    const char* name;
    std::function<void(bool)> set;
    plat::addr_t reg;
    std::uint32_t bit;
};

class PhapiSwitch : public PhapiRegs, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(PhapiSwitch, SetsAndClearsOnlyItsBit) {
    const SwitchCase& c = GetParam();
    // The two patterns are complements, so each neighbouring bit is checked once as 0 and once as
    // 1. For bit 4, 0x5555 stays as it is when set and becomes 0x5545 when cleared, while 0xAAAA
    // becomes 0xAABA and then returns.
    for (std::uint32_t start : {0x5555u, 0xAAAAu}) {
        env.bus.poke(c.reg, start);
        c.set(true);
        EXPECT_EQ(reg(c.reg), start | c.bit);
        c.set(false);
        EXPECT_EQ(reg(c.reg), start & ~c.bit);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bits, PhapiSwitch,
    ::testing::Values(
        SwitchCase{"LegacyMode", [](bool on) { theLM_Phapi.SetNandLegacyMode(on); }, kMode, 1u << 4},
        SwitchCase{"ByteSwap", [](bool on) { theLM_Phapi.EnableHWByteSwap(on); }, kSktCtrl, 1u << 11},
        SwitchCase{"GangWaitState", [](bool on) { theLM_Phapi.SetGNGWSBit(on); }, kCtrl, 1u << 7},
        SwitchCase{"Scope", [](bool on) { theLM_Phapi.ScopePinSet(on); }, kScope, 1u << 7},
        SwitchCase{"ScopeGlobal", [](bool on) { ScopePinSet(on); }, kScope, 1u << 7}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

// The shift bit, bit 1 of the mode register, is set when the request equals the byte-swap bit, and
// cleared when they differ. Callers must therefore have the byte swap in its final state before
// they ask for the shift.
TEST_F(PhapiRegs, AddressShiftFollowsTheByteSwapBit) {
    const struct {
        bool on;
        bool swapped;
        bool shift;
    } cases[] = {{true, true, true}, {false, false, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        env.bus.poke(kSktCtrl, c.swapped ? 0x0800 : 0);
        // Starts from the opposite of the expected value, so a call that writes nothing fails in
        // all four rows.
        env.bus.poke(kMode, c.shift ? 0 : 0x0002);
        theLM_Phapi.EnableAddressShift(c.on);
        EXPECT_EQ(reg(kMode), c.shift ? 0x0002u : 0u) << c.on << c.swapped;
    }
}

// Mode 0 selects bit 1 and mode 1 selects bit 10. Other values, -1 included, leave both clear.
TEST_F(PhapiRegs, ThirtyTwoBitAddressShiftChoosesOneOfTwoBits) {
    const struct {
        int mode;
        std::uint32_t result;
    } cases[] = {{0, 0x0002}, {1, 0x0400}, {2, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // Starts with both bits set, so the one not chosen must be actively cleared: mode 1 turns
        // 0x0402 into 0x0400.
        env.bus.poke(kMode, 0x0402);
        theLM_Phapi.Set32BitAddressShift(c.mode);
        EXPECT_EQ(reg(kMode), c.result) << c.mode;
        // Here both bits start clear and their neighbours are mixed, so mode 1 gives 0xFDF9.
        env.bus.poke(kMode, 0xF9F9);  // other bits kept
        theLM_Phapi.Set32BitAddressShift(c.mode);
        EXPECT_EQ(reg(kMode), 0xF9F9u | c.result) << c.mode;
    }
}

// Switching on clears bit 31 of the oscillator register, puts the frequency into bits 16-23 of the
// frequency register and sets bit 12 of the control register. 0xFFFF1234 with 0x5A becomes
// 0xFF5A1234.
TEST_F(PhapiRegs, OscillatorOnAndOff) {
    env.bus.poke(kOsc, 0x80000003);
    env.bus.poke(kOscFreq, 0xFFFF1234);
    env.bus.poke(kCtrl, 0x0001);
    theLM_Phapi.OSC_Control_A31(true, static_cast<OSC_FREQ_E>(0x5A));
    EXPECT_EQ(reg(kOsc), 0x00000003u);
    EXPECT_EQ(reg(kOscFreq), 0xFF5A1234u);
    EXPECT_EQ(reg(kCtrl), 0x1001u);

    // Switching off reverses the two single bits but ignores the frequency argument: the register
    // still holds 0x5A, not 0.
    theLM_Phapi.OSC_Control_A31(false, static_cast<OSC_FREQ_E>(0));
    EXPECT_EQ(reg(kCtrl), 0x0001u);
    EXPECT_EQ(reg(kOsc), 0x80000003u);
    EXPECT_EQ(reg(kOscFreq), 0xFF5A1234u);
}

TEST_F(PhapiRegs, VersionIsTheLowHalf) {
    // The upper half is nonzero here, so a version returned without cutting it to 16 bits would
    // fail.
    env.bus.poke(kVersion, 0x0004F117);
    EXPECT_EQ(theLM_Phapi.FPGAVerGet(), 0xF117u);
}

TEST_F(PhapiRegs, DataPortsAreTheHostsAddresses) {
    EXPECT_EQ(SingleSktBaseAddrGet().addr(), FakeHost::SINGLE_PORT);
    EXPECT_EQ(GangSktBaseAddrGet().addr(), FakeHost::GANG_PORT);
}

// Each set bit of the mask names a socket. PROGRAM goes to sockets 0 and 2, then VERIFY replaces
// the record of socket 2. The masks 0 and 0xF0 name none of the four sockets, so the ERASE calls
// leave no trace.
TEST_F(PhapiRegs, FailureRecordsOverwriteAndIgnoreOtherBits) {
    using AlgorithmTypes::DEV_OP_E;
    // The address needs more than 32 bits, so a record that kept only the low half would return
    // 0x23456789.
    theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::PROGRAM, 0b0101, 0x0000000123456789ull);
    theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::VERIFY, 0b0100, 0x2000);
    theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::ERASE, 0, 0x7);
    theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::ERASE, 0xF0, 0x7);

    const struct {
        DEV_OP_E op;
        unsigned long long addr;
    } expected[] = {{AlgorithmTypes::PROGRAM, 0x123456789ull},
                    {AlgorithmTypes::NO_OPERATION, 0},
                    {AlgorithmTypes::VERIFY, 0x2000},
                    {AlgorithmTypes::NO_OPERATION, 0}};
    for (int n = 0; n < 4; ++n) {
        // Both outputs start with values that no row expects, so an output left unwritten is
        // noticed.
        DEV_OP_E op = AlgorithmTypes::IDCHECK;
        unsigned long long addr = 1;
        theLM_Phapi.SocketFailStatusGet(n, op, addr);
        EXPECT_EQ(op, expected[n].op) << n;
        EXPECT_EQ(addr, expected[n].addr) << n;
    }

    theLM_Phapi.SocketFailStatusClear();
    DEV_OP_E op = AlgorithmTypes::IDCHECK;
    unsigned long long addr = 1;
    theLM_Phapi.SocketFailStatusGet(0, op, addr);
    EXPECT_EQ(op, 23u);
    EXPECT_EQ(addr, 0u);
}

// The getter runs the set-up first and checks the index next, before it touches its outputs. The
// flag is therefore true after the throw while addr still holds 5.
TEST(PhapiFailureRecord, IndexOutOfRangeAssertsAfterSettingUp) {
    // -1 and 4 lie just outside the valid range 0-3, and the message tells which of the two bounds
    // was hit.
    const struct {
        int socket;
        const char* message;
    } cases[] = {{-1, "assert failed: nDUT>=0"}, {4, "assert failed: nDUT<MAX_SOCKET_NUM"}};
    for (const auto& c : cases) {
        PhapiEnv env;
        LM_Phapi::m_flashapi_p = &env.host;  // registered, not yet initialised
        AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::IDCHECK;
        unsigned long long addr = 5;
        try {
            theLM_Phapi.SocketFailStatusGet(c.socket, op, addr);
            FAIL() << "no throw";
        } catch (const HostThrow& t) {
            EXPECT_EQ(t.code, 32u);
            EXPECT_EQ(t.message, c.message);
        }
        EXPECT_TRUE(LM_Phapi::m_initialized) << c.socket;
        EXPECT_EQ(addr, 5u);
    }
}

// ---- FPGA wait states -------------------------------------------------------------------

TEST(PhapiWaitStates, WritesTheFpgaChipSelectsOptionRegister) {
    const struct {
        const char* name;
        int board;
        int ws;
        std::uint32_t written;  // the option register afterwards
    } cases[] = {
        {"board1", 1, 7, 0xFFFF0070},   // OR3 0xFFFF0020 at start
        {"board1Restore", 1, -1, 0xFFFF0020},
        {"board1Max", 1, 15, 0xFFFF00F0},
        {"board2", 2, 0, 0xFFFF0000},   // OR0 0xFFFF0050 at start
        {"board2Restore", 2, -1, 0xFFFF0050},
    };
    for (const auto& c : cases) {
        PhapiEnv env;
        if (c.board == 2) env.boardType2();
        env.registerHost();
        const plat::addr_t optionReg = c.board == 1 ? phapi_test::OR3 : phapi_test::OR0;
        const plat::addr_t other = c.board == 1 ? phapi_test::OR0 : phapi_test::OR3;
        // The other chip select's option register belongs to a different device window and must
        // come through unchanged.
        const std::uint32_t otherBefore = env.bus.peek(other);
        // Changes the field to 9 after set-up has saved the original. Without this the restore
        // rows would pass even if nothing were written, as the register would still hold its start
        // value.
        if (c.ws == -1) env.bus.poke(optionReg, (env.bus.peek(optionReg) & ~0xF0u) | 0x90u);
        theLM_Phapi.SetFPGAAccessWS(c.ws);
        EXPECT_EQ(env.bus.peek(optionReg), c.written) << c.name;
        EXPECT_EQ(env.bus.peek(other), otherBefore) << c.name;
    }
}

TEST(PhapiWaitStates, OutOfRangeThrows39AndWritesNothing) {
    // 16 is the first value that does not fit the four-bit field, and -2 is the first below the
    // special value -1.
    const int bad[] = {16, -2, 100};
    for (int ws : bad) {
        PhapiEnv env;
        env.registerHost();
        expectRange39([ws] { theLM_Phapi.SetFPGAAccessWS(ws); });
        EXPECT_EQ(env.bus.peek(phapi_test::OR3), 0xFFFF0020u) << ws;
    }
    PhapiEnv env;
    env.registerHost();
    // The saved value that replaces -1 goes through the same range check, so 16 is refused here
    // too and cannot spill into bit 8.
    theLM_Phapi.m_SavedFPGAWS = 16;
    expectRange39([] { theLM_Phapi.SetFPGAAccessWS(-1); });
    EXPECT_EQ(env.bus.peek(phapi_test::OR3), 0xFFFF0020u);
}

// The bus describes a valid type 1 board, yet the call throws: SetFPGAAccessWS does not start the
// set-up itself and finds board type 0. The message differs from the one set-up uses when its
// decode fails.
TEST(PhapiWaitStates, WithoutBoardTypeThrows37) {
    PhapiEnv env;
    LM_Phapi::m_flashapi_p = &env.host;
    try {
        theLM_Phapi.SetFPGAAccessWS(3);
        FAIL() << "no throw";
    } catch (const HostThrow& t) {
        EXPECT_EQ(t.code, 37u);
        EXPECT_EQ(t.message, "unknown Controller Board type");
    }
    EXPECT_EQ(env.bus.peek(phapi_test::OR3), 0xFFFF0020u);
}

// Bit 15 is counted from the low end, so it is 0x8000. On board type 1 the restore also clears it,
// and 0xFFFF8020 becomes 0xFFFF0020. On type 2 the wait states live in OR0, so OR3 is left alone.
TEST(PhapiWaitStates, Bit15OfOptionRegister3IsClearedOnBoard1Only) {
    {
        PhapiEnv env;
        env.boardType1(0xFFFF8020);
        env.registerHost();
        theLM_Phapi.SetFPGAAccessWS(-1);
        EXPECT_EQ(env.bus.peek(phapi_test::OR3), 0xFFFF0020u);
    }
    {
        PhapiEnv env;
        env.boardType2();
        // Has to follow boardType2, which writes OR3 itself and would overwrite this value.
        env.bus.poke(phapi_test::OR3, 0xFFFF8020);
        env.registerHost();
        theLM_Phapi.SetFPGAAccessWS(-1);
        EXPECT_EQ(env.bus.peek(phapi_test::OR3), 0xFFFF8020u);
    }
}

}  // namespace
