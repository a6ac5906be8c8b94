// nandprog with "Skip Avaya" (ID 267): each socket's dump holds, in page 0 of block 0, its own
// partition header; `nandprog schemes` lists the boot-area registrations.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <cstring>

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMainBlockBytes = kPages * 2048;  // the header counts main bytes

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, because
// 0x80 or more shifted left by 24 does not fit an int.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

class NandprogBootArea : public Nandprog {};

TEST_F(NandprogBootArea, EachSocketsDumpHoldsItsOwnPartitionHeader) {
    makeImage();
    // Nine partitions of three blocks (two of data), a tenth up to the device end.
    std::string parts;
    for (unsigned j = 0; j < 10; ++j) {
        const unsigned start = 3 * j, end = j < 9 ? 3 * j + 2 : 31, length = j < 9 ? 2 : 1;
        const std::string n = std::to_string(j + 1);
        parts += "\"QMP Partition " + n + " Start\" = " + std::to_string(start) + "\n";
        parts += "\"QMP Partition " + n + " End\" = " + std::to_string(end) + "\n";
        parts += "\"QMP Partition " + n + " Length\" = " + std::to_string(length) + "\n";
    }
    // Sockets 1 and 4 share an empty list so that their headers must match. Block 4 falls in the
    // second partition (blocks 3 to 5), blocks 10 and 11 in the fourth (9 to 11), so the other two
    // headers change at different entries.
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {4}}, {3, {10, 11}}, {4, {}}};
    writeJob(std::string("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n") +
             kDevice + "[settings]\n\"Bad block handling type\" = 267\n" + parts +
             SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump=0-3 -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Skip Avaya");

    std::vector<Bytes> headers;
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes raw = dump(n);
        ASSERT_GE(raw.size(), std::size_t{kPageBytes});
        const Bytes page = BytesAt(raw, 0, kPageBytes);
        EXPECT_EQ(BytesAt(page, 0, 8), (Bytes{0xAD, 0xF1, 0x05, 0xB0, 9, 0, 0, 0}));
        const std::vector<std::int64_t> placed = SkipMap(blocks, 28);
        // Carried from entry to entry in main bytes: a partition starts where the one before it
        // ended, so one that grows over a bad block shifts the start of those after it.
        std::uint32_t start = 0;
        for (unsigned j = 0; j < 9; ++j) {
            const std::size_t e = 8 + 28 * j;
            // A partition runs up to the physical block of its last logical block. On socket 2
            // (block 4 bad) logical 5 lies on block 6, so entry 1 starts at block 3 and spans 6 -
            // 3 + 1 = 4 blocks, and entry 2 starts at block 7. The length at e + 4 stays two
            // blocks regardless.
            const std::uint32_t size =
                kMainBlockBytes * (static_cast<std::uint32_t>(placed[3 * j + 2]) - start / kMainBlockBytes + 1);
            EXPECT_EQ(Le32(page, e), start) << j;
            EXPECT_EQ(Le32(page, e + 4), 2 * kMainBlockBytes) << j;
            EXPECT_EQ(Le32(page, e + 8), size) << j;
            start += size;
        }
        // The name sits 12 bytes into the ninth 28-byte entry, at page byte 244, and is read up to
        // its zero byte.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&page[8 + 28 * 8 + 12])), "AvayaFS");
        EXPECT_EQ(page[2048 + 1], 0x85);
        EXPECT_EQ(page[2048 + 2], 0x19);
        headers.push_back(page);
    }
    EXPECT_EQ(headers[0], headers[3]);
    EXPECT_NE(headers[0], headers[1]);
    EXPECT_NE(headers[1], headers[2]);
}

TEST_F(NandprogBootArea, SchemesListsTheBootAreaRegistrations) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    for (const char* line : {"Skip BBT With 7ByteECC", "Skip in Partitions with Table", "Skip Avaya",
                             "BBM ICERA", "BBM ICERA 4bit ECC"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // The newline and the space pin each ID to a whole first column, so digits inside a longer
    // number or a name do not match.
    for (const char* id : {"\n305 ", "\n183 ", "\n267 ", "\n152 ", "\n240 "})
        EXPECT_NE(r.out.find(id), std::string::npos) << id;
}

}  // namespace

#endif
