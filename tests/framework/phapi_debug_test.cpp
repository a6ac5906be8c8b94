// What the wrapper, the heap and the throws write to the debug output, and ClockMS.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/LM_Log.h"
#include "framework/LM_Phapi.h"
#include "framework/ScratchHeap.h"
#include "phapi_fakes.h"
#include "platform/ose/ose_sim.h"

using phapi_test::PhapiEnv;

namespace {

class PhapiDebug : public ::testing::Test {
protected:
    void SetUp() override { ose_sim::clearDebug(); }
    static std::vector<std::string> lines() { return ose_sim::debugLines(); }
    // Lines that start with prefix.
    static std::vector<std::string> linesWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : lines()) {
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        }
        return out;
    }
    PhapiEnv env;
};

void noop() {}

TEST_F(PhapiDebug, EachCallbackIsAnnouncedWithItsIndex) {
    LM_Phapi::InitCallbackSet(noop);
    LM_Phapi::InitCallbackSet(nullptr);
    LM_Phapi::InitCallbackSet(noop);
    env.registerHost();
    EXPECT_EQ(linesWith("LM_Phapi: "), (std::vector<std::string>{
                                           "LM_Phapi: InitializeCallBack_0\n",
                                           "LM_Phapi: InitializeCallBack_2\n",
                                       }));
}

TEST_F(PhapiDebug, EleventhCallbackIsDropped) {
    for (int i = 0; i < 11; ++i) LM_Phapi::InitCallbackSet(noop);
    EXPECT_EQ(lines(), std::vector<std::string>{"LM_Phapi::InitCallbackSet: Max exceeded\n"});
}

TEST_F(PhapiDebug, ThrowsWithoutHostBecomeDebugLines) {
    LM_Phapi::ExceptionThrow(EXC_ASSERT, 10, "x.cpp", "assert failed: p");
    LM_Phapi::ExceptionThrow(EXC_PARAM_RANGE, 11, "x.cpp", nullptr);
    ExcErrorMsg(EXC_CONFIG, 12, "y.cpp", "too early");
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "Error at x.cpp line 10: assert failed: p\n",
                           "Error at x.cpp line 11\n",
                           "Error at y.cpp line 12: too early\n",
                       }));
}

TEST_F(PhapiDebug, RangeThrowsWithoutHostWriteTheShortForm) {
    env.registerHost();
    LM_Phapi::m_flashapi_p = nullptr;
    ose_sim::clearDebug();
    theLM_Phapi.SetSingleSktMode(5);
    theLM_Phapi.SetGangSktMode(16);
    const std::vector<std::string> out = lines();
    ASSERT_EQ(out.size(), 2u);
    for (const std::string& l : out) {
        EXPECT_EQ(l.rfind("Error at ..\\LM_Phapi line ", 0), 0u) << l;
        EXPECT_EQ(l.find(": "), std::string::npos) << l;  // NULL message
    }
}

TEST_F(PhapiDebug, HeapRefusalsWithoutHost) {
    for (int i = 0; i < QX_MAX_ELEMENTS; ++i) LM_Phapi::AlignedBufGet(1);
    LM_Phapi::AlignedBufGet(1);
    pQXCurPtrNum = 0;
    LM_Phapi::AlignedBufGet(static_cast<unsigned>(QX_HEAP_SIZE) + 3);
    const std::vector<std::string> out = lines();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out[0].find(": too many elements allocated\n"), std::string::npos) << out[0];
    EXPECT_NE(out[1].find(": unable to alloc " + std::to_string(QX_HEAP_SIZE + 3) + " bytes\n"),
              std::string::npos)
        << out[1];
}

TEST_F(PhapiDebug, MemControllerPatchIsAnnounced) {
    env.boardType1(0xFFFF8020);
    env.registerHost();
    theLM_Phapi.SetFPGAAccessWS(-1);
    theLM_Phapi.SetFPGAAccessWS(-1);  // cleared the first time
    EXPECT_EQ(linesWith("LM_Phapi::SetFPGAAccessWS"),
              std::vector<std::string>{
                  "LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n"});
}

