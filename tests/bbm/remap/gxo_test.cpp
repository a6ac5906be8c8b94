// "BBM GXO" (ID 300): the 64 partition settings, the special partitions, one-for-one
// replacement of the source area from the spare partition, and the BBM page with its checksums
// and spare area.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;

struct Part {
    std::uint32_t start, end, size, id;
};

// Boot, BBM ("MB"), IPL, source ("SO"), "RO", spare (from 300), the rest.
std::vector<Part> Layout(std::uint32_t spareEnd = 339) {
    return {{0, 19, 20, 0},        {20, 26, 5, 0x4D42},     {27, 40, 12, 0},
            {41, 279, 200, 0x534F}, {280, 299, 10, 0x524F}, {300, spareEnd, 0, 0},
            {spareEnd + 1, 1023, 600, 0}};
}

Settings Gxo(const std::vector<Part>& parts) {
    Settings s;
    for (std::uint32_t n = 1; n <= 16; ++n) {
        const Part p = n <= parts.size() ? parts[n - 1] : Part{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};
        const std::string k = "GXO Partition " + std::to_string(n) + " ";
        s[k + "Start"] = p.start;
        s[k + "End"] = p.end;
        s[k + "Size"] = p.size;
        s[k + "ID"] = p.id;
    }
    return s;
}

std::uint32_t Sum(const Bytes& b, std::size_t from, std::size_t n) {
    return std::accumulate(b.begin() + from, b.begin() + from + n, 0u);
}
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Spare(const Bytes& page, std::uint32_t blk) {
    return static_cast<std::uint16_t>(page[372 + 2 * blk] | page[373 + 2 * blk] << 8);
}

// Every byte of a BBM page that does not depend on the tables' content.
void ExpectPageFrame(const Bytes& p) {
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 20),
              (Bytes{'B', 'B', 'M', 0, 32, 0, 0, 0, 0x74, 1, 0, 0, 0x54, 1, 50, 0, 4, 1, 60, 0}));
    EXPECT_EQ(Le32(p, 20), Sum(p, 32, 340));
    EXPECT_EQ(Le32(p, 24), Sum(p, 372, 680));
    EXPECT_EQ(Le32(p, 28), Sum(p, 0, 28));
    EXPECT_TRUE(std::all_of(p.begin() + 1052, p.begin() + 2048, [](std::uint8_t b) { return b == 0xFF; }));
    Bytes spare(p.begin() + 2048, p.end());
    ASSERT_EQ(spare.size(), 64u);
    Bytes want(64, 0xFF);
    for (int i = 0; i < 4; ++i) codes::EccGen_S(p.data() + 512 * i, want.data() + 2 + 16 * i);
    want[6] = 'B';
    want[7] = 'M';
    want[8] = want[9] = 0;
    want[12] = 0x1C;
    want[13] = 0x04;
    want[14] = want[15] = 0;
    const std::uint32_t cs = Sum(want, 0, 62);
    want[62] = static_cast<std::uint8_t>(cs);
    want[63] = static_cast<std::uint8_t>(cs >> 8);
    EXPECT_EQ(spare, want);
}

TEST(Gxo, Registered) { EXPECT_TRUE(bench::Registered(300, "BBM GXO", "..\\BBMgr_BBM_GXO")); }

