// "SONY Multiple Partition style" (ID 308): the main and mirror table pages in 540-byte units
// with their inverted RS check bytes, their placement on each socket's top good blocks, the
// refused layouts and the socket whose data are pushed onto its table blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codes/Bch.h"
#include "bbm/codes/Rs10.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::Partitions;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSony = 308;

Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

const Bytes kMirrorField = {0x01, '1', 't', 'b', 'B', 0xFF, 0xFF, 0xFF,
                            0x1A, 0xBA, 0x08, 0x2F, 0xE9, 0x8E, 0x15, 0x84, 0x5E, 0xBD};
const Bytes kMainField = {0x01, 'B', 'b', 't', '0', 0xFF, 0xFF, 0xFF,
                          0x75, 0xC9, 0xE0, 0x4D, 0xCA, 0xB4, 0xEB, 0x39, 0x17, 0x93};

// The page a socket gets: 0xFF, the unit-0 field, the given table bytes and every unit's check
// bytes.
Bytes Expected(bool main, std::size_t bytes, std::uint32_t units,
               std::initializer_list<std::pair<std::size_t, std::uint8_t>> table) {
    Bytes p(bytes, 0xFF);
    const Bytes& f = main ? kMainField : kMirrorField;
    std::copy(f.begin(), f.end(), p.begin() + 522);
    for (const auto& [at, v] : table) p[at] = v;
    for (std::uint32_t u = 0; u < units; ++u) codes::Rs10InvertedEcc(&p[540 * u], 512, &p[540 * u + 512]);
    return p;
}

TEST(SonyBbt2, Registration) {
    EXPECT_TRUE(bench::Registered(kSony, "SONY Multiple Partition style", "..\\BBMgr_SONY_MPF_BBT2"));
}

TEST(SonyBbt2, SignatureFieldsCarryTheirFixedCheckBytes) {
    Bytes ecc(10);
    codes::Rs10InvertedEcc(kMirrorField.data(), 8, ecc.data());
    EXPECT_EQ(ecc, Sub(kMirrorField, 8, 10));
    codes::Rs10InvertedEcc(kMainField.data(), 8, ecc.data());
    EXPECT_EQ(ecc, Sub(kMainField, 8, 10));
}

bench::SchemeJob Job(std::uint32_t blocks, bench::SocketLists bad) {
    bench::SchemeJob job;
    job.schemeId = kSony;
    job.geometry = bench::LargePage(blocks);
    job.geometry.pagesPerBlock = 4;
    job.bad = std::move(bad);
    job.settings = Partitions({{0, 499, 480}, {500, blocks - 9, 400}});
    return job;
}

TEST(SonyBbt2, BenchWritesEachSocketsTablesOnItsTopGoodBlocks) {
    bench::SchemeBench b(Job(1024, {{}, {7}, {1021, 1023}, {}}));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    struct Where {
        unsigned dut;
        std::uint32_t main, mirror;
        Bytes mainPage, mirrorPage;
    };
    const Where where[] = {
        {0, 1023, 1022, Expected(true, 2112, 1, {}), Expected(false, 2112, 1, {})},
        {1, 1023, 1022, Expected(true, 2112, 1, {{1, 0x3F}}), Expected(false, 2112, 1, {{1, 0x3F}})},
        // 1021 is skipped below the main copy; both blocks share byte 255.
        {2, 1022, 1020, Expected(true, 2112, 1, {{255, 0x33}}), Expected(false, 2112, 1, {{255, 0x33}})},
    };
    for (const Where& w : where) {
        EXPECT_EQ(b.map(w.dut)[1023], w.main) << w.dut;
        EXPECT_EQ(b.map(w.dut)[1022], w.mirror) << w.dut;
        EXPECT_EQ(b.page(w.dut, w.main, 0), w.mainPage) << w.dut;
        EXPECT_EQ(b.page(w.dut, w.mirror, 0), w.mirrorPage) << w.dut;
        for (std::uint32_t pg = 1; pg < 4; ++pg) {
            EXPECT_EQ(b.page(w.dut, w.main, pg), Bytes(2112, 0xFF)) << w.dut << " page " << pg;
            EXPECT_EQ(b.page(w.dut, w.mirror, pg), Bytes(2112, 0xFF)) << w.dut << " page " << pg;
        }
    }
    // An all-0xFF unit keeps all-0xFF check bytes.
    EXPECT_EQ(Sub(b.page(0, 1023, 0), 512, 10), Bytes(10, 0xFF));
    EXPECT_EQ(b.holds(1, 8), 7);
    EXPECT_EQ(b.holds(2, 600), 600);
}

