// The relocation-table family through "Monahans BBM" (ID 108): the table in the last page of
// block 0 per socket on both buses, the downward replacements, the too-many report, force fill,
// a moved reserved area, the settings' refusals and the programmed layout on the bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bbm/remap/BBMgr_Monahans.h"
#include "platform/ose/ose_sim.h"
#include "tests/bbm/remap/reloc_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using namespace reloctest;
using bench::SchemeUnit;

Settings Mon(std::uint32_t R, Settings more = {}) {
    more["MON: Number of Reserved blocks"] = R;
    return more;
}

struct Registration {
    std::uint32_t id;
    const char* name;
    const char* file;
    const char* init;  // nullptr: none
    const char* dtor;
};

const Registration kRegistrations[] = {
    {108, "Monahans BBM", "..\\BBMgr_Monahans",
     "BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans: dtor\n"},
    {201, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC",
     "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans_AtmelECC: dtor\n"},
    {230, "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC",
     "BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #1Byte\n",
     "BBMgr_Monahans_InternalECC: dtor\n"},
    {233, "Monahans with InternalECC V2", "..\\BBMgr_Monahans_InternalECC_V2",
     "BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #1Byte\n",
     "BBMgr_Monahans_InternalECC_V2: dtor\n"},
    {248, "Monahans with BCH ECC", "..\\BBMgr_Monahans_with_BCH_ECC",
     "BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans: dtor\n"},
    {286, "BBM_Reserve_BBT", "..\\BBMgr_Reserve_BBT",
     "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans_AtmelECC: dtor\n"},
    {225, "Boot Rom", "..\\BBMgr_BootRom", "BBMgr_BootRom::Initialize () m_dev_word_size = #1Byte\n",
     "BBMgr_BootRom: dtor\n"},
    {127, "PAN No Map style", "..\\BBMgr_PAN_No_Map", nullptr, "BBMgrPAN_No_Map: dtor\n"},
    {169, "PAN No Map Config style", "..\\BBMgr_PAN_No_Map_Config", nullptr,
     "BBMgrPAN_No_Map_Config: dtor\n"},
};

TEST(RelocFamily, RegistrationsAndDebugLines) {
    for (const Registration& r : kRegistrations) {
        SCOPED_TRACE(r.id);
        ASSERT_TRUE(bench::Registered(r.id, r.name, r.file));
        Settings s = Mon(16);
        s["RBA area: Number of blocks"] = 16;
        bench::Geometry g = Large();
        if (r.id == 127 || r.id == 169) g.pagesPerBlock = 64;
        ose_sim::clearDebug();
        std::vector<std::string> built;
        {
            SchemeUnit u(r.id, g, s);
            built = ose_sim::debugLines();
            ose_sim::clearDebug();
        }
        if (r.init) {
            EXPECT_NE(std::find(built.begin(), built.end(), r.init), built.end()) << r.init;
        }
        std::vector<std::string> dtors;
        for (const std::string& l : ose_sim::debugLines())
            if (l.find("dtor") != std::string::npos) dtors.push_back(l);
        EXPECT_EQ(dtors, (std::vector<std::string>{r.dtor, "BadBlockMgr: dtor\n"}));
    }
}

TEST(RelocFamily, TablesOnTheBenchAndWhereLogicalFiveLands) {
    bench::SchemeJob job;
    job.schemeId = 108;
    job.geometry = bench::LargePage(1024);
    job.settings = Mon(16);
    job.bad = {{5, 1023}, {}, {7}, {1000}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    const Bytes page = b.page(0, 0, 1);
    EXPECT_EQ(coderef::ToHex(Slice(page, 0, 12)), "4E 52 02 00 05 00 FE 03 FF 03 FF FF");
    const std::map<unsigned, Bytes> tables = {
        {0, Table8({{5, 1022}, {1023, 0xFFFF}}, 16)},
        {1, Table8({}, 16)},
        {2, Table8({{7, 1023}}, 16)},
        {3, Table8({{1000, 1023}}, 16)},
    };
    const Bytes image = b.imagePage(0, 1);
    for (const auto& [dut, table] : tables) {
        SCOPED_TRACE(dut);
        const Bytes got = b.page(dut, 0, 1);
        EXPECT_EQ(Slice(got, 0, table.size()), table);
        EXPECT_EQ(Slice(got, 68, got.size() - 68), Slice(image, 68, image.size() - 68))
            << "the image's bytes after 4 + 4R stay";
        EXPECT_EQ(b.holds(dut, 5), dut == 0 ? bench::kOther : 5) << "bad blocks keep their mark";
    }
    EXPECT_EQ(b.holds(0, 1022), 5);
    EXPECT_EQ(b.holds(2, 1023), 7);
    EXPECT_EQ(b.map(1)[5], 5u);
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 1008u);
    for (std::uint32_t blk = 1008; blk < 1024; ++blk)
        EXPECT_EQ(b.holds(0, blk), blk == 1022 ? 5 : blk == 1023 ? bench::kOther : bench::kErased) << blk;
}

