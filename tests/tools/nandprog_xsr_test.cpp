// nandprog with "GBBM v2.2 for SMD Image Format" (ID 95): each socket's raw dump holds its own
// XSR management pages at the blocks the scheme chose for it; `nandprog schemes` lists the XSR
// registrations.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kBlocks = 32;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kPageBytes = 2048 + 64;
constexpr std::uint32_t kBlockBytes = kPages * kPageBytes;
constexpr std::uint32_t kRbaStart = 24;

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class NandprogXsr : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(NANDPROG_WORK_DIR) /
               (std::string("NandprogXsr.") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }
    // Exit status; stdout in out_.
    int run(const std::string& exe, const std::string& args) {
        const std::string cmd = "cd '" + dir_.string() + "' && '" + exe + "' " + args +
                                " >out.txt 2>err.txt";
        const int status = std::system(cmd.c_str());
        out_ = Slurp(dir_ / "out.txt") + Slurp(dir_ / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
    std::string out_;
};

// Page `page` of block `block` in a socket's dump.
Bytes PageOf(const std::string& dump, std::uint32_t block, std::uint32_t page) {
    const std::size_t at = std::size_t{block} * kBlockBytes + std::size_t{page} * kPageBytes;
    if (at + kPageBytes > dump.size()) return {};
    return Bytes(dump.begin() + static_cast<long>(at),
                 dump.begin() + static_cast<long>(at + kPageBytes));
}

bool Starts(const Bytes& b, std::size_t at, const std::string& text) {
    return b.size() >= at + text.size() && std::memcmp(&b[at], text.data(), text.size()) == 0;
}

std::uint32_t Le16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

TEST_F(NandprogXsr, EachSocketsDumpHoldsItsManagementPagesAtItsBlocks) {
    ASSERT_EQ(run(NANDPROG_MKIMAGE_PATH, "image.bin --blocks 30 --pages 8 --seed 3"), 0) << out_;
    // The image fills the 30 blocks the scheme places (24 user blocks and six management ones).
    // Socket 2: a locked-area block; 3: an unlocked-area block and the RBA's first block;
    // 4: the device's last block.
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {2}}, {3, {9, 24}}, {4, {31}}};
    std::string job = R"(image = "image.bin"
operations = ["Program", "Verify"]
[device]
name = "xsr test device"
blocks = 32
pages_per_block = 8
main_bytes = 2048
spare_bytes = 64
max_bad_blocks = 4
[settings]
"Bad block handling type" = 95
"RBA area: Start block" = 24
"RBA area: Number of blocks" = 8
"UBA area: Start block" = 0
"Unlocked area: Start block" = 4
"NumOfPartEntry" = 1
"Partition 1 ID" = 7
"Partition 1 Attribute" = 1
"Partition 1 Start" = 0
"Partition 1 Length" = 24
"EPIAID" = 0x55
"EPIASize" = 16
"EPIAInf1" = "board one"
)";
    for (const auto& [n, blocks] : bad) {
        job += "[[sockets]]\nsocket = " + std::to_string(n) + "\nbad_blocks = [";
        for (std::uint32_t b : blocks) job += std::to_string(b) + ",";
        job += "]\n";
    }
    std::ofstream(dir_ / "job.toml") << job;
    ASSERT_EQ(run(NANDPROG_PATH, "run job.toml -o out --dump -q"), 0) << out_;

    const json rep = json::parse(Slurp(dir_ / "out" / "report.json"));
    EXPECT_EQ(rep["scheme"]["name"], "GBBM v2.2 for SMD Image Format");
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        json sock;
        for (const json& s : rep["sockets"])
            if (s["socket"] == n) sock = s;
        ASSERT_FALSE(sock.is_null());
        const std::vector<std::int64_t> map = sock["block_map"].get<std::vector<std::int64_t>>();
        ASSERT_EQ(map.size(), std::size_t{kRbaStart + 6});
        // The six management blocks: four good ones up from the RBA start, two down from the end.
        std::vector<std::uint32_t> up, down;
        for (std::uint32_t b = kRbaStart; up.size() < 4; ++b)
            if (std::find(blocks.begin(), blocks.end(), b) == blocks.end()) up.push_back(b);
        for (std::uint32_t b = kBlocks - 1; down.size() < 2; --b)
            if (std::find(blocks.begin(), blocks.end(), b) == blocks.end()) down.push_back(b);
        const std::vector<std::uint32_t> mgmt = {up[0], up[1], up[2], up[3], down[0], down[1]};
        for (unsigned d = 0; d < 6; ++d) EXPECT_EQ(map[kRbaStart + d], mgmt[d]) << "d " << d;

        const std::string dump = Slurp(dir_ / "out" / ("socket-" + std::to_string(n) + ".bin"));
        ASSERT_EQ(dump.size(), std::size_t{kBlocks} * kBlockBytes);
        const Bytes upcb1 = PageOf(dump, mgmt[2], 0), upcb2 = PageOf(dump, mgmt[3], 0);
        const Bytes lpcb = PageOf(dump, mgmt[4], 0), map1 = PageOf(dump, mgmt[2], 1);
        for (std::size_t sector : {0u, 512u}) {
            EXPECT_TRUE(Starts(upcb1, sector, "ULOCKPCH"));
            EXPECT_EQ(Le16(upcb1, sector + 10), mgmt[3]) << "names the second UPCB block";
            EXPECT_TRUE(Starts(upcb2, sector, "ULOCKPCH"));
            EXPECT_EQ(Le16(upcb2, sector + 10), mgmt[2]) << "names the first UPCB block";
            EXPECT_TRUE(Starts(lpcb, sector, "LOCKPCHD"));
            EXPECT_EQ(Le16(lpcb, sector + 10), mgmt[5]);
            EXPECT_TRUE(Starts(map1, sector, std::string("\xFE\xFC\x01\x00", 4)));
        }
        EXPECT_TRUE(Starts(lpcb, 1024, "XSRPARTI"));
        EXPECT_EQ(upcb1[1024], 0x55) << "the information page in sectors 2 and 3";
        EXPECT_TRUE(Starts(upcb1, 1032, "board one"));
        // The unlocked-area map lists the unlocked-area bad block with its replacement.
        const bool unlockedBad = std::find(blocks.begin(), blocks.end(), 9u) != blocks.end();
        if (unlockedBad) {
            EXPECT_EQ(Le16(map1, 4), 9u);
            EXPECT_EQ(Le16(map1, 6), up[3] + 1 - kRbaStart);
        } else {
            EXPECT_EQ(map1[4], 0xFF);
        }
        for (unsigned d : {0u, 1u, 5u})
            for (std::uint32_t p = 0; p < kPages; ++p) {
                const Bytes page = PageOf(dump, mgmt[d], p);
                EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](std::uint8_t v) { return v == 0xFF; }))
                    << "block " << mgmt[d] << " page " << p << " stays blank";
            }
    }
}

TEST_F(NandprogXsr, SchemesListsTheXsrRegistrations) {
    ASSERT_EQ(run(NANDPROG_PATH, "schemes"), 0) << out_;
    for (const char* line : {"Samsung GBBM2_UPCB", "Samsung GBBM2", "GBBM v2.2 for SMD Image Format",
                             "AMAX GBBM v2.2"})
        EXPECT_NE(out_.find(line), std::string::npos) << line << "\n" << out_;
    for (const char* id : {"\n28 ", "\n33 ", "\n95 ", "\n112 "})
        EXPECT_NE(out_.find(id), std::string::npos) << id;
}

}  // namespace

#endif