TEST(SonyBbt2, SecondUnitHoldsBlocksFrom2048) {
    bench::SchemeBench b(Job(4096, {{}, {2050}, {}, {}}));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const Bytes p = b.page(1, 4095, 0);
    EXPECT_EQ(p[540], 0xCF);
    EXPECT_EQ(p, Expected(true, 2112, 2, {{540, 0xCF}}));
    EXPECT_NE(Sub(p, 1052, 10), Bytes(10, 0xFF));
    EXPECT_EQ(b.page(0, 4095, 0), Expected(true, 2112, 2, {}));
}

TEST(SonyBbt2, SixteenBitPagesAreSwappedAfterTheCheckBytes) {
    bench::Geometry g = bench::LargePage();
    g.busWidth = 16;
    g.mainBytes = 1024;
    g.spareBytes = 32;
    SchemeUnit u(kSony, g, Partitions({{0, 899, 800}}));
    u.powerUp({{}, {}, {}, {1}});
    Bytes want = Expected(false, 2112, 1, {{0, 0xF3}});
    codes::SwapBytePairs(want.data(), want.size());
    const SchemeUnit::PageData d = u.pageData(1022, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_EQ(d.bytes[3], want);
}

TEST(SonyBbt2, ProgramListKeepsTheDataAndBothTableBlocks) {
    SchemeUnit u(kSony, bench::LargePage(), Partitions({{0, 99, 90}, {100, 1015, 400}}));
    for (std::uint32_t b = 0; b < 1024; ++b)
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b < 90 || (b >= 100 && b < 500) || b >= 1022) << b;
    EXPECT_TRUE(u->HasSpecialBBmark());
}

TEST(SonyBbt2, RefusesLayoutsTheTablesCannotServe) {
    struct Case {
        const char* what;
        bench::Geometry g;
        std::vector<qmptest::Part> parts;
        const char* msg;
    };
    const char* const kUnits = "Bad block table units do not fit this device.";
    const char* const kReach = "Partition data reach the bad block table blocks.";
    const Case cases[] = {
        {"unit 0 on a 528-byte page", bench::Geometry{}, {{0, 99, 90}}, kUnits},
        {"8192 blocks", bench::LargePage(8192), {{0, 99, 90}}, kUnits},
        {"three units on a 1056-byte page", [] {
             bench::Geometry g = bench::LargePage(4096);
             g.mainBytes = 1024;
             g.spareBytes = 32;
             return g;
         }(), {{0, 99, 90}}, kUnits},
        {"data on the mirror block", bench::LargePage(), {{0, 99, 90}, {100, 1023, 923}}, kReach},
    };
    for (const Case& c : cases) {
        const host::HostThrow t = Caught([&] { SchemeUnit u(kSony, c.g, Partitions(c.parts)); });
        EXPECT_EQ(t.code, 553u) << c.what;
        EXPECT_EQ(t.msg, c.msg) << c.what;
    }
    // The largest layout passes: three units on a large page, data below the tables.
    const host::HostThrow ok = Caught([] { SchemeUnit u(kSony, bench::LargePage(6144), Partitions({{0, 6141, 6000}})); });
    EXPECT_EQ(ok.code, 0u) << ok.msg;
}

TEST(SonyBbt2, SocketWhoseDataArePushedOntoItsTablesFails) {
    SchemeUnit u(kSony, bench::LargePage(), Partitions({{900, 1021, 120}}), 0x0F,
                 {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    // DUT 1: tables on 1021 and 1020, and bad block 901 pushes data block 1019 onto 1020.
    u.powerUp({{901}, {901, 1022, 1023}, {1022, 1023}, {}});
    EXPECT_EQ(u.translate(1022)[1], 1020u);
    EXPECT_EQ(u.translate(1019)[1], 1020u);
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x02);
    EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
    EXPECT_TRUE(u.harness().eventLogContains("Image data reach the bad block table blocks on SKT 3 \n"));
}

}  // namespace