TEST(RelocFamily, SixteenBitBufferExchangesEveryPair) {
    SchemeUnit u(108, Large(1024, 16), Mon(16));
    ASSERT_FALSE(u.powerUp({{5, 1023}, {}, {}, {}}));
    const SchemeUnit::PageData p = u.pageData(0, 1);
    EXPECT_EQ(coderef::ToHex(Slice(p.bytes[0], 0, 12)), "52 4E 00 02 00 05 03 FE 03 FF FF FF");
    EXPECT_EQ(Slice(p.bytes[1], 0, 68), Swapped(Table8({}, 16)));
}

TEST(RelocFamily, DownwardReplacements) {
    struct Case {
        const char* name;
        bench::BlockList bad;
        std::vector<std::uint32_t> repl;     // per listed block
        std::vector<std::uint32_t> written;  // what the table says
    };
    const Case cases[] = {
        {"nextBelowTheBadTop", {5, 1023}, {1022, 1021}, {1022, 0xFFFF}},
        {"reservedBlocksConsumePositions", {5, 1010, 1023}, {1022, 1021, 1020}, {1022, 0xFFFF, 0xFFFF}},
        {"edgeOfTheArea", {1007, 1008}, {1023, 1022}, {1023, 0xFFFF}},
        {"badRunAtTheTop", {1, 2, 1021, 1022, 1023}, {1020, 1019, 1018, 1017, 1016},
         {1020, 1019, 0xFFFF, 0xFFFF, 0xFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(108, Large(), Mon(16));
        ASSERT_FALSE(u.powerUp({c.bad, {}, {}, {}}));
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
        for (std::size_t j = 0; j < c.bad.size(); ++j) {
            EXPECT_EQ(u.translate(c.bad[j])[0], c.repl[j]);
            EXPECT_EQ(u.translate(c.bad[j])[1], c.bad[j]);
            entries.push_back({c.bad[j], c.written[j]});
            EXPECT_EQ(static_cast<BBMgr_Monahans*>(u.get())->m_pdwReplaceBlk[0][j], c.repl[j]);
        }
        EXPECT_EQ(Slice(u.pageData(0, 1).bytes[0], 0, 68), Table8(entries, 16));
    }
}

TEST(RelocFamily, TooManyBadBlocksReportTheSocketWhichKeepsItsNominalBlocks) {
    bench::BlockList sixteen, seventeen;
    for (std::uint32_t b = 0; b < 16; ++b) sixteen.push_back(100 + b);
    seventeen = sixteen;
    seventeen.push_back(200);
    {
        SchemeUnit u(108, Large(), Mon(16));
        EXPECT_FALSE(u.powerUp({sixteen, {}, {}, {}})) << "n = R passes";
        EXPECT_TRUE(u.failReports().empty());
        EXPECT_EQ(u.translate(100)[0], 1023u);
    }
    for (bool answer : {true, false}) {
        SchemeUnit u(108, Large(), Mon(16), 0x0F, {host::FailRule::answerAt(1, answer)});
        EXPECT_EQ(u.powerUp({{}, seventeen, {}, {}}), !answer) << "a 0 answer stops";
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x02);
        EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(),
                            "Found too many bad blocks: 17, on DUT3, max allowed is 16 \n"),
                  u.eventLog().end());
        EXPECT_EQ(u.translate(100)[1], 100u) << "its own block, not a stale replacement";
        const SchemeUnit::PageData p = u.pageData(0, 1);
        EXPECT_EQ(p.mode, BadBlockMgr::DATA_PER_DUT);
        EXPECT_EQ(p.present, (std::array<bool, 4>{true, false, true, true})) << "no table page";
    }
}

TEST(RelocFamily, ForceFillLeavesThePagesBeforeTheTableErased) {
    for (std::uint32_t fill : {0u, 1u, 2u}) {
        SCOPED_TRACE(fill);
        SchemeUnit u(108, Large(1024, 8, 2, 64),
                     Mon(16, {{"MON: Force filling FF to reserved bad block tables", fill}}));
        ASSERT_FALSE(u.powerUp({{5}, {}, {}, {}}));
        for (std::uint32_t page = 0; page < 63; ++page) {
            const SchemeUnit::PageData p = u.pageData(0, page);
            const bool erased = fill == 1 && page >= 40;
            EXPECT_EQ(p.mode, BadBlockMgr::DATA_COMMON);
            EXPECT_EQ(p.present[0], !erased) << "page " << page;
            EXPECT_EQ(p.present[3], !erased) << "page " << page;
        }
        EXPECT_TRUE(u.pageData(1, 50).present[0]) << "only block 0";
        const SchemeUnit::PageData table = u.pageData(0, 63);
        EXPECT_EQ(Slice(table.bytes[0], 0, 8), Slice(Table8({{5, 1023}}, 16), 0, 8));
    }
}

