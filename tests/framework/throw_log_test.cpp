// Throws through the host and the event-log splitting of Post2EvtLog and kv_printf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/LM_Log.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "phapi_fakes.h"

using phapi_test::HostThrow;
using phapi_test::PhapiEnv;

namespace {

// The host pointer is set without running the set-up, so the initialised flag and the logged
// fetches at the end show that ExcErrorMsg did it before throwing. Code, line, file and text must
// reach the host as given.
TEST(Throw, ExcErrorMsgSetsUpFirstThenPassesTheValuesUnchanged) {
    PhapiEnv env;
    LM_Phapi::m_flashapi_p = &env.host;
    const char* const file = "bbm/BBMgr_Example.cpp";
    try {
        ExcErrorMsg(EXC_GENERAL, 626, file, "Missing parameter: x");
        FAIL() << "no throw";
    } catch (const HostThrow& t) {
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.line, 626u);
        EXPECT_EQ(t.file, file);
        EXPECT_EQ(t.message, "Missing parameter: x");
    }
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_FALSE(env.host.calls.empty());
}

// A missing message must arrive as null and not as an empty string, because the host tells the two
// apart.
TEST(Throw, NullMessageStaysNull) {
    PhapiEnv env;
    env.registerHost();
    try {
        ExcErrorMsg(EXC_HF_SEEK, 1, "f", nullptr);
        FAIL() << "no throw";
    } catch (const HostThrow& t) {
        EXPECT_EQ(t.code, 689u);
        EXPECT_FALSE(t.hasMessage);
    }
}

// With no host registered, both functions return to their caller, so code placed after a throw can
// still run and must cope with that. The fake host here is never registered and counts no throws.
TEST(Throw, WithoutHostBothThrowsReturn) {
    PhapiEnv env;
    LM_Phapi::ExceptionThrow(EXC_ASSERT, 10, "x.cpp", "assert failed: p");
    LM_Phapi::ExceptionThrow(EXC_PARAM_RANGE, 11, "x.cpp", nullptr);
    ExcErrorMsg(EXC_CONFIG, 12, "x.cpp", "during AlgoCreate");
    EXPECT_EQ(env.host.throws, 0);
    EXPECT_FALSE(LM_Phapi::m_initialized);
}

// Pins the numbers the host receives, so a renumbered constant fails here. The two arrays are
// paired by position and need the same order and length.
TEST(Throw, CodeNames) {
    const std::uint32_t codes[] = {EXC_SCRATCH_HEAP, EXC_ASSERT,     EXC_NOT_SUPPORTED,
                                   EXC_BOARD_TYPE,   EXC_PARAM_RANGE, EXC_ADDR_RANGE,
                                   EXC_IMAGE_SIZE,   EXC_NO_MEMORY,  EXC_CONFIG,
                                   EXC_GENERAL,      EXC_HF_SEEK};
    const std::uint32_t values[] = {31, 32, 33, 37, 39, 40, 41, 545, 552, 553, 689};
    for (std::size_t i = 0; i < std::size(codes); ++i) EXPECT_EQ(codes[i], values[i]);
}

struct PostCase {
    const char* name;
    std::string text;
    std::vector<std::string> posted;
};

class EvtLogSplit : public ::testing::TestWithParam<PostCase> {};

TEST_P(EvtLogSplit, PostsTheLinesInPieces) {
    const PostCase& c = GetParam();
    PhapiEnv env;
    env.registerHost();
    // Keeps a copy to show that the splitting does not modify the caller's buffer.
    const std::string original = c.text;
    Post2EvtLog(c.text.c_str());
    EXPECT_EQ(env.host.evtLog, c.posted);
    EXPECT_EQ(c.text, original);
}

// 85 characters is the longest piece posted. This string must be defined above kPosts, which
// copies it during the start-up of the same source file.
const std::string s85(85, 'a');

