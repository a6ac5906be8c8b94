// The NFC table members, "Generic MPF NFC BBT ECC" (ID 220) and "Generic MPF NFC IMX25 BBT" (ID
// 252): the four-sector table page with its Reed-Solomon sector codes on both buses, 252's erased
// pages and table-block placement, the readers (own block, mirror alone, mixed gang) and a four-
// socket run read back with detection 2.
#include <gtest/gtest.h>

#include "bbm/codes/NfcRs9.h"
#include "bbm/mpf/PartitionFrame.h"
#include "tests/bbm/mpf_ecc/table_support.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::N;
using qmptest::Partitions;
using namespace tabletest;

constexpr std::uint32_t kImx35 = 220;
constexpr std::uint32_t kImx25 = 252;

const Bytes kMainCode = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const Bytes kMirrorCode = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

BBMgr_MPF_Frame& Frame(const SchemeUnit& u) { return dynamic_cast<BBMgr_MPF_Frame&>(*u.get()); }

Bytes Code(const Bytes& page, std::size_t sector) {
    Bytes e(9);
    codes::ECC_NfcRS_9BYTE(page.data() + 528 * sector, e.data());
    return e;
}

void Put(Bytes& page, std::size_t at, const Bytes& v) { std::copy(v.begin(), v.end(), page.begin() + static_cast<long>(at)); }

// A blank table page with the copy's signature, version, FF FF and sector 0's fixed code.
Bytes BlankTable(std::size_t bytes, bool main) {
    Bytes p(bytes, 0xFF);
    std::memcpy(&p[512], main ? "Bbt0" : "1tbB", 4);
    p[516] = 1;
    Put(p, 519, main ? kMainCode : kMirrorCode);
    return p;
}

