// The SG table V2 schemes (IDs 272, 303, 309, 314) on the scheme object alone: table pages with
// the BCH code, the size check, the program-list gaps and the table read-back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "bbm/frames/BBMgr_SG_Table.h"
#include "tests/bbm/skip/sg_support.h"

using bench::Caught;
using bench::SchemeUnit;
using sgtest::AllAre;
using sgtest::Build;
using sgtest::LE32;
using sgtest::Partitions;
using sgtest::TableGeometry;

namespace {

const std::uint32_t N = ~0u;

// P1 blocks 0-19 for 16 image blocks, P2 blocks 24-39 for 10.
std::map<std::string, std::uint32_t> TwoPartitions() {
    return Partitions({{0, 19, 16}, {24, 39, 10}});
}

std::vector<std::uint8_t> Chunk(const std::vector<std::uint8_t>& page, std::size_t at,
                                std::size_t n) {
    return std::vector<std::uint8_t>(page.begin() + at, page.begin() + at + n);
}

// A page of the BCH layout: both chunks check with zero syndromes, chunk 1 is all FF and carries
// the known ECC of such a chunk.
void ExpectBchPage(const std::vector<std::uint8_t>& p) {
    ASSERT_EQ(p.size(), 2112u);
    EXPECT_TRUE(sgtest::BchSyndromesZero(&p[0], &p[1024]));
    EXPECT_TRUE(sgtest::BchSyndromesZero(&p[1056], &p[2080]));
    EXPECT_TRUE(AllAre(p, 1056, 2080, 0xFF));
    EXPECT_EQ(Chunk(p, 2080, 32), sgtest::FfChunkEcc());
}

TEST(SgV2, Id272WritesBchTablesIntoPagesZeroToThree) {
    SchemeUnit u(272, TableGeometry(), TwoPartitions());
    const bench::SocketLists bad = sgtest::Bad({}, {63}, {5, 62, 63}, {30});
    ASSERT_FALSE(u.powerUp(bad));
    const std::array<std::uint32_t, 4> bbt0 = {63, 62, 61, 63}, bbt1 = {62, 61, 60, 62};
    EXPECT_EQ(u.translate(63), bbt0);
    EXPECT_EQ(u.translate(62), bbt1);

    const std::uint32_t counts[4] = {0, 1, 3, 1};
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        const std::uint32_t blk = 63 - copy;
        for (std::uint32_t page = 0; page < 4; ++page) {
            const auto d = u.pageData(blk, page);
            ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT) << blk << "/" << page;
            for (unsigned s = 0; s < 4; ++s) {
                SCOPED_TRACE(testing::Message() << "block " << blk << " page " << page << " DUT " << s);
                const std::vector<std::uint8_t>& p = d.bytes[s];
                ExpectBchPage(p);
                if (page % 2 == 0) {
                    std::vector<std::uint8_t> want(64, 0x00);
                    want[0] = 'B', want[1] = 'B', want[2] = 'T';
                    want[8] = static_cast<std::uint8_t>(copy);
                    want[12] = 64 / 4;
                    want[16] = static_cast<std::uint8_t>(counts[s]);
                    EXPECT_EQ(Chunk(p, 0, 64), want);
                    EXPECT_TRUE(AllAre(p, 64, 1024, 0xFF));
                } else {
                    EXPECT_TRUE(AllAre(p, 16, 1024, 0xFF));
                }
            }
            if (page % 2 == 1) {
                EXPECT_TRUE(AllAre(d.bytes[0], 0, 16, 0xFF));
                EXPECT_EQ(d.bytes[1][15], 0x3F);
                EXPECT_EQ(d.bytes[2][1], 0xF3);
                EXPECT_EQ(d.bytes[2][15], 0x0F);
                EXPECT_EQ(d.bytes[3][7], 0xCF);
            }
        }
    }
    // The checker is not vacuous: one flipped bit breaks the codeword.
    auto p = u.pageData(63, 1).bytes[2];
    p[100] ^= 0x10;
    EXPECT_FALSE(sgtest::BchSyndromesZero(&p[0], &p[1024]));
}

