// The SG table schemes on four simulated sockets through the standard algorithm: what each
// device holds after a job, and a second job on the same devices that reads the tables back.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/frames/BBMgr_SG_Table.h"
#include "tests/bbm/skip/sg_support.h"

using bench::BlockList;
using bench::SchemeBench;
using sgtest::AllAre;
using sgtest::Bad;
using sgtest::Partitions;
using sgtest::TableGeometry;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint32_t kMarkByte = 48;  // the schemes ask for the factory mark at spare byte 48

// Pattern image of the whole device with the mark byte of every page erased.
host::Image MarkSafe(const bench::Geometry& g) {
    Bytes bytes(std::size_t{g.blocks} * g.blockBytes());
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = host::Image::patternByte(11, i);
    for (std::size_t p = 0; p < std::size_t{g.blocks} * g.pagesPerBlock; ++p)
        bytes[p * g.pageBytes() + g.mainBytes + kMarkByte] = 0xFF;
    return host::Image::fromBytes(std::move(bytes));
}

bench::SchemeJob Job(std::uint32_t id, const bench::SocketLists& bad,
                     std::map<std::string, std::uint32_t> settings) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.geometry = TableGeometry();
    job.image = MarkSafe(job.geometry);
    job.bad = bad;
    job.settings = std::move(settings);
    job.tweak = [](host::HarnessConfig& cfg) { cfg.sim.device.bbmarkPos = 0x8000u | kMarkByte; };
    return job;
}

// The n-th (from 0) block at or after `from` that is not in the list.
std::uint32_t NthGood(const BlockList& bad, std::uint32_t n, std::uint32_t from = 0) {
    for (std::uint32_t b = from;; ++b) {
        bool isBad = false;
        for (std::uint32_t x : bad) isBad = isBad || x == b;
        if (!isBad && n-- == 0) return b;
    }
}

// The highest good block, and the next good one below it.
std::pair<std::uint32_t, std::uint32_t> TopGood(const BlockList& bad, std::uint32_t blocks) {
    std::vector<std::uint32_t> good;
    for (std::uint32_t b = blocks; b-- > 0 && good.size() < 2;)
        if (std::find(bad.begin(), bad.end(), b) == bad.end()) good.push_back(b);
    return {good[0], good[1]};
}

// First-generation pages as the target reads them.
Bytes SgHeader(std::uint32_t copy, std::uint32_t count, bool ecc) {
    Bytes p(2112, 0xFF);
    std::memset(p.data(), 0, 31);
    p[0] = 'B', p[1] = 'B', p[2] = 'T';
    p[8] = static_cast<std::uint8_t>(copy);
    p[13] = 0x02;
    p[16] = static_cast<std::uint8_t>(count);
    if (ecc)
        for (unsigned l = 0; l < 8; ++l) {
            const std::uint16_t c = sgtest::ParityByDefinition(&p[256 * l]);
            p[2048 + 2 * l] = static_cast<std::uint8_t>(c);
            p[2049 + 2 * l] = static_cast<std::uint8_t>(c >> 8);
        }
    return p;
}

Bytes SgMap(const BlockList& bad, bool ecc) {
    Bytes p(2112, 0xFF);
    for (std::uint32_t b : bad) p[b / 4] = static_cast<std::uint8_t>(p[b / 4] & ~(3u << (2 * (b % 4))));
    if (ecc)
        for (unsigned l = 0; l < 8; ++l) {
            const std::uint16_t c = sgtest::ParityByDefinition(&p[256 * l]);
            p[2048 + 2 * l] = static_cast<std::uint8_t>(c);
            p[2049 + 2 * l] = static_cast<std::uint8_t>(c >> 8);
        }
    return p;
}

const bench::SocketLists kBad = Bad({}, {63}, {5, 62, 63}, {17, 30});

