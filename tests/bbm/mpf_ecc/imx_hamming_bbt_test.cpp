// The i.MX NFC Hamming table schemes, "Generic MPF NFC_IMX_ECC & BBT" (ID 173, the image's own
// table page) and "Generic MPF IMX27 BBT" (ID 270, main and mirror in the last four blocks): the
// table page with its two codes on both buses, the table blocks, the refusals, the reader and
// the mixed gang, on the scheme alone and on the algorithm over four sockets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "bbm/codes/Hamming.h"
#include "bbm/mpf_ecc/ImxHammingBbt.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/bbm/mpf_ecc/readback_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::N;
using qmptest::Partitions;
using Settings = std::map<std::string, std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;
using readback::AsRead;
using readback::Sub;

constexpr std::uint32_t kImage = 173;
constexpr std::uint32_t kOwn = 270;
constexpr std::uint32_t D = 2048;

Settings OwnJob(std::uint32_t debug = 1) {
    Settings s = Partitions({{0, 1999, 1900}, {2000, 2040, 30}});
    s["Debug Messages in Eventlog"] = debug;
    return s;
}

// Last partition = the table partition of 173: its top two blocks for main and mirror.
Settings ImageJob(std::uint32_t debug = 1) {
    Settings s = Partitions({{0, 1999, 1900}, {2040, 2047, 2}});
    s["Debug Messages in Eventlog"] = debug;
    return s;
}

// 2048 blocks of 2048 + 64 bytes: S = 512, room for 2048 blocks.
bench::Geometry Geometry() { return bench::LargePage(D); }

// The image of a 173 job, its last block's page 0 starting with the signature.
host::Image SignedImage(const bench::Geometry& g) {
    const std::uint64_t at = std::uint64_t(D - 1) * g.blockBytes();
    return bench::MarkSafeImage(g, g.imageBlocks)
        .patched({{at, 'B'}, {at + 1, 'b'}, {at + 2, 't'}, {at + 3, '0'}, {at + 4, 1}, {at + 5, 0xFF}});
}

const BBMgr_ImxHammingBbt& Scheme(BadBlockMgr* m) { return dynamic_cast<const BBMgr_ImxHammingBbt&>(*m); }

TEST(ImxHammingBbt, Registrations) {
    EXPECT_TRUE(bench::Registered(kImage, "Generic MPF NFC_IMX_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT"));
    EXPECT_TRUE(bench::Registered(kOwn, "Generic MPF IMX27 BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT"));
}

TEST(ImxHammingBbt, OwnTablePagesOfEachSocket) {
    SchemeUnit u(kOwn, Geometry(), OwnJob());
    u.powerUp({{}, {5}, {}, {}});
    EXPECT_EQ(u->GetNumBlocksPreProg(), 2u);
    std::uint32_t aux[4];
    EXPECT_EQ(u->GetPreProgBlock(0, aux), D - 1);
    EXPECT_EQ(u->GetPreProgBlock(1, aux), D - 2);
    EXPECT_TRUE(u.harness().eventLogContains("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 2046 "));
    struct Want {
        std::uint32_t blk;
        unsigned dut;
        const char* sig;
        std::uint8_t byte1;
        Bytes codes;
    };
    const Want wants[] = {
        {D - 1, 0, "Bbt0", 0xFF, {0xFF, 0xFF, 0xFF, 0xAA, 0x01}},
        {D - 1, 1, "Bbt0", 0xF3, {0xFF, 0xFF, 0xFC, 0xAA, 0x01}},
        {D - 2, 0, "1tbB", 0xFF, {0xFF, 0xFF, 0xFF, 0x0C, 0x03}},
        {D - 2, 1, "1tbB", 0xF3, {0xFF, 0xFF, 0xFC, 0x0C, 0x03}},
    };
    for (const Want& w : wants) {
        const SchemeUnit::PageData d = u.pageData(w.blk, 0);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        Bytes want(2112, 0xFF);
        want[1] = w.byte1;
        std::memcpy(&want[512], w.sig, 4);
        want[516] = 0x01;
        std::copy(w.codes.begin(), w.codes.end(), want.begin() + 518);
        EXPECT_EQ(d.bytes[w.dut], want) << w.blk << " DUT " << w.dut;
    }
    // The other pages of the table blocks are not programmed.
    const SchemeUnit::PageData rest = u.pageData(D - 1, 1);
    EXPECT_EQ(rest.mode, BadBlockMgr::DATA_COMMON);
    for (bool p : rest.present) EXPECT_FALSE(p);
    EXPECT_EQ(u.pageData(0, 0).mode, BadBlockMgr::DATA_COMMON);
}

