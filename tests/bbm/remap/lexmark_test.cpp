// "Lexmark RBA style" (ID 222): the remap table and header of block 0 per socket in the three
// swap modes, each sector's Hamming word and CRC byte, replacements counted down from X and
// followed through the list, the program list, the refusals, and the read-back of the table
// already on the device as the bad-block source.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/codes/Crc.h"
#include "bbm/codes/Hamming.h"
#include "bbm/remap/BBMgr_Lexmark_RBA.h"
#include "tests/bbm/remap/xsr_expect.h"
#include "tests/bbm/skip/table_readback.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;
using xsrtest::In;

Geometry Small(std::uint32_t blocks = 64, std::uint32_t maxBad = 8, std::uint8_t bus = 8) {
    Geometry g = xsrtest::Device(blocks, bus == 8 ? 512 : 256, bus == 8 ? 16 : 8, bus, 32);
    g.maxBad = maxBad;
    g.markWord = bus == 8 ? 5 : 2;  // clear of the spare chunk's CRC bytes
    return g;
}

Geometry Large(std::uint32_t blocks = 64) {
    Geometry g = xsrtest::Device(blocks, 2048, 64, 8, 64);
    g.maxBad = 8;
    g.markWord = 20;
    return g;
}

Settings Ids(Settings more = {}) {
    more["Lex: Manufactory ID"] = 0xEC;
    more["Lex: Device ID"] = 0x76;
    more.emplace("Lex: Number of Reserved blocks", 8);
    return more;
}

// The spare chunk of a sector as the target checks it: 00, the CRC byte three times, the word
// three times, of the sector with each 4-byte group reversed.
Bytes Chunk(const std::uint8_t* sector) {
    Bytes rev(512);
    for (unsigned i = 0; i < 512; ++i) rev[i] = sector[(i & ~3u) + 3 - (i & 3u)];
    const std::uint32_t word = codes::EccWord_512(rev.data());
    const std::uint8_t crc = static_cast<std::uint8_t>(codes::Crc(codes::kCrc16Lsb8408)(rev.data(), 512));
    Bytes c = {0x00, crc, crc, crc};
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 4; ++b) c.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
    return c;
}

TEST(Lexmark, RegistrationAndConstructorLine) {
    EXPECT_TRUE(bench::Registered(222, "Lexmark RBA style", "..\\BBMgr_Lexmark_RBA"));
    const xsrtest::ObjectLines lines = xsrtest::LinesOf(222, Small(), Ids());
    EXPECT_NE(std::find(lines.built.begin(), lines.built.end(), "BBMgrLexmarkRBA: ctor\n"), lines.built.end());
}

