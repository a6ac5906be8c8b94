// The partition registrations as the registry knows them: names, file names and destructor
// chains (`nandprog schemes` lists them, tests/tools).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ose/ose_sim.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::SchemeUnit;

struct Registration {
    std::uint32_t id;
    const char* name;
    const char* file;
    std::vector<std::string> dtors;  // destructor debug lines, in order
};

const std::vector<std::string> kQualcommDtors = {"BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n",
                                                 "BadBlockMgr: dtor\n"};

std::vector<std::string> Chain(const char* cls) {
    std::vector<std::string> d = {std::string(cls) + ": dtor\n"};
    d.insert(d.end(), kQualcommDtors.begin(), kQualcommDtors.end());
    return d;
}

const Registration kRegistrations[] = {
    {6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm", kQualcommDtors},
    {26, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF", Chain("BBMgr_QualcommMPF")},
    {167, "Harman Multiple Partition V2.1", "..\\BBMgr_HarmanMPF_V21", Chain("BBMgr_QualcommMPF")},
    {256, "Harman Multiple Partition V3 Qoros", "..\\BBMgr_HarmanMPF_V3", Chain("BBMgr_QualcommMPF")},
    {292, "Harman Multiple Partition v4", "..\\BBMgr_HarmanMPF_V4", Chain("BBMgr_QualcommMPF")},
    {294, "Harman Multiple Partition v4.1", "..\\BBMgr_HarmanMPF_V41", Chain("BBMgr_QualcommMPF")},
    {296, "MP with MX6 BCH ECC", "..\\BBMgr_MP_with_MX6BCH_ECC", Chain("BBMgr_QualcommMPF")},
    {105, "Marvell File System", "..\\BBMgr_Marvell", Chain("BBMgr_Marvell")},
    {136, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF", Chain("BBMgr_InfinionMPF")},
    {190, "Harman Multiple Partition style", "..\\BBMgr_HarmanMPF", Chain("BBMgr_HarmanMPF")},
    {217, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP", Chain("BBMgr_Skip_MPF_OMAP")},
    {283, "Marvell Multiple Partition style", "..\\BBMgr_MarvellMPF", Chain("MarvellMPF")},
    {154, "Humax Multiple Partition style", "..\\BBMgr_HumaxHDRMPF", Chain("BBMgr_HumaxHDRMPF")},
    {311, "Skip BCH4", "..\\BBMgr_Skip_BCH4", Chain("BBMgr_Skip_BCH4")},
    {219, "QMP with Special BB Mark", "..\\BBMgr_QMPwithSpecialBBM", Chain("BBMgr_QualcommMPF")},
    {231, "QMP with BRCM ECC", "..\\BBMgr_QMPBRCMECC", Chain("BBMgr_QualcommMPF")},
    {66, "Skip with Partition style", "..\\BBMgr_Skip_Partition", Chain("BBMgr_SkipMPF")},
    {120, "Skip with Partition style", "..\\BBMgr_Skip_Partition_OMAP_boot", Chain("BBMgr_SkipMPF_OMAP")},
    {149, "Skip with Partition style", "..\\BBMgr_Skip_Partition_NO_OMAP_boot", Chain("BBMgr_SkipMPF_No_OMAP")},
    {215, "Skip with Partition V21 style", "..\\BBMgr_Skip_Partition_V21", Chain("BBMgr_SkipMPF_V21")},
    {9, "Qualcomm MSM6100 EFS style", "..\\BBMgr_QualcommEFS", Chain("BBMgr_QualcommEFS")},
    {56, "Qualcomm MSM6280 EFS style", "..\\BBMgr_Qualcomm6280EFS", Chain("BBMgr_Qualcomm6280EFS")},
    {43, "Qualcomm MSM EFS Skip", "..\\BBMgr_QualcommSkipEFS", Chain("BBMgr_QualcommSkipEFS")},
    {243, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF", Chain("BBMgr_MBBS_MPF")},
};

// The SMP, "SWP" and "ALG_MBBS" settings of the other partition registrations, beside the QMP ones.
std::map<std::string, std::uint32_t> SettingsOf(std::uint32_t id) {
    std::map<std::string, std::uint32_t> s = qmptest::TwoPartitions(qmptest::FamilyOf(id));
    s.insert({{"SMP Partition Number", 1},           {"SMP Partition 1 Start", 0},
              {"SMP Partition 1 End", 199},          {"SMP Partition 1 Length", 100},
              {"SWP: Special Range Start Block", 10}, {"SWP: Special Range End Block", 19},
              {"ALG_MBBS: Partition 0 Start", 0},    {"ALG_MBBS: Partition 0 Length", 4},
              {"ALG_MBBS: Partition 0 Size", 4},     {"ALG_MBBS: Partition 1 Start", 4},
              {"ALG_MBBS: Partition 1 Length", 4},   {"ALG_MBBS: Partition 1 Size", 4}});
    return s;
}

void PrintTo(const Registration& c, std::ostream* os) { *os << "Id" << c.id; }

class QmpRegistration : public ::testing::TestWithParam<Registration> {};

TEST_P(QmpRegistration, AnswersItsNameAndFileAndDestroysThroughItsOwnChain) {
    const Registration& r = GetParam();
    ASSERT_TRUE(bench::Registered(r.id, r.name, r.file));
    {
        SchemeUnit u(r.id, bench::LargePage(1024), SettingsOf(r.id));
        ASSERT_NE(u.get(), nullptr);
        EXPECT_TRUE(u.harness().eventLogContains(std::string("Bad blocking scheme = ") + r.name));
        ose_sim::clearDebug();
    }
    std::vector<std::string> dtors;
    for (const std::string& l : ose_sim::debugLines())
        if (l.find(": dtor") != std::string::npos) dtors.push_back(l);
    EXPECT_EQ(dtors, r.dtors);
}

INSTANTIATE_TEST_SUITE_P(Ids, QmpRegistration, ::testing::ValuesIn(kRegistrations),
                         [](const auto& i) { return "Id" + std::to_string(i.param.id); });

// The two subclasses' own debug lines around the base's work.
TEST(QmpRegistration, SubclassesWriteTheirOwnDebugLines) {
    struct Case {
        std::uint32_t id;
        std::vector<std::string> lines;  // in order, among the debug lines
    } cases[] = {
        {219, {"BBMgr_QMP_spBBM construct\n", "BBMgr_QMP_spBBM Initialize()\n",
               "BBMgr_QMP_spBBM Destruct()\n", "BBMgr_QualcommMPF: dtor\n"}},
        {231, {"BBMgr_QMP_BRCM_ECC construct\n", "BBMgr_QMP_BRCM_ECC Initialize()\n",
               "BBMgr_QMP_BRCM_ECC Destruct()\n", "BBMgr_QualcommMPF: dtor\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ose_sim::clearDebug();
        { SchemeUnit u(c.id, bench::LargePage(1024), qmptest::TwoPartitions()); }
        std::vector<std::string> seen;
        for (const std::string& l : ose_sim::debugLines())
            for (const std::string& want : c.lines)
                if (l == want) seen.push_back(l);
        EXPECT_EQ(seen, c.lines);
    }
}

}  // namespace