TEST(SgBench, FirstGenerationTablesOnEachSocketsTopGoodBlocks) {
    for (std::uint32_t ecc : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "Hardware ECC " << ecc);
        bench::SchemeJob job = Job(227, kBad, {{"Hardware ECC", ecc}});
        if (ecc == 1) {  // the register path too, not only the engine
            job.fpgaVersion = 0x0008;
            job.fpgaRevision = 0;
        }
        SchemeBench b(job);
        ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
        EXPECT_TRUE(b.failReports().empty());
        for (unsigned s = 0; s < 4; ++s) {
            SCOPED_TRACE(testing::Message() << "DUT " << s);
            const auto [bbt0, bbt1] = TopGood(kBad[s], 64);
            const std::uint32_t n = static_cast<std::uint32_t>(kBad[s].size());
            EXPECT_EQ(b.page(s, bbt0, 0), SgHeader(0, n, ecc == 0));
            EXPECT_EQ(b.page(s, bbt0, 1), SgMap(kBad[s], ecc == 0));
            EXPECT_EQ(b.page(s, bbt1, 0), SgHeader(1, n, ecc == 0));
            EXPECT_EQ(b.page(s, bbt1, 1), SgMap(kBad[s], ecc == 0));
            for (std::uint32_t p : {2u, 3u}) {
                EXPECT_EQ(b.page(s, bbt0, p), b.imagePage(63, p));
                EXPECT_EQ(b.page(s, bbt1, p), b.imagePage(62, p));
            }
            // Image blocks 0-55 skip the bad blocks; 56-61 have no room and are not written.
            for (std::uint32_t l = 0; l < 56; ++l) EXPECT_EQ(b.holds(s, NthGood(kBad[s], l)), static_cast<int>(l));
            for (std::uint32_t l = 56; l < 62; ++l)
                for (std::uint32_t phys = 0; phys < 64; ++phys) ASSERT_NE(b.holds(s, phys), static_cast<int>(l));
        }
    }
}

TEST(SgBench, PartitionsSkipInsideEachAndAnOverflowFailsOnlyItsSocket) {
    // P1 0-19 (16 image blocks), P2 20-39 (18), P3 40-59 (16). DUT 2 has three bad blocks in P2.
    const std::vector<sgtest::Part> parts = {{0, 19, 16}, {20, 39, 18}, {40, 59, 16}};
    auto settings = Partitions(parts);
    settings["Hardware ECC"] = 0;
    const bench::SocketLists bad = Bad({}, {3, 63}, {21, 22, 23, 62, 63}, {19, 45});
    SchemeBench b(Job(244, bad, settings));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.failReports().size(), 1u);
    EXPECT_EQ(b.failReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(b.failReports()[0].mask, 0x04);
    EXPECT_TRUE(b.eventLogContains("Not enough blocks in partition 1 on DUT2 \n"));

    for (unsigned s : {0u, 1u, 3u}) {
        SCOPED_TRACE(testing::Message() << "DUT " << s);
        std::vector<int> want(64, bench::kErased);
        for (std::uint32_t x : bad[s]) want[x] = b.holds(s, x);  // factory-bad: as the sim keeps them
        for (const sgtest::Part& p : parts)
            for (std::uint32_t l = 0; l < p.length; ++l) want[NthGood(bad[s], l, p.start)] = static_cast<int>(p.start + l);
        const auto [bbt0, bbt1] = TopGood(bad[s], 64);
        want[bbt0] = bench::kOther;
        want[bbt1] = bench::kOther;
        EXPECT_EQ(b.contents(s), want);
        const std::uint32_t n = static_cast<std::uint32_t>(bad[s].size());
        EXPECT_EQ(b.page(s, bbt0, 0), SgHeader(0, n, true));
        EXPECT_EQ(b.page(s, bbt0, 1), SgMap(bad[s], true));
        EXPECT_EQ(b.page(s, bbt1, 0), SgHeader(1, n, true));
        EXPECT_EQ(b.page(s, bbt1, 1), SgMap(bad[s], true));
    }
    // The failed socket was left alone.
    for (std::uint32_t blk = 0; blk < 64; ++blk)
        if (std::find(bad[2].begin(), bad[2].end(), blk) == bad[2].end()) {
            EXPECT_TRUE(b.blockErased(2, blk)) << blk;
        }
}

// ---- second generation ------------------------------------------------------------------

