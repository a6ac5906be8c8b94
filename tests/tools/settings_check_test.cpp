// The settings check on its own: which job settings are taken for misspellings of the names the
// module asked for, and which are left alone because the module may ask them later.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <set>
#include <string>
#include <vector>

#include "tools/nandprog/Settings.h"

namespace {

struct Case {
    const char* name;
    std::string job;
    std::set<std::string> asked;
    std::string said;  // "" = not refused
};

class MisspeltSettings : public ::testing::TestWithParam<Case> {};

TEST_P(MisspeltSettings, AreThoseCloseToAnAskedNameThatTheModuleNeverNames) {
    EXPECT_EQ(nandprog::MisspeltSetting({GetParam().job}, GetParam().asked), GetParam().said);
}

const std::set<std::string> kAsked = {"Verify After Programming", "Verify Level",
                                      "QMP Partition 1 Start", "Fill bad block with zer"};

INSTANTIATE_TEST_SUITE_P(
    Cases, MisspeltSettings,
    ::testing::Values(
        Case{"OneLetterMissing", "Verify After Programing", kAsked,
             "setting \"Verify After Programing\" is not a name the module asks for; did you "
             "mean \"Verify After Programming\"?"},
        Case{"LetterCase", "verify level", kAsked,
             "setting \"verify level\" is not a name the module asks for; did you mean "
             "\"Verify Level\"?"},
        Case{"Asked", "Verify Level", kAsked, ""},
        // Names the module's sources hold are asked later (or by other schemes): never refused,
        // however close to a name asked already.
        Case{"LiteralAskedLater", "Fill bad block with zero", kAsked, ""},
        Case{"NumberedPattern", "QMP Partition 2 Start", kAsked, ""},
        Case{"FarFromEveryName", "Colour", kAsked, ""},
        Case{"ThreeEditsAway", "Verify Aftr Progrming", kAsked, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnaskedSettings, WarnOfEverySettingTheModuleNeverAskedFor) {
    const std::vector<std::string> w =
        nandprog::UnaskedSettings({"Colour", "Verify Level", "Verify Levl"}, {"Verify Level"});
    EXPECT_EQ(w, (std::vector<std::string>{
                     "setting \"Colour\" was never asked for by the module (not used)",
                     "setting \"Verify Levl\" was never asked for by the module (not used); did "
                     "you mean \"Verify Level\"?"}));
}

}  // namespace

#endif
