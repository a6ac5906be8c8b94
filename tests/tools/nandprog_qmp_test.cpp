// nandprog with "Qualcomm Multiple Partition style" (ID 26): each socket's raw dump equals what
// the scheme bench programs for the same job; `nandprog schemes` lists the partition schemes.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <sstream>

#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_bench.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;

// Partition 1 blocks 0-15 for 12 image blocks, partition 2 blocks 16-29 for 10, 3-16 unused.
std::map<std::string, std::uint32_t> Layout() {
    std::map<std::string, std::uint32_t> s;
    for (unsigned n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        s[p + "Start"] = n == 1 ? 0 : n == 2 ? 16 : 0xFFFFFFFFu;
        s[p + "End"] = n == 1 ? 15 : n == 2 ? 29 : 0xFFFFFFFFu;
        s[p + "Length"] = n == 1 ? 12 : n == 2 ? 10 : 0xFFFFFFFFu;
    }
    return s;
}

class NandprogQmp : public Nandprog {};

TEST_F(NandprogQmp, DumpsEqualTheBenchsDevices) {
    makeImage(kBlocks);
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {2}}, {3, {3, 4, 17}}, {4, {15, 16}}};
    std::ostringstream settings;
    settings << "\"Bad block handling type\" = 26\n";
    for (const auto& [name, value] : Layout()) settings << '"' << name << "\" = " << value << '\n';
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" +
             std::string(kDevice) + "[settings]\n" + settings.str() + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Qualcomm Multiple Partition style");

    bench::SchemeBench b(BenchJob(26, image_, Layout(), bad));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const std::vector<std::uint8_t> d = dump(n);
        ASSERT_NO_FATAL_FAILURE(ExpectDumpEqualsBench(d, b, n));
    }
    // Socket 3 (DUT 1): image block 3 on block 5, partition 2 shifted past block 17.
    EXPECT_TRUE(PageEquals(dump(3), 5, image_, 3, 0));
    EXPECT_TRUE(PageEquals(dump(3), 18, image_, 17, 0));
    EXPECT_TRUE(PageEquals(dump(1), 16, image_, 16, 7));
}

TEST_F(NandprogQmp, SchemesListsThePartitionSchemes) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    const std::vector<std::vector<std::string>> rows = {
        {"6", "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm"},
        {"26", "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF"},
        {"167", "Harman Multiple Partition V2.1", "..\\BBMgr_HarmanMPF_V21"},
        {"256", "Harman Multiple Partition V3 Qoros", "..\\BBMgr_HarmanMPF_V3"},
        {"292", "Harman Multiple Partition v4", "..\\BBMgr_HarmanMPF_V4"},
        {"294", "Harman Multiple Partition v4.1", "..\\BBMgr_HarmanMPF_V41"},
        {"296", "MP with MX6 BCH ECC", "..\\BBMgr_MP_with_MX6BCH_ECC"},
        {"105", "Marvell File System", "..\\BBMgr_Marvell"},
        {"136", "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF"},
        {"190", "Harman Multiple Partition style", "..\\BBMgr_HarmanMPF"},
        {"217", "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP"},
        {"283", "Marvell Multiple Partition style", "..\\BBMgr_MarvellMPF"},
        {"154", "Humax Multiple Partition style", "..\\BBMgr_HumaxHDRMPF"},
        {"311", "Skip BCH4", "..\\BBMgr_Skip_BCH4"},
        {"219", "QMP with Special BB Mark", "..\\BBMgr_QMPwithSpecialBBM"},
        {"231", "QMP with BRCM ECC", "..\\BBMgr_QMPBRCMECC"},
    };
    for (const auto& row : rows) {
        const std::string line = SchemeLine(r.out, row[0]);
        ASSERT_FALSE(line.empty()) << row[0] << " not listed:\n" << r.out;
        const std::size_t name = line.find(row[1]);
        EXPECT_NE(name, std::string::npos) << line;
        EXPECT_NE(line.find(row[2], name), std::string::npos) << line;
    }
}

}  // namespace

#endif
