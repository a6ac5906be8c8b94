// The per-socket lists and their reports: posting, splitting long lines, the power-up
// judgement, and the small services schemes share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm_fakes.h"

namespace bbm_test {
namespace {

// Shared by the plain tests and, through the parameterised classes below, by the table-driven
// ones. make builds and initialises a manager and hands it to an Owned, which the tests declare as
// a local so that it goes before env and params do.
class ListsTest : public ::testing::Test {
protected:
    // A Skip scheme on a 1024-block device after Initialize.
    BadBlockMgr* make(std::uint32_t maxBad) {
        // The scheme is given the address of params, so the structure is a member of the fixture;
        // a local here would be gone as soon as make returned.
        params = Params(&env.host, 1024, 1024, maxBad);
        BadBlockMgr* mgr = BBMgr_Skip::Construct(&params);
        mgr->Initialize();
        // The tests compare the whole event log with an expected list, so anything logged during
        // Initialize has to be removed first.
        env.host.evtLog.clear();
        return mgr;
    }
    BbmEnv env;
    BadBlockMgr::BB_SCHEME_PARAMS params{};
};

// The manager is constructed but Initialize is left out on purpose. Both entry points must then
// throw internal error 32, and the text is compared letter by letter, spelling included.
TEST_F(ListsTest, ReportsBeforeInitializeAreInternalErrors) {
    auto p = Params(&env.host, 64, 64, 4);
    Owned mgr(BBMgr_Skip::Construct(&p));
    // Both calls run while the list is being built, so the second one is made even if the first
    // gave the wrong answer.
    for (HostThrow t : {Caught([&] { mgr->ReportBadBlock(1, 3); }),
                        Caught([&] { mgr->NewDevicesNotify(); })}) {
        EXPECT_EQ(t.code, 32u);
        EXPECT_EQ(t.message, "not intialized");
    }
}

// With a maximum of 2 the list has room for 3 entries. The five blocks go to mask 0x5, that is
// socket indexes 0 and 2, which end with 3 listed and 5 found. The extra entry lets a later step
// see that the maximum was passed without storing the whole run.
TEST_F(ListsTest, ListKeepsOneEntryBeyondTheMaximumAndCountsAll) {
    Owned mgr(make(2));
    for (std::uint32_t blk : {17u, 230u, 400u, 500u, 1011u}) mgr->ReportBadBlock(0x5, blk);
    mgr->ReportBadBlock(0x2, 9);
    EXPECT_EQ(mgr->m_bad_blk_listed[0], 3u);
    EXPECT_EQ(mgr->m_bad_blk_found[0], 5u);
    EXPECT_EQ(mgr->m_bad_blk_listed[2], 3u);
    EXPECT_EQ(mgr->m_bad_blk_listed[1], 1u);
    EXPECT_EQ(mgr->m_bad_blk_listed[3], 0u);
    // The last slot keeps the third block reported, 400. Blocks 500 and 1011 raise only the found
    // count and do not overwrite earlier entries.
    EXPECT_EQ(mgr->m_bad_blk_list[0][2].block, 400u);
    EXPECT_EQ(mgr->m_bad_blk_list[0][2].aux, 0u);

    // GetBadBlockTable returns the number of listed entries, not the number found, and hands out a
    // table of bare block numbers through the pointer.
    std::uint32_t* table = nullptr;
    EXPECT_EQ(mgr->GetBadBlockTable(0, &table), 3u);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(table, table + 3),
              (std::vector<std::uint32_t>{17, 230, 400}));

    // A change of devices must clear the entries as well as both counts on all four sockets, so
    // that nothing from the previous set is judged again. Entry 0 held 17 before the call.
    mgr->NewDevicesNotify();
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(mgr->m_bad_blk_listed[s], 0u);
        EXPECT_EQ(mgr->m_bad_blk_found[s], 0u);
    }
    EXPECT_EQ(mgr->m_bad_blk_list[0][0].block, 0u);
}