// A line ends at a line feed, or at a carriage return if the text has no line feed. The whole run
// of break characters after it is skipped, so empty lines are not posted, while a carriage return
// before the line feed stays in the line. Long lines are cut every 85 characters: 200 gives 85, 85
// and 30. The count restarts with each line, so 90 characters give 85 and 5 and the next line is
// its own piece.
const PostCase kPosts[] = {
    {"OneLine", "Bad Block Info", {"Bad Block Info"}},
    {"LineFeedsAndCrLf", "first\n\nsecond\r\n", {"first", "second\r"}},
    {"CarriageReturnOnly", "first\rsecond", {"first", "second"}},
    {"CrBeforeLfStaysInTheLine", "a\rb\nc", {"a\rb", "c"}},
    {"MixedRun", "a\n\r\n\rb", {"a", "b"}},
    {"Empty", "", {}},
    {"OnlyBreaks", "\n\r\n\n", {}},
    {"LeadingBreak", "\nx", {"x"}},
    {"Exactly85", s85, {s85}},
    {"Line86", s85 + "b", {s85, "b"}},
    {"Line200", std::string(200, 'c'), {std::string(85, 'c'), std::string(85, 'c'),
                                        std::string(30, 'c')}},
    {"LongThenShort", std::string(90, 'd') + "\nyy", {std::string(85, 'd'), "ddddd", "yy"}},
};

INSTANTIATE_TEST_SUITE_P(Texts, EvtLogSplit, ::testing::ValuesIn(kPosts),
                         [](const ::testing::TestParamInfo<PostCase>& i) {
                             return std::string(i.param.name);
                         });

// Post2EvtLog starts the set-up when only the pointer is present, and the text is still posted by
// that same call.
TEST(EvtLog, PostingSetsUpTheWrapperFirst) {
    PhapiEnv env;
    LM_Phapi::m_flashapi_p = &env.host;
    Post2EvtLog("x");
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(env.host.evtLog, std::vector<std::string>{"x"});
}

// The return value counts the formatted characters whether or not anything is posted: blk 7 with
// its line feed is 6.
TEST(KvPrintf, GoesToTheEventLogOnlyWhenInitialisedAndOn) {
    {
        PhapiEnv env;
        env.host.settings["Debug Messages in Eventlog"] = 1;
        LM_Phapi::m_flashapi_p = &env.host;  // not yet initialised
        // Unlike Post2EvtLog, this call does not start the set-up. The setting is therefore not
        // read yet, and nothing is posted although it is on.
        EXPECT_EQ(kv_printf("blk %d\n", 7), 6);
        EXPECT_TRUE(env.host.evtLog.empty());
        EXPECT_FALSE(LM_Phapi::m_initialized);
    }
    {
        PhapiEnv env;
        // The setting is absent here, so the debug flag stays off after set-up.
        env.registerHost();
        EXPECT_EQ(kv_printf("blk %d\n", 7), 6);
        EXPECT_TRUE(env.host.evtLog.empty());
    }
    {
        PhapiEnv env;
        env.host.settings["Debug Messages in Eventlog"] = 1;
        env.registerHost();
        // The text goes through the same line splitting as Post2EvtLog. The count is 5 + 1 + 9 =
        // 15 and includes the line feed that the posted pieces lack.
        EXPECT_EQ(kv_printf("blk %d\nnext %s", 7, "line"), 15);
        EXPECT_EQ(env.host.evtLog, (std::vector<std::string>{"blk 7", "next line"}));
    }
}

TEST(KvPrintf, LongOutputIsCutAt999Characters) {
    PhapiEnv env;
    env.host.settings["Debug Messages in Eventlog"] = 1;
    env.registerHost();
    const std::string big(1500, 'z');
    // The arguments would format to 1504 characters. The result is the length after the cut, not
    // the full length that snprintf would report.
    EXPECT_EQ(kv_printf("%s%s", big.c_str(), "tail"), 999);
    std::string joined;
    // Joining the pieces shows that the cut loses only the end, with nothing dropped or repeated
    // between pieces.
    for (const std::string& piece : env.host.evtLog) {
        EXPECT_LE(piece.size(), 85u);
        joined += piece;
    }
    EXPECT_EQ(joined, std::string(999, 'z'));
    EXPECT_EQ(env.host.evtLog.size(), 12u);  // 11 x 85 + 64
}

}  // namespace
