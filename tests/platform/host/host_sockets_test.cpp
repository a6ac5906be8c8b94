// Socket state of the simulated host: failure-report answers, temporary disabling, gang and
// single mode, and what each of them leaves in the FPGA's socket registers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/Host.h"

namespace {

using AlgorithmTypes::DEV_OP_E;

std::uint8_t regMask(const host::NullBoard& b) { return static_cast<std::uint8_t>(b.reg6 >> 12); }
unsigned regDut(const host::NullBoard& b) { return (b.reg6 >> 8) & 3u; }
bool regSingle(const host::NullBoard& b) { return (b.reg5 >> 9) & 1u; }

// ---- failure-report policy ----

struct PolicyCase {
    const char* name;
    std::uint8_t job;
    std::uint8_t disabledBefore;          // DUTs taken out with SktStateSet(4) first
    std::vector<std::uint8_t> reports;    // masks, in order
    std::vector<bool> answers;
    std::uint8_t failedAfter;
};

class FailurePolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(FailurePolicy, AnswersAndRemovesReportedSockets) {
    const PolicyCase& c = GetParam();
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.jobSockets = c.job;
    host::Host h(board, cfg);
    for (unsigned d = 0; d < 4; ++d)
        if (c.disabledBefore & (1u << d)) h.SktStateSet(SKT_DISABLE, static_cast<std::uint16_t>(4 - d));

    for (std::size_t i = 0; i < c.reports.size(); ++i)
        EXPECT_EQ(h.SktFailReport(AlgorithmTypes::PROGRAM, c.reports[i], 0x1000u + i, 0xC1),
                  c.answers[i])
            << "report " << i;

    EXPECT_EQ(h.failedMask(), c.failedAfter);
    // The FPGA gates at once: failed sockets are out of the active mask.
    EXPECT_EQ(regMask(board), c.job & ~c.failedAfter & ~c.disabledBefore & 0x0F);
    for (unsigned d = 0; d < 4; ++d)
        EXPECT_EQ(h.SktInUseGet(static_cast<std::uint16_t>(4 - d)),
                  ((c.job & ~c.failedAfter) >> d) & 1u)
            << "DUT " << d;
    ASSERT_EQ(h.failReports().size(), c.reports.size());
    EXPECT_TRUE(h.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Host, FailurePolicy,
    ::testing::ValuesIn(std::vector<PolicyCase>{
        {"OneOfFourGoesOn", 0x0F, 0, {0x01}, {true}, 0x01},
        {"LastSocketStops", 0x01, 0, {0x01}, {false}, 0x01},
        {"AllAtOnceStops", 0x0F, 0, {0x0F}, {false}, 0x0F},
        {"OneByOneUntilNone", 0x03, 0, {0x01, 0x02}, {true, false}, 0x03},
        {"EngineHighNibbleIgnored", 0x0F, 0, {0x11, 0xF0}, {true, true}, 0x01},
        {"SocketOutsideJobIgnored", 0x03, 0, {0x04}, {true}, 0x00},
        {"RepeatOfFailedSocket", 0x03, 0, {0x01, 0x01}, {true, true}, 0x01},
        // A socket switched off for the moment still counts as active for the answer.
        {"TemporarilyDisabledStillCounts", 0x03, 0x02, {0x01}, {true}, 0x01},
        {"EmptyMaskWithSocketsLeft", 0x0F, 0, {0x00}, {true}, 0x00},
    }),
    [](const ::testing::TestParamInfo<PolicyCase>& i) { return std::string(i.param.name); });

TEST(HostFailureRules, ScriptedAnswersByCallOpAndSocket) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.failRules.push_back({2, -1, 0, 0, false, false});                        // 2nd call: stop
    cfg.failRules.push_back({0, AlgorithmTypes::ERASE, 0, 1, true, true});       // erase: keep
    cfg.failRules.push_back({0, -1, 0x08, 0, false, false});                     // DUT 3: stop
    host::Host h(board, cfg);

