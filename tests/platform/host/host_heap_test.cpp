// The host heap: budget, refusals at chosen calls, leak listing, bad frees, and the setting
// texts SFStringGet hands out.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/Host.h"

namespace {

TEST(HostHeap, RefusesTheChosenCallsOnly) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.mallocFailCalls = {2, 4};
    host::Host h(board, cfg);
    void* p[5];
    for (auto& q : p) q = h.Malloc(64);
    EXPECT_NE(p[0], nullptr);
    EXPECT_EQ(p[1], nullptr);
    EXPECT_NE(p[2], nullptr);
    EXPECT_EQ(p[3], nullptr);
    EXPECT_NE(p[4], nullptr);
    EXPECT_EQ(h.mallocCalls(), 5u);
    for (auto q : p) h.Free(q);
    EXPECT_TRUE(h.leaks().empty());
    EXPECT_TRUE(h.errors().empty());
}

TEST(HostHeap, BudgetCountsLiveBytes) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.heapBudget = 1000;
    host::Host h(board, cfg);
    void* a = h.Malloc(600);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(h.Malloc(401), nullptr);
    void* b = h.Malloc(400);
    EXPECT_NE(b, nullptr);
    h.Free(a);
    void* c = h.Malloc(600);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(h.heapPeakBytes(), 1000u);
    h.Free(b);
    h.Free(c);
    EXPECT_EQ(h.heapLiveBytes(), 0u);
}

TEST(HostHeap, LeaksAreListedInCallOrder) {
    host::NullBoard board;
    host::Host h(board);
    void* a = h.Malloc(10);
    void* b = h.Malloc(20);
    void* c = h.Malloc(30);
    h.Free(b);
    auto leaks = h.leaks();
    ASSERT_EQ(leaks.size(), 2u);
    EXPECT_EQ(leaks[0].ptr, a);
    EXPECT_EQ(leaks[0].bytes, 10u);
    EXPECT_EQ(leaks[0].call, 1u);
    EXPECT_EQ(leaks[1].ptr, c);
    EXPECT_EQ(leaks[1].call, 3u);
    h.Free(a);
    h.Free(c);
}

TEST(HostHeap, DoubleAndUnknownFreesAreErrors) {
    host::NullBoard board;
    host::Host h(board);
    void* a = h.Malloc(16);
    h.Free(a);
    h.Free(a);
    int local = 0;
    h.Free(&local);
    h.Free(nullptr);  // tolerated, as free(NULL)
    ASSERT_EQ(h.errors().size(), 2u);
    EXPECT_NE(h.errors()[0].find("double Free"), std::string::npos);
    EXPECT_NE(h.errors()[1].find("unknown"), std::string::npos);
    EXPECT_EQ(h.heapLiveBytes(), 0u);
}

TEST(HostHeap, SettingTextsArePaddedMayBeFreedAndNeverLeak) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.strings["QMP Partition"] = "0,10;10,20";
    cfg.strings["Long"] = std::string(700, 'x');
    host::Host h(board, cfg);

    char* kept = nullptr;
    ASSERT_TRUE(h.SFStringGet("QMP Partition", &kept));
    EXPECT_STREQ(kept, "0,10;10,20");
    for (int i = 10; i < 512; ++i) ASSERT_EQ(kept[i], '\0') << i;

    char* freed = nullptr;
    ASSERT_TRUE(h.SFStringGet("QMP Partition", &freed));
    EXPECT_NE(freed, kept);  // each call its own buffer
    h.Free(freed);

    char* longText = nullptr;
    ASSERT_TRUE(h.SFStringGet("Long", &longText));
    EXPECT_EQ(std::strlen(longText), 700u);

    char* untouched = reinterpret_cast<char*>(0x1);
    EXPECT_FALSE(h.SFStringGet("Missing", &untouched));
    EXPECT_EQ(untouched, reinterpret_cast<char*>(0x1));

    EXPECT_TRUE(h.leaks().empty());
    EXPECT_TRUE(h.errors().empty());
    EXPECT_EQ(h.mallocCalls(), 0u);  // texts do not take part in Malloc refusals
}

TEST(HostWorkArea, LastsForTheJobWithTheConfiguredSize) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.workspaceBytes = 5 * 17280;
    host::Host h(board, cfg);
    void* a = nullptr;
    void* b = nullptr;
    EXPECT_EQ(h.WorkspaceGet(&a), 5u * 17280u);
    EXPECT_EQ(h.WorkspaceGet(&b), 5u * 17280u);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    std::memset(a, 0x5A, 5 * 17280);  // the whole area is usable
    EXPECT_TRUE(h.leaks().empty());
}

}  // namespace