TEST(Gxo, NoBadBlock) {
    SchemeUnit u(300, bench::LargePage(1024), Gxo(Layout()));
    EXPECT_EQ(u->NumBlocksProgGet(), 1024u);
    ASSERT_FALSE(u.powerUp({}));
    const SchemeUnit::PageData pd = u.pageData(20, 0);
    ASSERT_EQ(pd.mode, BadBlockMgr::DATA_PER_DUT);
    for (unsigned s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Bytes& p = pd.bytes[s];
        ExpectPageFrame(p);
        EXPECT_TRUE(std::all_of(p.begin() + 32, p.begin() + 1052, [](std::uint8_t b) { return b == 0xFF; }));
        EXPECT_EQ(Le32(p, 20), 340u * 255u);
    }
    for (std::uint32_t b : {41u, 100u, 299u}) EXPECT_EQ(u.translate(b)[2], b);
    EXPECT_EQ(u.pageData(26, 0).mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_FALSE(u.pageData(20, 1).present[0]);
    EXPECT_EQ(u.pageData(27, 0).mode, BadBlockMgr::DATA_COMMON);
}

TEST(Gxo, SourceBlocksReplacedFromTheSpare) {
    SchemeUnit u(300, bench::LargePage(1024), Gxo(Layout()));
    // DUT 1: source 100 bad; DUT 2: 100 and the first spare 300 bad; DUT 3: a bad outside (400).
    ASSERT_FALSE(u.powerUp({{}, {100}, {100, 300}, {400}}));
    const SchemeUnit::PageData pd = u.pageData(21, 0);
    const Bytes& p1 = pd.bytes[1];
    ExpectPageFrame(p1);
    EXPECT_EQ(p1[32 + 100], 0x01);
    EXPECT_EQ(Spare(p1, 100), 300);
    EXPECT_EQ(Spare(p1, 300), 100);
    EXPECT_EQ(Spare(p1, 99), 0xFFFF);
    EXPECT_EQ(u.translate(100)[1], 300u);
    EXPECT_EQ(u.translate(101)[1], 101u);
    const Bytes& p2 = pd.bytes[2];
    ExpectPageFrame(p2);
    EXPECT_EQ(p2[32 + 300], 0x00);
    EXPECT_EQ(Spare(p2, 300), 0x0000);
    EXPECT_EQ(Spare(p2, 100), 301);
    EXPECT_EQ(Spare(p2, 301), 100);
    EXPECT_EQ(u.translate(100)[2], 301u);
    // Blocks from 340 on are outside the tables and keep the skip walk.
    const Bytes& p3 = pd.bytes[3];
    EXPECT_TRUE(std::all_of(p3.begin() + 32, p3.begin() + 372, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(u.translate(400)[3], 401u);
    EXPECT_EQ(u.translate(100)[0], 100u);
}

TEST(Gxo, SpareRunsOut) {
    // Spare partition 300..302: blocks 300 and 301 are candidates (End itself is not).
    SchemeUnit u(300, bench::LargePage(1024), Gxo(Layout(302)), 0x0F,
                 {host::FailRule::keepSockets()});
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {100, 101, 102}}));
    EXPECT_TRUE(std::any_of(u.eventLog().begin(), u.eventLog().end(), [](const std::string& l) {
        return l.find("Fetal error, unable find replacment for block: Dut 3 blk 102 => ") !=
               std::string::npos;
    }));
    const auto& r = u.failReports();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().mask, 0x08);
    EXPECT_EQ(r.back().address, 0xDEADu);
    EXPECT_EQ(r.back().value, 17);
    const Bytes p = u.pageData(20, 0).bytes[3];
    EXPECT_EQ(p[32 + 102], 0x01);
    EXPECT_EQ(Spare(p, 102), 0xFFFF);
    EXPECT_EQ(Spare(p, 101), 301);
    EXPECT_EQ(u.translate(102)[3], 0xFFFFFFFFu);
    EXPECT_FALSE(u.pageData(102, 0).present[3]);
    EXPECT_TRUE(u.pageData(102, 0).present[2]);
}

