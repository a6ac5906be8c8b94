// nandprog with the skip variants: an MLC job's dumps hold the image on each socket's good blocks
// with the withheld pages of logical block 0 erased, and the registry lists every variant.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 32 blocks of 128 pages of 2048 + 64 bytes: pages 126 and 127 exist.
constexpr std::uint32_t kPages = 128;
constexpr std::uint32_t kPageBytes = 2048 + 64;
constexpr std::uint32_t kBlockBytes = kPages * kPageBytes;
constexpr std::uint32_t kImageBlocks = 6;
constexpr std::uint32_t kDumpBlocks = 12;

std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class NandprogSkipVariants : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(NANDPROG_WORK_DIR) /
               (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }
    int run(const std::string& args, std::string& out, const char* exe = NANDPROG_PATH) {
        const fs::path o = dir_ / "stdout.txt";
        const std::string cmd = "cd '" + dir_.string() + "' && '" + exe + "' " + args + " >'" +
                                o.string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        out = ReadText(o);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::uint8_t> bytes(const fs::path& p) const {
        const std::string s = ReadText(dir_ / p);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }

    fs::path dir_;
};

TEST_F(NandprogSkipVariants, MlcDumpsHoldTheImageWithTheWithheldPagesErased) {
    std::string out;
    ASSERT_EQ(run("image.bin --blocks " + std::to_string(kImageBlocks) + " --pages 128 --seed 9",
                  out, NANDPROG_MKIMAGE_PATH),
              0)
        << out;
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {2}}, {2, {3, 7}}, {3, {}}, {4, {1, 5}}};
    std::string job = R"(image = "image.bin"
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
)";
    for (const auto& [n, blocks] : bad) {
        job += "[[sockets]]\nsocket = " + std::to_string(n) + "\nbad_blocks = [";
        for (std::uint32_t b : blocks) job += std::to_string(b) + ",";
        job += "]\n";
    }
    std::ofstream(dir_ / "job.toml") << job;
    ASSERT_EQ(run("run job.toml -o out -q --dump=0-" + std::to_string(kDumpBlocks - 1), out), 0)
        << out;

    const nlohmann::json rep = nlohmann::json::parse(ReadText(dir_ / "out" / "report.json"));
    EXPECT_EQ(rep["scheme"]["name"], "Skip Bad Blocks for MLC");
    const std::vector<std::uint8_t> image = bytes("image.bin");
    const std::set<std::uint32_t> withheld = {2, 3, 4, 5, 126, 127};
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const std::vector<std::uint8_t> d = bytes(fs::path("out") / ("socket-" + std::to_string(n) + ".bin"));
        ASSERT_EQ(d.size(), std::size_t{kDumpBlocks} * kBlockBytes);
        std::uint32_t phys = 0;
        for (std::uint32_t l = 0; l < kImageBlocks; ++l, ++phys) {
            while (std::find(blocks.begin(), blocks.end(), phys) != blocks.end()) ++phys;
            for (std::uint32_t p = 0; p < kPages; ++p) {
                const auto got = d.begin() + static_cast<long>(std::size_t{phys} * kBlockBytes +
                                                               std::size_t{p} * kPageBytes);
                if (l == 0 && withheld.count(p) != 0) {
                    ASSERT_TRUE(std::all_of(got, got + kPageBytes,
                                            [](std::uint8_t v) { return v == 0xFF; }))
                        << "withheld page " << p << " of block " << phys;
                } else {
                    const auto want = image.begin() + static_cast<long>(std::size_t{l} * kBlockBytes +
                                                                        std::size_t{p} * kPageBytes);
                    ASSERT_TRUE(std::equal(got, got + kPageBytes, want))
                        << "image block " << l << " page " << p << " at block " << phys;
                }
            }
        }
    }
}

TEST_F(NandprogSkipVariants, SchemesListsEveryVariant) {
    std::string out;
    ASSERT_EQ(run("schemes", out), 0) << out;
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