TEST(ImxHammingBbt, SixteenBitPageIsSwappedBeforeTheCodes) {
    bench::Geometry g = bench::LargePage(1024);
    g.busWidth = 16;
    g.mainBytes = 1024;  // words: S = 256, room for 1024 blocks
    g.spareBytes = 32;
    Settings s = Partitions({{0, 999, 900}});
    s["Debug Messages in Eventlog"] = 1;
    SchemeUnit u(kOwn, g, s);
    u.powerUp({{1}, {}, {}, {}});
    Bytes p = u.pageData(1023, 0).bytes[0];
    ASSERT_EQ(p.size(), 2112u);
    EXPECT_EQ(Sub(p, 256, 6), Bytes({0x62, 0x42, 0x30, 0x74, 0xFF, 0x01}));
    EXPECT_EQ(p[1], 0xF3);  // block 1's byte 0, swapped to byte 1
    const Bytes stored = Sub(p, 262, 5);
    // Computed over the swapped bytes with the code bytes still erased, stored unswapped.
    std::fill(p.begin() + 262, p.begin() + 267, 0xFF);
    const int bitmap = codes::make_ecc_512byte(p.data());
    const int sig = codes::make_ecc_3byte(p.data() + 256);
    EXPECT_EQ(stored, Bytes({static_cast<std::uint8_t>(bitmap), static_cast<std::uint8_t>(bitmap >> 8),
                             static_cast<std::uint8_t>(bitmap >> 16), static_cast<std::uint8_t>(sig),
                             static_cast<std::uint8_t>(sig >> 8)}));
}

TEST(ImxHammingBbt, OwnTablesOnTheTwoHighestGoodOfTheLastFour) {
    struct Case {
        const char* what;
        bench::BlockList bad;  // DUT 0
        std::uint32_t main, mirror;
        std::uint32_t missing;  // 0: no report
    };
    const Case cases[] = {
        {"all good", {}, D - 1, D - 2, 0},
        {"D-1 and D-3 bad", {D - 3, D - 1}, D - 2, D - 4, 0},
        {"three bad", {D - 3, D - 2, D - 1}, D - 4, N, 3},
        {"four bad", {D - 4, D - 3, D - 2, D - 1}, N, N, 4},
    };
    for (const Case& c : cases) {
        SchemeUnit u(kOwn, Geometry(), OwnJob(), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        u.powerUp({c.bad, {}, {}, {}});
        EXPECT_EQ(u.translate(D - 1)[0], c.main) << c.what;
        EXPECT_EQ(u.translate(D - 2)[0], c.mirror) << c.what;
        EXPECT_EQ(u.translate(D - 1)[1], D - 1) << c.what;
        EXPECT_EQ(u.translate(D - 3)[0], D - 3) << c.what;  // outside the partitions: its own place
        bool reported = false;
        for (const host::FailReport& r : u.failReports())
            if (r.value == BBMgr_ImxHammingBbt::kTooFewTableBlocks)
                reported = r.mask == 0x01 && r.address == c.missing && r.op == AlgorithmTypes::READ;
        EXPECT_EQ(reported, c.missing != 0) << c.what;
        EXPECT_EQ(u.harness().eventLogContains("Too many bad (" + std::to_string(c.missing) +
                                               ") blocks in BBTs reserved blocks on DUT4"),
                  c.missing != 0)
            << c.what;
        if (c.missing == 0) {
            EXPECT_TRUE(u.harness().eventLogContains("SKT:4 BBT[0] mapped 2047 --> " + std::to_string(c.main) +
                                                     ", BBT[1] mapped 2046 --> " + std::to_string(c.mirror)))
                << c.what;
        }
        // A copy without a block gets no page on that socket.
        EXPECT_EQ(u.pageData(D - 2, 0).present[0], c.mirror != N) << c.what;
    }
}

TEST(ImxHammingBbt, InitializeRefusals) {
    struct Case {
        const char* what;
        std::uint32_t id;
        bench::Geometry g;
        Settings settings;
        const char* msg;
    };
    const Case cases[] = {
        {"a partition in the last four", kOwn, Geometry(), Partitions({{0, 2044, 100}}),
         "There are no enough blocks for BBTs."},
        {"more blocks than the bitmap", kOwn, bench::Geometry{}, Partitions({{0, 99, 90}}),
         "Device blocks exceed the BBT bitmap."},
        {"more blocks than the bitmap (173)", kImage, bench::LargePage(4096), Partitions({{0, 99, 90}}),
         "Device blocks exceed the BBT bitmap."},
        {"End past the device", kImage, Geometry(), Partitions({{0, D, 90}}),
         "Partition End Address exceeds device size."},
        {"End below Start", kImage, Geometry(), Partitions({{100, 99, 0}}),
         "Partition Start address exceeds end address."},
        {"overlap", kImage, Geometry(), Partitions({{0, 99, 90}, {99, 199, 10}}), "Partition overlap."},
    };
    for (const Case& c : cases) {
        const host::HostThrow t = Caught([&] { SchemeUnit u(c.id, c.g, c.settings); });
        EXPECT_EQ(t.code, 553u) << c.what;
        EXPECT_EQ(t.msg, c.msg) << c.what;
    }
}

TEST(ImxHammingBbt, ProgramListHoldsTheDataAndTheTableBlocks) {
    for (std::uint32_t id : {kOwn, kImage}) {
        SchemeUnit u(id, Geometry(), id == kOwn ? OwnJob() : ImageJob());
        for (std::uint32_t b = 0; b < D; ++b) {
            const bool data = b < 1900 || (id == kOwn && b >= 2000 && b < 2030);
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), data || b >= D - 2) << id << " " << b;
        }
    }
}