TEST(Gxo, BadIplBlock) {
    SchemeUnit u(300, bench::LargePage(1024), Gxo(Layout()));
    ASSERT_FALSE(u.powerUp({{28}, {}, {27}, {}}));
    EXPECT_TRUE(std::any_of(u.eventLog().begin(), u.eventLog().end(), [](const std::string& l) {
        return l.find("4 socket at least one of blk 27 or 28 is bad!!!") != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(u.eventLog().begin(), u.eventLog().end(), [](const std::string& l) {
        return l.find("2 socket at least one of blk 27 or 28 is bad!!!") != std::string::npos;
    }));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x05);
}

TEST(Gxo, SpecialPartitionsMissing) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        const char* line;
        std::uint32_t map100;  // DUT 1, source block 100 bad
    };
    std::vector<Part> noSource = Layout();
    noSource[3].id = 0;
    std::vector<Part> noBbm = Layout();
    noBbm[1].id = 0;
    std::vector<Part> roLast = Layout();
    roLast[4].id = 0;
    roLast.resize(16, Part{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0});
    roLast[15] = {1000, 1023, 1, 0x524F};
    roLast[6].end = 999;
    roLast[6].size = 500;
    const Case cases[] = {
        {"noSource", noSource, "Error : at least One of partition is incorrect\n", 101},
        {"noBbm", noBbm, "Error : at least One of partition is incorrect\n", 300},
        {"roOnLast", roLast, "Please Add SBT area\n", 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(300, bench::LargePage(1024), Gxo(c.parts));
        EXPECT_TRUE(std::any_of(u.eventLog().begin(), u.eventLog().end(),
                                [&](const std::string& l) { return l.find(c.line) != std::string::npos; }));
        ASSERT_FALSE(u.powerUp({{}, {100}, {}, {}}));
        // Replacement needs both source and spare; without them the skip walk stands.
        EXPECT_EQ(u.translate(100)[1], c.map100);
    }
    SchemeUnit u(300, bench::LargePage(1024), Gxo(noBbm));
    ASSERT_FALSE(u.powerUp({}));
    EXPECT_EQ(u.pageData(20, 0).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_TRUE(u.pageData(20, 1).present[0]);
}

TEST(Gxo, Refusals) {
    Settings missing = Gxo(Layout());
    missing.erase("GXO Partition 16 ID");
    std::vector<Part> past = Layout();
    past[6].end = 1025;  // End = D passes here and fails the mapping
    bench::Geometry small = bench::LargePage(1024);
    small.mainBytes = 512;
    small.spareBytes = 16;
    struct Case {
        const char* name;
        bench::Geometry g;
        Settings s;
        const char* msg;
    };
    const Case cases[] = {
        {"missing", bench::LargePage(1024), missing, "Missing parameter: GXO Partition 16 ID"},
        {"endPastDevice", bench::LargePage(1024), Gxo(past), "Partition End Address exceeds device ID."},
        {"smallPage", small, Gxo(Layout()), "Main area too small for the BBM page."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::HostThrow t = bench::Caught([&] { SchemeUnit u(300, c.g, c.s); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
    }
}

TEST(Gxo, EndOnTheDeviceSizeFailsTheMapping) {
    std::vector<Part> parts = Layout();
    parts[6].end = 1024;
    SchemeUnit u(300, bench::LargePage(1024), Gxo(parts));
    const host::HostThrow t = bench::Caught([&] { u.powerUp({}); });
    EXPECT_EQ(t.code, 32u);
}

TEST(Gxo, ProgramsFourSockets) {
    bench::SchemeJob job;
    job.schemeId = 300;
    job.geometry = bench::LargePage(1024);
    job.settings = Gxo(Layout());
    job.bad = {{}, {100}, {22, 150}, {500}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.holds(1, 300), 100);
    EXPECT_EQ(b.holds(1, 101), 101);
    EXPECT_EQ(b.holds(2, 300), 150);
    EXPECT_EQ(b.holds(0, 100), 100);
    EXPECT_EQ(b.holds(3, 501), 500);
    for (unsigned s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Bytes p = b.page(s, s == 2 ? 23 : 20, 0);
        ExpectPageFrame(p);
        EXPECT_EQ(b.holds(s, 295), bench::kErased) << "behind the RO partition's data";
    }
    EXPECT_EQ(b.page(2, 23, 0)[32 + 22], 0x00);
    EXPECT_EQ(Spare(b.page(2, 23, 0), 150), 300);
}

}  // namespace
