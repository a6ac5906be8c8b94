// "L5000 Multiple Partition style" (ID 117): the signature page and each socket's table page in
// the highest good block with their BCH parity, the four-in-a-row and no-table-block reports,
// bad blocks past the table, both buses and the refused geometries.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codes/Bch.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::Partitions;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kL5000 = 117;

Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

Bytes Bch(const std::uint8_t* d, std::size_t n) {
    Bytes p(7);
    codes::BchEncoder::NarrowSense(13, 0x201B, 4).Encode(d, n, codes::BchLayout{}, p.data(), 7);
    return p;
}

std::map<std::string, std::uint32_t> Layout() { return Partitions({{0, 499, 480}, {500, 1019, 400}}, "SMP Partition"); }

// A page of the table block: 0xFF, the given bytes, every sector's and the spare range's parity.
Bytes WithParity(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Bytes p(2112, 0xFF);
    for (const auto& [at, v] : bytes) p[at] = v;
    for (std::size_t k = 0; k < 4; ++k) {
        const Bytes e = Bch(&p[519 * k], 512);
        std::copy(e.begin(), e.end(), p.begin() + 519 * k + 512);
    }
    const Bytes e = Bch(&p[2076], 29);
    std::copy(e.begin(), e.end(), p.begin() + 2105);
    return p;
}

const Bytes kSigPage = WithParity({{3, 0x00}, {28, 0xBB}, {29, 0xBB}, {30, 0xAC}, {31, 0xAC}});

TEST(L5000Bbt, Registration) {
    EXPECT_TRUE(bench::Registered(kL5000, "L5000 Multiple Partition style", "..\\BBMgr_L5000_MPF_BBT"));
}

TEST(L5000Bbt, ParityOfTheSignaturePageIsTheFixedCodes) {
    EXPECT_EQ(Sub(kSigPage, 512, 7), Bytes({0x9E, 0x4B, 0x78, 0x80, 0x5E, 0x19, 0xA0}));
    for (std::size_t k = 1; k < 4; ++k)
        EXPECT_EQ(Sub(kSigPage, 519 * k + 512, 7), Bytes({0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80})) << k;
    EXPECT_EQ(Sub(kSigPage, 2105, 7), Bytes({0x13, 0x42, 0xA4, 0x88, 0xA1, 0x01, 0xD0}));
    const Bytes zeros(512, 0x00);
    EXPECT_EQ(Bch(zeros.data(), 512), Bytes(7, 0x00));
    // The code's generator: the product of the minimal polynomials of alpha, alpha^3, alpha^5
    // and alpha^7.
    const std::vector<std::uint8_t>& g = codes::BchEncoder::NarrowSense(13, 0x201B, 4).Generator();
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < g.size(); ++i) bits |= std::uint64_t{g[i]} << i;
    EXPECT_EQ(bits, 0x14523043AB86ABull);
}

TEST(L5000Bbt, BenchWritesBothPagesOnEachSocketsTopGoodBlock) {
    bench::SchemeJob job;
    job.schemeId = kL5000;
    job.geometry = bench::LargePage();
    job.geometry.pagesPerBlock = 3;
    job.bad = {{}, {10, 256}, {1022, 1023}, {5}};
    job.settings = Layout();
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const Bytes sig = {0xBB, 0xBB, 0xAC, 0xAC};
    struct Where {
        unsigned dut;
        std::uint32_t block;
        Bytes table;
    };
    const Where where[] = {
        {0, 1023, WithParity({{2084, 0xBB}, {2085, 0xBB}, {2086, 0xAC}, {2087, 0xAC}})},
        {1, 1023, WithParity({{2084, 0xBB}, {2085, 0xBB}, {2086, 0xAC}, {2087, 0xAC}, {21, 0x3F}, {520, 0x3F}})},
        {2, 1021, WithParity({{2084, 0xBB}, {2085, 0xBB}, {2086, 0xAC}, {2087, 0xAC}, {2066, 0x3F}, {2068, 0x3F}})},
    };
    for (const Where& w : where) {
        EXPECT_EQ(b.map(w.dut)[1023], w.block) << w.dut;
        EXPECT_EQ(b.page(w.dut, w.block, 0), kSigPage) << w.dut;
        EXPECT_EQ(b.page(w.dut, w.block, 1), w.table) << w.dut;
        EXPECT_EQ(Sub(w.table, 2105, 7), Bytes({0x80, 0x1E, 0x86, 0xEC, 0x1F, 0x84, 0x90})) << w.dut;
        EXPECT_EQ(b.page(w.dut, w.block, 2), b.imagePage(1023, 2)) << w.dut;
    }
    EXPECT_EQ(b.holds(3, 6), 5);
    EXPECT_TRUE(b.scheme()->HasSpecialBBmark());
}

