// "ST Skip Bad Blocks" as a whole job on four sockets: the tables written on the devices, the
// main block programmed ahead of the image, and a second power-up that reads the tables back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bbm/skip/st_bch_check.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kImageBlocks = 6;

// 4096 blocks of 64 pages of 2048 + 64 bytes, 80 bad blocks allowed. The record's image covers
// the device; the host's image holds six blocks (the rest is erased data).
bench::SchemeJob Job(bench::SocketLists bad, std::uint8_t busWidth = 8) {
    bench::SchemeJob job;
    job.geometry.busWidth = busWidth;
    job.schemeId = 285;
    job.geometry.blocks = 4096;
    job.geometry.pagesPerBlock = 64;
    job.geometry.mainBytes = 2048 / job.geometry.wordBytes();  // bus words
    job.geometry.spareBytes = 64 / job.geometry.wordBytes();
    job.geometry.maxBad = 80;
    job.geometry.imageBlocks = 4096;
    job.image = bench::MarkSafeImage(job.geometry, kImageBlocks);
    job.bad = std::move(bad);
    job.settings["bad block detection"] = 2;
    return job;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Power-up and program of the image's blocks and of the mirror logical block (the main one is
// programmed ahead of the image by the first program request).
void ProgramJob(bench::SchemeBench& b) {
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().program(0, kImageBlocks).rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().program(4016, 1).rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().verify(0, kImageBlocks).rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().verify(4016, 1).rc, 0u) << b.harness().last();
}

TEST(StJob, TablesLandOnTheTopGoodBlocksOfEachSocket) {
    bench::SchemeBench b(Job({{}, {4093, 4095}, {2}, {}}));
    ProgramJob(b);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(b.eventLogContains("PreProgram (BB-table) Block # 4095 "));

    const std::uint32_t mainAt[4] = {4095, 4094, 4095, 4095};
    const std::uint32_t mirrorAt[4] = {4094, 4092, 4094, 4094};
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        for (std::uint32_t blk : {mainAt[dut], mirrorAt[dut]}) {
            const bool main = blk == mainAt[dut];
            const Bytes map = b.page(dut, blk, 0);
            EXPECT_TRUE(stcheck::IsCodeword(map.data(), map.data() + 1024));
            Bytes want(1024, 0xFF);
            if (dut == 1) want[1023] = 0x33;  // 4093 and 4095 bad
            if (dut == 2) want[0] = 0xCF;     // block 2 bad
            EXPECT_EQ(Slice(map, 0, 1024), want);
            const Bytes sig = b.page(dut, blk, 63);
            EXPECT_EQ(Slice(sig, 0, 5), main ? (Bytes{'B', 'b', 't', '0', 1}) : (Bytes{'1', 't', 'b', 'B', 1}));
            EXPECT_EQ(sig[1055], main ? 0x59 : 0x05);
            EXPECT_EQ(sig[2111], 0x30);
            for (std::uint32_t p = 1; p < 63; ++p)
                ASSERT_TRUE(b.harness().pageErased(dut, blk, p)) << "block " << blk << " page " << p;
        }
    }
    // The image skips the bad block on DUT 2; the bad top blocks of DUT 1 get no table, and
    // nothing else lands in the top blocks.
    EXPECT_EQ(b.holds(2, 1), 1);
    EXPECT_EQ(b.holds(2, 3), 2);
    EXPECT_EQ(b.holds(0, 5), 5);
    EXPECT_TRUE(b.harness().pageErased(1, 4095, 63));
    EXPECT_TRUE(b.harness().pageErased(1, 4093, 63));
    EXPECT_TRUE(b.blockErased(0, 4093));
    EXPECT_EQ(b.powerDown().rc, 0u) << b.harness().last();
}

TEST(StJob, ReprogrammedGangTakesItsBadBlocksFromItsTables) {
    bench::SchemeBench b(Job({{}, {4095}, {}, {}}));
    ProgramJob(b);
    if (HasFatalFailure()) return;
    ASSERT_EQ(b.powerDown().rc, 0u) << b.harness().last();

    // DUT 3's table now also lists blocks 200-203, whose marks are good: only the table says so.
    Bytes patch(b.harness().pageBytes(), 0xFF);
    patch[50] = 0x00;
    b.harness().die(3).programPage(4095, 0, patch.data());

    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    EXPECT_TRUE(b.failReports().empty());
    const std::vector<std::uint32_t> map3 = b.map(3);
    EXPECT_EQ(map3[199], 199u);
    EXPECT_EQ(map3[200], 204u);
    EXPECT_EQ(b.map(1)[200], 200u);
    std::uint32_t phys[4] = {};
    b.scheme()->BlockNumTranslate(4017, phys);
    EXPECT_EQ(phys[1], 4094u);
    EXPECT_EQ(phys[3], 4095u);
}

TEST(StJob, FreshDeviceAmongReprogrammedOnesFailsTheReprogrammedOnes) {
    bench::SchemeBench b(Job({}));
    ProgramJob(b);
    if (HasFatalFailure()) return;
    ASSERT_EQ(b.powerDown().rc, 0u) << b.harness().last();
    b.harness().die(2).eraseBlock(4095);  // DUT 2 loses its main table: a fresh device

    b.powerUp();
    EXPECT_TRUE(b.eventLogContains("BYTE 11 will to disable re-program ones\n"));
    bool reported = false;
    for (const host::FailReport& r : b.failReports())
        if (r.op == AlgorithmTypes::PROGRAM && r.mask == 0x0B) reported = true;
    EXPECT_TRUE(reported);
}

// The byte pairs the scheme swaps for a 16-bit target are swapped back when it reads them.
TEST(StJob, SixteenBitGangReadsItsTablesBack) {
    bench::SchemeBench b(Job({{}, {4095}, {}, {}}, 16));
    ProgramJob(b);
    if (HasFatalFailure()) return;
    ASSERT_EQ(b.powerDown().rc, 0u) << b.harness().last();
    const std::size_t before = b.debugLines().size();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    EXPECT_TRUE(b.failReports().empty());
    int reprogrammed = 0;
    const std::vector<std::string> lines = b.debugLines();
    for (std::size_t i = before; i < lines.size(); ++i)
        if (lines[i].find("has the signature, it's Re-PROGRAM.") != std::string::npos) ++reprogrammed;
    EXPECT_EQ(reprogrammed, 4);
    std::uint32_t phys[4] = {};
    b.scheme()->BlockNumTranslate(4017, phys);
    EXPECT_EQ(phys[1], 4094u);
}

}  // namespace
