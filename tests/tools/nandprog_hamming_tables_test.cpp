// nandprog with "Generic MPF IMX27 BBT" (ID 270): each socket's raw dump equals what the scheme
// bench programs for the same job, and the top good blocks hold that socket's main and mirror
// table pages; `nandprog schemes` lists the Hamming-coded table schemes.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <sstream>

#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_bench.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;

// Partition 1 blocks 0-19 for 16 image blocks, partition 2 blocks 20-26 for 5; 27-31 hold the
// tables.
std::map<std::string, std::uint32_t> Layout() { return qmptest::Partitions({{0, 19, 16}, {20, 26, 5}}); }

class NandprogHammingTables : public Nandprog {};

TEST_F(NandprogHammingTables, DumpsHoldEachSocketsTablePages) {
    makeImage(kBlocks);
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {5}}, {3, {29, 31}}, {4, {21}}};
    std::ostringstream settings;
    settings << "\"Bad block handling type\" = 270\n";
    for (const auto& [name, value] : Layout()) settings << '"' << name << "\" = " << value << '\n';
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" +
             std::string(kDevice) + "[settings]\n" + settings.str() + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Generic MPF IMX27 BBT");

    bench::SchemeBench b(BenchJob(270, image_, Layout(), bad));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        ASSERT_NO_FATAL_FAILURE(ExpectDumpEqualsBench(dump(n), b, n));
    }
    // Socket 3: blocks 29 and 31 bad, so main on 30 and mirror on 28, block 29's pair and 31's
    // cleared in byte 7.
    const std::vector<std::uint8_t> main = BytesAt(dump(3), std::size_t{30} * kBlockBytes, kPageBytes);
    const std::vector<std::uint8_t> mirror = BytesAt(dump(3), std::size_t{28} * kBlockBytes, kPageBytes);
    EXPECT_EQ(BytesAt(main, 512, 6), (std::vector<std::uint8_t>{'B', 'b', 't', '0', 1, 0xFF}));
    EXPECT_EQ(BytesAt(mirror, 512, 6), (std::vector<std::uint8_t>{'1', 't', 'b', 'B', 1, 0xFF}));
    EXPECT_EQ(main[7], 0x33);
    EXPECT_EQ(BytesAt(mirror, 521, 2), (std::vector<std::uint8_t>{0x0C, 0x03}));
    // Socket 2: image block 5 on block 6.
    EXPECT_TRUE(PageEquals(dump(2), 6, image_, 5, 0));
}

TEST_F(NandprogHammingTables, SchemesListsTheHammingTableSchemes) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    ExpectListed(r.out, {
                            {"173", "Generic MPF NFC_IMX_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT"},
                            {"270", "Generic MPF IMX27 BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT"},
                            {"75", "BBM ZIMG", "..\\BBMgr_BBM_ZIMG"},
                            {"313", "NewSTO MP With BBT", "..\\BBMgr_NewSTO"},
                        });
}

}  // namespace

#endif
