// The MLC skip schemes on four sockets: pages of logical block 0 withheld on each socket's first
// good block (IDs 98, 138, 176, 186), or all-FF pages withheld during program only (ID 139).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;

// Indexed by DUT. Only DUT 1 lacks block 0, so its logical blocks 0 and 1 land on chip blocks 1
// and 2, while the other three keep them on 0 and 1. The remaining entries lie past the two
// logical blocks checked here.
const bench::SocketLists kBad = {{}, {0}, {3, 7}, {5, 6, 1000}};

// Counts good blocks from zero; the list need not be sorted. The short-circuit lets n drop on good
// blocks only: for {0} and n = 1, block 0 is passed over, block 1 takes n to 0, and 2 is returned.
std::uint32_t NthGood(const BlockList& bad, std::uint32_t n) {
    for (std::uint32_t b = 0;; ++b) {
        bool isBad = false;
        for (std::uint32_t x : bad) isBad = isBad || x == b;
        if (!isBad && n-- == 0) return b;
    }
}

bench::SchemeJob MlcJob(std::uint32_t id) {
    bench::SchemeJob job;
    job.schemeId = id;
    // Pages 126 and 127 in the sets below exist only with 128 pages a block.
    job.geometry.pagesPerBlock = 128;
    job.geometry.imageBlocks = 4;
    job.bad = kBad;
    // DUT 1's bad block 0 is reported; the socket stays in the job to show where its image went.
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    return job;
}

struct MlcCase {
    std::uint32_t id;
    std::set<std::uint32_t> withheld;  // pages of logical block 0
};

void PrintTo(const MlcCase& c, std::ostream* os) { *os << "Id" << c.id; }

const std::set<std::uint32_t> kMlcPages = {2, 3, 4, 5, 126, 127};
const std::set<std::uint32_t> kMlc2Pages = {4, 5, 6, 7, 8, 9, 126, 127};

class MlcPagesTest : public ::testing::TestWithParam<MlcCase> {};

TEST_P(MlcPagesTest, LeavesExactlyItsPagesOfEachFirstGoodBlockErasedAndVerifies) {
    const MlcCase& c = GetParam();
    bench::SchemeBench b(MlcJob(c.id));
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    EXPECT_TRUE(b.eventLogContains("Block 0 is bad on Skt3"));
    ASSERT_EQ(b.failReports().size(), 1u);
    // Bit 1, so DUT 1: the one socket whose list holds block 0, and the one the log line above
    // calls Skt3.
    EXPECT_EQ(b.failReports()[0].mask, 0x02);

    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const std::uint32_t first = NthGood(kBad[dut], 0);
        EXPECT_EQ(b.map(dut)[0], first);
        for (std::uint32_t p = 0; p < 128; ++p) {
            // Asked of the die as well as reading the page back, since a page programmed with all
            // FF would also look erased.
            const bool programmed = b.harness().die(dut).pageProgrammed(first, p);
            if (c.withheld.count(p) != 0) {
                EXPECT_FALSE(programmed) << "page " << p;
                EXPECT_TRUE(b.harness().pageErased(dut, first, p)) << "page " << p;
            } else {
                EXPECT_EQ(b.page(dut, first, p), b.imagePage(0, p)) << "page " << p;
            }
        }
        // Logical block 1 is whole.
        for (std::uint32_t p : {2u, 3u, 4u, 9u, 126u, 127u})
            EXPECT_EQ(b.page(dut, NthGood(kBad[dut], 1), p), b.imagePage(1, p)) << "page " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, MlcPagesTest,
                         ::testing::Values(MlcCase{98, kMlcPages}, MlcCase{138, kMlc2Pages},
                                           MlcCase{176, kMlc2Pages}, MlcCase{186, kMlc2Pages}),
                         [](const auto& i) { return "Id" + std::to_string(i.param.id); });

TEST(MlcPages, ReadingHandsOutAWithheldPage) {
    bench::Geometry g;
    g.pagesPerBlock = 128;
    g.imageBlocks = 2;
    bench::SchemeUnit u(98, g);
    ASSERT_FALSE(u.powerUp({}));
    // Withheld from programming, yet the read below must still get a target for the same page.
    EXPECT_FALSE(u.pageData(0, 2).present[0]);
    ImagePageInfo ipi{};
    std::vector<std::uint8_t> buf;
    ipi = u.harness().window(0, 2, buf, true);
    std::uint8_t* dst = nullptr;
    u->PageDataGetRead(0, 2, dst, ipi);
    // The window opens at block 0, so page 2 starts two whole pages into the buffer.
    EXPECT_EQ(dst, buf.data() + 2u * g.pageBytes());
}

// ID 139: block 0 page 5 is all FF; page 6 differs by one 0xFE in the main area, block 1 page 7
// by one in the spare area.
TEST(Mlc3, WithholdsAnAllFFPageDuringProgramButHandsItOutToVerify) {
    bench::SchemeJob job = MlcJob(139);
    const bench::Geometry& g = job.geometry;
    host::Image base = bench::MarkSafeImage(g, g.imageBlocks);
    std::vector<std::uint8_t> bytes(base.size());
    base.read(0, bytes.data(), bytes.size());
    // Fills one page with FF and returns its byte offset, so that the caller can plant a byte in
    // it. With 528-byte pages, block 1 page 7 starts at 67584 + 3696 = 71280.
    auto blank = [&](std::uint32_t blk, std::uint32_t page) {
        const std::size_t at = std::size_t{blk} * g.blockBytes() + std::size_t{page} * g.pageBytes();
        std::fill(bytes.begin() + static_cast<long>(at),
                  bytes.begin() + static_cast<long>(at + g.pageBytes()), 0xFF);
        return at;
    };
    blank(0, 5);
    // The index needs the result of blank, so the fill is done before 0xFE is stored and cannot
    // wipe it out.
    bytes[blank(0, 6) + 100] = 0xFE;
    // Spare byte 9: a scheme that tested only the main area would take this page for blank and
    // withhold it.
    bytes[blank(1, 7) + g.mainBytes + 9] = 0xFE;
    job.image = host::Image::fromBytes(std::move(bytes));
    bench::SchemeBench b(job);
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r << " (verify compares the withheld page with the erased one)";

    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const std::uint32_t b0 = NthGood(kBad[dut], 0), b1 = NthGood(kBad[dut], 1);
        EXPECT_FALSE(b.harness().die(dut).pageProgrammed(b0, 5));
        EXPECT_TRUE(b.harness().die(dut).pageProgrammed(b0, 6));
        EXPECT_EQ(b.page(dut, b0, 6), b.imagePage(0, 6));
        EXPECT_TRUE(b.harness().die(dut).pageProgrammed(b1, 7));
        EXPECT_EQ(b.page(dut, b1, 7), b.imagePage(1, 7));
        // An ordinary page next to the blank one; the fixed sets of the other IDs include page 4,
        // this scheme goes by content.
        EXPECT_TRUE(b.harness().die(dut).pageProgrammed(b0, 4));
    }
    std::vector<std::string> skipped;
    for (const std::string& l : b.debugLines())
        if (l.rfind("Page Skip on", 0) == 0) skipped.push_back(l);
    // The exact match allows one line for the whole job: not one per socket, and none from verify.
    // It gives the logical block, as DUT 1 holds that page in chip block 1.
    EXPECT_EQ(skipped, std::vector<std::string>{"Page Skip on Blk = 0, Page = 5\n"});
}

}  // namespace
