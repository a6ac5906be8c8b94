// The scheme registry: registration, lookup by unique ID, construction from the job setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm_fakes.h"
#include "platform/ose/ose_sim.h"

namespace bbm_test {
namespace {

// Registrations made by a test are undone when it ends.
class RegistrySandbox {
public:
    // The snapshot takes the whole array, including slots past the current count, because a test
    // may write to any slot (RegistryHoldsAtMost256Entries writes the last) or set the count by
    // hand. In the fixture this object is declared after env, so the copy is made once env is
    // built and put back before env is destroyed.
    RegistrySandbox() : count_(BadBlockMgr::iNumBBQEntries) {
        std::copy(std::begin(BadBlockMgr::BBQ_Ptrs), std::end(BadBlockMgr::BBQ_Ptrs), saved_);
    }
    // Array and count go back together, since an entry is valid just while its index is below the
    // count. As part of the fixture this also runs when an ASSERT leaves a test body early.
    ~RegistrySandbox() {
        std::copy(std::begin(saved_), std::end(saved_), BadBlockMgr::BBQ_Ptrs);
        BadBlockMgr::iNumBBQEntries = count_;
    }
    // A copy would restore the same global state a second time, at whatever moment it happened to
    // die.
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

private:
    BB_QUERY_FUNC saved_[BadBlockMgr::MAX_BB_SCHEMES];
    int count_;
};

// A constructor pointer that is not null but yields no object. It lets QueryNoName answer the
// constructor question, so that a failure with that entry comes from the name alone.
BadBlockMgr* NullCtor(BadBlockMgr::BB_SCHEME_PARAMS*) { return nullptr; }

// Answers the ID but not the name.
bool QueryNoName(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    // Returning before AnswerQuery leaves the output pointer unwritten, as an unanswered question
    // should.
    if (q == BadBlockMgr::BB_QUERY_NAME) return false;
    return BadBlockMgr::AnswerQuery(q, a, "No name", 0x7001, "..\\BBMgr_NoName", &NullCtor);
}
// The mirror case: ID, name and file are given, but the constructor is null. Selecting 0x7002
// therefore gets past the lookup and fails at construction.
bool QueryNoCtor(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    return BadBlockMgr::AnswerQuery(q, a, "No ctor", 0x7002, "..\\BBMgr_NoCtor", nullptr);
}
// Shares ID 0x7003 with QuerySecond but differs in name, file and constructor. The type of the
// manager built for 0x7003 (BBMgr_Skip here, BBMgr_None there) thus shows which of the two the
// registry holds.
bool QueryFirst(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    return BadBlockMgr::AnswerQuery(q, a, "First", 0x7003, "..\\BBMgr_First", &BBMgr_Skip::Construct);
}
bool QuerySecond(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    return BadBlockMgr::AnswerQuery(q, a, "Second", 0x7003, "..\\BBMgr_Second", &BBMgr_None::Construct);
}

class RegistryTest : public ::testing::Test {
protected:
    // Refills the fixture's params on each call, so rows in a loop do not inherit changes from the
    // one before. A null settingName means the default setting, "Bad block handling type". The
    // result is a raw pointer, which the tests that expect success hand to an Owned.
    BadBlockMgr* construct(const char* settingName = nullptr) {
        params = Params(&env.host, 64, 64, 4);
        return BadBlockMgr::Construct(&params, settingName);
    }
    BbmEnv env;
    RegistrySandbox sandbox;
    BadBlockMgr::BB_SCHEME_PARAMS params{};
};

TEST_F(RegistryTest, BasicSchemesAreRegisteredUnderTheirNames) {
    struct Row {
        int id;
        const char* name;
        const char* file;
    } rows[] = {{0, "None", "..\\BBMgr_None"}, {1, "Skip Bad Blocks", "..\\BBMgr_Skip"}};
    for (const Row& r : rows) {
        BB_QUERY_FUNC q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(r.id, &q)) << r.id;
        const char* name = nullptr;
        ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
        EXPECT_STREQ(name, r.name);
        void* file = nullptr;
        ASSERT_TRUE(q(BadBlockMgr::BB_QUERY_FILE_NAME, &file));
        EXPECT_STREQ(static_cast<const char*>(file), r.file);
        // A sentinel with a known value: question 4 is one past the four known ones (0 to 3), and
        // a query function must refuse it without writing through the pointer.
        void* untouched = &file;
        EXPECT_FALSE(q(static_cast<BadBlockMgr::BB_SUPPORT_QUERY_E>(4), &untouched));
        EXPECT_EQ(untouched, &file);
    }
}

TEST_F(RegistryTest, EveryRegisteredIdIsUnique) {
    // The ID travels in the pointer value itself and points at nothing, so it is turned into an
    // integer and must not be dereferenced. A repeated ID shows as insert() returning false in its
    // second member.
    std::set<std::uintptr_t> ids;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        void* id = nullptr;
        ASSERT_TRUE(BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BB_QUERY_UNIQUE_ID, &id));
        EXPECT_TRUE(ids.insert(reinterpret_cast<std::uintptr_t>(id)).second)
            << "ID " << reinterpret_cast<std::uintptr_t>(id) << " registered twice";
    }
}