// The socket argument is a zero-based index, so 4 is the first value out of range. The assertion
// texts are part of what is checked.
TEST_F(ListsTest, BadBlockTableChecksItsArguments) {
    Owned mgr(make(2));
    std::uint32_t* table = nullptr;
    HostThrow t = Caught([&] { mgr->GetBadBlockTable(0, nullptr); });
    EXPECT_EQ(t.code, 32u);
    EXPECT_EQ(t.message, "assert failed: pBBTable != NULL");
    t = Caught([&] { mgr->GetBadBlockTable(4, &table); });
    EXPECT_EQ(t.code, 32u);
    EXPECT_EQ(t.message, "assert failed: nDUT < MAX_SOCKET_NUM");
}

// Lines come out from socket index 0 upwards, which users see as Skt4 down to Skt1. Index 0 has
// five found but three listed, so its line carries the extra note. A disabled socket loses its
// count but still shows its listed blocks, as Skt2 does with block 6.
TEST_F(ListsTest, PostShowsCountsNotesAndDisabledSockets) {
    Owned mgr(make(2));
    env.setActive(0x3);  // sockets 4 and 3 in the job
    for (std::uint32_t blk : {17u, 230u, 1011u, 1012u, 1013u}) mgr->ReportBadBlock(0x1, blk);
    mgr->ReportBadBlock(0x2, 5);
    mgr->ReportBadBlock(0x4, 6);
    mgr->PostBadBlockInfo();
    EXPECT_EQ(env.host.evtLog,
              (std::vector<std::string>{
                  "Skt4 bad blocks= < 5> found(only  3 listed) 17, 230, 1011,",
                  "Skt3 bad blocks= < 1> 5,",
                  "Skt2 bad blocks= <disabled>  6,",
                  "Skt1 bad blocks= <disabled> ",
              }));
    EXPECT_EQ(mgr->m_post_count, 1u);
}

// The head of the line has 21 characters and each of the 40 entries has 5, which makes 221.
// Cutting after the last comma that fits in 85 gives pieces of 81 (12 entries), 85 (17) and 55
// (11).
TEST_F(ListsTest, LongListIsCutAfterCommasWithinEightyFiveCharacters) {
    Owned mgr(make(100));
    std::string expected = "Skt4 bad blocks= <40>";
    for (std::uint32_t blk = 100; blk < 140; ++blk) {
        mgr->ReportBadBlock(0x1, blk);
        expected += " " + std::to_string(blk) + ",";
    }
    mgr->PostBadBlockInfo();
    ASSERT_GE(env.host.evtLog.size(), 4u);
    std::string joined;
    // The last three log lines belong to the sockets without bad blocks, one line apiece, so they
    // are left out of the joined text.
    for (std::size_t i = 0; i + 3 < env.host.evtLog.size(); ++i) {
        const std::string& piece = env.host.evtLog[i];
        EXPECT_LE(piece.size(), 85u);
        EXPECT_EQ(piece.back(), ',') << piece;
        joined += piece;
    }
    // Joining the pieces must give back the uncut line, so splitting neither drops nor adds a
    // character.
    EXPECT_EQ(joined, expected);
}

TEST_F(ListsTest, PostRefusesEntriesBeyondItsLineBuffer) {
    // Seven-digit block numbers take more than the eight characters per entry the buffer
    // allows for.
    Owned mgr(make(60));
    // ReportBadBlock takes these numbers although the device has 1024 blocks. All fifty fit the
    // list of 61 entries, and with blank and comma each takes 9 characters: 450 in all, against
    // 400 at eight per entry.
    for (std::uint32_t i = 0; i < 50; ++i) mgr->ReportBadBlock(0x1, 1000000 + i);
    HostThrow t = Caught([&] { mgr->PostBadBlockInfo(); });
    EXPECT_EQ(t.code, 32u);
    EXPECT_EQ(t.message, "assert failed: strlen(msg)+6 < buf_len");
}

// An empty pieceLengths means that only the 85-character limit and the joined text are checked,
// not the exact cuts.
struct LogCase {
    const char* name;
    std::string text;
    std::vector<std::size_t> pieceLengths;
};

// Each position in commas must be below n, because the string is indexed without a range check.
std::string Filler(std::size_t n, std::vector<std::size_t> commas) {
    std::string s(n, 'x');
    for (std::size_t at : commas) s[at] = ',';
    return s;
}

