// The two-group table scheme 249: groups of G kept in place, the skip partitions, the table
// blocks, the written table page (interleaved 4-bit BCH, signature, version), the must-be-good
// list, and the read-back: tables adopted when every socket in use has one, the mixed gang
// falling back with the old entries kept.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/codes/Bch.h"
#include "tests/bbm/codes/codes_ref.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kBch4 = 249;
constexpr std::uint32_t N = 0xFFFFFFFFu;
constexpr std::size_t kPage = 2112;

struct Part {
    std::uint32_t start, length, size;
};

// Partition 0 (0-5, G = 3 groups) keeps places, partition 1 (6-1005, 900 image blocks) skips.
Settings Job(const std::vector<Part>& parts = {{0, 6, 6}, {6, 900, 1000}}) {
    Settings s;
    for (std::size_t n = 0; n < parts.size(); ++n) {
        const std::string base = "ALG_MBBS: Partition " + std::to_string(n) + " ";
        s[base + "Start"] = parts[n].start;
        s[base + "Length"] = parts[n].length;
        s[base + "Size"] = parts[n].size;
    }
    return s;
}

bench::Geometry Device() {
    bench::Geometry g = bench::LargePage(1024);
    g.pagesPerBlock = 4;
    return g;
}

// The code's parity of 512 bytes, bit by bit: x^52 + 0x381A10BDA2D8F, MSB first, 4 zero bits.
Bytes Bch4(const std::uint8_t* d) {
    std::vector<std::uint8_t> g(53, 0);
    const std::uint64_t low = 0x381A10BDA2D8Full;
    for (unsigned i = 0; i < 52; ++i) g[i] = (low >> i) & 1u;
    g[52] = 1;
    const std::vector<std::uint8_t> rem = coderef::Remainder(coderef::Bits(Bytes(d, d + 512), false), g);
    Bytes out(8, 0);
    for (std::size_t k = 0; k < 52; ++k)
        if (rem[51 - k]) out[k / 8] = static_cast<std::uint8_t>(out[k / 8] | (0x80u >> (k % 8)));
    return out;
}

// The written page of a table whose main bytes are `table`: sector k and its parity at 520k,
// then 32 spare bytes with the signature at 2104 and the version at 2108.
Bytes Written(const Bytes& table, const char* sig, std::uint8_t version) {
    Bytes p(kPage, 0xFF);
    for (std::size_t k = 0; k < 4; ++k) {
        std::copy(table.begin() + 512 * k, table.begin() + 512 * (k + 1), p.begin() + 520 * k);
        const Bytes par = Bch4(table.data() + 512 * k);
        std::copy(par.begin(), par.end(), p.begin() + 520 * k + 512);
    }
    std::memcpy(&p[2104], sig, 4);
    p[2108] = version;
    return p;
}

Bytes Table(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Bytes t(2048, 0xFF);
    for (const auto& [at, v] : bytes) t[at] = v;
    return t;
}

std::vector<std::uint16_t> AsRead(const Bytes& page) { return std::vector<std::uint16_t>(page.begin(), page.end()); }

bool Reported(const std::vector<host::FailReport>& r, std::uint8_t mask, std::uint16_t value) {
    for (const host::FailReport& f : r)
        if (f.mask == mask && f.value == value) return true;
    return false;
}

