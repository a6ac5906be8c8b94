// nandprog with the skip schemes that recompute ECC inside image pages: the registrations as
// `nandprog schemes` lists them, and a `run --dump` job with "Skip With Block0 BBT" (ID 307)
// whose dump of each socket holds its own table page in its first good block.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

TEST(NandprogBlock0Bbt, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include <algorithm>

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

class NandprogBlock0Bbt : public Nandprog {};

TEST_F(NandprogBlock0Bbt, SchemesListsTheThreeRegistrations) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    ExpectListed(r.out, {{"269", "Skip SNS", "..\\BBMgr_Skip_SNS"},
                         {"310", "Skip with Segger StorageLayer", "..\\BBMgr_Segger_StorageLayer"},
                         {"307", "Skip With Block0 BBT", "..\\BBMgr_Skip_With_Block0_BBT"}});
}

// Logical byte 512 i + j of a page is page byte 12 + 525 i + j (four sectors of 2048 bytes).
Bytes Gather(const Bytes& page) {
    Bytes out;
    for (std::size_t i = 0; i < 4; ++i)
        out.insert(out.end(), page.begin() + static_cast<long>(12 + 525 * i),
                   page.begin() + static_cast<long>(12 + 525 * i + 512));
    return out;
}

// 32 blocks: one table page. Logical bytes 24-27 the socket's bad-block count, 28-59 the table
// (0xA5 bad, 0xFF good), the rest of the page the image's; image block k >= 1 on the k-th good
// block from block 5; blocks 1-4 never written. The runner offers the whole image area, and the
// scheme counts D - B = 28 blocks without the four it leaves out, so logical block 27 lands on
// block 31 plus the bad blocks from 5 on: the bad blocks are kept among blocks 1-4.
TEST_F(NandprogBlock0Bbt, DumpHoldsEachSocketsTableInItsFirstGoodBlock) {
    makeImage();
    const Bytes& image = image_;
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {1}}, {3, {2, 3}}, {4, {1, 2, 4}}};
    writeJob(std::string("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n") +
             kDevice + "[settings]\n\"Bad block handling type\" = 307\n" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        auto isBad = [&](std::uint32_t b) {
            return std::find(blocks.begin(), blocks.end(), b) != blocks.end();
        };
        const Bytes d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kBlocks} * kBlockBytes);

        const Bytes src = BytesAt(image, 0, kPageBytes);
        const Bytes got = BytesAt(d, 0, kPageBytes);
        EXPECT_EQ(BytesAt(got, 0, 12), BytesAt(src, 0, 12));
        Bytes want = Gather(src);
        want[24] = static_cast<std::uint8_t>(blocks.size());
        want[25] = want[26] = want[27] = 0;
        for (std::uint32_t b = 0; b < kBlocks; ++b) want[28 + b] = isBad(b) ? 0xA5 : 0xFF;
        EXPECT_EQ(Gather(got), want);
        for (std::uint32_t p = 1; p < kPages; ++p)
            EXPECT_TRUE(PageEquals(d, 0, image, 0, p)) << "page " << p;

        for (std::uint32_t b = 1; b < 5; ++b) {
            if (isBad(b)) continue;
            EXPECT_EQ(BytesAt(d, std::size_t{b} * kBlockBytes, kBlockBytes), Bytes(kBlockBytes, 0xFF))
                << "block " << b;
        }
        std::uint32_t phys = 5;
        for (std::uint32_t k = 1; k < kImageBlocks; ++k, ++phys) {
            while (isBad(phys)) ++phys;
            EXPECT_EQ(BytesAt(d, std::size_t{phys} * kBlockBytes, kBlockBytes),
                      BytesAt(image, std::size_t{k} * kBlockBytes, kBlockBytes))
                << "image block " << k << " at block " << phys;
        }
    }
}

}  // namespace

#endif