std::map<std::string, std::uint32_t> V2Settings() {
    auto s = Partitions({{0, 29, 24}, {30, 55, 20}});
    // "Check BB Marker In DataFile" stays at its default: the BCH field of the table pages
    // covers the mark byte, but the tables are the scheme's pages, not image data.
    s["bad block detection"] = 2;
    return s;
}

void ExpectV2Tables(SchemeBench& b, const bench::SocketLists& bad, std::uint32_t tablePages) {
    for (unsigned s = 0; s < 4; ++s) {
        SCOPED_TRACE(testing::Message() << "DUT " << s);
        const auto [bbt0, bbt1] = TopGood(bad[s], 64);
        for (std::uint32_t blk : {bbt0, bbt1}) {
            for (std::uint32_t page = 0; page < 4; ++page) {
                const Bytes p = b.page(s, blk, page);
                if (page >= tablePages) {
                    EXPECT_EQ(p, b.imagePage(blk == bbt0 ? 63 : 62, page));
                    continue;
                }
                EXPECT_TRUE(sgtest::BchSyndromesZero(&p[0], &p[1024])) << blk << "/" << page;
                EXPECT_TRUE(sgtest::BchSyndromesZero(&p[1056], &p[2080])) << blk << "/" << page;
                EXPECT_EQ(p, b.page(s, blk, page % 2));
            }
            const Bytes h = b.page(s, blk, 0);
            EXPECT_EQ(Bytes(h.begin(), h.begin() + 4), (Bytes{'B', 'B', 'T', 0}));
            EXPECT_EQ(h[8], blk == bbt0 ? 0 : 1);
            EXPECT_EQ(h[12], 16);
            EXPECT_EQ(h[16], bad[s].size());
            const Bytes map = b.page(s, blk, 1), want = SgMap(bad[s], false);
            EXPECT_EQ(Bytes(map.begin(), map.begin() + 16), Bytes(want.begin(), want.begin() + 16));
        }
    }
}

TEST(SgBench, UnusedPartitionBetweenUsedOnesLeavesTheLaterDataInTheProgramList) {
    // Partition 1 used (0-99, 50 image blocks), 2 unused, 3 used (150-239, 30 image blocks).
    constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
    auto s = Partitions({{0, 99, 50}, {kUnused, kUnused, kUnused}, {150, 239, 30}});
    s["Check BB Marker In DataFile"] = 0;
    bench::SchemeJob job = Job(272, Bad({}, {}, {}, {}), s);
    job.geometry = TableGeometry(256);
    job.image = MarkSafe(job.geometry);
    SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(testing::Message() << "DUT " << dut);
        for (std::uint32_t blk = 0; blk < 50; ++blk) EXPECT_EQ(b.holds(dut, blk), static_cast<int>(blk));
        for (std::uint32_t blk = 150; blk < 180; ++blk) EXPECT_EQ(b.holds(dut, blk), static_cast<int>(blk));
        for (std::uint32_t blk : {50u, 149u, 180u, 253u}) EXPECT_TRUE(b.blockErased(dut, blk)) << blk;
    }
}

