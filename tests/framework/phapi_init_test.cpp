// LM_Phapi set-up: register fetches, board type, the debug setting, failure records, callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/LM_Phapi.h"
#include "phapi_fakes.h"

using phapi_test::FakeHost;
using phapi_test::HostThrow;
using phapi_test::PhapiEnv;

namespace {

// The host logs each call by name, and the whole list is compared, so a missing, extra or
// reordered fetch fails the test. The scope register does not appear in the list because its
// address is computed from register 6 and not asked for.
TEST(PhapiInit, FetchesRegistersInOrderAndDerivesTheScopeRegister) {
    PhapiEnv env;
    env.registerHost();

    const std::vector<std::string> expected = {
        "FPGARegPtrGet(6)",     "FPGARegPtrGet(5)",   "FPGARegPtrGet(26)",
        "FPGARegPtrGet(12)",    "SingleSktBaseAddrGet", "GangSktBaseAddrGet",
        "CompareDataRegGet",    "CompareMaskRegGet",  "FPGARegPtrGet(8)",
        "FPGARegPtrGet(21)",
    };
    EXPECT_EQ(env.host.calls, expected);

    const LM_Phapi& p = theLM_Phapi;
    EXPECT_EQ(p.m_SktCtrlReg.addr(), FakeHost::regAddr(6));
    EXPECT_EQ(p.m_CtrlReg.addr(), FakeHost::regAddr(5));
    EXPECT_EQ(p.m_ModeReg.addr(), FakeHost::regAddr(26));
    EXPECT_EQ(p.m_FPGAVerReg.addr(), FakeHost::regAddr(12));
    EXPECT_EQ(p.m_OscReg.addr(), FakeHost::regAddr(8));
    EXPECT_EQ(p.m_OscFreqReg.addr(), FakeHost::regAddr(21));
    // Register 6 is at 0xFA400160: its page with 0x000C.
    EXPECT_EQ(p.m_ScopeReg.addr(), 0xFA40000Cu);
    EXPECT_EQ(p.m_SingleSktBaseAddr.addr(), FakeHost::SINGLE_PORT);
    EXPECT_EQ(p.m_GangSktBaseAddr.addr(), FakeHost::GANG_PORT);
    EXPECT_EQ(p.m_CompareDataReg.addr(), FakeHost::CMP_DATA);
    EXPECT_EQ(p.m_CompareMaskReg.addr(), FakeHost::CMP_MASK);
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &env.host);
}

// A null registration leaves the pointer and the flag as they were. A second host replaces the
// pointer, but since m_initialized is already true nothing is fetched from it, and the register
// addresses obtained from the first host stay in use.
TEST(PhapiInit, RegisteringRunsInitializeOnceAndIgnoresNull) {
    PhapiEnv env;
    LM_Phapi::LMRegisterAPI(nullptr);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    EXPECT_FALSE(LM_Phapi::m_initialized);

    env.registerHost();
    // Remembers how many calls the first host has seen, so that a repeated set-up through either
    // host would show.
    const std::size_t fetches = env.host.calls.size();
    FakeHost second;
    LM_Phapi::LMRegisterAPI(&second);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &second);
    EXPECT_EQ(env.host.calls.size(), fetches);
    EXPECT_TRUE(second.calls.empty());
}

// Board type 0 means no board has been decoded yet, and 8 is the wait-state value an object holds
// until set-up reads the real one from an option register.
TEST(PhapiInit, ConstructionStateBeforeInitialize) {
    const LM_Phapi fresh;
    EXPECT_EQ(fresh.m_SavedFPGAWS, 8);
    EXPECT_EQ(fresh.m_BoardType, 0);
    EXPECT_FALSE(fresh.m_SktCtrlReg.valid());
    EXPECT_FALSE(fresh.m_bDebugToEvtLog);
}

struct BoardCase {
    const char* name;
    std::uint32_t immr;  // the low half is chip identification and must not move the map
    std::uint32_t br3, or3, br0, or0;
    int board;
    int savedWs;
};

class PhapiBoardType : public ::testing::TestWithParam<BoardCase> {};