// Entries have six characters and only whole ones are added, so the result can be a little shorter
// than n: for 2000 it is 333 entries, or 1998 characters.
std::string Numbers(std::size_t n) {
    std::string s;
    while (s.size() + 6 <= n) s += " 1234,";
    return s;
}

class MgrLogMsgTest : public ListsTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(MgrLogMsgTest, PiecesEndAtTheLastComma) {
    const LogCase& c = GetParam();
    Owned mgr(make(4));
    // The length passed here counts the terminating zero. The joined pieces must still equal the
    // text, so the zero may not reach the log, and a text of exactly 85 characters may not leave
    // an empty second piece.
    mgr->MgrLogMsg(c.text.c_str(), static_cast<int>(c.text.size() + 1));
    std::string joined;
    std::vector<std::size_t> lengths;
    for (const std::string& piece : env.host.evtLog) {
        EXPECT_LE(piece.size(), 85u);
        lengths.push_back(piece.size());
        joined += piece;
    }
    EXPECT_EQ(joined, c.text);
    if (!c.pieceLengths.empty()) {
        EXPECT_EQ(lengths, c.pieceLengths);
    }
}

// The window covers indexes 0 to 84. With commas at 84 and 85 the first piece ends at index 84 and
// has 85 characters. The other 85 then fit the window and go out whole, although their only comma
// is the first character. In the 90-character text the comma at 60 gives 61 and leaves 29.
INSTANTIATE_TEST_SUITE_P(
    Texts, MgrLogMsgTest,
    ::testing::Values(LogCase{"CommaAt60Of90", Filler(90, {60}), {61, 29}},
                      LogCase{"Exactly85", Filler(85, {}), {85}},
                      // The comma just past the window must not stretch the piece to 86.
                      LogCase{"CommaAtWindowEndAndNext", Filler(170, {84, 85}), {85, 85}},
                      LogCase{"TwoThousandOfNumbers", Numbers(2000), {}}),
    [](const ::testing::TestParamInfo<LogCase>& i) { return std::string(i.param.name); });

// The text has 120 characters but the length given is 100, so the last 20 are not logged. The
// comma at index 50 closes a piece of 51, and the remaining 49 go out without a comma.
TEST_F(ListsTest, LogMsgStopsAtTheGivenLength) {
    Owned mgr(make(4));
    const std::string text = Filler(120, {50});
    mgr->MgrLogMsg(text.c_str(), 100);
    EXPECT_EQ(env.host.evtLog, (std::vector<std::string>{text.substr(0, 51), text.substr(51, 49)}));
}

// BadBlocksReadNotify per socket, on a device with the required area [10, 20).
struct JudgeCase {
    const char* name;
    std::vector<std::uint32_t> blocks;  // reported on socket index 1 (Skt3)
    std::uint32_t maxBad;
    const char* line;                   // nullptr: accepted
    // Entries left in the list after the judgement; a socket with too many is trimmed back to the
    // maximum.
    std::uint32_t listedAfter;
};

class JudgeTest : public ListsTest, public ::testing::WithParamInterface<JudgeCase> {};

// The start 10 and the count 10 make the area [10, 20), so 19 fails and 20 passes. A rejected
// socket gives exactly one log line and one READ report, for its own mask bit, at address 0 with
// value 1.
TEST_P(JudgeTest, FailsTheSocketWithItsReason) {
    const JudgeCase& c = GetParam();
    // The settings must be in place before make, since the manager is already initialised when
    // make returns.
    env.host.settings["Required good block area: Start block"] = 10;
    env.host.settings["Required good block area: Number of blocks"] = 10;
    Owned mgr(make(c.maxBad));
    for (std::uint32_t blk : c.blocks) mgr->ReportBadBlock(0x2, blk);
    // The return value tells only whether the host wants to stop. It stays false even for a
    // rejected socket, so the failure has to be looked for in the log and the reports.
    EXPECT_FALSE(mgr->BadBlocksReadNotify());  // the host answered "go on"
    if (c.line == nullptr) {
        EXPECT_TRUE(env.host.evtLog.empty());
        EXPECT_TRUE(env.host.reports.empty());
    } else {
        EXPECT_EQ(env.host.evtLog, (std::vector<std::string>{c.line}));
        ASSERT_EQ(env.host.reports.size(), 1u);
        EXPECT_EQ(env.host.reports[0].op, AlgorithmTypes::READ);
        EXPECT_EQ(env.host.reports[0].mask, 0x2);
        EXPECT_EQ(env.host.reports[0].address, 0u);
        EXPECT_EQ(env.host.reports[0].value, 1u);
    }
    EXPECT_EQ(mgr->m_bad_blk_listed[1], c.listedAfter);
}

