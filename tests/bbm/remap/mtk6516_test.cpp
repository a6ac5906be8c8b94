// "MTK Android Nand Writer 6516" (ID 238): the skip layout plus the re-mark block on the device's
// last block, its mark pages and the per-socket bad-block list page, the mark position setting,
// short images, and the sockets whose image reaches the re-mark block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/remap/BBMgr_MTK_Android_NAND_6516.h"
#include "tests/bbm/remap/xsr_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;

const std::string kMark = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

// By default 64 blocks less 4 allowed bad ones leave image blocks 0 to 59, and the re-mark block
// is logical block 60. Each block has 8 pages, so its list page is page 7.
Geometry Dev(std::uint32_t blocks = 64, std::uint32_t maxBad = 4, std::uint32_t image = 64) {
    Geometry g = xsrtest::Device(blocks, 2048, 64, 8, 8);
    g.maxBad = maxBad;
    g.imageBlocks = image;
    g.markWord = 1;  // the factory mark clear of the re-mark block's own mark at spare byte 0
    return g;
}

Bytes MarkPage(const Geometry& g, std::uint32_t markByte) {
    Bytes p(g.pageBytes(), 0xFF);
    // The copy takes the text's closing zero along, 41 bytes in all, and the rest of the page
    // stays FF apart from the mark byte.
    std::memcpy(p.data(), kMark.c_str(), kMark.size() + 1);
    p[markByte] = 0;
    return p;
}

TEST(Mtk6516, Registration) {
    EXPECT_TRUE(bench::Registered(238, "MTK Android Nand Writer 6516", "..\\BBMgr_MTK_Android_NAND_6516"));
}

// With 1024 blocks and 20 allowed bad ones the image is cut to 1004 blocks, and the re-mark block
// is added as logical 1004, which makes 1005. It goes to physical 1023 on all sockets, however
// many bad blocks each has.
TEST(Mtk6516, ReMarkBlockAfterTheImageOnTheLastBlock) {
    Geometry g = Dev(1024, 20, 1100);
    g.pagesPerBlock = 4;
    SchemeUnit u(238, g);
    auto* m = static_cast<BBMgr_MTK6516*>(u.get());
    EXPECT_EQ(u->NumBlocksProgGet(), 1005u);
    EXPECT_EQ(u->NumBlocksReadGet(), 1005u);
    EXPECT_EQ(m->m_lastBlk, 1004u);
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1004));
    EXPECT_TRUE(u->NeedBBMStyleErase());
    ASSERT_FALSE(u.powerUp({{7, 300}, {}, {5, 6, 7, 8, 9}, {}}));
    EXPECT_EQ(u.translate(1004), (std::array<std::uint32_t, 4>{1023, 1023, 1023, 1023}));
    EXPECT_EQ(u.translate(7)[0], 8u);
    const SchemeUnit::PageData list = u.pageData(1004, 3);
    EXPECT_EQ(list.mode, BadBlockMgr::DATA_PER_DUT);
    Bytes want(g.pageBytes(), 0);
    // The list holds big-endian 32-bit block numbers, so 300 is 00 00 01 2C. Zeros fill the rest,
    // and a socket without bad blocks gets a page of zeros.
    const Bytes head = {0, 0, 0, 7, 0, 0, 1, 0x2C};
    std::copy(head.begin(), head.end(), want.begin());
    EXPECT_EQ(list.bytes[0], want);
    EXPECT_EQ(list.bytes[1], Bytes(g.pageBytes(), 0));
    // The next devices: two bad blocks where five were.
    ASSERT_FALSE(u.powerUp({{}, {}, {1, 2}, {}}));
    const Bytes again = u.pageData(1004, 3).bytes[2];
    EXPECT_EQ(Bytes(again.begin(), again.begin() + 12), (Bytes{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0}));
    // The whole page is compared so that no entry of the earlier five-block list can survive.
    EXPECT_EQ(again, [&] { Bytes w(g.pageBytes(), 0); w[3] = 1; w[7] = 2; return w; }());
}

