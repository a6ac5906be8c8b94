// "Multiple Partition Uboot" (ID 184): the interleaved main and mirror table pages with the NFC
// sector ECC, the table-area failure, the page-check detection and the refused geometries and
// layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codes/NfcRs9.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::Partitions;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kUboot = 184;

// The range is half-open and unchecked, so at + n must not exceed b.size().
Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// Each triple is start, inclusive end and number of image blocks. With 4096 blocks the second
// partition spans 100-4091 and holds 3896 image blocks, which leaves 4092-4095 outside both
// partitions. Below 200 blocks the unsigned subtraction would wrap.
std::map<std::string, std::uint32_t> Layout(std::uint32_t blocks) {
    return Partitions({{0, 99, 90}, {100, blocks - 5, blocks - 200}});
}

TEST(MpfUboot, Registration) {
    EXPECT_TRUE(bench::Registered(kUboot, "Multiple Partition Uboot", "..\\BBMgr_MPF_Uboot"));
}

TEST(MpfUboot, BenchWritesInterleavedTablePagesOnTheLastTwoBlocks) {
    bench::SchemeJob job;
    job.schemeId = kUboot;
    job.geometry = bench::LargePage(4096);
    job.geometry.pagesPerBlock = 3;
    job.bad = {{}, {5, 2049}, {}, {}};
    job.settings = Layout(4096);
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    struct Copy {
        std::uint32_t blk;
        const char* sig;
        Bytes ecc0;
    };
    // The map bytes are 0xFF for both copies, yet their codes differ, so the ECC covers the
    // signature as well as the map.
    const Copy copies[] = {
        {4095, "Bbt0", {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}},
        {4094, "1tbB", {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
    };
    for (const Copy& c : copies) {
        // Sectors 1 to 3 stay 0xFF down to their ECC bytes: a blank sector's code looks the same
        // as erased flash.
        Bytes want(2112, 0xFF);
        std::memcpy(&want[512], c.sig, 4);
        want[516] = 0x01;
        std::copy(c.ecc0.begin(), c.ecc0.end(), want.begin() + 519);
        for (unsigned d : {0u, 2u, 3u}) EXPECT_EQ(b.page(d, c.blk, 0), want) << c.blk << " DUT " << d;
        // DUT 1: block 5 in sector 0's data, block 2049 in sector 1's (map byte 512 at 528).
        const Bytes p = b.page(1, c.blk, 0);
        // A block takes two bits, lowest pair first. Block 5 is byte 5 / 4 = 1, pair 1, so bits
        // 2-3 clear and 0xFF becomes 0xF3. Block 2049 is map byte 512, pair 1; the 16 spare bytes
        // of sector 0 come in between, which moves it to page byte 528.
        EXPECT_EQ(p[1], 0xF3) << c.blk;
        EXPECT_EQ(p[528], 0xF3) << c.blk;
        Bytes ecc(9);
        for (std::size_t sector = 0; sector < 4; ++sector) {
            codes::ECC_NfcRS_9BYTE(&p[528 * sector], ecc.data());
            EXPECT_EQ(Sub(p, 528 * sector + 519, 9), ecc) << c.blk << " sector " << sector;
        }
        // The signature and version are not repeated in sector 1, although its ECC bytes are
        // filled because it holds a mark.
        EXPECT_EQ(Sub(p, 528 + 512, 7), Bytes(7, 0xFF)) << c.blk;
        EXPECT_NE(Sub(p, 528 + 519, 9), Bytes(9, 0xFF)) << c.blk;
        for (std::uint32_t pg = 1; pg < 3; ++pg) EXPECT_EQ(b.page(1, c.blk, pg), Bytes(2112, 0xFF)) << pg;
    }
    // Image data skip bad block 5 and land in block 6, while the table block stays at 4095
    // whatever is bad below it.
    EXPECT_EQ(b.holds(1, 6), 5);
    EXPECT_EQ(b.map(1)[4095], 4095u);
}

TEST(MpfUboot, BadBlockInTheTableAreaFailsTheSocket) {
    SchemeUnit u(kUboot, bench::LargePage(4096), Layout(4096), 0x0F, {host::FailRule::keepSockets()});
    // Socket 2 has bad blocks in the table area. Socket 3's block 4091 is the last one of
    // partition 2, so it must not cause a failure.
    u.powerUp({{}, {}, {4093, 4095}, {4091}});
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::BBSTYLE);
    EXPECT_EQ(u.failReports()[0].mask, 0x04);
    EXPECT_EQ(u.failReports()[0].value, 0u);
    EXPECT_TRUE(u.harness().eventLogContains("Device failed due to bad block in table area: skt:2 blkNum:4093"));
    // The first bad block found is enough to fail the socket, so the second one is not logged.
    EXPECT_FALSE(u.harness().eventLogContains("blkNum:4095"));
    // The tables keep their place even where the block is bad.
    EXPECT_EQ(u.translate(4095)[2], 4095u);
}

TEST(MpfUboot, PageCheckFindsBlocksDifferingAtAllThreeBytes) {
    SchemeUnit u(kUboot, bench::LargePage(), Layout(1024));
    EXPECT_EQ(u->BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(u->BB_MarkGetNumPages(7), 1);
    EXPECT_EQ(u->BB_InitialHandleBBMark(), 1);
    std::vector<std::uint16_t> data(2112), mask(2112);
    int page = -1;
    EXPECT_EQ(u->BB_MarkQueryPage(0, 7, page, data.data(), mask.data()), 1);
    EXPECT_EQ(page, 0);
    for (std::size_t k = 0; k < 2112; ++k) {
        EXPECT_EQ(data[k], 0x00FF) << k;
        // The mask is clear at the three mark positions and 0xFF elsewhere.
        EXPECT_EQ(mask[k], k == 512 || k == 517 || k == 2048 ? 0 : 0x00FF) << k;
    }
    struct Case {
        std::uint32_t blk;
        std::uint16_t at512, at517, at2048;
        std::uint8_t bad;
    };
    // Each result word has one bit per socket, set where the byte differed. A socket's block is
    // bad when its bit is set at all three positions: block 4 gives 0x03 & 0x06 & 0x0E = 0x02, so
    // socket 1 alone. Block 5 has a zero at 517 and is good everywhere.
    const Case cases[] = {{3, 0x0F, 0x0F, 0x0F, 0x0F}, {4, 0x03, 0x06, 0x0E, 0x02}, {5, 0x0F, 0x00, 0x0F, 0x00}};
    for (const Case& c : cases) {
        // Differences at the other positions must not count, so they are set for all four sockets.
        std::vector<std::uint16_t> result(2112, 0x0F);
        result[512] = c.at512;
        result[517] = c.at517;
        result[2048] = c.at2048;
        EXPECT_EQ(u->BB_MarkAnalyzePageResult(0, static_cast<int>(c.blk), result.data()), 0);
    }
    // The 0xAA fill shows that entries of good blocks are written as 0 and not just left alone.
    Bytes table(1024, 0xAA);
    EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 1);
    Bytes want(1024, 0);
    want[3] = 0x0F;
    want[4] = 0x02;
    EXPECT_EQ(table, want);
}

TEST(MpfUboot, RefusesGeometriesAndLayoutsItCannotServe) {
    struct Case {
        const char* what;
        bench::Geometry g;
        std::vector<qmptest::Part> parts;  // empty: the usual layout on the device
        const char* msg;
    };
    const char* const kGeometry = "Bad block manager supports only 2048 + 64 byte pages on an 8-bit bus.";
    // 1024 + 32 words are still 2048 + 64 bytes, so the bus width is what gets this geometry
    // refused.
    bench::Geometry wide = bench::LargePage();
    wide.busWidth = 16;
    wide.mainBytes = 1024;
    wide.spareBytes = 32;
    // At two bits per block, 16384 blocks need 4096 map bytes, twice the main area of a page. In
    // the last case 1023 image blocks from block 0 end on 1022, the mirror's block.
    const Case cases[] = {
        {"small pages", bench::Geometry{}, {}, kGeometry},
        {"16-bit bus", wide, {}, kGeometry},
        {"a map past one page", bench::LargePage(16384), {},
         "Bad block manager does not support creating tables larger than 1 page."},
        {"data on the mirror block", bench::LargePage(), {{0, 1023, 1023}},
         "Partition data reach the bad block table blocks."},
    };
    for (const Case& c : cases) {
        const auto settings = c.parts.empty() ? Layout(c.g.blocks) : Partitions(c.parts);
        // The refusal comes while the unit is being built. The cases share code 553, so the
        // message tells them apart.
        const host::HostThrow t = Caught([&] { SchemeUnit u(kUboot, c.g, settings); });
        EXPECT_EQ(t.code, 553u) << c.what;
        EXPECT_EQ(t.msg, c.msg) << c.what;
    }
}

TEST(MpfUboot, SocketWhoseDataArePushedOntoTheTablesFails) {
    SchemeUnit u(kUboot, bench::LargePage(), Partitions({{900, 1023, 120}}), 0x0F, {host::FailRule::keepSockets()});
    // DUT 3: five bad blocks in the partition push its data end (1019) onto 1022.
    u.powerUp({{}, {}, {}, {900, 901, 902}});
    // Blocks 900 to 902 are skipped, so image block 1019 moves up by three to 1022, where the
    // mirror table belongs.
    EXPECT_EQ(u.translate(1019)[3], 1022u);
    // This message counts sockets from the other end: index 3 (mask 0x08) appears as DUT1.
    EXPECT_TRUE(u.harness().eventLogContains("Image data reach the bad block table blocks on DUT1 \n"));
    bool reported = false;
    for (const host::FailReport& r : u.failReports()) reported = reported || (r.mask == 0x08 && r.op == AlgorithmTypes::READ);
    EXPECT_TRUE(reported);
    EXPECT_FALSE(u.harness().eventLogContains("on DUT4 \n"));
}

}  // namespace
