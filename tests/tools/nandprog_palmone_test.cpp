// nandprog with the table-page and management-page schemes of IDs 39, 166, 51 and 65: the
// registrations as `nandprog schemes` lists them, and a "Skip PalmOne" (ID 39) `run --dump` job
// on four sockets whose dumps show each socket's own table page at page 15 of its first good
// block, the image elsewhere.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

TEST(NandprogPalmOne, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include <algorithm>

#include "bbm/codes/Crc.h"

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

// The small device with 16 pages a block: the table page is page 15.
constexpr std::uint32_t kPages16 = 16;
constexpr std::uint32_t kBlockBytes16 = kPages16 * kPageBytes;
constexpr std::uint32_t kImageBlocks16 = 6;

const char* const kDevice16 = R"(
[device]
name = "small test device, 16 pages"
blocks = 32
pages_per_block = 16
main_bytes = 2048
spare_bytes = 64
max_bad_blocks = 4
)";

class NandprogPalmOne : public Nandprog {};

TEST_F(NandprogPalmOne, SchemesListsTheFourRegistrations) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    ExpectListed(r.out, {{"39", "Skip PalmOne", "..\\BBMgr_Skip_PalmOne"},
                         {"166", "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS"},
                         {"51", "Voicemate2", "..\\BBMgr_Voicemate2"},
                         {"65", "Voicemate2", "..\\BBMgr_Voicemate2_1_27"}});
}

TEST_F(NandprogPalmOne, DumpHoldsEachSocketsOwnTablePageInItsFirstGoodBlock) {
    makeImage(kImageBlocks16, "--pages 16");
    const Bytes& image = image_;
    // Host socket number -> factory bad blocks.
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {2}}, {3, {3, 9}}, {4, {1, 7, 30}}};
    writeJob(std::string("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n") +
             kDevice16 + "[settings]\n\"Bad block handling type\" = 39\n" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Skip PalmOne");
    const codes::Crc crc(codes::kCrc32Bzip2);

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        std::uint32_t first = 0;
        while (std::find(blocks.begin(), blocks.end(), first) != blocks.end()) ++first;
        const Bytes table = BytesAt(d, std::size_t{first} * kBlockBytes16 + 15u * kPageBytes,
                                    kPageBytes);
        ASSERT_EQ(table.size(), kPageBytes);
        Bytes head = {0xCE, 0xFA, 0xAD, 0xBA, static_cast<std::uint8_t>(blocks.size()), 0, 0, 0};
        for (std::uint32_t b : blocks) {
            const Bytes entry = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b >> 8),
                                 0, 0};
            head.insert(head.end(), entry.begin(), entry.end());
        }
        for (std::uint8_t c : {0xAF, 0xDE, 0xFE, 0xCA}) head.push_back(c);
        EXPECT_EQ(BytesAt(table, 0, head.size()), head);
        EXPECT_EQ(BytesAt(table, head.size(), 2048 - head.size()),
                  Bytes(2048 - head.size(), 0xFF));
        // The CRC in spare bytes 1-4, least significant byte first.
        const std::uint32_t want = crc(table.data(), 2044) ^ ((std::uint32_t{table[2044]} << 24) |
                                                              (std::uint32_t{table[2045]} << 16) |
                                                              (std::uint32_t{table[2046]} << 8) |
                                                              table[2047]);
        EXPECT_EQ(BytesAt(table, 2048, 5),
                  (Bytes{0xFF, static_cast<std::uint8_t>(want), static_cast<std::uint8_t>(want >> 8),
                         static_cast<std::uint8_t>(want >> 16), static_cast<std::uint8_t>(want >> 24)}));
        EXPECT_EQ(BytesAt(table, 2053, 59), Bytes(59, 0xFF));
        // Pages 0-14 of that block and the next good block are the image's.
        for (std::uint32_t p = 0; p < 15; ++p)
            EXPECT_EQ(BytesAt(d, std::size_t{first} * kBlockBytes16 + p * kPageBytes, kPageBytes),
                      BytesAt(image, std::size_t{p} * kPageBytes, kPageBytes))
                << "page " << p;
        std::uint32_t second = first + 1;
        while (std::find(blocks.begin(), blocks.end(), second) != blocks.end()) ++second;
        EXPECT_EQ(BytesAt(d, std::size_t{second} * kBlockBytes16, kBlockBytes16),
                  BytesAt(image, kBlockBytes16, kBlockBytes16));
    }
}

}  // namespace

#endif
