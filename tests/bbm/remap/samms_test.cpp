// "Samsung Windows CE style" (ID 16): the BBFI table on the socket's last good block (served on
// the logical block its translation names), replacements counted down from below it, the image
// shifted by one page (across the host's windows), the page code at spare 8-10, and the devices
// whose table cannot be built.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "bbm/remap/BBMgr_SamMS.h"
#include "tests/bbm/remap/xsr_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using xsrtest::In;

constexpr std::uint32_t kPages = 8;

Geometry Dev(std::uint32_t blocks = 512, std::uint32_t maxBad = 6) {
    Geometry g = xsrtest::Device(blocks, 512, 16, 8, kPages);
    g.maxBad = maxBad;
    return g;
}

struct Table {
    std::uint32_t bbfi = 0, count = 0;
    bool fails = false;
    Bytes bytes;  // pages 1 .. P - 1 of the table block
    std::map<std::uint32_t, std::uint32_t> repl;
};

// The table of one socket from the rule, in 16-bit units of the page bytes.
Table Build(const bench::BlockList& bad, const Geometry& g, const Bytes& spare0) {
    Table t;
    const std::uint32_t pageBytes = g.pageBytes(), w = g.mainBytes * g.wordBytes() / 2,
                        s = g.spareBytes * g.wordBytes() / 2, max = g.maxBad;
    t.bytes.assign((kPages - 1) * pageBytes, 0xFF);
    std::int64_t b = g.blocks - 1;
    while (b > std::int64_t{g.blocks} - 2 - max && In(bad, static_cast<std::uint32_t>(b))) {
        ++t.count;
        --b;
    }
    t.bbfi = static_cast<std::uint32_t>(b);
    if (t.count >= max) {
        t.fails = true;
        return t;
    }
    std::uint32_t k = t.bbfi - 1;
    for (std::uint32_t n = 0; n < g.blocks; ++n) {
        std::uint32_t v = 0xFFFF;
        if (In(bad, n)) {
            ++t.count;
            while (In(bad, k) && t.count <= max) {
                ++t.count;
                --k;
            }
            v = k--;
            t.repl[n] = v;
        }
        const std::uint32_t at = 2 * (1 + n + s * ((n + 1) / w));
        t.bytes[at] = static_cast<std::uint8_t>(v);
        t.bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
        if ((n + 2) % w == 0) {
            std::uint8_t* pg = &t.bytes[((n + 1) / w) * pageBytes];
            std::copy(spare0.begin(), spare0.end(), pg + 512);
            codes::make_ecc_512(pg);
            std::copy(codes::ecc_gen, codes::ecc_gen + 3, pg + 512 + 8);
        }
    }
    if (t.count >= max) t.fails = true;
    t.bytes[0] = static_cast<std::uint8_t>(t.count);
    t.bytes[1] = static_cast<std::uint8_t>(t.count >> 8);
    return t;
}

TEST(SamMS, Registration) {
    EXPECT_TRUE(bench::Registered(16, "Samsung Windows CE style", "..\\BBMgr_SamMS"));
}

TEST(SamMS, NoBadBlockTableOnTheLastBlockAndTheMarkOffsetStaysZero) {
    SchemeUnit u(16, Dev());
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    EXPECT_EQ(u->GetBadBlockMarkOffset(), 0u);
    const std::uint32_t tableBlk = 512 - 6 - 1;
    EXPECT_EQ(u->NumBlocksProgGet(), 506u);
    EXPECT_EQ(u.translate(tableBlk)[0], 511u);
    EXPECT_EQ(u.translate(7)[3], 7u);
    const SchemeUnit::PageData p0 = u.pageData(tableBlk, 0);
    EXPECT_EQ(p0.mode, BadBlockMgr::DATA_PER_DUT);
    const SchemeUnit::PageData p1 = u.pageData(tableBlk, 1);
    EXPECT_EQ(p1.bytes[0][0], 0) << "count";
    EXPECT_EQ(p1.bytes[0][2], 0xFF);
    // Page 0 of the table is full (the count and 255 entries): its spare and code are written;
    // page 2 of the table holds one entry and keeps FF.
    const Bytes spare(p1.bytes[0].begin() + 512, p1.bytes[0].end());
    codes::make_ecc_512(p1.bytes[0].data());
    EXPECT_EQ(Bytes(spare.begin() + 8, spare.begin() + 11), Bytes(codes::ecc_gen, codes::ecc_gen + 3));
    EXPECT_EQ(u.pageData(tableBlk, 3).bytes[0][512 + 8], 0xFF);
}