TEST(RelocFamily, MovedAreaEndIsReservedAndNeverProgrammedTwice) {
    {
    SchemeUnit u(108, Large(), Mon(16, {{"MON: Next Block of Reserved Area", 1000}}));
    ASSERT_FALSE(u.powerUp({{5, 990}, {}, {}, {}}));
    EXPECT_EQ(u.translate(5)[0], 999u);
    EXPECT_EQ(Slice(u.pageData(0, 1).bytes[0], 0, 12),
              Slice(Table8({{5, 999}, {990, 0xFFFF}}, 16), 0, 12));
    for (std::uint32_t blk = 980; blk < 1024; ++blk) {
        const bool reserved = (blk >= 984 && blk < 1000) || blk >= 1008;
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, blk), !reserved) << blk;
    }
    EXPECT_EQ(u->NumBlocksProgGet(), 4u) << "min(image, 1008)";
    }

    bench::SchemeJob job;
    job.schemeId = 108;
    job.geometry = bench::LargePage(1024);
    job.settings = Mon(16, {{"MON: Next Block of Reserved Area", 1000}});
    job.bad = {{5, 990}, {}, {}, {}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const std::vector<int> contents = b.contents(0);
    std::map<int, int> seen;
    for (int c : contents)
        if (c >= 0) ++seen[c];
    for (const auto& [blk, n] : seen) EXPECT_EQ(n, 1) << "image block " << blk << " programmed twice";
    EXPECT_EQ(b.holds(0, 999), 5);
    EXPECT_EQ(b.holds(0, 990), bench::kOther);
    EXPECT_EQ(b.holds(0, 995), bench::kErased) << "the moved area takes no image data";
    EXPECT_EQ(b.holds(0, 1003), 1003) << "between the two areas the image stays";
}

TEST(RelocFamily, SettingRefusals) {
    ExpectRefusals(108, "..\\BBMgr_Monahans", {
        {"missingCount", Large(), {}, "Missed Special Feature 'MON: Number of Reserved blocks'"},
        {"countOverDevice", Large(), Mon(1025), "the value of 'MON: Number of Reserved blocks' is over range!"},
        {"tableFillsTheMainArea", Large(), Mon(511), "No Enough space for the BB table\n"},
        {"tableFits", Large(), Mon(510), nullptr},
        {"smallPage", SmallPage(), Mon(16), "Only Large page devices supportted by this BBM now"},
        {"sixteenBitLargePage", Large(1024, 16), Mon(16), nullptr},
        {"endPastTheDevice", Large(), Mon(16, {{"MON: Next Block of Reserved Area", 1025}}),
         "the value of 'MON: Next Block of Reserved Area' is over range!"},
        {"endBelowTheArea", Large(), Mon(16, {{"MON: Next Block of Reserved Area", 15}}),
         "the value of 'MON: Next Block of Reserved Area' is over range!"},
        {"endAtTheDeviceEnd", Large(), Mon(16, {{"MON: Next Block of Reserved Area", 1024}}), nullptr},
        {"endJustAboveTheArea", Large(), Mon(16, {{"MON: Next Block of Reserved Area", 16}}), nullptr},
    });
}

TEST(RelocFamily, RefusedHostBufferIsReported) {
    const host::HostThrow t = bench::Caught([] {
        SchemeUnit u(108, Large(), Mon(16), 0x0F, {},
                     [](host::HarnessConfig& c) {
                         for (std::uint32_t k = 1; k < 64; ++k) c.host.mallocFailCalls.insert(k);
                     });
    });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "No Enough memory allocated\n");
}

TEST(RelocFamily, RequestsOutsideTheProgrammedRangeAndReads) {
    SchemeUnit u(108, Large(1024, 8, 4), Mon(16));
    ASSERT_FALSE(u.powerUp({{5}, {}, {}, {}}));
    EXPECT_EQ(bench::Caught([&] { u.pageData(4, 0); }).code, 40u);
    EXPECT_EQ(bench::Caught([&] { u.pageData(0, 2); }).code, 40u);
    // A read job reads block 0's last page as the device holds it: the image page.
    std::vector<std::uint8_t> buf;
    ImagePageInfo ipi = u.harness().window(0, 4, buf);
    std::uint8_t* dst = nullptr;
    u->PageDataGetRead(0, 1, dst, ipi);
    const std::uint32_t bytes = u.geometry().pageBytes();
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(Bytes(dst, dst + bytes), Slice(buf, bytes, bytes));
}

}  // namespace