// Reaching the maximum is accepted, and one more is refused: two blocks at maximum 2 pass, three
// do not. In the too-many rows the list held three entries and drops to two. The number in the
// message does not follow the reports, since five and three blocks both give need:4 at maximum 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, JudgeTest,
    ::testing::Values(
        JudgeCase{"Accepted", {3, 20, 500}, 4, nullptr, 3},
        JudgeCase{"AtTheMaximum", {3, 4}, 2, nullptr, 2},
        JudgeCase{"TooMany", {30, 31, 32, 33, 34}, 2, "To many bad blocks on Skt3, need:4 blocks",
                  2},
        // Too many wins over block 0 in the list.
        JudgeCase{"TooManyWithBlock0", {0, 1, 2}, 2, "To many bad blocks on Skt3, need:4 blocks",
                  2},
        JudgeCase{"Block0", {0, 12}, 4, "Block 0 is bad on Skt3", 2},
        // The first entry that hits decides: area before a later block 0 cannot happen in an
        // ascending list, so the area entry comes first here.
        JudgeCase{"RequiredAreaStart", {5, 10}, 4, "Bad block in Required good block area on Skt3",
                  2},
        JudgeCase{"RequiredAreaLast", {19}, 4, "Bad block in Required good block area on Skt3",
                  1},
        JudgeCase{"JustPastRequiredArea", {9, 20}, 4, nullptr, 2}),
    [](const ::testing::TestParamInfo<JudgeCase>& i) { return std::string(i.param.name); });

// The two reports get different answers. BadBlocksReadNotify must return true for the pair, yet
// the second socket is still judged and reported, so the loop over the sockets does not end at the
// first report. Skt1 is outside the active mask 0x1 and is judged all the same.
TEST_F(ListsTest, StopAnswerOfAnyReportEndsPowerUpAndInactiveSocketsAreJudged) {
    Owned mgr(make(4));
    env.setActive(0x1);
    mgr->ReportBadBlock(0x1, 0);  // Skt4, active
    mgr->ReportBadBlock(0x8, 0);  // Skt1, not in the job
    env.host.reportAnswers = {true, false};
    EXPECT_TRUE(mgr->BadBlocksReadNotify());
    EXPECT_EQ(env.host.evtLog,
              (std::vector<std::string>{"Block 0 is bad on Skt4", "Block 0 is bad on Skt1"}));
    ASSERT_EQ(env.host.reports.size(), 2u);
    EXPECT_EQ(env.host.reports[1].mask, 0x8);
}

// The argument counts from 1 and is mirrored, so 1 becomes 4 and 4 becomes 1. This is why socket
// index 0 appears as Skt4 in the messages.
TEST_F(ListsTest, SocketNumbersShownToUsers) {
    EXPECT_EQ(BadBlockMgr::SocketNumChange(1), 4u);
    EXPECT_EQ(BadBlockMgr::SocketNumChange(4), 1u);
}