TEST(MbbsBch4, Registration) {
    EXPECT_TRUE(bench::Registered(kBch4, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF_BCH4"));
}

TEST(MbbsBch4, FreshTableOfASocket) {
    SchemeUnit u(kBch4, Device(), Job());
    // Partition 0 and 1's data, then the two table blocks.
    for (std::uint32_t b = 0; b < 1024; ++b)
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b < 906 || b >= 1022) << b;
    ASSERT_FALSE(u.powerUp({{}, {2, 5, 1023}, {}, {}}));
    EXPECT_EQ(u.translate(2)[1], N);
    EXPECT_EQ(u.translate(5)[1], N);
    EXPECT_EQ(u.translate(4)[1], 4u);
    EXPECT_EQ(u.translate(1023)[1], 1022u);
    EXPECT_EQ(u.translate(1022)[1], 1021u);
    EXPECT_EQ(u.translate(1023)[0], 1023u);
    const SchemeUnit::PageData m = u.pageData(1023, 0), r = u.pageData(1022, 0);
    ASSERT_EQ(m.mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_EQ(m.bytes[1], Written(Table({{0, 0xCF}, {1, 0xF3}, {255, 0x3F}}), "Bbt0", 0xFF));
    EXPECT_EQ(r.bytes[1], Written(Table({{0, 0xCF}, {1, 0xF3}, {255, 0x3F}}), "1tbB", 0xFF));
    EXPECT_EQ(m.bytes[0], Written(Table({}), "Bbt0", 0xFF));
    // An erased sector's parity, as the code's known answer.
    EXPECT_EQ(Bytes(m.bytes[0].begin() + 512, m.bytes[0].begin() + 520),
              Bytes({0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00}));
    // The other pages of the table blocks are not programmed; the image passes elsewhere.
    const SchemeUnit::PageData other = u.pageData(1023, 1);
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_COMMON);
    EXPECT_FALSE(other.present[0]);
    const SchemeUnit::PageData hole = u.pageData(2, 0);
    EXPECT_EQ(hole.mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_FALSE(hole.present[1]);
    EXPECT_TRUE(hole.present[0]);
}

TEST(MbbsBch4, GroupsOfGBlocks) {
    struct Case {
        const char* what;
        std::vector<Part> parts;
        bench::BlockList bad;  // DUT 1
        bool fails;
    };
    const Case cases[] = {
        {"three bad in a row", {{0, 6, 6}, {6, 900, 1000}}, {3, 4, 5}, true},
        {"two of three bad", {{0, 6, 6}, {6, 900, 1000}}, {3, 4}, false},
        {"last group of one, bad", {{0, 6, 7}, {7, 900, 1000}}, {6}, true},
        {"last group of one ends at End", {{0, 6, 7}, {7, 900, 1000}}, {7, 8}, false},
    };
    for (const Case& c : cases) {
        SchemeUnit u(kBch4, Device(), Job(c.parts), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        u.powerUp({{}, c.bad, {}, {}});
        EXPECT_EQ(u.harness().eventLogContains("Not enough blocks in partition 0 on SKT 3 \n"), c.fails) << c.what;
        EXPECT_EQ(Reported(u.failReports(), 0x02, 1), c.fails) << c.what;
        // The skip partition is mapped in every case.
        EXPECT_EQ(u.translate(c.parts[1].start)[1], bench::GoodBlocks(c.bad, 1, c.parts[1].start)[0]) << c.what;
    }
}

TEST(MbbsBch4, UndefinedPartitionInGroupOneFailsEverySocket) {
    Settings s = Job({{0, 6, 6}});
    s["ALG_MBBS: BBS 0 partition"] = 1;
    SchemeUnit u(kBch4, Device(), s, 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{}, {}, {}, {}});
    for (unsigned n = 1; n <= 4; ++n)
        EXPECT_TRUE(u.harness().eventLogContains("Not enough blocks in partition 1 on SKT " + std::to_string(n) + " \n"));
    EXPECT_EQ(u.translate(4)[0], 4u);  // partition 0 kept its places
}

TEST(MbbsBch4, SixteenBitPageIsSwappedAfterInterleaving) {
    bench::Geometry g = Device();
    g.busWidth = 16;
    g.mainBytes = 1024;
    g.spareBytes = 32;
    SchemeUnit u(kBch4, g, Job());
    u.powerUp({{}, {}, {}, {2}});
    Bytes want = Written(Table({{0, 0xCF}}), "Bbt0", 0xFF);
    codes::SwapBytePairs(want.data(), want.size());
    EXPECT_EQ(u.pageData(1023, 0).bytes[3], want);
}

TEST(MbbsBch4, MirrorWithoutABlockIsNotProgrammed) {
    SchemeUnit u(kBch4, Device(), Job(), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{}, {}, {1021, 1022, 1023}, {1020, 1021, 1022, 1023}});
    EXPECT_EQ(u.translate(1023)[2], 1020u);
    EXPECT_EQ(u.translate(1022)[2], N);
    EXPECT_FALSE(u.pageData(1022, 0).present[2]);
    EXPECT_TRUE(u.pageData(1023, 0).present[2]);
    EXPECT_TRUE(u.pageData(1022, 0).present[1]);
    EXPECT_TRUE(u.harness().eventLogContains("Not enough blocks to store BBTable on SKT 1 \n"));
    EXPECT_TRUE(Reported(u.failReports(), 0x08, 1));
    EXPECT_FALSE(Reported(u.failReports(), 0x04, 1));
}

TEST(MbbsBch4, MustBeGoodBlocks) {
    Settings s = Job();
    for (std::uint32_t k = 0; k < 22; ++k) s["Good Block " + std::to_string(k) + " number"] = 100 + k;
    for (bool stop : {false, true}) {
        SchemeUnit u(kBch4, Device(), s, 0x0F, {host::FailRule::forDuts(0x04, !stop)});
        EXPECT_TRUE(u.harness().eventLogContains("Good block information start"));
        EXPECT_TRUE(u.harness().eventLogContains("19. block 119 must be good"));
        EXPECT_FALSE(u.harness().eventLogContains("20. block 120 must be good"));
        EXPECT_TRUE(u.harness().eventLogContains("Only 20 items listed"));
        EXPECT_TRUE(u.harness().eventLogContains("Good block information end"));
        EXPECT_EQ(u.powerUp({{}, {}, {50, 121}, {}}), stop);
        EXPECT_TRUE(u.harness().eventLogContains("Dut 2 found bad block at 121"));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x04);
        EXPECT_EQ(u.failReports()[0].value, 255u);
        // A second Initialize reads the list into the same array.
        const std::size_t before = u.host().leaks().size();
        u->Initialize();
        EXPECT_EQ(u.host().leaks().size(), before);
    }
}

