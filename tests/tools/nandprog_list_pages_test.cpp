// nandprog with the table schemes of bbm/mpf_ecc/ that keep their own formats: the
// registrations as `nandprog schemes` lists them, and a `run --dump` job with "Skip MPF BTSS"
// (ID 237) whose dump of each socket holds its bad-block list and status pages in block 0.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <sstream>

#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_bench.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

class NandprogListPages : public Nandprog {};

TEST_F(NandprogListPages, SchemesListsTheThreeRegistrations) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    ExpectListed(r.out, {{"237", "Skip MPF BTSS", "..\\BBMgr_Skip_MPF_BTSS"},
                         {"249", "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF_BCH4"},
                         {"156", "Mixed style Multiple Partition", "..\\BBMgr_MixedStyleMPF"}});
}

// Partition 1 blocks 0-15 for 12 image blocks, partition 2 blocks 16-31 for 10.
std::map<std::string, std::uint32_t> Layout() {
    std::map<std::string, std::uint32_t> s;
    for (unsigned n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        s[p + "Start"] = n == 1 ? 0 : n == 2 ? 16 : 0xFFFFFFFFu;
        s[p + "End"] = n == 1 ? 15 : n == 2 ? 31 : 0xFFFFFFFFu;
        s[p + "Length"] = n == 1 ? 12 : n == 2 ? 10 : 0xFFFFFFFFu;
        s[p + "Attribute"] = 0;
    }
    return s;
}

TEST_F(NandprogListPages, DumpsHoldEachSocketsListInBlockZero) {
    makeImage(kBlocks);
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {2}}, {3, {3, 17}}, {4, {20, 21, 30}}};
    std::ostringstream settings;
    settings << "\"Bad block handling type\" = 237\n";
    for (const auto& [name, value] : Layout()) settings << '"' << name << "\" = " << value << '\n';
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" +
             std::string(kDevice) + "[settings]\n" + settings.str() + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Skip MPF BTSS");

    bench::SchemeBench b(BenchJob(237, image_, Layout(), bad));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ASSERT_NO_FATAL_FAILURE(ExpectDumpEqualsBench(d, b, n));
        for (std::uint32_t p = 0; p < 3; ++p) {
            const Bytes list = BytesAt(d, std::size_t{p} * kPageBytes, kPageBytes);
            EXPECT_EQ(BytesAt(list, 0, 6), Bytes({0xBA, 0xDD, 0xB1, 0x0C, 0, static_cast<std::uint8_t>(blocks.size())}));
            for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(list[7 + 2 * i], blocks[i]);
        }
        EXPECT_EQ(BytesAt(d, 3 * kPageBytes, 6), Bytes({'S', 'T', 'A', 'T', 0, static_cast<std::uint8_t>(blocks.size())}));
        EXPECT_TRUE(PageEquals(d, 0, image_, 0, 4));
    }
    // Socket 3 (DUT 1): image block 3 on block 4, partition 2's first block on 16, 17 passed.
    EXPECT_TRUE(PageEquals(dump(3), 4, image_, 3, 0));
    EXPECT_TRUE(PageEquals(dump(3), 18, image_, 17, 0));
}

}  // namespace

#endif
