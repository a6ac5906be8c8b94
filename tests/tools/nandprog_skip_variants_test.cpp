// nandprog with the skip variants: an MLC job's dumps hold the image on each socket's good blocks
// with the withheld pages of logical block 0 erased, and the registry lists every variant.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <algorithm>
#include <set>

#include "tests/tools/nandprog_fixture.h"

namespace {

using nandprog_test::BytesAt;
using nandprog_test::Outcome;
using nandprog_test::SocketsText;

// 32 blocks of 128 pages of 2048 + 64 bytes: pages 126 and 127 exist.
constexpr std::uint32_t kPages = 128;
constexpr std::uint32_t kPageBytes = 2048 + 64;
constexpr std::uint32_t kBlockBytes = kPages * kPageBytes;
constexpr std::uint32_t kImageBlocks = 6;
constexpr std::uint32_t kDumpBlocks = 12;

class NandprogSkipVariants : public nandprog_test::Nandprog {};

TEST_F(NandprogSkipVariants, MlcDumpsHoldTheImageWithTheWithheldPagesErased) {
    const Outcome g = run("image.bin --blocks " + std::to_string(kImageBlocks) +
                              " --pages 128 --seed 9",
                          NANDPROG_MKIMAGE_PATH);
    ASSERT_EQ(g.exit, 0) << g.out << g.err;
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {2}}, {2, {3, 7}}, {3, {}}, {4, {1, 5}}};
    writeJob(R"(image = "image.bin"
operations = ["Program", "Verify"]
[device]
name = "MLC test device"
blocks = 32
pages_per_block = 128
main_bytes = 2048
spare_bytes = 64
max_bad_blocks = 4
[settings]
"Bad block handling type" = 98
)" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump=0-" + std::to_string(kDumpBlocks - 1));
    ASSERT_EQ(r.exit, 0) << r.out << r.err;

    EXPECT_EQ(report()["scheme"]["name"], "Skip Bad Blocks for MLC");
    const std::vector<std::uint8_t> image = nandprog_test::ReadBytes(dir_ / "image.bin");
    const std::set<std::uint32_t> withheld = {2, 3, 4, 5, 126, 127};
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const std::vector<std::uint8_t> d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kDumpBlocks} * kBlockBytes);
        std::uint32_t phys = 0;
        for (std::uint32_t l = 0; l < kImageBlocks; ++l, ++phys) {
            while (std::find(blocks.begin(), blocks.end(), phys) != blocks.end()) ++phys;
            for (std::uint32_t p = 0; p < kPages; ++p) {
                const std::vector<std::uint8_t> got = BytesAt(
                    d, std::size_t{phys} * kBlockBytes + std::size_t{p} * kPageBytes, kPageBytes);
                if (l == 0 && withheld.count(p) != 0) {
                    ASSERT_EQ(got, std::vector<std::uint8_t>(kPageBytes, 0xFF))
                        << "withheld page " << p << " of block " << phys;
                } else {
                    ASSERT_EQ(got, BytesAt(image,
                                           std::size_t{l} * kBlockBytes + std::size_t{p} * kPageBytes,
                                           kPageBytes))
                        << "image block " << l << " page " << p << " at block " << phys;
                }
            }
        }
    }
}

TEST_F(NandprogSkipVariants, SchemesListsEveryVariant) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    const std::string& out = r.out;
    const std::vector<std::vector<std::string>> rows = {
        {"98", "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC"},
        {"138", "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2"},
        {"176", "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4"},
        {"186", "Skip bad blocks MLC5", "..\\BBMgr_Skip_MLC5"},
        {"139", "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3"},
        {"21", "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip"},
        {"54", "1000 Logical Block Skip 2.0", "..\\BBMgr_1000_Logical_Block_Skip_2"},
        {"88", "Skip_Inventec", "..\\BBMgr_Skip_Inventec"},
        {"94", "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB"},
        {"146", "EMP File System for SDKR2A", "..\\BBMgr_EMP_SDKR2A"},
        {"60", "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark"},
        {"150", "Magellan Navigation large blocks", "..\\BBMgr_Magellan_Nav_Skip"},
        {"290", "Skip MTK8636", "..\\BBMgr_Skip_MTK8636"},
    };
    for (const auto& row : rows) {
        bool listed = false;
        std::istringstream lines(out);
        for (std::string l; std::getline(lines, l);) {
            std::istringstream words(l);
            std::string id;
            words >> id;
            const std::size_t name = l.find(row[1]);
            listed = listed || (id == row[0] && name != std::string::npos &&
                                l.find(row[2], name + row[1].size()) != std::string::npos);
        }
        EXPECT_TRUE(listed) << row[0] << " " << row[1] << "\n" << out;
    }
}

}  // namespace

#endif
