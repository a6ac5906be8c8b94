// nandprog with the fixed-area, one-to-one and read-back schemes and the block-0 map: the
// registrations as `nandprog schemes` lists them, and a `run --dump` job with "Skip BBT" (ID
// 247) whose dump of each socket shows its own block map in its first good block.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

TEST(NandprogFixedArea, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include <algorithm>

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

// The small device, 4 bad blocks allowed: NB = 28 map entries, all on page 0 (1024 entries a
// page).
constexpr std::uint32_t kEntries = 28;

class NandprogFixedArea : public Nandprog {};

TEST_F(NandprogFixedArea, SchemesListsTheEightRegistrations) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    ExpectListed(r.out, {{"254", "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC"},
                         {"228", "SKIP OMAP4FX7500", "..\\BBMgr_SKIP_OMAP4FX7500"},
                         {"107", "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PrivateArea"},
                         {"203", "Mixed style Multiple Partition", "..\\BBMgr_PhoenixSkipType"},
                         {"273", "None_IgnoreBB", "..\\BBMgr_None_IgnoreBB"},
                         {"140", "BBM_ReadBack", "..\\BBMgr_ReadBack"},
                         {"247", "Skip BBT", "..\\BBMgr_Skip_BBT"},
                         {"209", "Block 0 Only", "..\\BBMgr_Block0Only"}});
}

TEST_F(NandprogFixedArea, SkipBbtDumpHoldsEachSocketsOwnMapInItsFirstGoodBlock) {
    makeImage();
    const Bytes& image = image_;

    // Host socket number -> factory bad blocks.
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {1}}, {3, {3, 9}}, {4, {2, 5, 30}}};
    writeJob(std::string("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n") +
             kDevice + "[settings]\n\"Bad block handling type\" = 247\n" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        std::vector<std::uint32_t> good;
        for (std::uint32_t b = 0; b < kBlocks; ++b)
            if (std::find(blocks.begin(), blocks.end(), b) == blocks.end()) good.push_back(b);
        const Bytes d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kBlocks} * kBlockBytes);

        // Entries 0 to NB - L - 1, high byte first, then 0xFF; every later page erased.
        Bytes want(kBlockBytes, 0xFF);
        for (std::uint32_t i = 0; i < kEntries - blocks.size(); ++i) {
            want[2 * i] = static_cast<std::uint8_t>(good[i] >> 8);
            want[2 * i + 1] = static_cast<std::uint8_t>(good[i]);
        }
        EXPECT_EQ(BytesAt(d, std::size_t{good[0]} * kBlockBytes, kBlockBytes), want);
        // Image block k > 0 on the k-th good block; image block 0 on no block.
        for (std::uint32_t k = 1; k < kImageBlocks; ++k)
            EXPECT_EQ(BytesAt(d, std::size_t{good[k]} * kBlockBytes, kBlockBytes),
                      BytesAt(image, std::size_t{k} * kBlockBytes, kBlockBytes))
                << "image block " << k;
    }
}

}  // namespace

#endif