TEST_F(PhapiDebug, KvPrintfWritesTheDebugOutputUnlessRoutedToTheEventLog) {
    env.host.settings["Debug Messages in Eventlog"] = 0;
    env.registerHost();
    ose_sim::clearDebug();
    kv_printf("blk %d\n", 7);
    EXPECT_EQ(lines(), std::vector<std::string>{"blk 7\n"});
    EXPECT_TRUE(env.host.evtLog.empty());

    theLM_Phapi.m_bDebugToEvtLog = true;
    ose_sim::clearDebug();
    kv_printf("blk %d\n", 8);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(env.host.evtLog, std::vector<std::string>{"blk 8"});
}

TEST_F(PhapiDebug, KvPrintfBeforeSetUpWritesTheDebugOutput) {
    env.host.settings["Debug Messages in Eventlog"] = 1;
    LM_Phapi::m_flashapi_p = &env.host;
    kv_printf("early %s\n", "line");
    EXPECT_EQ(lines(), std::vector<std::string>{"early line\n"});
    EXPECT_TRUE(env.host.evtLog.empty());
}

TEST_F(PhapiDebug, KvPrintfCutsLongDebugText) {
    const std::string big(2000, 'q');
    EXPECT_EQ(kv_printf("%s\n", big.c_str()), 999);
    EXPECT_EQ(ose_sim::debugPending(), std::string(999, 'q'));
}

TEST_F(PhapiDebug, AllocationLogKeepsOrderAndCutsLongNames) {
    int a = 0, b = 0, c = 0;
    const std::string longName(150, 'f');
    AddMallocInfo(&a, 10, "a.cpp");
    AddMallocInfo(&b, 20, longName.c_str());
    AddMallocInfo(&c, 30, "c.cpp");
    RemoveMallocInfo(&b);
    RemoveMallocInfo(&b);  // unknown by now: nothing
    AddMallocInfo(&b, 40, longName.c_str());
    DumpMallocInfo();
    char expectA[64], expectC[64], expectB[200];
    std::snprintf(expectA, sizeof expectA, "MALLOC: p=0x%" PRIXPTR ", a.cpp line 10\n",
                  reinterpret_cast<std::uintptr_t>(&a));
    std::snprintf(expectC, sizeof expectC, "MALLOC: p=0x%" PRIXPTR ", c.cpp line 30\n",
                  reinterpret_cast<std::uintptr_t>(&c));
    std::snprintf(expectB, sizeof expectB, "MALLOC: p=0x%" PRIXPTR ", %s line 40\n",
                  reinterpret_cast<std::uintptr_t>(&b), std::string(100, 'f').c_str());
    EXPECT_EQ(lines(), (std::vector<std::string>{"DumpMallocInfo:\n", expectA, expectC, expectB}));
    RemoveMallocInfo(&a);
    RemoveMallocInfo(&b);
    RemoveMallocInfo(&c);
}

TEST(PhapiClock, ClockMSRisesAcrossWrapsOfTheMicrosecondCounter) {
    const std::uint64_t wrap = 1ull << 32;
    ose_sim::setInternalClock(wrap - 1000000);  // 1 s before a wrap
    const std::uint32_t before = LM_Phapi::ClockMS();
    ose_sim::setInternalClock(wrap - 500000);
    EXPECT_EQ(LM_Phapi::ClockMS() - before, 500u);
    ose_sim::setInternalClock(wrap + 2000);
    const std::uint32_t after = LM_Phapi::ClockMS();
    EXPECT_GT(after, before);
    // The counter restarts at 0; 4,294,967 ms per wrap keep the count rising by the time passed.
    EXPECT_EQ(after - before, 1002u);
    ose_sim::setInternalClock(2 * wrap - 1000000);
    const std::uint32_t mid = LM_Phapi::ClockMS();
    EXPECT_EQ(mid - after, 4293965u);  // (2^32 - 1,002,000) us
    ose_sim::setInternalClock(2 * wrap + 3000);
    EXPECT_EQ(LM_Phapi::ClockMS() - mid, 1003u);
    ose_sim::setInternalClock(0);
}

}  // namespace