TEST(L5000Bbt, FourBadBlocksInARow) {
    struct Case {
        bench::BlockList bad;
        bool reported;
    };
    const Case cases[] = {{{5, 6, 7, 8}, true}, {{5, 6, 7, 9}, false}, {{1, 5, 6, 7, 8, 9}, true}, {{5}, false}};
    for (const Case& c : cases) {
        SchemeUnit u(kL5000, bench::LargePage(), Layout(), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        EXPECT_FALSE(u.powerUp({{}, c.bad, {}, {}})) << c.bad.size();
        EXPECT_EQ(u.harness().eventLogContains("There are 4 bad blocks straight on SKT 3 \n"), c.reported) << c.bad.size();
        EXPECT_EQ(u.failReports().size(), c.reported ? 1u : 0u) << c.bad.size();
    }
    // The host stopping on the report ends the power-up before any mapping.
    SchemeUnit stop(kL5000, bench::LargePage(), Layout(), 0x0F, {host::FailRule::answerAt(1, false)});
    EXPECT_TRUE(stop.powerUp({{}, {5, 6, 7, 8}, {}, {}}));
}

TEST(L5000Bbt, TableBlockBelowTheLastFourIsReported) {
    SchemeUnit u(kL5000, bench::LargePage(), Layout(), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{1022, 1023}, {1020, 1021, 1022, 1023}, {}, {1019, 1020, 1021, 1022, 1023}});
    EXPECT_EQ(u.translate(1023)[0], 1021u);
    EXPECT_EQ(u.translate(1023)[1], 1019u);
    EXPECT_EQ(u.translate(1023)[2], 1023u);
    EXPECT_EQ(u.translate(1023)[3], 1018u);
    std::vector<std::string> lines;
    for (const std::string& l : u.eventLog())
        if (l.find("There is no block for the bad block table") != std::string::npos) lines.push_back(l);
    // One line per step below the last four: once on DUT 1 (SKT 3), twice on DUT 3 (SKT 1).
    EXPECT_EQ(lines, (std::vector<std::string>{"There is no block for the bad block table on SKT 3. \n",
                                               "There is no block for the bad block table on SKT 1. \n",
                                               "There is no block for the bad block table on SKT 1. \n"}));
}

TEST(L5000Bbt, BadBlockPastTheTableFailsItsSocket) {
    SchemeUnit u(kL5000, bench::LargePage(2048), Partitions({{0, 2039, 2000}}, "SMP Partition"), 0x0F,
                 {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{1023, 1024}, {}, {}, {}});
    EXPECT_TRUE(u.harness().eventLogContains("Bad block 1024 on SKT 4 lies beyond the bad block table \n"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
    EXPECT_EQ(u.pageData(2047, 1).bytes[0][2068], 0x3F);
}

TEST(L5000Bbt, SixteenBitPagesAreStoredPairSwapped) {
    bench::Geometry g = bench::LargePage();
    g.busWidth = 16;
    g.mainBytes = 1024;
    g.spareBytes = 32;
    SchemeUnit u(kL5000, g, Layout());
    u.powerUp({{}, {}, {10}, {}});
    Bytes sig = kSigPage;
    codes::SwapBytePairs(sig.data(), sig.size());
    EXPECT_EQ(u.pageData(1023, 0).bytes[0], sig);
    EXPECT_EQ(sig[2], 0x00);
    EXPECT_EQ(Sub(sig, 28, 4), Bytes({0xBB, 0xBB, 0xAC, 0xAC}));
    Bytes table = WithParity({{2084, 0xBB}, {2085, 0xBB}, {2086, 0xAC}, {2087, 0xAC}, {21, 0x3F}});
    codes::SwapBytePairs(table.data(), table.size());
    EXPECT_EQ(u.pageData(1023, 1).bytes[2], table);
}

TEST(L5000Bbt, RefusesOtherPageSizes) {
    for (const bench::Geometry& g : {bench::Geometry{}, bench::LargePage(1024)}) {
        bench::Geometry h = g;
        if (g.mainBytes == 2048) h.spareBytes = 128;
        const host::HostThrow t = Caught([&] { SchemeUnit u(kL5000, h, Layout()); });
        EXPECT_EQ(t.code, 553u) << h.mainBytes;
        EXPECT_EQ(t.msg, "Bad block manager supports only 2048 + 64 byte pages.") << h.mainBytes;
    }
}

}  // namespace