// The chip-select registers are poked relative to the case's own base and before registerHost,
// because registering decodes the board at once. These pokes replace the type 1 values left by the
// PhapiEnv constructor wherever the bases coincide.
TEST_P(PhapiBoardType, DecodesTheChipSelectThatMapsTheFpga) {
    const BoardCase& c = GetParam();
    PhapiEnv env;
    env.bus.sprs[638] = c.immr;
    // For 0xFA200051 this gives 0xFA200000, so the registers are found only if the wrapper drops
    // the low half as well.
    const std::uint32_t base = c.immr & 0xFFFF0000u;
    env.bus.poke(base + 0x118, c.br3);
    env.bus.poke(base + 0x11C, c.or3);
    env.bus.poke(base + 0x100, c.br0);
    env.bus.poke(base + 0x104, c.or0);

    env.registerHost();
    EXPECT_EQ(theLM_Phapi.m_BoardType, c.board);
    EXPECT_EQ(theLM_Phapi.m_SavedFPGAWS, c.savedWs);
    EXPECT_TRUE(LM_Phapi::m_initialized);
}

// The saved wait states are bits 4-7 of the matching option register: 0xFFFF0020 gives 2 and
// 0xFFFF0050 gives 5. A base register matches on its upper bits, so 0xFA4FFFFF still counts as
// 0xFA400000. When both chip selects match, chip select 3 wins and its 0xFFFF0070 gives 7, not the
// 3 of chip select 0.
const BoardCase kBoards[] = {
    {"ChipSelect3", 0xFA200000, 0xFA400001, 0xFFFF0020, 0xFF000001, 0xFFF000F0, 1, 2},
    {"ChipSelect0", 0xFA200000, 0xFB000001, 0xFFFF00F0, 0xFA400801, 0xFFFF0050, 2, 5},
    {"BothChipSelect3First", 0xFA200000, 0xFA400001, 0xFFFF0070, 0xFA400001, 0xFFFF0030, 1, 7},
    {"BaseLowBitsIgnored", 0xFA200000, 0xFA4FFFFF, 0x000000F0, 0, 0, 1, 15},
    {"ImmrLowHalfMasked", 0xFA200051, 0xFA400001, 0xFFFF0040, 0, 0, 1, 4},
    {"OtherImmr", 0xFF000000, 0xFA400001, 0x00000000, 0, 0, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Boards, PhapiBoardType, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<BoardCase>& i) {
                             return std::string(i.param.name);
                         });

// The throw leaves set-up before m_initialized is set and before a board type is stored. The next
// wrapper call therefore repeats the set-up and succeeds once a chip select maps the FPGA.
TEST(PhapiInit, UnknownBoardThrows37AndTheNextUseTriesAgain) {
    PhapiEnv env;
    env.noBoard();
    // A window next to the FPGA's is not the FPGA's.
    env.bus.poke(phapi_test::BR3, 0xFA500001);
    try {
        env.registerHost();
        FAIL() << "no throw";
    } catch (const HostThrow& t) {
        EXPECT_EQ(t.code, 37u);
        EXPECT_EQ(t.message, "unable to determine Controller Board type");
    }
    EXPECT_FALSE(LM_Phapi::m_initialized);
    EXPECT_EQ(theLM_Phapi.m_BoardType, 0);

    // Moves the FPGA to chip select 0 while the host stays registered, so no second registration
    // is needed for the retry.
    env.boardType2();
    EXPECT_EQ(ActiveDUTMaskGet(), 0u);  // a wrapper retries the set-up
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(theLM_Phapi.m_BoardType, 2);
}

// One start value of the debug flag, the job setting if there is one, and the flag expected after
// set-up.
struct DebugSettingCase {
    const char* name;
    bool present;
    unsigned long value;
    bool before;
    bool after;
};

class PhapiDebugSetting : public ::testing::TestWithParam<DebugSettingCase> {};

TEST_P(PhapiDebugSetting, FollowsTheJobSettingWhenPresent) {
    const DebugSettingCase& c = GetParam();
    PhapiEnv env;
    // The setting has to be in the host before registerHost, since set-up reads it there. The flag
    // is also preset first, to tell a kept value from a written one.
    if (c.present) env.host.settings["Debug Messages in Eventlog"] = c.value;
    theLM_Phapi.m_bDebugToEvtLog = c.before;
    env.registerHost();
    EXPECT_EQ(theLM_Phapi.m_bDebugToEvtLog, c.after);
}