    EXPECT_TRUE(h.SktFailReport(AlgorithmTypes::PROGRAM, 0x01, 0, 0));   // policy
    EXPECT_FALSE(h.SktFailReport(AlgorithmTypes::PROGRAM, 0x02, 0, 0));  // rule 1 (call 2)
    EXPECT_TRUE(h.SktFailReport(AlgorithmTypes::ERASE, 0x04, 0, 0));     // rule 2: kept
    EXPECT_TRUE(h.SktFailReport(AlgorithmTypes::ERASE, 0x04, 0, 0));     // rule 2 repeats
    EXPECT_EQ(h.failedMask(), 0x03);
    EXPECT_FALSE(h.SktFailReport(AlgorithmTypes::VERIFY, 0x08, 0, 0));   // rule 3
    EXPECT_EQ(h.failedMask(), 0x0B);
    EXPECT_FALSE(h.SktFailReport(AlgorithmTypes::VERIFY, 0x04, 0, 0));  // none left
}

TEST(HostFailureRules, RulesAddedDuringTheJobApply) {
    host::NullBoard board;
    host::Host h(board);
    EXPECT_TRUE(h.SktFailReport(AlgorithmTypes::IDCHECK, 0x01, 0, 0xAD));
    h.config().failRules.push_back(host::FailRule::answerAt(2, false));
    h.config().failRules.push_back(host::FailRule::keepSockets());
    EXPECT_FALSE(h.SktFailReport(AlgorithmTypes::IDCHECK, 0x02, 1, 0xAC));
    EXPECT_TRUE(h.SktFailReport(AlgorithmTypes::IDCHECK, 0x04, 1, 0xAC));
    EXPECT_EQ(h.failedMask(), 0x03);
}

TEST(HostFailureRules, StopAnswerThatTheModuleIgnoredIsMarked) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.failRules.push_back({1, -1, 0, 0, true, false});
    host::Host h(board, cfg);
    h.beginOperation(3);
    EXPECT_FALSE(h.SktFailReport(AlgorithmTypes::PROGRAM, 0x01, 5, 0));
    EXPECT_TRUE(h.SktFailReport(AlgorithmTypes::PROGRAM, 0x02, 6, 0));
    h.beginOperation(10);
    EXPECT_TRUE(h.SktFailReport(AlgorithmTypes::VERIFY, 0x04, 7, 0));
    ASSERT_EQ(h.failReports().size(), 3u);
    EXPECT_TRUE(h.failReports()[0].stopIgnored);
    EXPECT_FALSE(h.failReports()[1].stopIgnored);
    EXPECT_EQ(h.failReports()[2].operation, 2u);
    EXPECT_EQ(h.failReports()[1].address, 6u);
}

TEST(HostFailureRules, ReportCarriesTheVirtualTime) {
    host::NullBoard board;
    host::Host h(board);
    h.DelayUS(250);
    h.SktFailReport(AlgorithmTypes::READ, 0x01, 0, 1);
    ASSERT_EQ(h.failReports().size(), 1u);
    EXPECT_EQ(h.failReports()[0].timeUs, 250u);
    EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(h.failReports()[0].value, 1u);
}

// ---- socket modes ----

struct ModeCase {
    const char* name;
    std::uint8_t job;
    std::uint8_t failed;    // via failure reports
    std::uint8_t disabled;  // via SktStateSet(4)
    int singleDut;          // config
    std::uint32_t mode;
    std::uint8_t wantMask;
    bool wantSingle;
    unsigned wantDut;
};

class SocketModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SocketModes, WriteTheSocketRegisters) {
    const ModeCase& c = GetParam();
    host::NullBoard board;
    board.reg6 = 0x0800;  // byte-swap bit: not the host's, must survive
    host::HostConfig cfg;
    cfg.jobSockets = c.job;
    cfg.singleDut = c.singleDut;
    cfg.failRules.push_back({0, -1, 0, 1, false, true});  // keep answering "go on"
    host::Host h(board, cfg);
    for (unsigned d = 0; d < 4; ++d) {
        if (c.failed & (1u << d)) h.SktFailReport(AlgorithmTypes::VERIFY, std::uint8_t(1u << d), 0, 0);
        if (c.disabled & (1u << d)) h.SktStateSet(SKT_DISABLE, static_cast<std::uint16_t>(4 - d));
    }
    h.SktModeSet(c.mode);
    EXPECT_EQ(regMask(board), c.wantMask);
    EXPECT_EQ(regSingle(board), c.wantSingle);
    EXPECT_EQ(regDut(board), c.wantDut);
    EXPECT_EQ(board.reg6 & 0x0800, 0x0800);
    EXPECT_TRUE(h.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Host, SocketModes,
    ::testing::ValuesIn(std::vector<ModeCase>{
        {"GangAllFour", 0x0F, 0, 0, -1, 1, 0x0F, false, 0},
        {"GangWithoutFailedAndDisabled", 0x0F, 0x01, 0x04, -1, 1, 0x0A, false, 0},
        // Host socket 1 (DUT 3) is the lowest-numbered socket.
        {"SingleTakesHostSocketOne", 0x0F, 0, 0, -1, 2, 0x08, true, 3},
        {"SingleSkipsFailedSocket", 0x0F, 0x08, 0, -1, 2, 0x04, true, 2},
        {"SingleSkipsDisabledSocket", 0x0F, 0, 0x0C, -1, 2, 0x02, true, 1},
        {"SingleWithNoActiveSocket", 0x01, 0, 0x01, -1, 2, 0x00, true, 0},
        {"SingleFixedDut", 0x0F, 0, 0, 1, 2, 0x02, true, 1},
        {"SingleFixedDutInactive", 0x0D, 0, 0, 1, 2, 0x00, true, 0},
    }),
    [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

TEST(HostSocketModes, OperationStartRestoresGangMode) {
    host::NullBoard board;
    host::Host h(board);
    h.SktModeSet(2);
    ASSERT_TRUE(regSingle(board));
    h.beginOperation(3);
    EXPECT_FALSE(regSingle(board));
    EXPECT_EQ(regMask(board), 0x0F);
    EXPECT_EQ(regDut(board), 0u);
    EXPECT_EQ(*h.CurOpPtrGet(), 3u);
}

TEST(HostSocketModes, UnknownModeIsAnErrorAndChangesNothing) {
    host::NullBoard board;
    host::Host h(board);
    h.SktModeSet(2);
    std::uint16_t r5 = board.reg5, r6 = board.reg6;
    h.SktModeSet(3);
    EXPECT_EQ(board.reg5, r5);
    EXPECT_EQ(board.reg6, r6);
    EXPECT_EQ(h.socketMode(), 2u);
    EXPECT_EQ(h.errors().size(), 1u);
}

// ---- SktStateSet ----

TEST(HostSocketState, DisableAndEnableAreTemporaryAndDoNotTouchInUse) {
    host::NullBoard board;
    host::Host h(board);
    h.SktStateSet(SKT_DISABLE, 1);  // DUT 3
    h.SktStateSet(SKT_DISABLE, 4);  // DUT 0
    EXPECT_EQ(regMask(board), 0x06);
    EXPECT_TRUE(h.SktInUseGet(1));
    EXPECT_TRUE(h.SktInUseGet(4));
    h.SktStateSet(SKT_ENABLE, 1);
    EXPECT_EQ(regMask(board), 0x0E);
    EXPECT_TRUE(h.errors().empty());
}

TEST(HostSocketState, EnableCannotBringBackFailedOrAbsentSockets) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.jobSockets = 0x07;  // host socket 1 (DUT 3) is not in the job
    host::Host h(board, cfg);
    h.SktFailReport(AlgorithmTypes::ERASE, 0x01, 0, 0);
    h.SktStateSet(SKT_ENABLE, 4);  // the failed DUT 0
    h.SktStateSet(SKT_ENABLE, 1);  // the absent DUT 3
    EXPECT_EQ(regMask(board), 0x06);
    EXPECT_FALSE(h.SktInUseGet(4));
    EXPECT_FALSE(h.SktInUseGet(1));
}

TEST(HostSocketState, BadSocketNumbersAndStatesAreErrors) {
    struct Bad {
        std::uint32_t state;
        std::uint16_t socket;
    };
    for (Bad b : {Bad{SKT_DISABLE, 0}, Bad{SKT_DISABLE, 5}, Bad{2, 1}, Bad{0, 2}}) {
        host::NullBoard board;
        host::Host h(board);
        h.SktStateSet(b.state, b.socket);
        EXPECT_EQ(regMask(board), 0x0F) << b.state << "," << b.socket;
        EXPECT_EQ(h.errors().size(), 1u) << b.state << "," << b.socket;
    }
    host::NullBoard board;
    host::Host h(board);
    EXPECT_FALSE(h.SktInUseGet(0));
    EXPECT_FALSE(h.SktInUseGet(5));
    EXPECT_EQ(h.errors().size(), 2u);
}

}  // namespace
