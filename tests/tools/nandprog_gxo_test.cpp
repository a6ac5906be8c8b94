// nandprog with "BBM GXO" (ID 300): each socket's raw dump equals what the scheme bench programs
// for the same job, and page 0 of the "MB" partition holds that socket's BBM page.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <numeric>
#include <sstream>

#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_bench.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;

// Boot 0-3, "MB" 4-5, IPL 6-7, "SO" 8-19, "RO" 20-21, spare 22-27, the rest 28-31; 8-16 unused.
std::map<std::string, std::uint32_t> Layout() {
    struct P {
        std::uint32_t start, end, size, id;
    };
    const P parts[] = {{0, 3, 4, 0},         {4, 5, 2, 0x4D42},  {6, 7, 2, 0},
                       {8, 19, 10, 0x534F},  {20, 21, 2, 0x524F}, {22, 27, 0, 0},
                       {28, 31, 3, 0}};
    std::map<std::string, std::uint32_t> s;
    for (unsigned n = 1; n <= 16; ++n) {
        // n counts from 1, so partition n is parts[n - 1]; numbers 8 to 16 are still written, with
        // all-ones Start and End and with Size and ID 0.
        const P p = n <= 7 ? parts[n - 1] : P{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};
        const std::string k = "GXO Partition " + std::to_string(n) + " ";
        s[k + "Start"] = p.start;
        s[k + "End"] = p.end;
        s[k + "Size"] = p.size;
        s[k + "ID"] = p.id;
    }
    return s;
}

class NandprogGxo : public Nandprog {};

TEST_F(NandprogGxo, DumpsHoldEachSocketsBbmPage) {
    makeImage(kBlocks);
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {9}}, {3, {12, 22}}, {4, {30}}};
    std::ostringstream settings;
    settings << "\"Bad block handling type\" = 300\n";
    for (const auto& [name, value] : Layout()) settings << '"' << name << "\" = " << value << '\n';
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" +
             std::string(kDevice) + "[settings]\n" + settings.str() + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "BBM GXO");

    // The bench gets the same image, layout and bad blocks as the job file, so a dump that differs
    // from it cannot be blamed on differing input.
    bench::SchemeBench b(BenchJob(300, image_, Layout(), bad));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const std::vector<std::uint8_t> d = dump(n);
        ASSERT_NO_FATAL_FAILURE(ExpectDumpEqualsBench(d, b, n));
        for (std::uint32_t blk : {4u, 5u}) {
            const std::vector<std::uint8_t> page = BytesAt(d, std::size_t{blk} * kBlockBytes, kPageBytes);
            EXPECT_EQ(BytesAt(page, 0, 4), (std::vector<std::uint8_t>{'B', 'B', 'M', 0}));
            EXPECT_EQ(page[2048 + 6], 'B');
            EXPECT_EQ(page[2048 + 7], 'M');
            // The 340 bytes from 32 to 371 add up to at most 340 * 255 = 86700, which needs 17
            // bits; hence the third byte, at 22, in the comparison below.
            const std::uint32_t bbtSum = std::accumulate(page.begin() + 32, page.begin() + 372, 0u);
            EXPECT_EQ(page[20] | page[21] << 8 | page[22] << 16, bbtSum);
        }
    }
    // Socket 2 (DUT 2): source block 9 replaced by spare 22; socket 3: 12 by 23 (22 bad there).
    const std::vector<std::uint8_t> p2 = BytesAt(dump(2), std::size_t{4} * kBlockBytes, kPageBytes);
    // Block 9's byte is at 32 + 9. The table at 372 steps two bytes a block: block 9's entry at 2
    // * 9 = 18 names 22, and block 22's entry at 2 * 22 = 44 points back to 9.
    EXPECT_EQ(p2[32 + 9], 0x01);
    EXPECT_EQ(p2[372 + 18], 22);
    EXPECT_EQ(p2[372 + 44], 9);
    EXPECT_TRUE(PageEquals(dump(2), 22, image_, 9, 0));
    const std::vector<std::uint8_t> p3 = BytesAt(dump(3), std::size_t{4} * kBlockBytes, kPageBytes);
    // Spare 22 is bad here and gets passed over: its byte and its entry at 44 stay 0, while the
    // entry of source block 12, at 2 * 12 = 24, names 23.
    EXPECT_EQ(p3[32 + 22], 0x00);
    EXPECT_EQ(p3[372 + 44], 0x00);
    EXPECT_EQ(p3[372 + 24], 23);
    EXPECT_TRUE(PageEquals(dump(3), 23, image_, 12, 3));
    // The counterpart without bad blocks: image block 9 stays on block 9.
    EXPECT_TRUE(PageEquals(dump(1), 9, image_, 9, 0));
}

}  // namespace

#endif
