// nandprog with "Qualcomm Multiple Partition v2.1" (ID 115) and a data offset of one block: each
// socket's raw dump equals what the scheme bench programs for the same job, the image shifted by
// one block; `nandprog schemes` lists the generic and v2.1 partition schemes.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <sstream>

#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_bench.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;

// Partition 0 blocks 0-15 for 12 image blocks, partition 1 blocks 16-29 for 10; the device's data
// begin one block into the image.
std::map<std::string, std::uint32_t> Layout() {
    std::map<std::string, std::uint32_t> s = {{"QMP Max Partitions", 2},
                                              {"QMP Data Offset", kBlockBytes}};
    const std::uint32_t start[] = {0, 16}, end[] = {15, 29}, length[] = {12, 10};
    for (unsigned n = 0; n < 2; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        s[p + "Start"] = start[n];
        s[p + "End"] = end[n];
        s[p + "Length"] = length[n];
    }
    return s;
}

class NandprogQmp21 : public Nandprog {};

TEST_F(NandprogQmp21, DumpsEqualTheBenchsDevicesShiftedByTheOffset) {
    makeImage(kBlocks);
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {2}}, {3, {3, 4, 17}}, {4, {15, 16}}};
    std::ostringstream settings;
    settings << "\"Bad block handling type\" = 115\n";
    for (const auto& [name, value] : Layout()) settings << '"' << name << "\" = " << value << '\n';
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" +
             std::string(kDevice) + "[settings]\n" + settings.str() + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Qualcomm Multiple Partition v2.1");

    bench::SchemeBench b(BenchJob(115, image_, Layout(), bad));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const std::vector<std::uint8_t> d = dump(n);
        ASSERT_NO_FATAL_FAILURE(ExpectDumpEqualsBench(d, b, n));
    }
    // Image block 1 + b on device block b: every socket starts with image block 1.
    for (unsigned n = 1; n <= 4; ++n) EXPECT_TRUE(PageEquals(dump(n), 0, image_, 1, 0)) << n;
    EXPECT_TRUE(PageEquals(dump(1), 16, image_, 17, 3));
    // Socket 3 (DUT 1): image block 4 on block 5; partition 1 passes its bad block 17.
    EXPECT_TRUE(PageEquals(dump(3), 5, image_, 4, 0));
    EXPECT_TRUE(PageEquals(dump(3), 16, image_, 17, 0));
    EXPECT_TRUE(PageEquals(dump(3), 18, image_, 18, 0));
}

TEST_F(NandprogQmp21, SchemesListsTheGenericAndV21Schemes) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    ExpectListed(r.out, {
        {"116", "Generic Multiple Partition", "..\\BBMgr_GenericMPF"},
        {"114", "X-Loader Skip", "..\\BBMgr_X-Loader_Skip"},
        {"129", "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition"},
        {"115", "Qualcomm Multiple Partition v2.1", "..\\BBMgr_QualcommMPF_21"},
        {"266", "QMP v2.1 Enhance", "..\\BBMgr_QualcommMPF_21_Enhance"},
        {"293", "QMP with Partial OOB Region", "..\\BBMgr_QMP_with_Partial_OOB_Region"},
        {"182", "NComputing L300 0.4", "..\\BBMgr_NC_L300_04"},
        {"306", "Qualcomm Multi PartFormat 2.1", "..\\BBMgr_QualcommMultiFormat_21"},
        {"298", "QMP v21 En with BB Limitation", "..\\BBMgr_QMP_v21_En_with_BB_Limitation"},
        {"316", "QMP v2.1 with Max Bad Blocks", "..\\BBMgr_QualcommMPF_21_MaxBB"},
    });
}

}  // namespace

#endif