TEST(ImxHammingBbt, ImageTablePageKeepsTheImagesOtherBytes) {
    const bench::Geometry g = Geometry();
    SchemeUnit u(kImage, g, ImageJob(), 0x0F, {}, [&](host::HarnessConfig& c) { c.image = SignedImage(g); });
    u.powerUp({{}, {}, {D - 1, 5}, {}});
    EXPECT_EQ(u->GetNumBlocksPreProg(), 1u);
    std::uint32_t aux[4];
    EXPECT_EQ(u->GetPreProgBlock(0, aux), D - 1);
    EXPECT_EQ(aux[2], D - 2);  // the table partition's highest good block
    const SchemeUnit::PageData d = u.pageData(D - 1, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    const Bytes img = u.harness().imagePage(D - 1, 0);
    for (unsigned s = 0; s < 4; ++s) {
        Bytes want = img;
        std::fill(want.begin(), want.begin() + 512, 0xFF);
        if (s == 2) {
            want[1] = 0xF3;
            want[511] = 0x3F;
        }
        std::memcpy(&want[512], "Bbt0", 4);
        want[516] = 1;
        want[517] = 0xFF;
        Bytes codesOf = want;
        std::fill(codesOf.begin() + 518, codesOf.begin() + 523, 0xFF);
        const int e = codes::make_ecc_512byte(want.data());
        want[518] = static_cast<std::uint8_t>(e);
        want[519] = static_cast<std::uint8_t>(e >> 8);
        want[520] = static_cast<std::uint8_t>(e >> 16);
        want[521] = 0xAA;
        want[522] = 0x01;
        EXPECT_EQ(d.bytes[s], want) << "DUT " << s;
    }
    // The mirror is the image's page.
    EXPECT_EQ(u.pageData(D - 2, 0).mode, BadBlockMgr::DATA_COMMON);
}

TEST(ImxHammingBbt, ImageWithoutTheSignatureIsRefused) {
    SchemeUnit u(kImage, Geometry(), ImageJob());
    u.powerUp({{}, {}, {}, {}});
    const host::HostThrow t = Caught([&] { u.pageData(D - 1, 0); });
    EXPECT_EQ(t.code, 552u);
    EXPECT_EQ(t.msg, "Bbt0 Signature not found in image.bin");
    EXPECT_TRUE(u.harness().eventLogContains("BB-TABLE not found in image.bin - 0"));
}

TEST(ImxHammingBbt, DebugLevelZeroPostsNoPartitionTable) {
    for (std::uint32_t debug : {0u, 1u}) {
        SchemeUnit u(kImage, Geometry(), ImageJob(debug));
        u.powerUp({{}, {3}, {}, {}});
        EXPECT_EQ(u.harness().eventLogContains("Skt P StartB EndB Size BB"), debug != 0) << debug;
        EXPECT_EQ(u.harness().eventLogContains("SKT:3, Blocks mapped 3 --> 4"), debug != 0) << debug;
        EXPECT_EQ(u.translate(3)[1], 4u);
    }
}

Bytes TablePage(const char* sig, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Bytes p(2112, 0xFF);
    std::memcpy(&p[512], sig, 4);
    p[516] = 1;
    for (const auto& [at, v] : bytes) p[at] = v;
    return p;
}

// Feeds the four query pages (index -> per-socket page, blank where absent) and returns the
// answers.
std::vector<int> Scan(SchemeUnit& u, const std::map<int, std::array<Bytes, 4>>& pages) {
    const Bytes blank(2112, 0xFF);
    std::vector<int> answers;
    u->BB_InitialHandleBBMark();
    for (int idx = 0; idx < 4; ++idx) {
        std::array<std::vector<std::uint16_t>, 4> words;
        std::uint16_t* p[4];
        for (unsigned s = 0; s < 4; ++s) {
            const auto it = pages.find(idx);
            words[s] = AsRead(it != pages.end() && !it->second[s].empty() ? it->second[s] : blank);
            p[s] = words[s].data();
        }
        const int a = u->BB_TableAnalyzeResult(idx, p);
        answers.push_back(a);
        if (a == 0) break;
    }
    return answers;
}

TEST(ImxHammingBbt, OwnReaderTakesALoneMirrorAndStopsWhenEverySocketHasATable) {
    const Bytes mirror0 = TablePage("1tbB", {{0, 0xFC}});
    const Bytes mirror1 = TablePage("1tbB", {{1, 0xCF}});
    const Bytes main2 = TablePage("Bbt0", {{2, 0x3F}});
    const Bytes main3 = TablePage("Bbt0", {});
    {
        SchemeUnit u(kOwn, Geometry(), OwnJob());
        // Index 2 is block D-2 (the mirror's place), index 3 block D-1.
        const std::vector<int> answers =
            Scan(u, {{2, {mirror0, mirror1, Bytes(), Bytes()}}, {3, {mirror0, main2, main2, main3}}});
        EXPECT_EQ(answers, std::vector<int>({1, 1, 1, 0}));
        Bytes table(D, 0xAA);
        EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 1);
        Bytes want(D, 0);
        want[0] = 0x01;   // DUT 0's mirror; its later mirror counts no more
        want[6] = 0x02;   // DUT 1's mirror
        want[11] = 0x06;  // DUT 2's main, and DUT 1's main after its mirror: a main copy always counts
        EXPECT_EQ(table, want);
        EXPECT_TRUE(u.failReports().empty());
    }
    // Two sockets in the job: the scan stops at the page that gives both their tables.
    SchemeUnit v(kOwn, Geometry(), OwnJob(), 0x03);
    EXPECT_EQ(Scan(v, {{2, {mirror0, mirror1, Bytes(), Bytes()}}}), std::vector<int>({1, 1, 0}));
}