// A missing setting must be traceable to the code that asked for it, so the line and file given by
// the caller come back in the exception. The output value keeps its 99 because nothing is written
// on failure.
TEST_F(ListsTest, MissingPrivateSettingThrowsWithTheCallersPlace) {
    Owned mgr(make(4));
    env.host.settings["Zone size"] = 7;
    std::uint32_t value = 99;
    EXPECT_TRUE(mgr->SFValueGetPrivate("Zone size", &value, 1, "x"));
    EXPECT_EQ(value, 7u);
    value = 99;
    HostThrow t = Caught([&] { mgr->SFValueGetPrivate("Zone count", &value, 1234, "caller.cpp"); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.message, "Missing parameter: Zone count");
    EXPECT_EQ(t.line, 1234);
    EXPECT_EQ(t.file, "caller.cpp");
    EXPECT_EQ(value, 99u);
}

// The host supplies the image size as text, hence the string. The die ranges are start and end
// with the end excluded, so 1000 to 2000 is 1000 bytes. With whole at 0 the whole-device limit
// does not apply: an image of 1000 bytes passes there.
struct SizeCase {
    const char* name;
    const char* image;
    std::uint32_t max, whole, dieDevStart, dieDevEnd, dieImgStart, dieImgEnd;
    const char* message;  // nullptr: passes
};

class UserDataSizeTest : public ListsTest, public ::testing::WithParamInterface<SizeCase> {};

// The check works on a manager that has been constructed but not initialised. On success it
// returns the size of the full image, also for a die: DieFits gives 3000, not the 500 bytes of the
// die's part.
TEST_P(UserDataSizeTest, JudgesImageAgainstTheSpace) {
    const SizeCase& c = GetParam();
    auto p = Params(&env.host, 64, 64, 4);
    p.whole_dev_size = c.whole;
    p.die_dev_start = c.dieDevStart;
    p.die_dev_end = c.dieDevEnd;
    p.die_img_start = c.dieImgStart;
    p.die_img_end = c.dieImgEnd;
    Owned mgr(BBMgr_Skip::Construct(&p));
    env.host.userImageSize = c.image;
    std::uint32_t result = 0;
    HostThrow t = Caught([&] { result = mgr->UserDataSizeCheck(c.max); });
    if (c.message == nullptr) {
        // Caught gives code 0 when nothing was thrown.
        EXPECT_EQ(t.code, 0u) << t.message;
        EXPECT_EQ(result, std::stoul(c.image));
    } else {
        EXPECT_EQ(t.code, 41u);
        EXPECT_EQ(t.message, c.message);
    }
}

// Each failing row breaks one limit. OverWholeDevice has 5000 against 4000 although max is 9000.
// DieImageOverDie has 1500 image bytes for a die of 1000. DieOverScheme compares the die's device
// range of 1000 bytes, not its image of 500, with the 900 that the scheme allows.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDataSizeTest,
    ::testing::Values(
        SizeCase{"EqualToMaximum", "1000", 1000, 0, 0, 0, 0, 0, nullptr},
        SizeCase{"OverMaximum", "1001", 1000, 0, 0, 0, 0, 0,
                 "User data image size exceeds maximum available size (1001 bytes provided, "
                 "1000 bytes max)"},
        SizeCase{"OverWholeDevice", "5000", 9000, 4000, 0, 2000, 0, 1000,
                 "Whole user data image size exceeds whole maximum available size on the devic "
                 "(5000 bytes provided, 4000 bytes max)"},
        SizeCase{"DieImageOverDie", "3000", 9000, 4000, 1000, 2000, 0, 1500,
                 "User data image size for the Die exceeds maximum available size on the Die "
                 "(1500 bytes provided, 1000 bytes max)"},
        SizeCase{"DieOverScheme", "3000", 900, 4000, 1000, 2000, 0, 500,
                 "User data image size exceeds maximum available size on the Die for the "
                 "requirement of the BadBlockScheme (1000 bytes provided, 900 bytes max)"},
        SizeCase{"DieFits", "3000", 1000, 4000, 1000, 2000, 0, 500, nullptr}),
    [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

TEST_F(ListsTest, SwapEndianPerUnitWidth) {
    Owned mgr(make(4));  // 8-bit bus, 20-byte pages
    const std::vector<std::uint8_t> src = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Row {
        std::uint8_t width;
        std::vector<std::uint8_t> out;
    } rows[] = {
        {8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0, {1, 2, 3, 4, 5, 6, 7, 8}},  // the bus width
        {16, {2, 1, 4, 3, 6, 5, 8, 7}},
        {32, {4, 3, 2, 1, 8, 7, 6, 5}},
    };
    // The first call writes to out and must leave in as it was, because the second call swaps that
    // same buffer in place. If the source had already been swapped, the second pass at width 16 or
    // 32 would turn it back.
    for (const Row& r : rows) {
        std::vector<std::uint8_t> in = src, out(8, 0);
        mgr->BBMgr_SwapEndian(in.data(), 8, out.data(), r.width);
        EXPECT_EQ(out, r.out) << "width " << int(r.width);
        // In place (no destination) gives the same bytes.
        mgr->BBMgr_SwapEndian(in.data(), 8, nullptr, r.width);
        EXPECT_EQ(in, r.out) << "in place, width " << int(r.width);
    }
}

// The length must be a multiple of the unit: 3 bytes do not divide into 16-bit units, nor 6 into
// 32-bit ones. A width of 24 is refused even though 8 is a multiple of its three-byte unit's bits.
TEST_F(ListsTest, SwapEndianRefusesBadArguments) {
    Owned mgr(make(4));
    std::uint8_t buf[8] = {};
    struct Row {
        std::uint8_t* src;
        std::uint32_t len;
        std::uint8_t width;
        const char* message;
    } rows[] = {
        {nullptr, 8, 16, "wrong parameters 1\n"},
        {buf, 3, 16, "wrong parameters A\n"},
        {buf, 6, 32, "wrong parameters A\n"},
        {buf, 8, 24, "wrong parameters 2\n"},
    };
    for (const Row& r : rows) {
        HostThrow t = Caught([&] { mgr->BBMgr_SwapEndian(r.src, r.len, nullptr, r.width); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.message, r.message);
    }
}

TEST_F(ListsTest, SwapEndianLengthZeroMeansOnePage) {
    auto p = Params(&env.host, 64, 64, 4, 4, 8, 2, 16);  // 20-byte pages
    Owned mgr(BBMgr_Skip::Construct(&p));
    // The buffer is four bytes longer than a page, and those bytes are filled with 0xEE so that a
    // swap running past byte 19 shows up.
    std::vector<std::uint8_t> in(24, 0xEE);
    for (std::uint8_t i = 0; i < 20; ++i) in[i] = i;
    mgr->BBMgr_SwapEndian(in.data(), 0, nullptr, 0);  // bus width 16
    EXPECT_EQ(in[0], 1);
    EXPECT_EQ(in[1], 0);
    EXPECT_EQ(in[19], 18);
    EXPECT_EQ(in[20], 0xEE);
}

// The count is in 16-bit source words, not bytes. For an 8-bit table each word gives one byte, so
// three words fill three bytes and out[3] keeps its initial 0. For a 16-bit table two words give
// four bytes.
TEST_F(ListsTest, FlexmemcpyPacksDeviceWords) {
    Owned mgr(make(4));
    // Words as read from an 8-bit device: the data byte in the low half.
    const std::uint16_t words[3] = {0x00AA, 0x00BB, 0x00CC};
    std::uint8_t out[6] = {};
    mgr->BBTable_Flexmemcpy(out, reinterpret_cast<const std::uint8_t*>(words), 3, 8);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0}));
    // A 16-bit table keeps both bytes of every word, high byte first.
    const std::uint16_t wide[2] = {0x1234, 0xABCD};
    mgr->BBTable_Flexmemcpy(out, reinterpret_cast<const std::uint8_t*>(wide), 2, 16);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4),
              (std::vector<std::uint8_t>{0x12, 0x34, 0xAB, 0xCD}));
    HostThrow t = Caught([&] { mgr->BBTable_Flexmemcpy(out, out, 1, 32); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.message, "BBTable_Flexmemcpy Error\n");
}

// The helpers are static and need no manager. The same four bytes 44 33 22 11 are read in both
// orders, so the results differ in a way that does not depend on the machine's own byte order.
TEST_F(ListsTest, ByteOrderHelpersAreExplicit) {
    std::uint8_t b[4];
    BadBlockMgr::PutLE32(b, 0x11223344);
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 4), (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(BadBlockMgr::GetLE32(b), 0x11223344u);
    EXPECT_EQ(BadBlockMgr::GetBE32(b), 0x44332211u);
    BadBlockMgr::PutBE16(b, 0xA1B2);
    EXPECT_EQ(b[0], 0xA1);
    EXPECT_EQ(BadBlockMgr::GetLE16(b), 0xB2A1);
}

}  // namespace
}  // namespace bbm_test
