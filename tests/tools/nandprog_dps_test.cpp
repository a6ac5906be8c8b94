// nandprog with the DPS header schemes and the i.MX51 2K-page scheme: the registrations as
// `nandprog schemes` lists them, and a `run --dump` job with "Skip_MX31" (ID 134) whose dump of
// each socket holds its own header copies in its last four good blocks.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

// Without NANDPROG_PATH this is the one test compiled here, so the run shows a skip instead of no
// tests.
TEST(NandprogDps, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include <algorithm>

#include "bbm/codes/Hamming.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMaxBad = 4;
constexpr std::uint32_t kHeaderBlock = kBlocks - 4;

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Counterpart of Le32, low byte first. There is no bounds check, so the caller keeps at + 3 inside
// the buffer.
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Page byte of a logical header offset: above 512 it lies 16 bytes further.
std::size_t At(std::size_t logical) { return logical <= 512 ? logical : logical + 16; }
// Records are 48 logical bytes each from offset 96. Record 8 has its tag at 484, still in the
// first 512 bytes; record 9 has it at 532, which At moves to page byte 548.
std::size_t RecordTag(std::uint32_t j) { return At(96 + 48 * j + 4); }
std::size_t RecordBlock(std::uint32_t j) { return At(96 + 48 * j + 8); }

class NandprogDps : public Nandprog {};

TEST_F(NandprogDps, SchemesListsTheFourRegistrations) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    const char* const rows[][3] = {{"84", "Skip with DPS", "..\\BBMgr_Skip_DPS"},
                                   {"134", "Skip_MX31", "..\\BBMgr_Skip_MX31"},
                                   {"177", "Skip_MX51", "..\\BBMgr_Skip_MX51"},
                                   {"197", "Skip_iMX51_2Kpage", "..\\BBMgr_Skip_iMX51_2Kpage"}};
    for (const auto& row : rows) {
        // The row is found by its ID, then the file name is searched from the display name
        // onwards, so the columns must also come in that order.
        const std::string line = SchemeLine(r.out, row[0]);
        ASSERT_FALSE(line.empty()) << row[0] << " not listed:\n" << r.out;
        const std::size_t name = line.find(row[1]);
        EXPECT_NE(name, std::string::npos) << line;
        EXPECT_NE(line.find(row[2], name), std::string::npos) << line;
    }
}

TEST_F(NandprogDps, Mx31DumpHoldsEachSocketsOwnHeaderCopiesInItsLastFourGoodBlocks) {
    makeImage(kBlocks);
    // The header in image block D - 4: records 0..3 in use, the rest unused with block 0.
    const std::uint32_t used[] = {2, 6, 11, 19};
    std::size_t h = std::size_t{kHeaderBlock} * kBlockBytes;
    PutLe32(image_, h, 0x400DB1B1u);
    for (std::uint32_t j = 0; j < 16; ++j) {
        PutLe32(image_, h + RecordTag(j), j < 4 ? 1u : 255u);
        PutLe32(image_, h + RecordBlock(j), j < 4 ? used[j] : 0u);
    }
    // The job reads image.bin from disk, so the header patched into image_ has to be written out.
    // The temporary stream closes at the end of this statement, before nandprog is started.
    std::ofstream(dir_ / "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));

    // The lists put bad blocks both among the low blocks, which shifts the record translations,
    // and at the device end, which moves the header copies down.
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {1}}, {3, {3, 29}}, {4, {7, 30, 31}}};
    writeJob(std::string("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n") +
             kDevice + "[settings]\n\"Bad block handling type\" = 134\n" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;

    const Bytes header(image_.begin() + static_cast<long>(h),
                       image_.begin() + static_cast<long>(h + kBlockBytes));
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kBlocks} * kBlockBytes);
        const std::vector<std::int64_t> skip = SkipMap(blocks, kBlocks - kMaxBad);
        std::vector<std::uint32_t> top;
        // Walks down from the last block and keeps the first four good ones: 31, 30, 28, 27 for
        // socket 3 and 29, 28, 27, 26 for socket 4. Testing b before the decrement lets the
        // unsigned counter reach block 0 without wrapping inside the loop.
        for (std::uint32_t b = kBlocks; b-- > 0 && top.size() < 4;)
            if (std::find(blocks.begin(), blocks.end(), b) == blocks.end()) top.push_back(b);
        for (std::uint32_t phys : top) {
            SCOPED_TRACE("block " + std::to_string(phys));
            const Bytes copy = BytesAt(d, std::size_t{phys} * kBlockBytes, kBlockBytes);
            ASSERT_EQ(copy.size(), header.size());
            EXPECT_EQ(Le32(copy, 0), 0x400DB1B1u);
            // Index 24 is the first logical block after the 24 compared at the end of this test.
            // Socket 1 expects 24, the other sockets 25, since each has one bad block below that
            // point.
            EXPECT_EQ(Le32(copy, 52), skip[kBlocks - kMaxBad - 4]);
            EXPECT_EQ(Le32(copy, 68), blocks.size());
            // Used records hold physical blocks instead of the image's logical ones: on socket 3
            // (block 3 bad) 2, 6, 11, 19 become 2, 7, 12, 20. Unused records keep 0.
            for (std::uint32_t j = 0; j < 16; ++j)
                EXPECT_EQ(Le32(copy, RecordBlock(j)), j < 4 ? skip[used[j]] : 0) << j;
            // Twelve sectors of 512 + 16 bytes make up the first three pages. The code is computed
            // from the copy's own bytes, so it must match the values written for this socket, not
            // those of the image. It takes three bytes from sector byte 518, hence the mask on the
            // four bytes read.
            for (std::size_t k = 0; k < 12; ++k) {
                const int code = codes::make_ecc_512byte(&copy[528 * k]);
                EXPECT_EQ(Le32(copy, 528 * k + 518) & 0xFFFFFFu,
                          static_cast<std::uint32_t>(code) & 0xFFFFFFu)
                    << "sector " << k;
            }
            // Pages 3..7 of the copy are the image's header area as it stands.
            EXPECT_TRUE(std::equal(copy.begin() + 3 * kPageBytes, copy.end(),
                                   header.begin() + 3 * kPageBytes));
        }
        // Image block k below the reserve on the k-th good block.
        for (std::uint32_t k = 0; k < kBlocks - kMaxBad - 4; ++k)
            EXPECT_TRUE(PageEquals(d, static_cast<std::uint32_t>(skip[k]), image_, k, 5)) << k;
    }
}

}  // namespace

#endif