TEST(Lexmark, EntryBytesInEachSwapMode) {
    struct Case {
        std::uint32_t mode;
        Bytes entry;  // bad 5, replacement X - 1 = 63
    };
    const Case cases[] = {{2, {63, 0, 5, 0}}, {0, {0, 5, 0, 63}}, {1, {5, 0, 63, 0}}, {7, {0, 5, 0, 63}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        SchemeUnit u(222, Small(), Ids({{"Lex: Data Swap Mode", c.mode}}));
        ASSERT_FALSE(u.powerUp({{5}, {}, {}, {}}));
        const SchemeUnit::PageData p = u.pageData(0, 30);
        EXPECT_EQ(Bytes(p.bytes[0].begin(), p.bytes[0].begin() + 4), c.entry);
        EXPECT_EQ(Bytes(p.bytes[0].begin() + 512, p.bytes[0].begin() + 528), Chunk(p.bytes[0].data()));
        EXPECT_EQ(u.translate(5)[0], 63u);
    }
}

TEST(Lexmark, HeaderFieldsOnPageZeroAndTheImageElsewhere) {
    SchemeUnit u(222, Small(), Ids());
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const SchemeUnit::PageData p = u.pageData(0, 0);
    const Bytes& pg = p.bytes[2];
    auto le = [&](unsigned at) { return BadBlockMgr::GetLE32(&pg[at]); };
    EXPECT_EQ(le(68), 0xECu + 256u * 0x76u);
    EXPECT_EQ(le(72), 512u * 32u);
    EXPECT_EQ(le(76), 64u * 512u * 32u);
    EXPECT_EQ(le(104), 8u);
    EXPECT_EQ(le(108), 15360u);
    EXPECT_EQ(le(132), 512u);
    EXPECT_EQ(Bytes(pg.begin() + 512, pg.begin() + 528), Chunk(pg.data()));
    EXPECT_EQ(u.pageData(0, 1).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(u.pageData(1, 30).mode, BadBlockMgr::DATA_COMMON);
}

TEST(Lexmark, LargePageTableOnPage63) {
    SchemeUnit u(222, Large(), Ids());
    ASSERT_FALSE(u.powerUp({{}, {9}, {}, {}}));
    const Bytes pg = u.pageData(0, 63).bytes[1];
    EXPECT_EQ(Bytes(pg.begin() + 1024, pg.begin() + 1028), (Bytes{63, 0, 9, 0}));
    EXPECT_EQ(Bytes(pg.begin() + 2048 + 32, pg.begin() + 2048 + 48), Chunk(pg.data() + 1024));
    EXPECT_EQ(BadBlockMgr::GetLE32(&u.pageData(0, 0).bytes[1][108]), 130048u);
}

TEST(Lexmark, ReplacementsAreFollowedAndCirclesFailTheSocket) {
    SchemeUnit u(222, Small(), Ids({{"Lex: Next Block of Reserved Area", 40}}), 0x0F,
                 {host::FailRule::keepSockets()});
    // DUT 0: 5 -> 39, which is bad and itself -> 38. DUT 1: 38 -> 39 -> 38. DUT 2: 62 -> 62, a
    // reserved block no logical block leads to.
    EXPECT_FALSE(u.powerUp({{5, 39}, {38, 39}, {3, 62}, {}}));
    EXPECT_EQ(u.translate(5)[0], 38u);
    EXPECT_TRUE(u.harness().eventLogContains("Replacement blocks run in a circle on DUT3 \n"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x02);
    EXPECT_LT(u.translate(38)[1], 64u) << "the walk ends";
    // The replacements and the reserved area are not programmed.
    for (std::uint32_t b : {31u, 55u})
        EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b)) << b;
    for (std::uint32_t b : {32u, 39u, 56u, 63u})
        EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b)) << b;
}

