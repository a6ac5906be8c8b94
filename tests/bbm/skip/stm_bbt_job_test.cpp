// "Skip BBT MPF BCH18 STM" as a whole job on four sockets: partitions, both whole table blocks
// on the devices, the acceptance checks, and a second power-up that reads the tables back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bbm/skip/st_bch_check.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kImageBlocks = 40;

// Partition 1: blocks 0-19 with 8 image blocks; partition 2: blocks 20-39 with 8.
bench::SchemeJob Job(bench::SocketLists bad) {
    bench::SchemeJob job;
    job.schemeId = 319;
    job.geometry.blocks = 4096;
    job.geometry.pagesPerBlock = 64;
    job.geometry.mainBytes = 2048;
    job.geometry.spareBytes = 64;
    job.geometry.maxBad = 80;
    job.geometry.imageBlocks = 4096;
    job.image = bench::MarkSafeImage(job.geometry, kImageBlocks);
    job.bad = std::move(bad);
    job.settings["bad block detection"] = 2;
    const std::uint32_t parts[2][3] = {{0, 19, 8}, {20, 39, 8}};
    for (std::uint32_t n = 1; n <= 16; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        job.settings[p + "Start"] = n <= 2 ? parts[n - 1][0] : kNone;
        job.settings[p + "End"] = n <= 2 ? parts[n - 1][1] : kNone;
        job.settings[p + "Length"] = n <= 2 ? parts[n - 1][2] : kNone;
        job.settings[p + "Attribute"] = 0;
    }
    job.tweak = [](host::HarnessConfig& c) { c.host.workspaceBytes = 0x110000; };
    return job;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

void ProgramJob(bench::SchemeBench& b) {
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().program(0, kImageBlocks).rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().program(4094, 2).rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().verify(0, kImageBlocks).rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().verify(4094, 2).rc, 0u) << b.harness().last();
}

TEST(StmBbtJob, BothWholeTableBlocksAreWrittenOnEverySocket) {
    // DUT 1: 4093 and 4095 bad; DUT 2: partition 1 keeps only five good blocks in a row.
    bench::SchemeBench b(Job({{}, {4093, 4095}, {3, 9, 15}, {25}}));
    ProgramJob(b);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(b.eventLogContains("Bootloader partition don't have six contiguous good blocks!"));
    EXPECT_FALSE(b.eventLogContains("Reject NAND"));

    const std::uint32_t mainAt[4] = {4095, 4094, 4095, 4095};
    const std::uint32_t mirrorAt[4] = {4094, 4092, 4094, 4094};
    for (unsigned dut : {0u, 1u, 3u}) {
        SCOPED_TRACE(dut);
        for (std::uint32_t blk : {mainAt[dut], mirrorAt[dut]}) {
            const Bytes map = b.page(dut, blk, 0);
            EXPECT_TRUE(stcheck::IsCodeword(map.data(), map.data() + 1024));
            Bytes want(1024, 0xFF);
            if (dut == 1) want[1023] = 0x33;
            if (dut == 3) want[6] = 0xF3;  // block 25
            EXPECT_EQ(Slice(map, 0, 1024), want);
            const Bytes sig = b.page(dut, blk, 63);
            EXPECT_TRUE(stcheck::IsCodeword(sig.data(), sig.data() + 1024));
            EXPECT_EQ(Slice(sig, 0, 5), blk == mainAt[dut] ? (Bytes{'B', 'b', 't', '0', 1})
                                                          : (Bytes{'1', 't', 'b', 'B', 1}));
            // The pages between are programmed too (with 0xFF), not left to the image.
            for (std::uint32_t p = 1; p < 63; ++p) {
                ASSERT_TRUE(b.harness().die(dut).pageProgrammed(blk, p)) << blk << " page " << p;
                ASSERT_EQ(b.page(dut, blk, p), Bytes(2112, 0xFF));
            }
        }
    }
    // Partition 2's image (logical 20-27) on DUT 3 skips block 25; the rest of the partition
    // stays out of the program list.
    EXPECT_EQ(b.holds(3, 24), 24);
    EXPECT_EQ(b.holds(3, 26), 25);
    EXPECT_EQ(b.holds(3, 28), 27);
    EXPECT_TRUE(b.blockErased(3, 29));
    EXPECT_EQ(b.holds(0, 27), 27);
    EXPECT_TRUE(b.blockErased(0, 28));
    EXPECT_EQ(b.powerDown().rc, 0u) << b.harness().last();
}

TEST(StmBbtJob, ThreeBadTopBlocksRejectTheSocketWithItsText) {
    bench::SchemeBench b(Job({{}, {}, {4092, 4094, 4095}, {}}));
    ASSERT_EQ(b.initialize().rc, 0u);
    b.powerUp();
    EXPECT_TRUE(b.eventLogContains(
        "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!"));
    bool reported = false;
    for (const host::FailReport& r : b.failReports())
        if (r.op == AlgorithmTypes::READ && r.mask == 0x04) reported = true;
    EXPECT_TRUE(reported);
}

TEST(StmBbtJob, ReprogrammedGangReadsItsTablesBack) {
    bench::SchemeBench b(Job({{}, {4095}, {}, {}}));
    ProgramJob(b);
    if (HasFatalFailure()) return;
    ASSERT_EQ(b.powerDown().rc, 0u) << b.harness().last();
    // DUT 0's table also lists block 30 now; its mark stays good.
    Bytes patch(b.harness().pageBytes(), 0xFF);
    patch[7] = 0xCF;  // block 30: byte 7, bits 4-5
    b.harness().die(0).programPage(4095, 0, patch.data());

    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    EXPECT_TRUE(b.failReports().empty());
    EXPECT_EQ(b.map(0)[29], 29u);
    EXPECT_EQ(b.map(0)[30], 31u);
    EXPECT_EQ(b.map(2)[30], 30u);
    EXPECT_EQ(b.map(1)[4095], 4094u);
}

}  // namespace