TEST(MbbsBch4, RefusedSettings) {
    struct Case {
        const char* what;
        Settings s;
        bench::Geometry g;
        const char* msg;
    };
    auto with = [](Settings s, const std::string& k, std::uint32_t v) {
        s[k] = v;
        return s;
    };
    const Case cases[] = {
        {"small page", Job(), bench::Geometry{}, "This BBM only support large page device."},
        {"G = 0", with(Job(), "MBBS BCH4: Blocks Group for U-Boot", 0), Device(),
         "Blocks Group for U-Boot must be above 0."},
        {"Length not a multiple of G", with(Job(), "MBBS BCH4: Blocks Group for U-Boot", 4), Device(),
         "U-Boot Size must be multiple of Blocks Group."},
        {"one reserved block", with(Job(), "BB-Table reserved block number", 1), Device(),
         "BB-Table location or reserved block number error."},
        {"location past the device", with(Job(), "BB-Table location", 1024), Device(),
         "BB-Table location or reserved block number error."},
    };
    for (const Case& c : cases) {
        const host::HostThrow t = Caught([&] { SchemeUnit u(kBch4, c.g, c.s); });
        EXPECT_EQ(t.code, 553u) << c.what;
        EXPECT_EQ(t.msg, c.msg) << c.what;
    }
}

TEST(MbbsBch4, InitVersionIsWrittenWhenSet) {
    Settings s = Job();
    s["MBBS BCH4: BB-Table Init Version"] = 7;
    SchemeUnit u(kBch4, Device(), s);
    u.powerUp({{}, {}, {}, {}});
    EXPECT_EQ(u.pageData(1023, 0).bytes[3][2108], 7);
}

// The table pages of an earlier unit as the algorithm reads them back.
std::array<Bytes, 4> EarlierTables(const bench::SocketLists& bad) {
    SchemeUnit u(kBch4, Device(), Job());
    u.powerUp(bad);
    std::array<Bytes, 4> pages;
    for (unsigned s = 0; s < 4; ++s) pages[s] = u.pageData(1023, 0).bytes[s];
    return pages;
}

void ReadBack(SchemeUnit& u, const std::array<Bytes, 4>& pages, int index = 0) {
    std::array<std::vector<std::uint16_t>, 4> words;
    std::uint16_t* p[4];
    for (unsigned s = 0; s < 4; ++s) {
        words[s] = AsRead(pages[s]);
        p[s] = words[s].data();
    }
    u->BB_TableAnalyzeResult(index, p);
}