TEST(Lexmark, SocketsTheTableCannotServeFail) {
    struct Case {
        const char* label;
        Geometry g;
        Settings s;
        bench::BlockList bad;
        std::string msg;
    };
    bench::BlockList many;
    for (std::uint32_t b = 1; b <= 89; ++b) many.push_back(b);  // 88 entries fit 528 - 176 bytes
    const Case cases[] = {
        {"MoreThanReserved", Small(), Ids({{"Lex: Number of Reserved blocks", 2}}), {3, 4, 5},
         "Found too many bad blocks: 3, on DUT4, max allowed is 2 \n"},
        {"EntriesPastThePage", Small(512, 100), Ids({{"Lex: Number of Reserved blocks", 100}}), many, "Remap table too small for 89 bad blocks on DUT4 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SchemeUnit u(222, c.g, c.s, 0x0F, {host::FailRule::answerAt(1, false)});
        EXPECT_TRUE(u.powerUp({c.bad, {}, {}, {}}));
        EXPECT_TRUE(u.harness().eventLogContains(c.msg));
    }
}

TEST(Lexmark, ErrorBitAllowances) {
    SchemeUnit u(222, Small(), Ids({{"Max Error Bits Per Block", 6}, {"No Error Bits Area: Start Block", 2},
                                    {"No Error Bits Area: Num Blocks", 3}}));
    EXPECT_EQ(u->TotallyErrorBitsAllowedInBlock(9), 6);
    EXPECT_EQ(u->ErrorBitsAllowedPerSector(4), 0);
    EXPECT_EQ(u->ErrorBitsAllowedPerSector(5), u->ErrorBitsAllowedPerPage(5));
    EXPECT_TRUE(u.harness().eventLogContains("Only #6 error-bits allowed at maximum per block\n"));
    EXPECT_TRUE(u.harness().eventLogContains("#3 Block(s) from #2 DO NOT allow error-bits\n"));
}

struct Refusal {
    const char* label;
    Geometry g;
    Settings s;
    std::string msg;
    std::uint16_t line;  // 0: not checked
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.label; }

class LexmarkRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(LexmarkRefusal, Initialize) {
    const Refusal& r = GetParam();
    const host::HostThrow t = bench::Caught([&] { SchemeUnit u(222, r.g, r.s); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, r.msg);
    EXPECT_EQ(t.file, "..\\BBMgr_Lexmark_RBA");
    if (r.line != 0) {
        EXPECT_EQ(t.line, r.line);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LexmarkRefusal,
    ::testing::Values(
        Refusal{"NoMaker", Small(), {{"Lex: Device ID", 1}}, "Missed Special Feature 'Lex: Manufactory ID'", 253},
        Refusal{"NoDevice", Small(), {{"Lex: Manufactory ID", 1}}, "Missed Special Feature 'Lex: Device ID'", 256},
        Refusal{"ReservedOverRange", Small(), Ids({{"Lex: Number of Reserved blocks", 65}}),
                "the value of 'Lex: Number of Reserved blocks' is over range!", 263},
        Refusal{"NextBlockPastTheDevice", Small(), Ids({{"Lex: Next Block of Reserved Area", 65}}),
                "the value of 'Lex: Next Block of Reserved Area' is over range!", 0},
        Refusal{"NextBlockBelowTheReserve", Small(), Ids({{"Lex: Next Block of Reserved Area", 7}}),
                "the value of 'Lex: Next Block of Reserved Area' is over range!", 0},
        Refusal{"MainArea1024", xsrtest::Device(64, 1024, 32, 8, 64), Ids(),
                "Only 512 or 2048 byte main areas are supported.", 0},
        Refusal{"BlockWithoutTheTablePage", xsrtest::Device(64, 512, 16, 8, 16), Ids(),
                "Page or block too small for the remap table.", 0}),
    [](const auto& i) { return std::string(i.param.label); });

// ---- read-back --------------------------------------------------------------------------------

// Block 0 page 30 of a device whose table lists `entries` (bad, replacement) in a swap mode.
tablerb::Device TableDevice(const Geometry& g, std::uint32_t mode,
                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
    Bytes page(g.pageBytes(), 0xFF);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t v = (entries[i].first << 16) | entries[i].second;
        std::uint8_t* at = &page[4 * i];
        if (mode == 2) BadBlockMgr::PutLE32(at, v);
        else BadBlockMgr::PutBE32(at, v);
    }
    page[512] = 0x00;
    tablerb::Device d;
    d.pages[{0, 30}] = page;
    return d;
}

TEST(LexmarkReadBack, DeviceTableGivesTheBadBlocksInTheJobsSwapMode) {
    for (std::uint32_t mode : {2u, 0u}) {
        for (std::uint8_t bus : {8, 16}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " bus " + std::to_string(bus));
            const Geometry g = Small(64, 8, bus);
            SchemeUnit u(222, g, Ids({{"Lex: Data Swap Mode", mode}}));
            const std::array<tablerb::Device, 4> devs = {TableDevice(g, mode, {{5, 63}}),
                                                         TableDevice(g, mode, {{7, 63}, {12, 62}}),
                                                         TableDevice(g, mode, {}),
                                                         TableDevice(g, mode, {{70, 63}, {3, 62}})};
            const auto [ok, table] = tablerb::ReadBack(u, devs);
            ASSERT_TRUE(ok);
            Bytes want(64, 0);
            want[5] = 0x01;
            want[7] = want[12] = 0x02;
            want[3] = 0x08;  // block 70 is past the device: ignored
            EXPECT_EQ(table, want);
        }
    }
}

TEST(LexmarkReadBack, ABlankPageOrAnInactiveSocketIsNoTable) {
    const Geometry g = Small();
    {
        SchemeUnit u(222, g, Ids());
        std::array<tablerb::Device, 4> devs = {TableDevice(g, 2, {{5, 63}}), TableDevice(g, 2, {}),
                                               tablerb::Device{}, TableDevice(g, 2, {})};
        EXPECT_FALSE(tablerb::ReadBack(u, devs).first) << "DUT 2 is fresh: the marks decide";
    }
    {
        SchemeUnit u(222, g, Ids(), 0x0B);
        std::array<tablerb::Device, 4> devs = {TableDevice(g, 2, {{5, 63}}), TableDevice(g, 2, {}),
                                               TableDevice(g, 2, {{9, 63}}), TableDevice(g, 2, {})};
        const auto [ok, table] = tablerb::ReadBack(u, devs);
        ASSERT_TRUE(ok);
        EXPECT_EQ(table[9], 0) << "inactive socket";
        EXPECT_EQ(table[5], 1);
    }
}

// ---- whole jobs -------------------------------------------------------------------------------

class LexmarkJob : public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(LexmarkJob, FreshDevicesFallBackToTheMarksThenTheTableIsReadBack) {
    bench::SchemeJob job;
    job.schemeId = 222;
    job.geometry = Small(64, 8, GetParam());
    job.settings = Ids({{"bad block detection", 2}});
    if (GetParam() == 16) job.settings["BB: mark position"] = job.geometry.markWord;
    job.bad = {{}, {5}, {9, 60}, {3, 62, 63}};
    bench::SchemeBench b(job);
    const host::OpResult r = b.run();
    ASSERT_EQ(r.rc, 0u) << r;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const bench::BlockList& bad = job.bad[dut];
        std::vector<int> want(64, bench::kErased);
        for (std::uint32_t blk : bad) want[blk] = bench::kOther;
        std::map<std::uint32_t, std::uint32_t> repl;
        for (std::size_t i = 0; i < bad.size(); ++i) repl[bad[i]] = 63 - static_cast<std::uint32_t>(i);
        auto place = [&](std::uint32_t blk) {
            while (repl.count(blk)) blk = repl[blk];
            return blk;
        };
        for (std::uint32_t blk = 0; blk < 56; ++blk) want[place(blk)] = static_cast<int>(blk);
        want[0] = bench::kOther;
        xsrtest::ExpectContents(b, dut, want);
        const Bytes p30 = b.page(dut, 0, 30);
        for (std::size_t i = 0; i < bad.size(); ++i) {
            EXPECT_EQ(BadBlockMgr::GetLE32(&p30[4 * i]), (bad[i] << 16) | (63 - i)) << i;
        }
        EXPECT_EQ(Bytes(p30.begin() + 512, p30.begin() + 528), Chunk(p30.data()));
        const Bytes image30 = b.imagePage(0, 30);
        EXPECT_EQ(Bytes(p30.begin() + 4 * bad.size(), p30.begin() + 512),
                  Bytes(image30.begin() + 4 * bad.size(), image30.begin() + 512));
    }
    // The next power-up takes each socket's bad blocks from its table.
    const host::OpResult again = b.powerUp();
    ASSERT_EQ(again.rc, 0u) << again;
    for (unsigned dut = 0; dut < 4; ++dut) {
        const BadBlockMgr* m = b.scheme();
        ASSERT_EQ(m->m_bad_blk_listed[dut], job.bad[dut].size()) << dut;
        for (std::size_t i = 0; i < job.bad[dut].size(); ++i)
            EXPECT_EQ(m->m_bad_blk_list[dut][i].block, job.bad[dut][i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Buses, LexmarkJob, ::testing::Values(8, 16));

}  // namespace
