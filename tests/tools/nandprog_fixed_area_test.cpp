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
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// 32 blocks of 8 pages of 2048 + 64 bytes, 4 bad blocks allowed: NB = 28 map entries, all on
// page 0 (1024 entries a page).
constexpr std::uint32_t kBlocks = 32;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kPageBytes = 2048 + 64;
constexpr std::uint32_t kBlockBytes = kPages * kPageBytes;
constexpr std::uint32_t kEntries = 28;
constexpr std::uint32_t kImageBlocks = 12;

Bytes ReadBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
    if (at + n > b.size()) return {};
    return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

TEST(NandprogFixedArea, SchemesListsTheEightRegistrations) {
    const fs::path dir = fs::path(NANDPROG_WORK_DIR) / "NandprogFixedArea.Schemes";
    fs::create_directories(dir);
    ASSERT_EQ(std::system(("'" NANDPROG_PATH "' schemes >'" + (dir / "out.txt").string() + "'")
                              .c_str()),
              0);
    const Bytes out = ReadBytes(dir / "out.txt");
    const std::string text(out.begin(), out.end());
    const char* const rows[][3] = {
        {"254", "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC"},
        {"228", "SKIP OMAP4FX7500", "..\\BBMgr_SKIP_OMAP4FX7500"},
        {"107", "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PrivateArea"},
        {"203", "Mixed style Multiple Partition", "..\\BBMgr_PhoenixSkipType"},
        {"273", "None_IgnoreBB", "..\\BBMgr_None_IgnoreBB"},
        {"140", "BBM_ReadBack", "..\\BBMgr_ReadBack"},
        {"247", "Skip BBT", "..\\BBMgr_Skip_BBT"},
        {"209", "Block 0 Only", "..\\BBMgr_Block0Only"}};
    for (const auto& row : rows) {
        const std::size_t at = text.find("\n" + std::string(row[0]) + " ");
        ASSERT_NE(at, std::string::npos) << row[0] << " not listed:\n" << text;
        const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(row[1]), std::string::npos) << line;
        EXPECT_NE(line.find(row[2]), std::string::npos) << line;
    }
    fs::remove_all(dir);
}

TEST(NandprogFixedArea, SkipBbtDumpHoldsEachSocketsOwnMapInItsFirstGoodBlock) {
    const fs::path dir = fs::path(NANDPROG_WORK_DIR) / "NandprogFixedArea.SkipBbtDump";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cd = "cd '" + dir.string() + "' && ";
    ASSERT_EQ(std::system((cd + "'" NANDPROG_MKIMAGE_PATH "' image.bin --blocks " +
                           std::to_string(kImageBlocks) + " --pages 8 --seed 5 >/dev/null")
                              .c_str()),
              0);
    const Bytes image = ReadBytes(dir / "image.bin");

    // Host socket number -> factory bad blocks.
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {1}}, {3, {3, 9}}, {4, {2, 5, 30}}};
    std::string job = "image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n"
                      "[device]\nname = \"small test device\"\nblocks = 32\npages_per_block = 8\n"
                      "main_bytes = 2048\nspare_bytes = 64\nmax_bad_blocks = 4\n"
                      "[settings]\n\"Bad block handling type\" = 247\n";
    for (const auto& [n, blocks] : bad) {
        job += "[[sockets]]\nsocket = " + std::to_string(n) + "\nbad_blocks = [";
        for (std::uint32_t b : blocks) job += std::to_string(b) + ",";
        job += "]\n";
    }
    std::ofstream(dir / "job.toml") << job;
    ASSERT_EQ(std::system((cd + "'" NANDPROG_PATH "' run job.toml -o out --dump -q "
                                ">stdout.txt 2>stderr.txt")
                              .c_str()),
              0)
        << "see " << dir.string();

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        std::vector<std::uint32_t> good;
        for (std::uint32_t b = 0; b < kBlocks; ++b)
            if (std::find(blocks.begin(), blocks.end(), b) == blocks.end()) good.push_back(b);
        const Bytes d = ReadBytes(dir / "out" / ("socket-" + std::to_string(n) + ".bin"));
        ASSERT_EQ(d.size(), std::size_t{kBlocks} * kBlockBytes);

        // Entries 0 to NB - L - 1, high byte first, then 0xFF; every later page erased.
        Bytes want(kBlockBytes, 0xFF);
        for (std::uint32_t i = 0; i < kEntries - blocks.size(); ++i) {
            want[2 * i] = static_cast<std::uint8_t>(good[i] >> 8);
            want[2 * i + 1] = static_cast<std::uint8_t>(good[i]);
        }
        EXPECT_EQ(Slice(d, std::size_t{good[0]} * kBlockBytes, kBlockBytes), want);
        // Image block k > 0 on the k-th good block; image block 0 on no block.
        for (std::uint32_t k = 1; k < kImageBlocks; ++k)
            EXPECT_EQ(Slice(d, std::size_t{good[k]} * kBlockBytes, kBlockBytes),
                      Slice(image, std::size_t{k} * kBlockBytes, kBlockBytes))
                << "image block " << k;
    }
    fs::remove_all(dir);
}

}  // namespace

#endif