TEST(SgV2, WhichPagesOfTheTableBlocksComeFromTheTable) {
    enum Kind { Table, Image, Nothing };
    struct Case {
        std::uint32_t id;
        Kind pages[4];
    } cases[] = {
        {272, {Table, Table, Table, Table}},
        {303, {Table, Table, Image, Image}},
        {309, {Image, Image, Image, Image}},      // the top good block, from the image
        {314, {Nothing, Nothing, Nothing, Nothing}},  // outside every partition: no block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeUnit u(c.id, TableGeometry(), TwoPartitions());
        ASSERT_FALSE(u.powerUp(bench::SocketLists{}));
        for (std::uint32_t page = 0; page < 4; ++page) {
            SCOPED_TRACE(page);
            const auto d = u.pageData(63, page);
            switch (c.pages[page]) {
                case Table:
                    EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
                    for (unsigned s = 0; s < 4; ++s) {
                        const std::vector<std::uint8_t> tag(d.bytes[s].begin(), d.bytes[s].begin() + 4);
                        EXPECT_EQ(tag == std::vector<std::uint8_t>({'B', 'B', 'T', 0}), page % 2 == 0);
                        EXPECT_EQ(d.bytes[s], u.pageData(63, page % 2).bytes[s]);
                    }
                    break;
                case Image:
                    EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
                    EXPECT_EQ(d.bytes[0], u.harness().imagePage(63, page));
                    break;
                case Nothing:
                    for (unsigned s = 0; s < 4; ++s) EXPECT_FALSE(d.present[s]);
                    break;
            }
        }
    }
}

TEST(SgV2, LargeDeviceHeaderAndMapBeforeTheFirstEccField) {
    SchemeUnit u(303, TableGeometry(), TwoPartitions());
    bench::Geometry g = TableGeometry(4096);
    g.imageBlocks = 8;
    BadBlockMgr* m = Build(u, 303, g);
    ASSERT_NE(m, nullptr);
    m->Initialize();
    m->NewDevicesNotify();
    m->ReportBadBlock(0x02, 4095);
    m->ReportBadBlock(0x01, 4092);
    ASSERT_FALSE(m->BadBlocksReadNotify());
    std::uint32_t phys[4];
    m->BlockNumTranslate(4095, phys);
    EXPECT_EQ(phys[0], 4095u);
    EXPECT_EQ(phys[1], 4094u);
    auto* t = static_cast<BBMgr_SG_Table*>(m);
    const std::vector<std::uint8_t> header(t->TablePage(1, 0), t->TablePage(1, 0) + 2112);
    const std::vector<std::uint8_t> map(t->TablePage(1, 1), t->TablePage(1, 1) + 2112);
    EXPECT_EQ(LE32(header, 12), 0x400u);  // 00 04 00 00
    EXPECT_EQ(map[1023], 0x3F);           // block 4095, last map byte, ahead of the ECC
    EXPECT_TRUE(AllAre(map, 0, 1023, 0xFF));
    ExpectBchPage(map);
    const std::vector<std::uint8_t> map0(t->TablePage(0, 1), t->TablePage(0, 1) + 2112);
    EXPECT_EQ(map0[1023], 0xFC);  // block 4092 on DUT 0
    BadBlockMgr::DeleteObj(m);
}

TEST(SgV2, MapLimitOfOnePage) {
    struct Case {
        std::uint32_t id;
        std::uint32_t blocks;
        std::uint16_t line;  // 0: passes
    } cases[] = {{272, 8195, 0}, {272, 8196, 640}, {303, 8196, 639},
                 {309, 8196, 644}, {314, 8195, 0}, {314, 8196, 293}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " with " << c.blocks << " blocks");
        SchemeUnit u(c.id, TableGeometry(), TwoPartitions());
        bench::Geometry g = TableGeometry(c.blocks);
        g.imageBlocks = 8;
        BadBlockMgr* m = Build(u, c.id, g);
        ASSERT_NE(m, nullptr);
        const host::HostThrow t = Caught([&] { m->Initialize(); });
        BadBlockMgr::DeleteObj(m);
        const std::string line = "Current only support BBT 1 page,Device block is " +
                                 std::to_string(c.blocks) + ", page main area size is 2048\n";
        if (c.line == 0) {
            EXPECT_EQ(t.code, 0u) << t.msg;
            continue;
        }
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, line);
        EXPECT_EQ(t.line, c.line);
        EXPECT_EQ(u.eventLog().back(), line);
    }
}