TEST_F(RegistryTest, SettingSelectsTheSchemeAndPostsItsName) {
    struct Row {
        unsigned long id;
        const char* line;
        bool isSkip;
    } rows[] = {{1, "Bad blocking scheme = Skip Bad Blocks", true},
                {0, "Bad blocking scheme = None", false}};
    for (const Row& r : rows) {
        env.host.settings["Bad block handling type"] = r.id;
        // Cleared per row because the whole log is compared below: constructing must post exactly
        // one line, and the line of the previous row would spoil that.
        env.host.evtLog.clear();
        Owned mgr(construct());
        ASSERT_NE(mgr.get(), nullptr);
        // Both casts are checked, so a manager that is of neither type fails too.
        EXPECT_EQ(dynamic_cast<BBMgr_Skip*>(mgr.get()) != nullptr, r.isSkip);
        EXPECT_EQ(dynamic_cast<BBMgr_None*>(mgr.get()) != nullptr, !r.isSkip);
        EXPECT_EQ(env.host.evtLog, (std::vector<std::string>{r.line}));
        EXPECT_EQ(mgr->m_dev_blocks, 64u);
        EXPECT_EQ(mgr->m_prog_api_p, &env.host);
    }
}

TEST_F(RegistryTest, ConstructionFailuresName) {
    // Both must be registered before the rows run; otherwise 0x7001 and 0x7002 would stop at the
    // "Unsupported" message and not reach the name and constructor errors.
    BadBlockMgr::AddBBScheme(&QueryNoName);
    BadBlockMgr::AddBBScheme(&QueryNoCtor);
    // The ID is printed in hex, blank-filled to two places and not cut: 2 gives "0x 2" and 0x1AB
    // gives "0x1AB". The message names the setting that was asked for, so a caller's own setting
    // name must show up in it.
    struct Row {
        const char* settingName;  // nullptr: the default name
        bool present;
        unsigned long id;
        const char* message;
    } rows[] = {
        {nullptr, false, 0, "Missing parameter: Bad block handling type"},
        {nullptr, true, 2, "Unsupported Bad block handling type ID=0x 2"},
        {"Second BB type", false, 0, "Missing parameter: Second BB type"},
        {"Second BB type", true, 0x1AB, "Unsupported Second BB type ID=0x1AB"},
        {nullptr, true, 0x7001, "Error querying BadBlocking Scheme"},
        {nullptr, true, 0x7002, "Error constructing BadBlocking Scheme"},
    };
    for (const Row& r : rows) {
        env.host.settings.clear();
        // The key follows the same fallback as construct(): a null name stores under the default.
        // Rows with present == false leave the settings empty, which is different from storing 0,
        // a valid ID ("None").
        if (r.present) env.host.settings[r.settingName ? r.settingName : "Bad block handling type"] = r.id;
        HostThrow t = Caught([&] { construct(r.settingName); });
        EXPECT_EQ(t.code, 553u) << r.message;
        EXPECT_EQ(t.message, r.message);
        EXPECT_EQ(t.file, "..\\BadBlockMgr_Registry");
    }
}

TEST_F(RegistryTest, SecondRegistrationOfAnIdIsRefusedWithALine) {
    // The number of schemes already registered is not fixed, so expectations are relative to it.
    // AddBBScheme returns the new count on success and -1 on refusal.
    const int count = BadBlockMgr::iNumBBQEntries;
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&QueryFirst), count + 1);
    // Dropped after the first registration, so the comparison below sees the refusal's output
    // alone.
    ose_sim::clearDebug();
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&QuerySecond), -1);
    EXPECT_EQ(ose_sim::debugLines(),
              (std::vector<std::string>{"BadBlockMgr::AddBBScheme refuses ID=0x7003 of "
                                        "..\\BBMgr_Second: already registered by ..\\BBMgr_First\n"}));
    EXPECT_EQ(BadBlockMgr::iNumBBQEntries, count + 1);
    BB_QUERY_FUNC q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x7003, &q));
    // The refusal must leave the earlier entry in place. Constructing through 0x7003 then gives a
    // BBMgr_Skip, the type that QueryFirst supplies.
    EXPECT_EQ(q, &QueryFirst);
    env.host.settings["Bad block handling type"] = 0x7003;
    Owned mgr(construct());
    EXPECT_NE(dynamic_cast<BBMgr_Skip*>(mgr.get()), nullptr);
}