TEST(ImxHammingBbt, ImageReaderMergesEveryMainTable) {
    SchemeUnit u(kImage, Geometry(), ImageJob());
    const std::vector<int> answers = Scan(u, {{1, {TablePage("Bbt0", {{0, 0xFC}}), Bytes(), Bytes(), Bytes()}},
                                             {3, {TablePage("Bbt0", {{1, 0xF3}}), TablePage("1tbB", {{0, 0xFC}}),
                                                  Bytes(), Bytes()}}});
    EXPECT_EQ(answers, std::vector<int>({1, 1, 1, 1}));
    EXPECT_EQ(Scheme(u.get()).FoundBlock(0), D - 1);
    EXPECT_EQ(Scheme(u.get()).FoundBlock(1), 0u);  // a mirror is no table for 173
}

TEST(ImxHammingBbt, TableMarkingItsOwnBlockByDebugLevel) {
    struct Case {
        std::uint32_t debug;
        bool inLists;
        const char* line;
    };
    const Case cases[] = {
        {0, false, nullptr},
        {1, false, "BBmark found: s:4 b:2047 i:3, Disabling Erase & Program for BBTABLE block."},
        {2, true, "BBmark found: s:4 b:2047 i:3, Enabling Erase & Program for BBTABLE block."},
    };
    for (std::uint32_t id : {kImage, kOwn})
        for (const Case& c : cases) {
            SchemeUnit u(id, Geometry(), id == kOwn ? OwnJob(c.debug) : ImageJob(c.debug), 0x01);
            // Level 2 must put the block back: start from outside both lists.
            if (c.debug == 2) {
                u.host().BlockEnableSet(BLOCK_LIST_ERASE, D - 1, false);
                u.host().BlockEnableSet(BLOCK_LIST_PROGRAM, D - 1, false);
            }
            Scan(u, {{3, {TablePage("Bbt0", {{511, 0x3F}}), Bytes(), Bytes(), Bytes()}}});
            Bytes table(D, 0);
            EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 1);
            EXPECT_EQ(table[D - 1], 0) << id << " " << c.debug;  // never bad in the table
            const bool before = c.debug == 0;  // level 0 leaves the lists as Initialize set them
            const bool want = c.line == nullptr ? before : c.inLists;
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_ERASE, D - 1), want) << id << " " << c.debug;
            if (c.line != nullptr) {
                EXPECT_TRUE(u.harness().eventLogContains(c.line)) << id << " " << c.debug;
            }
        }
}