TEST(MbbsBch4, TablesOfEverySocketInUseAreAdopted) {
    const std::array<Bytes, 4> old = EarlierTables({{100}, {200}, {}, {300}});
    SchemeUnit u(kBch4, Device(), Job(), 0x0B);  // DUT 2 is not in the job
    EXPECT_EQ(u->BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_EQ(u->BB_TableGetNumPages(), 4);
    int blk = 0, page = 9;
    EXPECT_EQ(u->BB_TableQueryPage(1, blk, page), 1);
    EXPECT_EQ(blk, 1022);
    EXPECT_EQ(page, 0);
    u->BB_InitialHandleBBMark();
    std::array<Bytes, 4> blank;
    blank.fill(Bytes(kPage, 0xFF));
    ReadBack(u, blank, 0);
    ReadBack(u, old, 1);
    Bytes table(1024, 0xAA);
    ASSERT_EQ(u->BB_GetBadBlockInfo(table.data()), 1);
    Bytes want(1024, 0);
    want[100] = 0x01;
    want[200] = 0x02;
    want[300] = 0x08;
    EXPECT_EQ(table, want);
    u.powerUp({{100}, {200}, {}, {300}});
    EXPECT_EQ(u.pageData(1023, 0).bytes[0][2108], 0x00);  // 0xFF + 1
    EXPECT_EQ(u.pageData(1023, 0).bytes[0][100 / 4], 0xFC);
}

TEST(MbbsBch4, MixedGangKeepsTheOldEntriesOfATableSocket) {
    const std::array<Bytes, 4> old = EarlierTables({{100}, {}, {}, {}});
    SchemeUnit u(kBch4, Device(), Job());
    u->BB_InitialHandleBBMark();
    std::array<Bytes, 4> pages;
    pages.fill(Bytes(kPage, 0xFF));
    pages[0] = old[0];
    ReadBack(u, pages);
    Bytes table(1024, 0);
    EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 0);
    // The fallback reads the marks: block 100 is not marked, block 7 newly is.
    ASSERT_FALSE(u.powerUp({{7}, {}, {}, {}}));
    const Bytes p = u.pageData(1023, 0).bytes[0];
    EXPECT_EQ(p[1], 0x3F);    // block 7
    EXPECT_EQ(p[25], 0xFC);   // block 100 from the old table
    EXPECT_EQ(p[2108], 0x00);  // the old version plus one
    EXPECT_EQ(u.pageData(1023, 0).bytes[1][2108], 0xFF);  // fresh
    // Mapped around both.
    EXPECT_EQ(u.translate(100)[0], 102u);
    EXPECT_EQ(u.translate(7)[0], 8u);
}

TEST(MbbsBch4, FourSocketsProgramAndReadTheirTablesBack) {
    bench::SchemeJob job;
    job.schemeId = kBch4;
    job.geometry = Device();
    job.bad = {{7}, {1023}, {}, {2}};
    job.settings = Job();
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.page(0, 1023, 0), Written(Table({{1, 0x3F}}), "Bbt0", 0xFF));
    EXPECT_EQ(b.page(1, 1022, 0), Written(Table({{255, 0x3F}}), "Bbt0", 0xFF));
    EXPECT_EQ(b.page(1, 1021, 0), Written(Table({{255, 0x3F}}), "1tbB", 0xFF));
    EXPECT_EQ(b.holds(0, 8), 7);
    EXPECT_NE(b.holds(3, 2), 2);
    EXPECT_EQ(b.holds(3, 1), 1);

    // Again with the tables read back: every version one higher.
    b.harness().host().config().values["bad block detection"] = 2;
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().erase().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(b.page(s, s == 1 ? 1022 : 1023, 0)[2108], 0x00) << s;
    EXPECT_EQ(b.map(0)[7], 8u);

    // DUT 3's tables erased: the gang falls back to the marks; DUT 3 gets a fresh table, the
    // others their old one raised again.
    b.harness().die(3).eraseBlock(1023);
    b.harness().die(3).eraseBlock(1022);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().erase().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.page(3, 1023, 0)[2108], 0xFF);
    EXPECT_EQ(b.page(3, 1023, 0)[0], 0xCF);
    EXPECT_EQ(b.page(0, 1023, 0)[2108], 0x01);
    EXPECT_EQ(b.page(0, 1023, 0)[1], 0x3F);
}

}  // namespace