TEST(SgV2, ProgramListLeavesOutPartitionTailsGapsAndTheEnd) {
    struct Case {
        std::uint32_t id;
        std::vector<sgtest::Part> parts;
        std::set<std::uint32_t> enabled;
        std::uint32_t blocks = 64;
    };
    auto range = [](std::uint32_t a, std::uint32_t b, std::set<std::uint32_t> s = {}) {
        for (std::uint32_t x = a; x < b; ++x) s.insert(x);
        return s;
    };
    const auto two = range(24, 34, range(0, 16));
    const std::vector<Case> table = {
        {272, {{0, 19, 16}, {24, 39, 10}}, range(62, 64, two)},
        {303, {{0, 19, 16}, {24, 39, 10}}, range(62, 64, two)},
        {309, {{0, 19, 16}, {24, 39, 10}}, two},
        {314, {{0, 19, 16}, {24, 39, 10}}, two},
        {314, {{2, 19, 10}}, range(2, 12)},  // the gap below the first partition too
        {314, {{0, 63, 64}}, range(0, 64)},
        // An unused partition between used ones: the tail rule waits for the last used one.
        {272, {{0, 99, 50}, {N, N, N}, {150, 239, 30}}, range(254, 256, range(150, 180, range(0, 50))), 256},
        {314, {{0, 99, 50}, {N, N, N}, {150, 239, 30}}, range(150, 180, range(0, 50)), 256},
        // Data out of order or past the device are accepted here and disable nothing there.
        {314, {{0, 19, 20}, {10, 29, 10}}, range(0, 20)},
        {314, {{0, 63, 70}}, range(0, 64)},
        // Used 1, 2, 4 around an unused 3: exactly their data stay.
        {314, {{0, 19, 10}, {20, 39, 10}, {N, N, N}, {60, 79, 10}}, range(60, 70, range(20, 30, range(0, 10))), 128},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.id);
        SchemeUnit u(c.id, TableGeometry(c.blocks), Partitions(c.parts));
        for (std::uint32_t b = 0; b < c.blocks; ++b)
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), c.enabled.count(b) == 1) << b;
    }
}

TEST(SgV2, Id314MapsPartitionsOnlyAndHasNoTable) {
    SchemeUnit u(314, TableGeometry(), TwoPartitions());
    ASSERT_FALSE(u.powerUp(sgtest::Bad({}, {2}, {}, {25})));
    const std::array<std::uint32_t, 4> l2 = {2, 3, 2, 2}, l25 = {25, 25, 25, 26}, none = {N, N, N, N};
    EXPECT_EQ(u.translate(2), l2);
    EXPECT_EQ(u.translate(25), l25);
    EXPECT_EQ(u.translate(63), none);
    EXPECT_EQ(u->BB_QueryStyle(), BBMARK_DEFAULT);
}

// ---- read-back ------------------------------------------------------------------------------

// What the scan reads: (DUT, block, page) -> page bytes; everything else is erased.
struct Device {
    std::map<std::tuple<unsigned, std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> pages;

    // A table as a first programming left it: header page 0, map page 1 (no ECC needed here:
    // the reader looks at the map bytes only).
    void table(unsigned dut, std::uint32_t block, const std::vector<std::uint32_t>& bad,
               std::uint32_t devBlocks = 64, const char* tag = "BBT") {
        std::vector<std::uint8_t> h(2112, 0xFF), m(2112, 0xFF);
        std::memset(h.data(), 0, 64);
        std::memcpy(h.data(), tag, 3);
        h[12] = static_cast<std::uint8_t>(devBlocks / 4);
        h[13] = static_cast<std::uint8_t>(devBlocks / 4 >> 8);
        for (std::uint32_t b : bad) {
            std::size_t at = b / 4;
            if (at >= 1024) at += 32;  // the BCH layout's first ECC field
            m[at] = static_cast<std::uint8_t>(m[at] & ~(3u << (2 * (b % 4))));
        }
        pages[{dut, block, 0}] = h;
        pages[{dut, block, 1}] = m;
    }
};

struct ScanResult {
    int answer;
    std::vector<std::uint8_t> table;
    std::set<std::uint32_t> blocksRead;
};