TEST(NfcTables, PageOfASocketWithoutBadBlocks) {
    for (std::uint32_t id : {kImx35, kImx25}) {
        SchemeUnit u(id, bench::LargePage(), TableJob(1024));
        u.powerUp({{}, {}, {}, {}});
        for (std::uint32_t blk : {1023u, 1022u}) {
            const SchemeUnit::PageData d = u.pageData(blk, 0);
            ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT) << id;
            const Bytes want = BlankTable(2112, blk == 1023);
            for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(d.bytes[s], want) << id << " " << blk << " DUT " << s;
        }
        EXPECT_EQ(Sub(u.pageData(1023, 0).bytes[1], 512, 16),
                  Hex({0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    }
}

TEST(NfcTables, BadBlocksAndTheirSectorCodes) {
    struct Case {
        const char* what;
        std::uint32_t id, blocks, bad;
        std::size_t at;
        std::uint8_t byte;
        std::vector<std::pair<std::size_t, Bytes>> codes;  // page byte -> code bytes
        bool sector1;  // sector 1 coded from the page (else as listed)
    };
    const Case cases[] = {
        {"252, block 0", kImx25, 1024, 0, 0, 0xFC, {{519, {0xAD, 0xDB, 0x5A, 0x50, 0xF7, 0xD5, 0xD3, 0xA9, 0xBE}}}, false},
        // Table byte 512 lies in sector 1; sector 0 keeps the fixed code.
        {"252, block 2048 of 4096", kImx25, 4096, 2048, 528, 0xFC,
         {{519, kMainCode}, {1047, {0x9A, 0x58, 0x04, 0x03, 0xFD, 0xF3, 0x4E, 0xE1, 0xAA}}}, false},
        // The last table byte, rounded up, lies in sector 1: that sector is coded.
        {"252, block 2048 of 2049", kImx25, 2049, 2048, 528, 0xFC, {{519, kMainCode}}, true},
        // 220 codes every sector; only sector 1 differs from the blank page's.
        {"220, block 2049", kImx35, 4096, 2049, 528, 0xF3, {{519, kMainCode}}, true},
    };
    for (const Case& c : cases) {
        SchemeUnit u(c.id, bench::LargePage(c.blocks), TableJob(c.blocks), 0x0F,
                     {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        u.powerUp({{c.bad}, {}, {}, {}});
        const Bytes p = u.pageData(c.blocks - 1, 0).bytes[0];
        Bytes want = BlankTable(2112, true);
        want[c.at] = c.byte;
        for (const auto& [at, code] : c.codes) Put(want, at, code);
        if (c.sector1) Put(want, 1047, Code(want, 1));
        EXPECT_EQ(p, want) << c.what;
        EXPECT_EQ(Sub(p, 1047, 9), Code(p, 1)) << c.what;
        // The other sockets keep the blank page.
        EXPECT_EQ(u.pageData(c.blocks - 1, 0).bytes[1], BlankTable(2112, true)) << c.what;
    }
    // 220 with block 2049 bad: sectors 0, 2 and 3 keep the codes of the blank page.
    SchemeUnit u(kImx35, bench::LargePage(4096), TableJob(4096));
    u.powerUp({{2049}, {}, {}, {}});
    const Bytes p = u.pageData(4095, 0).bytes[0];
    EXPECT_NE(Sub(p, 1047, 9), Hex({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Sub(p, 1575, 9), Sub(p, 2103, 9));
    EXPECT_EQ(Sub(p, 1575, 9), Hex({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(NfcTables, LargerPagesKeepTheFourSectorPage) {
    bench::Geometry g = bench::LargePage();
    g.mainBytes = 4096;
    g.spareBytes = 128;
    for (std::uint32_t id : {kImx35, kImx25}) {
        SchemeUnit u(id, g, TableJob(1024));
        u.powerUp({{9}, {}, {}, {}});
        const Bytes p = u.pageData(1023, 0).bytes[0];
        ASSERT_EQ(p.size(), 4224u);
        Bytes want = BlankTable(4224, true);
        want[2] = 0xF3;
        Put(want, 519, Code(want, 0));
        EXPECT_EQ(p, want) << id;
    }
}

TEST(NfcTables, SixteenBitPages) {
    struct Case {
        std::uint32_t id;
        std::uint32_t sysParam8;  // 0: the host swaps the bytes of each word
        bool swapped;
    };
    const Case cases[] = {{kImx35, 0, true}, {kImx35, 1, false}, {kImx25, 1, true}};
    for (const Case& c : cases) {
        bench::Geometry g = bench::LargePage();
        g.busWidth = 16;
        g.mainBytes = 1024;
        g.spareBytes = 32;
        SchemeUnit u(c.id, g, TableJob(1024), 0x0F, {},
                     [&](host::HarnessConfig& cfg) { cfg.host.sysParams[8] = c.sysParam8; });
        u.powerUp({{1}, {}, {}, {}});
        const Bytes p = u.pageData(1023, 0).bytes[0];
        ASSERT_EQ(p.size(), 2112u);
        Bytes plain = BlankTable(2112, true);
        plain[0] = 0xF3;
        if (!c.swapped) {
            Put(plain, 519, Code(plain, 0));
            EXPECT_EQ(p, plain) << c.id;
            continue;
        }
        EXPECT_EQ(Sub(p, 512, 4), Hex({0x62, 0x42, 0x30, 0x74})) << c.id;
        EXPECT_EQ(p[1], 0xF3) << c.id;
        if (c.id == kImx35) {
            // Coded, then swapped: the code bytes are exchanged in pairs too.
            Put(plain, 519, Code(plain, 0));
            Bytes swapped = plain;
            for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
            EXPECT_EQ(p, swapped);
        } else {
            // Swapped, then coded: the code of the swapped sector, in its own order.
            EXPECT_EQ(Sub(p, 519, 9), Code(p, 0));
        }
    }
}

TEST(NfcTables, Imx35WithoutATablePartitionAndItsDebugFloor) {
    {
        SchemeUnit u(kImx35, bench::LargePage(), TableJob(1024, 1, 0));
        EXPECT_TRUE(u.harness().eventLogContains("Bbt-P?:1 dbg:1"));
        u.powerUp({{1}, {}, {}, {}});
        EXPECT_EQ(u.pageData(1023, 0).mode, BadBlockMgr::DATA_COMMON);
        EXPECT_FALSE(Posted(u.eventLog(), "ecc-SanityChk"));
    }
    // 220 pre-programs the main table block; 252 none.
    SchemeUnit t(kImx35, bench::LargePage(), TableJob(1024, 0, 0));
    EXPECT_TRUE(t.harness().eventLogContains("BBMgr_GMPF_NFC_BBT_ECC was built on"));
    EXPECT_EQ(t->GetNumBlocksPreProg(), 1u);
    t.powerUp({{}, {}, {}, {}});
    t.pageData(1023, 0);
    EXPECT_TRUE(Posted(t.eventLog(), "ecc-SanityChk blk:1023  C8 7C A1 AC F5 D9 62 B7 EB"));
    EXPECT_TRUE(Posted(t.eventLog(), "Added BB-TABLE in image.bin 1023 0 42 62"));
}

TEST(NfcTables, Imx25ErasedPagesAndSocketsOutsideTheJob) {
    SchemeUnit u(kImx25, bench::LargePage(), TableJob(1024), 0x0B);  // DUT 2 out
    EXPECT_EQ(u->GetNumBlocksPreProg(), 0u);
    u.powerUp({{}, {}, {}, {}});
    const SchemeUnit::PageData main = u.pageData(1023, 0);
    EXPECT_EQ(main.bytes[2], Bytes(2112, 0xFF));
    EXPECT_EQ(main.bytes[3], BlankTable(2112, true));
    for (std::uint32_t blk : {1023u, 1022u}) {
        const SchemeUnit::PageData d = u.pageData(blk, 1);
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
        for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(d.bytes[s], Bytes(2112, 0xFF)) << blk << " DUT " << s;
    }
    // The image's pages everywhere below the two copies.
    EXPECT_NE(u.pageData(1021, 0).bytes[0], Bytes(2112, 0xFF));
    // No tables are posted after the mapping, and the build line is gone.
    EXPECT_FALSE(Posted(u.eventLog(), "Skt P StartB"));
    EXPECT_FALSE(Posted(u.eventLog(), "BBMgr_GMPF_NFC_IMX25_BBT was built"));
}

TEST(NfcTables, Imx25PlacesFourTableBlocksDownFromTheLastBlock) {
    struct Case {
        const char* what;
        std::vector<qmptest::Part> parts;
        bench::BlockList bad;  // DUT 0
        std::array<std::uint32_t, 4> map;  // logical 1023, 1022, 1021, 1020
        bool failed;
        std::uint32_t badCount;
    };
    const Case cases[] = {
        {"all good", {{0, 1015, 900}, {1016, 1023, 2}}, {}, {1023, 1022, 1021, 1020}, false, 0},
        {"1023 and 1021 bad", {{0, 1015, 900}, {1016, 1023, 2}}, {1021, 1023}, {1022, 1020, 1019, 1018}, false, 2},
        // Start 1018: the fourth block would fall below it.
        {"candidates below Start", {{0, 1015, 900}, {1018, 1023, 2}}, {1021, 1022, 1023}, {1020, 1019, 1018, N}, true, 3},
        {"five bad above the main", {{0, 999, 900}, {1000, 1023, 2}}, {1019, 1020, 1021, 1022, 1023},
         {1018, 1017, 1016, 1015}, true, 5},
    };
    for (const Case& c : cases) {
        SchemeUnit u(kImx25, bench::LargePage(), Partitions(c.parts), 0x0F,
                     {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        // The partition's top four blocks are programmed whatever its Length.
        for (std::uint32_t b = 1016; b < 1024; ++b)
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b >= 1020) << c.what << " " << b;
        u.powerUp({c.bad, {}, {}, {}});
        for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(u.translate(1023 - i)[0], c.map[i]) << c.what << " " << i;
        EXPECT_EQ(u.translate(1023)[1], 1023u) << c.what;
        const std::string line = "Too many bad (" + std::to_string(c.badCount) + ") blocks in part 1 on DUT4";
        EXPECT_EQ(u.harness().eventLogContains(line), c.failed) << c.what;
        bool reported = false;
        for (const host::FailReport& r : u.failReports())
            reported = reported || (r.mask == 0x01 && r.value == 0x4444 && r.address == c.badCount);
        EXPECT_EQ(reported, c.failed) << c.what;
        // A copy without a block gets no page on that socket.
        EXPECT_EQ(u.pageData(1022, 0).present[0], c.map[1] != N) << c.what;
    }
}

TEST(NfcTables, Imx25Refusals) {
    struct Case {
        const char* what;
        bench::Geometry g;
        Settings settings;
        const char* msg;
    };
    Settings lowTable = Partitions({{0, 899, 800}, {900, 1000, 2}});
    Settings longTable = TableJob(1024);
    longTable["QMP Partition 2 Length"] = 9;
    Settings offset8 = TableJob(1024);
    offset8["Bad Block Marker Offset"] = 63;
    Settings offset16 = TableJob(1024);
    offset16["Bad Block Marker Offset"] = 126;
    bench::Geometry wide = bench::LargePage();
    wide.busWidth = 16;
    wide.mainBytes = 1024;
    wide.spareBytes = 32;
    const Case cases[] = {
        {"table partition below the top", bench::LargePage(), lowTable,
         "BB-table part does not end at the last block of the device."},
        {"length", bench::LargePage(), longTable, "Partition length exceeds part size."},
        {"marker offset, 8-bit", bench::LargePage(), offset8, "Bad Block Marker Offset is invalid value."},
        {"marker offset, 16-bit", wide, offset16, "Bad Block Marker Offset is invalid value."},
    };
    for (const Case& c : cases) {
        const host::HostThrow t = Caught([&] { SchemeUnit u(kImx25, c.g, c.settings); });
        EXPECT_EQ(t.code, 553u) << c.what;
        EXPECT_EQ(t.msg, c.msg) << c.what;
    }
    // The highest offsets that fit: the last entry before the end code.
    for (const auto& [g, offset] : {std::pair{bench::LargePage(), 62u}, std::pair{wide, 125u}}) {
        Settings s = TableJob(1024);
        s["Bad Block Marker Offset"] = offset;
        SchemeUnit u(kImx25, g, s);
        const std::uint16_t* desc = u->GetSpecialBBmark();
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(desc[0], g.busWidth == 8 ? 3 : 1);
        EXPECT_EQ(desc[62], g.busWidth == 8 ? 3 : 1);
        EXPECT_EQ(desc[63], 15);
    }
}

TEST(NfcTables, ReadersAdoptEachSocketsMainTable) {
    struct Case {
        const char* what;
        std::uint32_t id, debug;
        std::array<Bytes, 4> pages;  // query index 2 (block 1022)
        std::vector<std::pair<std::uint32_t, std::uint8_t>> table;
        std::uint8_t found;  // sockets whose table was recognised
        int ownList;  // -1: lists untouched; else the list state of `ownBlock`
        std::uint32_t ownBlock;
    };
    const Bytes plain = MainTable(2112, 512);
    const Bytes mirror = [] {
        Bytes p(2112, 0xFF);
        std::memcpy(&p[512], "1tbB", 4);
        p[516] = 1;
        return p;
    }();
    // Block 1022's pair (table byte 255, bits 4-5) reads 00: the table marks its own block.
    const Bytes own = MainTable(2112, 512, {{255, 0xCF}});
    const Case cases[] = {
        {"220 two sockets, a pair 10 is good", kImx35, 1,
         {MainTable(2112, 512, {{0, 0xFC}, {100, 0xBF}}), MainTable(2112, 512, {{1, 0x3F}}), plain, plain},
         {{0, 0x01}, {7, 0x02}}, 0x0F, -1, 0},
        {"220 mirror alone", kImx35, 1, {plain, mirror, plain, plain}, {}, 0x0D, -1, 0},
        {"220 own block, level 0 (counts as 1)", kImx35, 0, {own, plain, plain, plain}, {}, 0x0F, 0, 1023},
        {"220 own block, level 1", kImx35, 1, {own, plain, plain, plain}, {}, 0x0F, 0, 1023},
        {"220 own block, level 2", kImx35, 2, {own, plain, plain, plain}, {}, 0x0F, 1, 1023},
        {"252 own block", kImx25, 0, {own, plain, plain, plain}, {}, 0x0F, 1, 1022},
        {"252 mirror alone", kImx25, 0, {plain, plain, plain, mirror}, {}, 0x07, -1, 0},
    };
    for (const Case& c : cases) {
        SchemeUnit u(c.id, bench::LargePage(), TableJob(1024, 0, c.debug), 0x0F,
                     {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        // The own block starts out of both lists, or in both: the reader must move it.
        const bool start = c.ownList == 0;
        if (c.ownList >= 0) {
            u.host().BlockEnableSet(BLOCK_LIST_ERASE, c.ownBlock, start);
            u.host().BlockEnableSet(BLOCK_LIST_PROGRAM, c.ownBlock, start);
        }
        const std::vector<int> answers = ReadTables(*u.get(), {{2, c.pages}}, 2112);
        EXPECT_EQ(answers, (std::vector<int>{1, 1, 1, 1})) << c.what;
        for (unsigned s = 0; s < 4; ++s)
            EXPECT_EQ(Frame(u).FoundBlock(s), (c.found >> s & 1u) ? 1022u : 0u) << c.what << " DUT " << s;
        Bytes table(1024, 0xAA);
        // A fresh socket kept in the job reads its factory marks: the answer is then 0.
        EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), c.found == 0x0F ? 1 : 0) << c.what;
        Bytes want(1024, 0);
        for (const auto& [b, bits] : c.table) want[b] = bits;
        EXPECT_EQ(table, want) << c.what;
        const std::uint8_t fresh = static_cast<std::uint8_t>(~c.found & 0x0F);
        bool mixed = false;
        for (const host::FailReport& r : u.failReports()) mixed = mixed || (r.mask == fresh && r.address == 0x4242);
        EXPECT_EQ(mixed, fresh != 0) << c.what;
        if (c.ownList >= 0) {
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_ERASE, c.ownBlock), c.ownList == 1) << c.what;
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, c.ownBlock), c.ownList == 1) << c.what;
        }
    }
}

bench::SchemeJob BenchJob(std::uint32_t id) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.geometry = bench::LargePage();
    job.bad = {{7}, {}, {1023}, {5}};
    job.settings = TableJob(1024);
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    return job;
}

TEST(NfcTables, TablesProgrammedOnFourSocketsAreAdoptedAgain) {
    for (std::uint32_t id : {kImx35, kImx25}) {
        SCOPED_TRACE(id);
        bench::SchemeBench b(BenchJob(id));
        ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
        Bytes dut0 = BlankTable(2112, true);
        dut0[1] = 0x3F;  // block 7
        Put(dut0, 519, Code(dut0, 0));
        EXPECT_EQ(b.page(0, 1023, 0), dut0);
        EXPECT_EQ(b.page(1, 1023, 0), BlankTable(2112, true));
        EXPECT_EQ(b.page(1, 1022, 0), BlankTable(2112, false));
        EXPECT_EQ(Sub(b.page(2, 1022, 0), 512, 7), Hex({'B', 'b', 't', '0', 1, 0xFF, 0xFF}));
        EXPECT_EQ(Sub(b.page(2, 1021, 0), 512, 7), Hex({'1', 't', 'b', 'B', 1, 0xFF, 0xFF}));
        EXPECT_EQ(b.holds(0, 8), 7);

        // Powered up again reading tables; DUT 3 keeps only its mirror.
        b.harness().die(3).eraseBlock(1023);
        b.harness().host().config().values["bad block detection"] = 2;
        const std::size_t before = b.failReports().size();
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
        const auto& f = dynamic_cast<const BBMgr_MPF_Frame&>(*b.scheme());
        EXPECT_EQ(f.FoundBlock(0), 1023u);
        EXPECT_EQ(f.FoundBlock(1), 1023u);
        EXPECT_EQ(f.FoundBlock(2), 1022u);
        EXPECT_EQ(f.FoundBlock(3), 0u);
        bool mixed = false;
        for (std::size_t i = before; i < b.failReports().size(); ++i)
            mixed = mixed || (b.failReports()[i].mask == 0x08 && b.failReports()[i].address == 0x4242);
        EXPECT_TRUE(mixed);
        ASSERT_EQ(b.harness().erase().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.verify().rc, 0u) << b.harness().last();
        // DUT 3 from its factory marks, the others from their tables.
        EXPECT_EQ(b.holds(3, 6), 5);
        EXPECT_EQ(b.holds(0, 8), 7);
        EXPECT_EQ(b.map(2)[1023], 1022u);
        // DUT 3's mirror names its factory bad block 5 (220's pre-programmed main block was
        // taken out of the host's list by the first run).
        EXPECT_EQ(Sub(b.page(3, 1022, 0), 512, 4), Hex({'1', 't', 'b', 'B'}));
        EXPECT_EQ(b.page(3, 1022, 0)[1], 0xF3);
    }
}

}  // namespace

namespace {

// A 16-bit device: the page as programmed is read back and adopted, whichever word order the
// host reports (220 swaps only for a host that swaps words, 252 always).
TEST(NfcTables, SixteenBitTablesAreReadBack) {
    struct Case {
        std::uint32_t id, sysParam8;
    };
    for (const Case c : {Case{kImx35, 0}, Case{kImx35, 1}, Case{kImx25, 1}}) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.sysParam8));
        bench::SchemeJob job = BenchJob(c.id);
        job.geometry.busWidth = 16;
        job.geometry.mainBytes = 1024;
        job.geometry.spareBytes = 32;
        job.bad = {{7}, {}, {1023}, {}};
        job.tweak = [&](host::HarnessConfig& cfg) { cfg.host.sysParams[8] = c.sysParam8; };
        bench::SchemeBench b(job);
        ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
        const bool swapped = c.id == kImx25 || c.sysParam8 == 0;
        EXPECT_EQ(Sub(b.page(0, 1023, 0), 512, 4),
                  swapped ? Hex({0x62, 0x42, 0x30, 0x74}) : Hex({'B', 'b', 't', '0'}));
        b.harness().host().config().values["bad block detection"] = 2;
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
        const auto& f = dynamic_cast<const BBMgr_MPF_Frame&>(*b.scheme());
        EXPECT_EQ(f.FoundBlock(0), 1023u);
        EXPECT_EQ(f.FoundBlock(2), 1022u);
        EXPECT_EQ(b.map(0)[7], 8u);
        EXPECT_EQ(b.map(2)[1023], 1022u);
    }
}

}  // namespace