// The mark sits at 2048 + 2 * position, so 3 gives 2054. A missing setting acts as 0, and
// 0x0FFFFFFF selects position 24, byte 2096.
TEST(Mtk6516, MarkPositionSetting) {
    struct Case {
        const char* label;
        Settings s;
        std::uint32_t at;
    };
    const Case cases[] = {{"Missing", {}, 2048}, {"Zero", {{"BB: mark position", 0}}, 2048},
                          {"Default", {{"BB: mark position", 0x0FFFFFFF}}, 2096},
                          {"Three", {{"BB: mark position", 3}}, 2054}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SchemeUnit u(238, Dev(), c.s);
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        // Pages 0, 1, 4 and 6 carry the text and the mark, pages 2, 3 and 5 stay erased, and page
        // 7 is left to the list.
        for (std::uint32_t page : {0u, 1u, 4u, 6u}) {
            const SchemeUnit::PageData p = u.pageData(60, page);
            EXPECT_EQ(p.mode, BadBlockMgr::DATA_COMMON);
            EXPECT_EQ(p.bytes[0], MarkPage(Dev(), c.at)) << page;
        }
        for (std::uint32_t page : {2u, 3u, 5u}) EXPECT_EQ(u.pageData(60, page).bytes[0], Bytes(2112, 0xFF)) << page;
    }
    // Two bytes per step past the main area: word 32 is the first outside the 64 spare bytes.
    const host::HostThrow t = bench::Caught([] { SchemeUnit u(238, Dev(), {{"BB: mark position", 32}}); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "BB: mark position lies outside the page.");
    // Position 31 is byte 2110, the last pair inside the 2112-byte page. Code 0 means nothing was
    // thrown.
    EXPECT_EQ(bench::Caught([] { SchemeUnit u(238, Dev(), {{"BB: mark position", 31}}); }).code, 0u);
}

TEST(Mtk6516, SixteenBitBusExchangesTheMarkText) {
    Geometry g = xsrtest::Device(64, 1024, 32, 16, 8);
    g.maxBad = 4;
    SchemeUnit u(238, g);
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const Bytes p = u.pageData(60, 0).bytes[0];
    // Each byte pair of the text is swapped for the 16-bit bus: RE, -M, AR become ER, M-, RA.
    EXPECT_EQ(std::string(p.begin(), p.begin() + 6), "ERM-RA");
    EXPECT_EQ(p[40], 0xFF) << "the pair (40, 41) holds the text's zero and an FF";
    EXPECT_EQ(p[41], 0x00);
    EXPECT_EQ(p[2048], 0x00);
}

// Power-up has to come before the list page is read, because until then page 7 is common data and
// not a list per socket.
TEST(Mtk6516, ListPageIsTheImagesBeforeTheBadBlocksAreRead) {
    SchemeUnit u(238, Dev());
    const SchemeUnit::PageData p = u.pageData(60, 7);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_COMMON);
    u.powerUp({{}, {}, {}, {}});
    EXPECT_EQ(u.pageData(60, 7).mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_NE(p.bytes[0], Bytes(2112, 0));
}

// The re-mark block follows directly on a 20-block image, as logical block 20. Its pages are
// complete although the image has no data for them.
TEST(Mtk6516, ShortImageGetsTheReMarkBlockWithoutAnImageRead) {
    SchemeUnit u(238, Dev(64, 4, 20));
    EXPECT_EQ(static_cast<BBMgr_MTK6516*>(u.get())->m_lastBlk, 20u);
    ASSERT_FALSE(u.powerUp({{3}, {}, {}, {}}));
    EXPECT_EQ(u.pageData(20, 0).bytes[0], MarkPage(Dev(), 2048));
    EXPECT_EQ(u.pageData(20, 2).bytes[0], Bytes(2112, 0xFF));
    EXPECT_EQ(u.pageData(20, 7).bytes[0][3], 3);
}

// Image block 59 plus four skipped blocks is 63, the re-mark block's place. The host's answer to
// that report decides whether power-up goes on.
TEST(Mtk6516, ImageReachingTheReMarkBlockIsReportedAndPastTheDeviceThrows) {
    for (bool answer : {false, true}) {
        SchemeUnit u(238, Dev(), {}, 0x0F, {host::FailRule::answerAt(1, answer)});
        // Four bad blocks below the image's end push its last block (59) onto 63.
        EXPECT_EQ(u.powerUp({{}, {1, 2, 3, 4}, {}, {}}), !answer);
        EXPECT_TRUE(u.harness().eventLogContains("Image blocks reach the re-mark block on DUT3"));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x02);
    }
    // Blocks 60 to 63 alone leave 59 in place. Reporting 59 as bad afterwards pushes it past 63,
    // off the device, and translate throws.
    SchemeUnit u(238, Dev(), {}, 0x01);  // DUT 3 not in the job
    u.powerUp({{}, {}, {}, {60, 61, 62, 63}});
    u->ReportBadBlock(0x08, 59);  // the list can hold one more than the maximum
    const host::HostThrow t = bench::Caught([&] { u.translate(59); });
    EXPECT_EQ(t.code, 40u);
    EXPECT_EQ(t.line, 365u);
    EXPECT_EQ(t.file, "..\\BBMgr_MTK_Android_NAND_6516");
}

TEST(Mtk6516, FourSocketsByteExact) {
    bench::SchemeJob job;
    job.schemeId = 238;
    job.geometry = Dev();
    job.bad = {{}, {7}, {3, 30, 62}, {0x10, 0x11, 63}};
    bench::SchemeBench b(job);
    const host::OpResult r = b.run();
    ASSERT_EQ(r.rc, 0u) << r;
    const Geometry& g = b.job().geometry;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const bench::BlockList& bad = job.bad[dut];
        // Sixty image blocks go on the good blocks in order. The third socket's last one lands on
        // 61, since 3 and 30 are skipped before it.
        std::vector<std::uint32_t> placed = bench::GoodBlocks(bad, 60);
        std::vector<int> want = bench::ExpectedContents(64, bad, placed);
        want[63] = bench::kOther;
        xsrtest::ExpectContents(b, dut, want);
        // Block 63 is written whatever its state; where it is factory bad, its mark stays.
        for (std::uint32_t p : {0u, 1u, 4u, 6u}) {
            Bytes w = MarkPage(g, 2048);
            // The factory mark is in pages 0 and 1, at byte 2049. It is kept apart from the
            // re-mark block's own mark at 2048, so the test can tell which of them is present.
            if (xsrtest::In(bad, 63) && p < 2) w[2048 + g.markWord] = 0;
            EXPECT_EQ(b.page(dut, 63, p), w) << p;
        }
        for (std::uint32_t p : {2u, 3u, 5u}) EXPECT_EQ(b.page(dut, 63, p), Bytes(2112, 0xFF)) << p;
        Bytes list(2112, 0);
        for (std::size_t i = 0; i < bad.size(); ++i) BadBlockMgr::PutBE32(&list[4 * i], bad[i]);
        EXPECT_EQ(b.page(dut, 63, 7), list);
    }
}

}  // namespace