// The table scan as the algorithm drives it (8-bit device: one byte per 16-bit entry).
ScanResult Scan(BadBlockMgr* m, const Device& dev, std::uint32_t devBlocks = 64) {
    ScanResult r;
    m->BB_InitialHandleBBMark();
    std::vector<std::vector<std::uint16_t>> bufs(4, std::vector<std::uint16_t>(2112));
    std::uint16_t* ptrs[4] = {bufs[0].data(), bufs[1].data(), bufs[2].data(), bufs[3].data()};
    for (int i = 0; i < m->BB_TableGetNumPages(); ++i) {
        int blk = 0, page = 0;
        if (m->BB_TableQueryPage(i, blk, page) == 0) break;
        r.blocksRead.insert(static_cast<std::uint32_t>(blk));
        for (unsigned s = 0; s < 4; ++s) {
            auto it = dev.pages.find({s, static_cast<std::uint32_t>(blk), static_cast<std::uint32_t>(page)});
            for (std::size_t k = 0; k < 2112; ++k)
                bufs[s][k] = static_cast<std::uint16_t>(0xFF00 | (it == dev.pages.end() ? 0xFF : it->second[k]));
        }
        if (m->BB_TableAnalyzeResult(i, ptrs) == 0) break;
    }
    r.table.assign(devBlocks, 0xAA);
    r.answer = m->BB_GetBadBlockInfo(r.table.data());
    return r;
}

std::vector<std::uint32_t> Listed(BadBlockMgr* m, unsigned s) {
    std::uint32_t* t = nullptr;
    const std::uint32_t n = m->GetBadBlockTable(s, &t);
    return std::vector<std::uint32_t>(t, t + n);
}