TEST(ImxHammingBbt, BenchProgramsTheTablesAndAdoptsThemAgain) {
    bench::SchemeBench b(readback::Job(kOwn, Geometry(), {{7}, {}, {D - 1, D - 3}, {5}}, OwnJob()));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    struct Where {
        unsigned dut;
        std::uint32_t main, mirror;
    };
    for (const Where w : {Where{0, D - 1, D - 2}, Where{2, D - 2, D - 4}, Where{3, D - 1, D - 2}}) {
        const Bytes m = b.page(w.dut, w.main, 0), r = b.page(w.dut, w.mirror, 0);
        EXPECT_EQ(Sub(m, 512, 6), Bytes({'B', 'b', 't', '0', 1, 0xFF})) << w.dut;
        EXPECT_EQ(Sub(r, 512, 6), Bytes({'1', 't', 'b', 'B', 1, 0xFF})) << w.dut;
        EXPECT_EQ(Sub(m, 521, 2), Bytes({0xAA, 0x01})) << w.dut;
        EXPECT_EQ(Sub(r, 521, 2), Bytes({0x0C, 0x03})) << w.dut;
        EXPECT_TRUE(b.harness().pageErased(w.dut, w.main, 1)) << w.dut;
    }
    EXPECT_EQ(b.page(0, D - 1, 0)[1], 0x3F);  // block 7
    EXPECT_EQ(b.page(3, D - 1, 0)[1], 0xF3);  // block 5
    EXPECT_EQ(b.holds(0, 8), 7);

    // Powered up again reading tables; DUT 3 is fresh again (its tables erased).
    EXPECT_TRUE(readback::ReprogramWithFreshDut(b, 3, {D - 1, D - 2}));
    // DUT 3 kept: programmed around its factory bad block 5; the others from their tables.
    EXPECT_EQ(b.holds(3, 6), 5);
    EXPECT_EQ(b.holds(0, 8), 7);
    EXPECT_EQ(b.map(2)[D - 1], D - 2);
    EXPECT_EQ(b.map(2)[D - 2], D - 4);
}

TEST(ImxHammingBbt, ImageTableBenchRun) {
    bench::SchemeJob job = readback::Job(kImage, Geometry(), {{}, {D - 1}, {9}, {}}, ImageJob());
    job.image = SignedImage(job.geometry);
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(Sub(b.page(0, D - 1, 0), 512, 6), Bytes({'B', 'b', 't', '0', 1, 0xFF}));
    EXPECT_EQ(Sub(b.page(1, D - 2, 0), 512, 6), Bytes({'B', 'b', 't', '0', 1, 0xFF}));
    EXPECT_EQ(b.page(1, D - 2, 0)[511], 0x3F);  // its own bad block 2047
    EXPECT_EQ(b.page(2, D - 1, 0)[2], 0xF3);    // block 9
    // The page's bytes behind the codes are the image's.
    EXPECT_EQ(Sub(b.page(0, D - 1, 0), 600, 16), Sub(b.imagePage(D - 1, 0), 600, 16));

    // Powered up again reading tables, DUT 3's table erased: the others adopt theirs.
    EXPECT_TRUE(readback::ReprogramWithFreshDut(b, 3, {D - 1}));
    const auto& f = Scheme(b.scheme());
    EXPECT_EQ(f.FoundBlock(1), D - 2);
    EXPECT_EQ(f.FoundBlock(0), D - 1);
    EXPECT_EQ(b.map(1)[D - 1], D - 2);
    EXPECT_EQ(b.holds(2, 10), 9);
}

}  // namespace
