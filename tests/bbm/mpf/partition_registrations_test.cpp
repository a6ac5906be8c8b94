// The SMP, EFS and three-group registrations as the registry knows them: names, file names and
// destructor chains (`nandprog schemes` lists them).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ose/ose_sim.h"
#include "tests/support/SchemeBench.h"

namespace {

// One row for each scheme under test. The test appends the three base class lines itself, so cls
// names just the most derived class.
struct Registration {
    std::uint32_t id;
    const char* name;
    const char* file;
    const char* cls;  // the first destructor line's class
};

const Registration kRegistrations[] = {
    {66, "Skip with Partition style", "..\\BBMgr_Skip_Partition", "BBMgr_SkipMPF"},
    {120, "Skip with Partition style", "..\\BBMgr_Skip_Partition_OMAP_boot", "BBMgr_SkipMPF_OMAP"},
    {149, "Skip with Partition style", "..\\BBMgr_Skip_Partition_NO_OMAP_boot", "BBMgr_SkipMPF_No_OMAP"},
    {215, "Skip with Partition V21 style", "..\\BBMgr_Skip_Partition_V21", "BBMgr_SkipMPF_V21"},
    {9, "Qualcomm MSM6100 EFS style", "..\\BBMgr_QualcommEFS", "BBMgr_QualcommEFS"},
    {56, "Qualcomm MSM6280 EFS style", "..\\BBMgr_Qualcomm6280EFS", "BBMgr_Qualcomm6280EFS"},
    {43, "Qualcomm MSM EFS Skip", "..\\BBMgr_QualcommSkipEFS", "BBMgr_QualcommSkipEFS"},
    {243, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF", "BBMgr_MBBS_MPF"},
};

// gtest finds this by argument-dependent lookup when it prints a parameter. Without it a failure
// would show the struct's raw bytes, mostly pointer values, instead of a label such as Id66.
void PrintTo(const Registration& c, std::ostream* os) { *os << "Id" << c.id; }

class PartitionRegistration : public ::testing::TestWithParam<Registration> {};

TEST_P(PartitionRegistration, AnswersItsNameAndFileAndDestroysThroughItsOwnChain) {
    const Registration& r = GetParam();
    ASSERT_TRUE(bench::Registered(r.id, r.name, r.file));
    // One map serves all eight ids, with a group of keys for each family: SMP, SWP and ALG_MBBS.
    // The two ALG_MBBS partitions lie side by side, blocks 0 to 3 and 4 to 7.
    const std::map<std::string, std::uint32_t> settings = {
        {"SMP Partition Number", 1},          {"SMP Partition 1 Start", 0},
        {"SMP Partition 1 End", 199},         {"SMP Partition 1 Length", 100},
        {"SWP: Special Range Start Block", 10}, {"SWP: Special Range End Block", 19},
        {"ALG_MBBS: Partition 0 Start", 0},   {"ALG_MBBS: Partition 0 Length", 4},
        {"ALG_MBBS: Partition 0 Size", 4},    {"ALG_MBBS: Partition 1 Start", 4},
        {"ALG_MBBS: Partition 1 Length", 4},  {"ALG_MBBS: Partition 1 Size", 4}};
    {
        bench::SchemeUnit u(r.id, bench::Geometry{}, settings);
        ASSERT_NE(u.get(), nullptr);
        EXPECT_TRUE(u.harness().eventLogContains(std::string("Bad blocking scheme = ") + r.name));
        // Has to be the last step before the brace destroys u: it drops what was logged so far, so
        // the lines read below come from destruction.
        ose_sim::clearDebug();
    }
    std::vector<std::string> dtors;
    for (const std::string& l : ose_sim::debugLines())
        if (l.find(": dtor") != std::string::npos) dtors.push_back(l);
    // Destructors run from the derived class down to the base. Comparing whole vectors also
    // catches a missing, repeated or additional line, not just a wrong order.
    const std::vector<std::string> expect = {std::string(r.cls) + ": dtor\n", "BBMgr_Qualcomm: dtor\n",
                                             "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"};
    EXPECT_EQ(dtors, expect);
}

// gtest requires unique parameter names, so an id may stand in just one row.
INSTANTIATE_TEST_SUITE_P(Ids, PartitionRegistration, ::testing::ValuesIn(kRegistrations),
                         [](const auto& i) { return "Id" + std::to_string(i.param.id); });

}  // namespace
