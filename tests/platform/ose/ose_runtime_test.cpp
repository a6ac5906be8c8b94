// Runtime services of the OSE stand-in: virtual clock, delay, generator and debug capture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ose/ose.h"
#include "platform/ose/ose_sim.h"

namespace {

TEST(OseClock, DelayAdvancesTheInternalClockAndClock32Wraps) {
    ose_sim::setClock({}, {});
    ose_sim::setInternalClock(0xFFFFFFFFull - 499u);  // 500 us before the 32-bit wrap
    EXPECT_EQ(rt::clock32(), 0xFFFFFE0Cu);
    delay(1);
    EXPECT_EQ(ose_sim::nowUs(), 0x100000000ull + 500u);
    EXPECT_EQ(rt::clock32(), 500u);
    delay(10);
    EXPECT_EQ(rt::clock32(), 10500u);
}

TEST(OseClock, HooksReplaceTheInternalCounter) {
    std::uint64_t external = 7000;
    std::vector<std::uint64_t> advanced;
    ose_sim::setInternalClock(0);
    ose_sim::setClock([&external] { return external; },
                      [&external, &advanced](std::uint64_t us) {
                          advanced.push_back(us);
                          external += us;
                      });
    EXPECT_EQ(rt::clock32(), 7000u);
    delay(10);
    delay(0);
    EXPECT_EQ(advanced, (std::vector<std::uint64_t>{10000, 0}));
    EXPECT_EQ(rt::clock32(), 17000u);
    ose_sim::setClock({}, {});
    EXPECT_EQ(ose_sim::nowUs(), 0u) << "the internal counter was left alone";
}

TEST(OseRand, ClassicFifteenBitGeneratorFromSeedOne) {
    rt::srand(1);
    const int expected[] = {16838, 5758, 10113, 17515, 31051};
    for (int e : expected) EXPECT_EQ(rt::rand(), e);
    rt::srand(7);
    const int other = rt::rand();
    rt::srand(1);
    EXPECT_EQ(rt::rand(), 16838);
    EXPECT_NE(other, 16838);
    for (int i = 0; i < 1000; ++i) {
        const int r = rt::rand();
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 32768);
    }
}

TEST(OseDebug, OutputIsCapturedLineByLine) {
    ose_sim::clearDebug();
    dbgprintf("LmAlgInit():  %s\n", "Received ptr to ProgAPI");
    dbgprintf("part %d", 1);
    dbgwrite(", part 2\nsecond\nthi", 19);
    EXPECT_EQ(ose_sim::debugPending(), "thi");
    dbgwrite("rd\n", 3);
    const std::string longLine(700, 'x');
    EXPECT_EQ(dbgprintf("%s\n", longLine.c_str()), 701);

    const std::vector<std::string> expected = {
        "LmAlgInit():  Received ptr to ProgAPI\n", "part 1, part 2\n", "second\n", "third\n",
        longLine + "\n"};
    EXPECT_EQ(ose_sim::debugLines(), expected);
    EXPECT_EQ(ose_sim::debugLineCount(), 5u);
    EXPECT_EQ(ose_sim::debugLines(3), (std::vector<std::string>{"third\n", longLine + "\n"}));
    EXPECT_TRUE(ose_sim::debugLines(5).empty());
    EXPECT_EQ(ose_sim::debugPending(), "");
    ose_sim::clearDebug();
    EXPECT_TRUE(ose_sim::debugLines().empty());
}

TEST(OseDebug, WriteTakesExactlyTheCountGiven) {
    ose_sim::clearDebug();
    const char buf[] = "kept\ndropped\n";
    dbgwrite(buf, 5);
    EXPECT_EQ(ose_sim::debugLines(), (std::vector<std::string>{"kept\n"}));
}

}  // namespace