TEST(SgBench, SecondGenerationTablesCarryCheckingBchCodewords) {
    struct Case {
        std::uint32_t id;
        std::uint32_t tablePages;
    } cases[] = {{272, 4}, {303, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeBench b(Job(c.id, kBad, V2Settings()));
        ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
        EXPECT_TRUE(b.eventLogContains("Use BBMARK_DEFAULT BB mark style As error met"));
        ExpectV2Tables(b, kBad, c.tablePages);
    }
}

// A second-generation job on kBad; the tests program it once, change the devices, and power the
// same gang up again.
bench::SchemeJob V2Job(std::uint32_t id, std::vector<host::FailRule> rules = {}) {
    bench::SchemeJob j = Job(id, kBad, V2Settings());
    j.failRules = std::move(rules);
    return j;
}

// The device of a DUT as a new one: every block erased but the factory-bad ones.
void EraseGoodBlocks(SchemeBench& b, unsigned dut) {
    for (std::uint32_t blk = 0; blk < 64; ++blk)
        if (std::find(kBad[dut].begin(), kBad[dut].end(), blk) == kBad[dut].end())
            b.harness().die(dut).eraseBlock(blk);
}

TEST(SgBench, SecondJobTakesTheBadBlocksFromTheTables) {
    SchemeBench b(V2Job(272));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const std::vector<std::uint32_t> before = b.map(0);

    // A grown mark on DUT 0 (block 10) and a table entry on DUT 1 (block 40) that no mark shows.
    const std::uint32_t markColumn = 2048 + kMarkByte;
    b.harness().die(0).andWord(10, 0, markColumn, 0x00);
    const auto [top1, below1] = TopGood(kBad[1], 64);
    (void)below1;
    b.harness().die(1).andWord(top1, 1, 40 / 4, static_cast<std::uint16_t>(~(3u << (2 * (40 % 4)))));

    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    EXPECT_FALSE(b.eventLogContains("Fresh and Reprogram"));
    EXPECT_EQ(b.map(0), before);  // the grown mark is not taken
    std::vector<std::uint32_t> want1;
    for (std::uint32_t l = 0; l < 24; ++l) want1.push_back(NthGood(kBad[1], l));
    for (std::uint32_t l = 0; l < 20; ++l) want1.push_back(NthGood({40, 63}, l, 30));
    const std::vector<std::uint32_t> map1 = b.map(1);
    for (std::uint32_t l = 0; l < 24; ++l) EXPECT_EQ(map1[l], want1[l]) << l;
    for (std::uint32_t l = 30; l < 50; ++l) EXPECT_EQ(map1[l], want1[24 + l - 30]) << l;

    ASSERT_EQ(b.harness().erase().rc, 0u);
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.verify().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerDown().rc, 0u);
    bench::SocketLists now = kBad;
    now[1] = {40, 63};
    ExpectV2Tables(b, now, 4);
    EXPECT_EQ(b.holds(0, 10), 10);
}

TEST(SgBench, MixedGangFailsTheFreshSocket) {
    SchemeBench b(V2Job(303));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EraseGoodBlocks(b, 3);  // a new device in DUT 3
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.failReports().size(), 1u);
    EXPECT_EQ(b.failReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(b.failReports()[0].mask, 0x08);
    EXPECT_EQ(b.failReports()[0].address, 0x4242u);
    // The index of the last table page that gave a socket its table: DUT 2's map in block 61.
    EXPECT_TRUE(b.eventLogContains("Fresh and Reprogram devices are mixed 5"));
    ASSERT_EQ(b.harness().erase().rc, 0u);
    EXPECT_EQ(b.program().rc, 0u) << b.harness().last();
}

TEST(SgBench, FreshSocketKeptInAMixedGangIsPlacedAroundItsFactoryBadBlocks) {
    SchemeBench b(V2Job(272, {host::FailRule::keepSockets(AlgorithmTypes::READ)}));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EraseGoodBlocks(b, 3);
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.failReports().size(), 1u);
    EXPECT_EQ(b.failReports()[0].address, 0x4242u);
    ASSERT_EQ(b.harness().erase().rc, 0u);
    const std::vector<std::uint32_t> m3 = b.map(3);
    for (std::uint32_t l = 0; l < 24; ++l) EXPECT_EQ(m3[l], NthGood(kBad[3], l)) << l;
    for (std::uint32_t l = 30; l < 50; ++l) EXPECT_EQ(m3[l], NthGood(kBad[3], l - 30, 30)) << l;
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.verify().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.holds(3, 18), 17);
}

TEST(SgBench, MapOfOnePageLimitsTheDeviceSize) {
    for (std::uint32_t blocks : {8195u, 8196u}) {
        SCOPED_TRACE(blocks);
        bench::SchemeJob job;
        job.schemeId = 272;
        job.geometry = TableGeometry(blocks);
        job.geometry.imageBlocks = 4;
        job.settings = Partitions({{0, 29, 24}});
        SchemeBench b(job);
        const host::OpResult r = b.initialize();
        if (blocks == 8195) {
            EXPECT_FALSE(r.threw) << r;
            continue;
        }
        EXPECT_TRUE(r.threw);
        EXPECT_EQ(r.thrown.code, 553u);
        EXPECT_EQ(r.thrown.msg,
                  "Current only support BBT 1 page,Device block is 8196, page main area size is 2048\n");
    }
}

}  // namespace