TEST_F(RegistryTest, SmallLookupsForCompositeSchemes) {
    BadBlockMgr::AddBBScheme(&QueryNoName);
    BadBlockMgr::AddBBScheme(&QueryNoCtor);
    // Starts out non-null so that the reset to nullptr on a failed lookup can be seen; the stale
    // name below serves the same purpose.
    BB_QUERY_FUNC q = &QueryNoName;
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(0x7999, &q));
    EXPECT_EQ(q, nullptr);

    const char* name = "stale";
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(&QueryNoName, &name));
    EXPECT_EQ(name, nullptr);

    params = Params(&env.host, 64, 64, 4);
    // Any recognisable non-null address will do; it is compared and not dereferenced. Unlike the
    // two lookups above, which null their output on failure, a failed construction must leave the
    // caller's pointer alone.
    BadBlockMgr* marker = reinterpret_cast<BadBlockMgr*>(&params);
    BadBlockMgr* obj = marker;
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(&QueryNoCtor, &params, &obj));
    EXPECT_EQ(obj, marker);  // left as it was

    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(1, &q));
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &params, &obj));
    Owned mgr(obj);
    EXPECT_NE(dynamic_cast<BBMgr_Skip*>(obj), nullptr);
}

TEST_F(RegistryTest, RegistryHoldsAtMost256Entries) {
    // Raising the count by hand leaves one free slot, index 255, without 255 real registrations.
    // The slots skipped over are not filled in here; the sandbox restores the count afterwards.
    BadBlockMgr::iNumBBQEntries = 255;
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&QueryFirst), 256);
    ose_sim::clearDebug();
    // QuerySecond also repeats the ID just added, so -1 alone would not tell the two refusals
    // apart. The debug line shows that the range check is the one that answers.
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&QuerySecond), -1);
    EXPECT_EQ(ose_sim::debugLines(),
              (std::vector<std::string>{
                  "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n"}));
    EXPECT_EQ(BadBlockMgr::iNumBBQEntries, 256);
    EXPECT_EQ(BadBlockMgr::BBQ_Ptrs[255], &QueryFirst);
}

TEST_F(RegistryTest, ListingShowsEveryEntry) {
    BadBlockMgr::AddBBScheme(&QueryNoName);
    const int registered = BadBlockMgr::iNumBBQEntries;
    ose_sim::clearDebug();
    // The entry without a name is part of the expected number, so a failed query must not lower
    // the returned count.
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), registered);
    // Joined so that the searches below do not depend on how the listing is split into debug
    // lines.
    std::string text;
    for (const std::string& line : ose_sim::debugLines()) text += line;
    // rfind with position 0 can match at the very start alone, so this demands that the heading
    // comes first.
    EXPECT_EQ(text.rfind("Registered Bad Blocking schemes are:\n", 0), 0u);
    // The name is padded to 30 characters and the file name to 20: "Skip Bad Blocks" has 15, so 15
    // blanks follow, and "..\\BBMgr_Skip" has 13 once the escape is read, so 7 follow.
    const std::string skipLine = "    Skip Bad Blocks" + std::string(30 - 15, ' ') +
                                 "\tID=0x 1  FileName=..\\BBMgr_Skip" + std::string(20 - 13, ' ') +
                                 "\n";
    EXPECT_NE(text.find(skipLine), std::string::npos)
        << text;
    // A registration that does not answer all four questions is listed as an error.
    EXPECT_NE(text.find("Error querying BadBlocking Scheme\n"), std::string::npos);
    ose_sim::clearDebug();
    // An empty registry still prints its heading and returns 0.
    BadBlockMgr::iNumBBQEntries = 0;
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 0);
    EXPECT_EQ(ose_sim::debugLines(),
              (std::vector<std::string>{"Registered Bad Blocking schemes are:\n"}));
}

}  // namespace
}  // namespace bbm_test