TEST(SamMS, ReplacementsFromBelowTheTableBlockAndABadLastBlock) {
    SchemeUnit u(16, Dev());
    // DUT 1: the last block bad, so its table moves to 510 and logical 505 goes there.
    ASSERT_FALSE(u.powerUp({{5, 9}, {10, 511}, {509, 20}, {}}));
    auto* m = static_cast<BBMgr_SamMS*>(u.get());
    EXPECT_EQ(u.translate(505)[1], 510u);
    EXPECT_EQ(u.translate(5)[0], 510u);
    EXPECT_EQ(u.translate(9)[0], 509u);
    EXPECT_EQ(u.translate(10)[1], 509u);
    // DUT 2: the candidate 510 is good, then 509 (bad) is passed over.
    EXPECT_EQ(u.translate(20)[2], 510u);
    EXPECT_EQ(m->m_rec[1].bbfi_blk, 510u);
    EXPECT_EQ(m->m_rec[1].bad_count, 3u) << "the top bad block counts twice";
    EXPECT_EQ(u.pageData(505, 1).bytes[1][0], 3);
}

TEST(SamMS, TooManyBadBlocksFailTheSocket) {
    for (bool answer : {false, true}) {
        SchemeUnit u(16, Dev(512, 3), {}, 0x0F, {host::FailRule::answerAt(1, answer)});
        EXPECT_EQ(u.powerUp({{}, {}, {}, {2, 3, 4}}), !answer);
        EXPECT_TRUE(u.harness().eventLogContains("Number of bad blocks exceeds maximum on dut1"));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x08);
    }
}

struct Refusal {
    const char* label;
    Geometry g;
    const char* msg;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.label; }

class SamMSRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SamMSRefusal, Initialize) {
    const host::HostThrow t = bench::Caught([&] { SchemeUnit u(16, GetParam().g); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, GetParam().msg);
    EXPECT_EQ(t.file, "..\\BBMgr_SamMS");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SamMSRefusal,
    ::testing::Values(
        // 256 entries a page, 7 table pages: 1791 blocks fit, 1792 do not.
        Refusal{"EntriesPastTheBlock", Dev(1792), "BBFI table exceeds the table block."},
        Refusal{"BlocksPast16Bits",
                [] { Geometry g = bench::LargePage(0xFFFF); g.pagesPerBlock = 64; g.imageBlocks = 4; return g; }(),
                "Too many blocks for 16-bit BBFI entries."}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(SamMS, LargestDeviceThatFits) {
    SchemeUnit u(16, Dev(1791));
    EXPECT_EQ(u->NumBlocksProgGet(), 1785u);
}

TEST(SamMS, FourSocketsByteExactAcrossWindows) {
    bench::SchemeJob job;
    job.schemeId = 16;
    job.geometry = Dev();
    job.bad = {{}, {5, 511}, {3, 509, 510}, {100, 200, 300}};
    job.tweak = [](host::HarnessConfig& c) { c.windowBlocks = 7; };
    bench::SchemeBench b(job);
    const host::OpResult r = b.run();
    ASSERT_EQ(r.rc, 0u) << r;
    EXPECT_TRUE(b.failReports().empty());
    const Geometry& g = b.job().geometry;
    const Bytes first = b.imagePage(0, 0);
    const Bytes spare0(first.begin() + 512, first.end());
    const std::uint32_t tableBlk = g.blocks - g.maxBad - 1;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const Table t = Build(job.bad[dut], g, spare0);
        ASSERT_FALSE(t.fails);
        EXPECT_EQ(b.page(dut, t.bbfi, 0), first);
        for (std::uint32_t p = 1; p < kPages; ++p)
            ASSERT_EQ(b.page(dut, t.bbfi, p),
                      Bytes(t.bytes.begin() + (p - 1) * g.pageBytes(), t.bytes.begin() + p * g.pageBytes()))
                << "table page " << p;
        for (std::uint32_t blk = 0; blk < tableBlk; ++blk) {
            const std::uint32_t phys = t.repl.count(blk) ? t.repl.at(blk) : blk;
            for (std::uint32_t p = 0; p < kPages; ++p) {
                const Bytes want = p + 1 < kPages ? b.imagePage(blk, p + 1) : b.imagePage(blk + 1, 0);
                ASSERT_EQ(b.page(dut, phys, p), want) << "logical " << blk << " page " << p;
            }
        }
    }
}

}  // namespace
