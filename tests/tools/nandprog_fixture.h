// The runner's tests start nandprog as a process in a folder of their own: the fixture that
// runs it, writes job files and images, and reads report.json and the dumps back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace nandprog_test {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The small device the jobs describe: 32 blocks of 8 pages of 2048 + 64 bytes.
constexpr std::uint32_t kBlocks = 32;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kPageBytes = 2048 + 64;
constexpr std::uint32_t kBlockBytes = kPages * kPageBytes;
constexpr std::uint32_t kImageBlocks = 12;
constexpr std::uint32_t kSkipPlaced = 28;  // "Skip Bad Blocks" places blocks - max_bad_blocks

const char* const kDevice = R"(
[device]
name = "small test device"
blocks = 32
pages_per_block = 8
main_bytes = 2048
spare_bytes = 64
max_bad_blocks = 4
)";

struct Outcome {
    int exit = -1;
    std::string out, err;
};

inline std::string ReadText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::string s = ReadText(p);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

class Nandprog : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::path(NANDPROG_WORK_DIR) / name;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    Outcome run(const std::string& args, const char* exe = NANDPROG_PATH) {
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        const std::string cmd = "cd '" + dir_.string() + "' && '" + exe + "' " + args + " >'" +
                                out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(cmd.c_str());
        Outcome r;
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(out);
        r.err = ReadText(err);
        return r;
    }

    // image.bin of the small device's page layout.
    void makeImage(std::uint32_t blocks = kImageBlocks, const std::string& geometry = "--pages 8") {
        Outcome r =
            run("image.bin --blocks " + std::to_string(blocks) + " " + geometry + " --seed 5",
                NANDPROG_MKIMAGE_PATH);
        ASSERT_EQ(r.exit, 0) << r.err;
        image_ = ReadBytes(dir_ / "image.bin");
    }
    void writeJob(const std::string& text) { std::ofstream(dir_ / "job.toml") << text; }
    // Program and Verify of an image of the compiled-in device (64 pages of 2048 + 64 bytes a
    // block) on one socket with one scheme.
    void compiledInJob(std::uint32_t imageBlocks, unsigned scheme, unsigned socketNumber) {
        Outcome g = run("image.bin --blocks " + std::to_string(imageBlocks), NANDPROG_MKIMAGE_PATH);
        ASSERT_EQ(g.exit, 0) << g.err;
        writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n"
                 "[settings]\n\"Bad block handling type\" = " +
                 std::to_string(scheme) + "\n[[sockets]]\nsocket = " +
                 std::to_string(socketNumber) + "\n");
    }
    json report() const { return json::parse(ReadText(dir_ / "out" / "report.json")); }
    static const json& socket(const json& report, unsigned number) {
        for (const json& s : report["sockets"])
            if (s["socket"] == number) return s;
        static const json none;
        ADD_FAILURE() << "socket " << number << " missing from report.json";
        return none;
    }
    std::vector<std::uint8_t> dump(unsigned socketNumber) const {
        return ReadBytes(dir_ / "out" / ("socket-" + std::to_string(socketNumber) + ".bin"));
    }

    fs::path dir_;
    std::vector<std::uint8_t> image_;
};

inline std::string JobText(const std::string& sockets,
                    const std::string& operations = "\"Program\", \"Verify\"") {
    return std::string("image = \"image.bin\"\noperations = [") + operations + "]\n" + kDevice +
           "[settings]\n\"Bad block handling type\" = 1\n" + sockets;
}

// The n-th good block at or after 0, as "Skip Bad Blocks" places image block n.
inline std::vector<std::int64_t> SkipMap(const std::vector<std::uint32_t>& bad, std::uint32_t n) {
    std::vector<std::int64_t> map;
    for (std::uint32_t b = 0; map.size() < n && b < kBlocks; ++b)
        if (std::find(bad.begin(), bad.end(), b) == bad.end()) map.push_back(b);
    return map;
}

// n bytes of b from at, or none when b ends before them.
inline std::vector<std::uint8_t> BytesAt(const std::vector<std::uint8_t>& b, std::size_t at,
                                         std::size_t n) {
    if (at + n > b.size()) return {};
    return std::vector<std::uint8_t>(b.begin() + static_cast<long>(at),
                                     b.begin() + static_cast<long>(at + n));
}

// The job's [[sockets]] tables: host socket number -> its factory bad blocks.
inline std::string SocketsText(const std::map<unsigned, std::vector<std::uint32_t>>& bad) {
    std::string text;
    for (const auto& [n, blocks] : bad) {
        text += "[[sockets]]\nsocket = " + std::to_string(n) + "\nbad_blocks = [";
        for (std::uint32_t b : blocks) text += std::to_string(b) + ",";
        text += "]\n";
    }
    return text;
}

// The line of `nandprog schemes` output that starts with the ID, or "" when none does.
inline std::string SchemeLine(const std::string& text, const std::string& id) {
    const std::size_t at = ("\n" + text).find("\n" + id + " ");
    if (at == std::string::npos) return "";
    const std::size_t end = text.find('\n', at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Each row (ID, display name, file name) stands on one line of `nandprog schemes`: the ID first,
// then the name, then the file.
struct SchemeRow {
    const char* id;
    const char* name;
    const char* file;
};
inline void ExpectListed(const std::string& text, const std::vector<SchemeRow>& rows) {
    for (const SchemeRow& row : rows) {
        const std::string line = SchemeLine(text, row.id);
        if (line.empty()) {
            ADD_FAILURE() << row.id << " not listed:\n" << text;
            continue;
        }
        const std::size_t name = line.find(row.name);
        EXPECT_NE(name, std::string::npos) << line;
        EXPECT_NE(line.find(row.file, name), std::string::npos) << line;
    }
}

inline bool PageEquals(const std::vector<std::uint8_t>& dump, std::uint32_t physBlock,
                const std::vector<std::uint8_t>& image, std::uint32_t logBlock,
                std::uint32_t page) {
    const std::size_t d = std::size_t{physBlock} * kBlockBytes + std::size_t{page} * kPageBytes;
    const std::size_t i = std::size_t{logBlock} * kBlockBytes + std::size_t{page} * kPageBytes;
    if (d + kPageBytes > dump.size() || i + kPageBytes > image.size()) return false;
    return std::equal(dump.begin() + static_cast<long>(d),
                      dump.begin() + static_cast<long>(d + kPageBytes),
                      image.begin() + static_cast<long>(i));
}

}  // namespace nandprog_test