// An absent setting keeps whatever the flag held, while a present one overwrites it in both
// directions. The 0x80000000 row shows that a nonzero value switches it on even with the lowest
// bit clear.
const DebugSettingCase kDebugSettings[] = {
    {"Absent", false, 0, false, false},
    {"AbsentKeepsValue", false, 0, true, true},
    {"Zero", true, 0, true, false},
    {"One", true, 1, false, true},
    {"HighBit", true, 0x80000000ul, false, true},
};

INSTANTIATE_TEST_SUITE_P(Settings, PhapiDebugSetting, ::testing::ValuesIn(kDebugSettings),
                         [](const ::testing::TestParamInfo<DebugSettingCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(PhapiInit, ClearsFailureRecords) {
    PhapiEnv env;
    // Dirties each record first, so that the cleared values seen below must come from set-up and
    // not from construction.
    for (auto& rec : theLM_Phapi.m_SktFailStatus) rec = {AlgorithmTypes::PROGRAM, 0x1234};
    env.registerHost();
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        // The starting values IDCHECK and 99 differ from the expected 23 and 0, which proves that
        // the getter writes both outputs.
        AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::IDCHECK;
        unsigned long long addr = 99;
        theLM_Phapi.SocketFailStatusGet(n, op, addr);
        EXPECT_EQ(op, 23u) << n;
        EXPECT_EQ(addr, 0u) << n;
    }
}

// The callbacks are plain function pointers without a context argument, so they record into this
// shared vector. Each test that uses it clears it first.
std::vector<int> g_cbOrder;
void cbA() { g_cbOrder.push_back(1); }
void cbB() { g_cbOrder.push_back(2); }
// Records 10 if the wrapper already counts as initialised while callbacks run, and -10 if the flag
// is set only later.
void cbSeesInitialized() { g_cbOrder.push_back(LM_Phapi::m_initialized ? 10 : -10); }

// The run order is the order of registration: cbB gives 2, the flag check gives 10 and cbA gives
// 1.
TEST(PhapiInit, CallbacksRunInOrderAfterSetUpAndLateOnesNever) {
    PhapiEnv env;
    g_cbOrder.clear();
    LM_Phapi::InitCallbackSet(cbB);
    LM_Phapi::InitCallbackSet(nullptr);  // an empty entry is skipped
    LM_Phapi::InitCallbackSet(cbSeesInitialized);
    LM_Phapi::InitCallbackSet(cbA);
    env.registerHost();
    EXPECT_EQ(g_cbOrder, (std::vector<int>{2, 10, 1}));

    // A callback added after set-up is not called, neither by the next wrapper call nor by
    // registering the host again, because both find m_initialized already true.
    LM_Phapi::InitCallbackSet(cbA);
    ActiveDUTMaskGet();
    LM_Phapi::LMRegisterAPI(&env.host);
    EXPECT_EQ(g_cbOrder, (std::vector<int>{2, 10, 1}));
}

// The table holds ten entries and an eleventh registration is dropped without an error. The count
// stays at 10 and the run yields ten 1s with no 2 from cbB.
TEST(PhapiInit, AtMostTenCallbacks) {
    PhapiEnv env;
    g_cbOrder.clear();
    for (int i = 0; i < 10; ++i) LM_Phapi::InitCallbackSet(cbA);
    LM_Phapi::InitCallbackSet(cbB);
    EXPECT_EQ(nNumInitCB, 10);
    env.registerHost();
    EXPECT_EQ(g_cbOrder, std::vector<int>(10, 1));
}

// Initialize without a host returns with the flag still false, so a later registration can do the
// set-up. SysEvtChk then answers 0.
TEST(PhapiInit, WithoutHostNothingIsFetched) {
    PhapiEnv env;
    theLM_Phapi.Initialize();
    EXPECT_FALSE(LM_Phapi::m_initialized);
    EXPECT_EQ(SysEvtChk(), 0u);
}

TEST(PhapiInit, SysEvtChkAsksTheHost) {
    PhapiEnv env;
    env.host.sysEvt = 5;
    // Sets the pointer directly, which skips the set-up that LMRegisterAPI would run. SysEvtChk
    // must therefore start it itself, as the flag check below confirms.
    LM_Phapi::m_flashapi_p = &env.host;
    EXPECT_EQ(SysEvtChk(), 5u);
    EXPECT_TRUE(LM_Phapi::m_initialized);
}

}  // namespace
