// nandprog with the partition schemes that write table pages of their own: the registrations as
// `nandprog schemes` lists them, and a `run --dump` job with "L5000 Multiple Partition style"
// (ID 117) whose dump of each socket equals the bench's and holds the signature page and the
// socket's table page in its highest good block.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

TEST(NandprogTableWriters, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include <sstream>

#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_bench.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

class NandprogTableWriters : public Nandprog {};

TEST_F(NandprogTableWriters, SchemesListsTheFiveRegistrations) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    ExpectListed(r.out, {{"308", "SONY Multiple Partition style", "..\\BBMgr_SONY_MPF_BBT2"},
                         {"160", "Multi-Partition w NFC an BBT", "..\\BBMgr_NFC_GMPF_LinBBT"},
                         {"184", "Multiple Partition Uboot", "..\\BBMgr_MPF_Uboot"},
                         {"261", "Skip ECC BL", "..\\BBMgr_Skip_ECC_BL"},
                         {"117", "L5000 Multiple Partition style", "..\\BBMgr_L5000_MPF_BBT"}});
}

TEST_F(NandprogTableWriters, L5000DumpHoldsEachSocketsTablePages) {
    makeImage(kBlocks);
    const BadBySocket bad = {{1, {}}, {2, {31}}, {3, {5}}, {4, {30, 31}}};
    const auto layout = qmptest::Partitions({{0, 15, 12}, {16, 27, 8}}, "SMP Partition");
    std::ostringstream settings;
    settings << "\"Bad block handling type\" = 117\n";
    for (const auto& [name, value] : layout) settings << '"' << name << "\" = " << value << '\n';
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" + std::string(kDevice) +
             "[settings]\n" + settings.str() + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "L5000 Multiple Partition style");

    bench::SchemeBench b(BenchJob(117, image_, layout, bad));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const std::uint32_t tableBlock[5] = {0, 31, 30, 31, 29};  // per host socket
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ASSERT_NO_FATAL_FAILURE(ExpectDumpEqualsBench(d, b, n));
        const std::size_t at = std::size_t{tableBlock[n]} * kBlockBytes;
        const Bytes sig = BytesAt(d, at, kPageBytes), table = BytesAt(d, at + kPageBytes, kPageBytes);
        EXPECT_EQ(BytesAt(sig, 0, 4), Bytes({0xFF, 0xFF, 0xFF, 0x00}));
        EXPECT_EQ(BytesAt(sig, 512, 7), Bytes({0x9E, 0x4B, 0x78, 0x80, 0x5E, 0x19, 0xA0}));
        EXPECT_EQ(BytesAt(table, 2084, 4), Bytes({0xBB, 0xBB, 0xAC, 0xAC}));
        for (std::uint32_t blk : blocks) EXPECT_EQ(table[2 * blk + 1], 0x3F) << blk;
        // Page 2 on carries the image's last block.
        EXPECT_TRUE(PageEquals(d, tableBlock[n], image_, 31, 2));
    }
}

}  // namespace

#endif