TEST(SgV2, ReadBackFindsTablesBelowBadTopBlocks) {
    SchemeUnit u(272, TableGeometry(), TwoPartitions());
    EXPECT_EQ(u->BB_QueryStyle(), BBMARK_TABLE);
    Device dev;
    dev.table(0, 63, {5});
    dev.table(1, 63, {10, 11});
    dev.table(2, 61, {7, 62, 63});  // the writer went below the two bad top blocks
    dev.table(3, 62, {63});
    const ScanResult r = Scan(u.get(), dev);
    EXPECT_EQ(r.answer, 1);
    EXPECT_TRUE(u.failReports().empty());
    std::vector<std::uint8_t> want(64, 0);
    want[5] = 0x01, want[10] = 0x02, want[11] = 0x02, want[7] = 0x04, want[62] = 0x04;
    want[63] = 0x0C;
    EXPECT_EQ(r.table, want);
    // A table entry is honoured and a mark the table does not list is not.
    ASSERT_FALSE(u.powerUp(sgtest::Bad({5, 9}, {10, 11}, {7, 62, 63}, {63})));
    EXPECT_EQ(Listed(u.get(), 0), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(Listed(u.get(), 2), (std::vector<std::uint32_t>{7, 62, 63}));
    const std::array<std::uint32_t, 4> top = {63, 63, 61, 62};
    EXPECT_EQ(u.translate(63), top);
    // The next power-up without a scan takes the marks again.
    u->BB_InitialHandleBBMark();
    ASSERT_FALSE(u.powerUp(sgtest::Bad({5, 9}, {}, {}, {})));
    EXPECT_EQ(Listed(u.get(), 0), (std::vector<std::uint32_t>{5, 9}));
}

TEST(SgV2, ReadBackRejectsPagesThatAreNoTable) {
    SchemeUnit u(303, TableGeometry(), TwoPartitions());
    Device dev;
    dev.table(0, 63, {5}, 64, "BBX");
    dev.pages[{1, 63, 0}] = std::vector<std::uint8_t>(2112, 0x00);  // header zeros, no tag
    const ScanResult r = Scan(u.get(), dev);
    EXPECT_EQ(r.answer, 0);
    EXPECT_TRUE(u.failReports().empty());
    // A fresh gang reads down to where the tables could be: the maximum bad blocks plus two.
    EXPECT_EQ(r.blocksRead.size(), 10u);
    EXPECT_EQ(*r.blocksRead.begin(), 54u);
}

TEST(SgV2, MixedGangReportsFreshSockets) {
    struct Case {
        const char* what;
        std::function<void(Device&)> setup;
        std::uint8_t fresh;
        const char* line;
    } cases[] = {
        {"tables in the last block",
         [](Device& d) {
             d.table(0, 63, {5});
             d.table(1, 63, {});
         },
         0x0C, "Fresh and Reprogram devices are mixed 1"},
        {"last table found one block lower",
         [](Device& d) {
             d.table(0, 63, {5});
             d.table(3, 62, {63});
         },
         0x06, "Fresh and Reprogram devices are mixed 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(272, TableGeometry(), TwoPartitions());
        Device dev;
        c.setup(dev);
        const ScanResult r = Scan(u.get(), dev);
        EXPECT_EQ(r.answer, 1);  // the host took the fresh sockets out
        std::uint8_t reported = 0;
        for (const host::FailReport& f : u.failReports()) {
            EXPECT_EQ(f.op, AlgorithmTypes::READ);
            EXPECT_EQ(f.address, 0x4242u);
            EXPECT_EQ(f.value, 1u);
            reported = static_cast<std::uint8_t>(reported | f.mask);
        }
        EXPECT_EQ(reported, c.fresh);
        EXPECT_EQ(std::count(u.eventLog().begin(), u.eventLog().end(), std::string(c.line)), 2);
    }
}

TEST(SgV2, FreshSocketKeptInAMixedGangTakesItsFactoryMarks) {
    SchemeUnit u(272, TableGeometry(), TwoPartitions(), 0x0F, {host::FailRule::keepSockets()});
    Device dev;
    dev.table(0, 63, {5});
    dev.table(1, 63, {});
    dev.table(2, 63, {});
    const ScanResult r = Scan(u.get(), dev);
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x08);
    EXPECT_EQ(r.answer, 0);  // the marks must be read for DUT 3
    // The marks read then: the algorithm's table keeps DUT 3's and takes the others' tables.
    std::vector<std::uint8_t> marks(64, 0);
    marks[9] = 0x01;   // a grown mark on DUT 0
    marks[7] = 0x08;   // DUT 3's factory mark
    marks[63] = 0x07;  // the table blocks' spare bytes read as marks
    ASSERT_EQ(u->ReportBackBadBlock(marks.data()), 0);
    std::vector<std::uint8_t> want(64, 0);
    want[5] = 0x01, want[7] = 0x08;
    EXPECT_EQ(marks, want);
    // The marks read then: DUT 3's are its bad blocks; the others keep their tables.
    ASSERT_FALSE(u.powerUp(sgtest::Bad({5, 9}, {12}, {}, {7, 40})));
    EXPECT_EQ(Listed(u.get(), 0), (std::vector<std::uint32_t>{5}));
    EXPECT_TRUE(Listed(u.get(), 1).empty());
    EXPECT_EQ(Listed(u.get(), 3), (std::vector<std::uint32_t>{7, 40}));
    EXPECT_EQ(u.translate(7)[3], 8u);
}

TEST(SgV2, SocketsOutsideTheJobAreNotLookedAt) {
    SchemeUnit u(272, TableGeometry(), TwoPartitions(), 0x07);
    Device dev;
    for (unsigned s = 0; s < 3; ++s) dev.table(s, 63, {});
    const ScanResult r = Scan(u.get(), dev);
    EXPECT_EQ(r.answer, 1);
    EXPECT_TRUE(u.failReports().empty());
    EXPECT_EQ(r.blocksRead, (std::set<std::uint32_t>{63, 62}));  // stops once all are found
}

TEST(SgV2, ReadBackOfAMapPastTheFirstKilobyte) {
    SchemeUnit u(272, TableGeometry(), TwoPartitions());
    bench::Geometry g = TableGeometry(8192);
    g.imageBlocks = 8;
    BadBlockMgr* m = Build(u, 272, g);
    ASSERT_NE(m, nullptr);
    m->Initialize();
    Device dev;
    for (unsigned s = 0; s < 4; ++s) dev.table(s, 8191, {100, 4099, 8000}, 8192);
    const ScanResult r = Scan(m, dev, 8192);
    EXPECT_EQ(r.answer, 1);
    EXPECT_EQ(r.table[100], 0x0F);
    EXPECT_EQ(r.table[4099], 0x0F);
    EXPECT_EQ(r.table[8000], 0x0F);
    EXPECT_EQ(std::count(r.table.begin(), r.table.end(), 0x0F), 3);
    BadBlockMgr::DeleteObj(m);
}

}  // namespace
