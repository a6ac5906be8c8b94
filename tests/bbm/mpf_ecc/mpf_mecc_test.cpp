// "MPF MECC" (ID 234): the frame's table partition (main and mirror placement, the 0x4444
// report), the sectored table page with its MECC, the read-back of a table left on the device
// and the mixed gang, on the scheme alone and on the algorithm over four sockets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "bbm/codes/Hamming.h"
#include "bbm/mpf/PartitionFrame.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::N;
using qmptest::Partitions;
using Settings = std::map<std::string, std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMecc = 234;

// The value 0 for BBT Enabled makes the last partition the table partition. Its Length of 2 stands
// for the main table and its mirror, and the two spare blocks take over when one of the top two is
// bad.
Settings TableJob(std::uint32_t bbt = 0, std::uint32_t debug = 1) {
    Settings s = Partitions({{0, 1019, 1000}, {1020, 1023, 2}});
    s["BBT Enabled"] = bbt;
    s["Debug Messages in Eventlog"] = debug;
    return s;
}

// The cast to a reference throws if the scheme is not built on the frame, so a wrong scheme stops
// the test instead of giving a null pointer.
BBMgr_MPF_Frame& Frame(const SchemeUnit& u) { return dynamic_cast<BBMgr_MPF_Frame&>(*u.get()); }

// Expected values come from the project's own routine. The tests therefore check which bytes go
// into the ECC and where it is stored, not the code's arithmetic.
Bytes Mecc(const std::uint8_t* d) {
    Bytes e(4);
    codes::ComputeECC_V1(d, e.data());
    return e;
}

Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

TEST(MpfMecc, Registration) { EXPECT_TRUE(bench::Registered(kMecc, "MPF MECC", "..\\BBMgr_MPF_MECC")); }

TEST(MpfMecc, BbtEnabledOneTwoAndMissingAreAlike) {
    // The value -1 is a marker for leaving the setting out. All three cases must end with
    // FirstValue() at 1, the table switched off.
    for (int bbt : {-1, 1, 2}) {
        Settings s = TableJob(1);
        if (bbt < 0) s.erase("BBT Enabled");
        else s["BBT Enabled"] = static_cast<std::uint32_t>(bbt);
        // Small pages pass: no table is built.
        SchemeUnit u(kMecc, bench::Geometry{}, s);
        EXPECT_EQ(Frame(u).FirstValue(), 1u) << bbt;
        // Without a table the last partition is an ordinary image partition and its two data
        // blocks count from Start: 1020 and 1021. With a table they count from the top: 1022 and
        // 1023.
        for (std::uint32_t b = 0; b < 1024; ++b)
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b < 1000 || b == 1020 || b == 1021)
                << bbt << " " << b;
        u.powerUp({{}, {}, {1023}, {}});
        EXPECT_EQ(u.translate(1023)[2], N) << bbt;  // an image partition that ran short
        const SchemeUnit::PageData d = u.pageData(1022, 0);
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON) << bbt;
    }
}

TEST(MpfMecc, TableJobRefusesWhatThePageCannotHold) {
    struct Case {
        const char* what;
        bench::Geometry g;
        const char* msg;
    };
    // A table page holds two sectors of 512 bytes at four blocks per byte, hence 4096 blocks. The
    // small page is refused even though 1024 blocks would need only 256 bytes.
    const Case cases[] = {
        {"one sector per page", bench::Geometry{}, "Current only support BBT 1 page,Device block is 1024, page main area size is 528\n"},
        {"8192 blocks", bench::LargePage(8192), "Current only support BBT 1 page,Device block is 8192, BBT page holds 4096 blocks\n"},
    };
    for (const Case& c : cases) {
        Settings s = Partitions({{0, 99, 90}, {c.g.blocks - 4, c.g.blocks - 1, 2}});
        s["BBT Enabled"] = 0;
        const host::HostThrow t = Caught([&] { SchemeUnit u(kMecc, c.g, s); });
        EXPECT_EQ(t.code, 553u) << c.what;
        EXPECT_EQ(t.msg, c.msg) << c.what;
    }
}

TEST(MpfMecc, TablePartitionPlacesMainAndMirror) {
    struct Case {
        const char* what;
        bench::BlockList bad;  // DUT 2
        std::uint32_t main, mirror;
        bool moved;  // "Mapped socket" line
    };
    // The main table takes the highest good block and the mirror the next good one below it. With
    // 1022 bad, main stays at 1023 and the mirror drops to 1021; with a single good block the main
    // table gets it and the mirror has none (N).
    const Case cases[] = {
        {"all good", {}, 1023, 1022, false},
        {"End bad", {1023}, 1022, 1021, true},
        {"main's place bad", {1022}, 1023, 1021, false},
        {"top two bad", {1022, 1023}, 1021, 1020, true},
        {"one good block", {1021, 1022, 1023}, 1020, N, true},
    };
    for (const Case& c : cases) {
        SchemeUnit u(kMecc, bench::LargePage(), TableJob(), 0x0F,
                     {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        for (std::uint32_t b = 0; b < 1024; ++b)
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b < 1000 || b >= 1022) << b;
        u.powerUp({{}, {}, c.bad, {}});
        EXPECT_EQ(u.translate(1023)[2], c.main) << c.what;
        EXPECT_EQ(u.translate(1022)[2], c.mirror) << c.what;
        EXPECT_EQ(u.translate(1021)[2], 1021u) << c.what;  // the rest keep their place
        EXPECT_EQ(u.translate(1023)[0], 1023u) << c.what;
        EXPECT_EQ(u.translate(1022)[0], 1022u) << c.what;
        // The line is expected only when the main table leaves 1023; a mirror that moves alone is
        // not announced.
        EXPECT_EQ(u.harness().eventLogContains("Mapped socket: 2  BB/PP-table blocks to: " +
                                               std::to_string(c.main) + " "),
                  c.moved)
            << c.what;
        // One good block is enough to avoid the 0x4444 report, even though the mirror is then
        // lost.
        for (const host::FailReport& r : u.failReports()) EXPECT_NE(r.value, 0x4444) << c.what;
        // A copy without a block gets no page on that socket, and no failure.
        const SchemeUnit::PageData d = u.pageData(1022, 0);
        EXPECT_EQ(d.present[2], c.mirror != N) << c.what;
        EXPECT_TRUE(d.present[0]);
    }
}

TEST(MpfMecc, TablePartitionWithoutAGoodBlock) {
    struct Case {
        const char* what;
        Settings settings;
        bench::SocketLists bad;
        std::uint32_t part, badCount;
    };
    // Two ways to end up without a usable table partition: all four blocks bad, or a partition of
    // a single block, which is reported although it has no bad block at all.
    const Case cases[] = {
        {"all bad", TableJob(), {{1020, 1021, 1022, 1023}, {}, {}, {}}, 1, 4},
        {"one block", [] {
             Settings s = Partitions({{0, 1019, 1000}, {1023, 1023, 1}});
             s["BBT Enabled"] = 0;
             return s;
         }(), {{}, {}, {}, {}}, 1, 0},
    };
    for (const Case& c : cases) {
        SchemeUnit u(kMecc, bench::LargePage(), c.settings, 0x0F,
                     {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        u.powerUp(c.bad);
        // The text counts partitions from 0 but sockets downward from 4, so the socket at index 0,
        // mask 0x01, is called DUT4.
        const std::string line = "Too many bad (" + std::to_string(c.badCount) + ") blocks in partition " +
                                 std::to_string(c.part) + " on DUT4";
        EXPECT_TRUE(u.harness().eventLogContains(line)) << c.what;
        bool reported = false;
        // The report is known by its value 0x4444, and its address field carries the number of bad
        // blocks.
        for (const host::FailReport& r : u.failReports())
            if (r.mask == 0x01 && r.value == 0x4444) reported = r.address == c.badCount;
        EXPECT_TRUE(reported) << c.what;
        if (c.badCount != 0) {
            // Never into the partition below.
            EXPECT_EQ(u.translate(1023)[0], N) << c.what;
            EXPECT_EQ(u.translate(1022)[0], N) << c.what;
        }
    }
}

TEST(MpfMecc, TablePageOfASocket) {
    Settings s = Partitions({{0, 3999, 3900}, {4090, 4095, 2}});
    s["BBT Enabled"] = 0;
    SchemeUnit u(kMecc, bench::LargePage(4096), s, 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{}, {0, 2049}, {}, {}});
    // The main table block is announced as the one block to program ahead of the rest. The mirror
    // is not part of that list.
    EXPECT_EQ(u->GetNumBlocksPreProg(), 1u);
    std::uint32_t aux[4];
    EXPECT_EQ(u->GetPreProgBlock(0, aux), 4095u);
    EXPECT_EQ(aux[1], 4095u);
    for (std::uint32_t blk : {4095u, 4094u}) {
        const SchemeUnit::PageData d = u.pageData(blk, 0);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned s2 = 0; s2 < 4; ++s2) {
            const Bytes& p = d.bytes[s2];
            ASSERT_EQ(p.size(), 2112u);
            // Bytes the table does not use are 0xFF here, not taken from the image.
            Bytes want(2112, 0xFF);
            const char* sig = blk == 4095 ? "Bbt0" : "1tbB";
            std::memcpy(&want[512], sig, 4);
            want[516] = 1;
            if (s2 == 1) {
                // Block 0 is the lowest pair of byte 0, giving 0xFC. Block 2049 is the first
                // sector's 2048 blocks plus one, so it is pair 1 of the byte at 528, giving 0xF3.
                want[0] = 0xFC;
                want[528] = 0xF3;
            }
            // The ECC must be taken after the table bits are set. It sits seven bytes into each
            // sector's spare area: 512 + 7 = 519 and 528 + 519 = 1047.
            const Bytes e0 = Mecc(want.data()), e1 = Mecc(want.data() + 528);
            std::copy(e0.begin(), e0.end(), want.begin() + 519);
            std::copy(e1.begin(), e1.end(), want.begin() + 1047);
            EXPECT_EQ(p, want) << blk << " DUT " << s2;
        }
    }
    // A sector with no bad block is all 0xFF, and so is its ECC.
    EXPECT_EQ(Sub(u.pageData(4095, 0).bytes[0], 519, 4), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    // Other pages of the table blocks are the image's.
    EXPECT_EQ(u.pageData(4095, 1).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_TRUE(u.harness().eventLogContains("Added BB-TABLE in image.bin 4095 0 42 62"));
}

TEST(MpfMecc, SixteenBitPageIsSwappedBeforeTheEcc) {
    bench::Geometry g = bench::LargePage();
    // For the 16-bit device the geometry counts words: 1024 + 32 words are the same 2112 bytes as
    // on the 8-bit device.
    g.busWidth = 16;
    g.mainBytes = 1024;
    g.spareBytes = 32;
    SchemeUnit u(kMecc, g, TableJob());
    u.powerUp({{1}, {}, {}, {}});
    const Bytes p = u.pageData(1023, 0).bytes[0];
    ASSERT_EQ(p.size(), 2112u);
    // The bytes of each word trade places: "Bbt0" (42 62 74 30) becomes 62 42 30 74, and the
    // version byte 1 moves from offset 516 to 517.
    EXPECT_EQ(Sub(p, 512, 6), Bytes({0x62, 0x42, 0x30, 0x74, 0xFF, 0x01}));
    EXPECT_EQ(p[1], 0xF3);  // block 1's byte 0, swapped to byte 1
    // The ECC is taken over the swapped bytes and stored at its usual place without being swapped
    // itself. Reversing the two steps would give bytes that do not match the page as programmed.
    EXPECT_EQ(Sub(p, 519, 4), Mecc(p.data()));
    EXPECT_EQ(Sub(p, 1047, 4), Mecc(p.data() + 528));
}

// The words the algorithm reads back from an 8-bit device: one byte per word.
std::vector<std::uint16_t> AsRead(const Bytes& page) { return std::vector<std::uint16_t>(page.begin(), page.end()); }

// Builds a main-copy page as the reader receives it: all blocks good, signature and version in
// place, then the given bytes. The ECC field is left at 0xFF.
Bytes MainTable(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Bytes p(2112, 0xFF);
    std::memcpy(&p[512], "Bbt0", 4);
    p[516] = 1;
    for (const auto& [at, v] : bytes) p[at] = v;
    return p;
}

TEST(MpfMecc, ReaderAdoptsEachSocketsTable) {
    struct Case {
        const char* what;
        std::uint32_t debug;
        std::array<Bytes, 4> pages;  // query index 2 (block 1022); the others blank
        std::vector<std::pair<std::uint32_t, std::uint8_t>> table;  // blocks with socket bits
        // True needs both a table that marks its own block bad and debug level 1; the two "own
        // block" cases differ only in that level.
        bool enabled;  // "BBmark found" and the table block put back into both lists
    };
    const Bytes blank(2112, 0xFF);
    // Only the pair 00 counts as bad. 0xBF at byte 250 has the pair 10 for block 1003, which must
    // not appear in the result. 0xCF at byte 1039 is sector 1, byte 511, pair 2: 2048 + 2044 + 2 =
    // 4094, the block the table was read from, and it is left out of the table.
    const Case cases[] = {
        {"two pairs 00, one 10", 1,
         {MainTable({{0, 0xFC}, {250, 0xBF}}), MainTable({{528, 0xF3}}), MainTable({}), MainTable({})},
         {{0, 0x01}, {2049, 0x02}}, false},
        {"own block, level 1", 1, {MainTable({{1039, 0xCF}}), MainTable({}), MainTable({}), MainTable({})}, {}, true},
        {"own block, level 0", 0, {MainTable({{1039, 0xCF}}), MainTable({}), MainTable({}), MainTable({})}, {}, false},
    };
    for (const Case& c : cases) {
        SchemeUnit u(kMecc, bench::LargePage(4096), [&] {
            Settings s = Partitions({{0, 3999, 3900}, {4090, 4095, 2}});
            s["BBT Enabled"] = 0;
            s["Debug Messages in Eventlog"] = c.debug;
            return s;
        }());
        // The table block itself (4094) starts outside both lists.
        u.host().BlockEnableSet(BLOCK_LIST_ERASE, 4095, false);
        u->BB_InitialHandleBBMark();
        for (int idx = 0; idx < 4; ++idx) {
            std::array<std::vector<std::uint16_t>, 4> words;
            std::uint16_t* pages[4];
            for (unsigned s = 0; s < 4; ++s) {
                words[s] = AsRead(idx == 2 ? c.pages[s] : blank);
                pages[s] = words[s].data();
            }
            EXPECT_EQ(u->BB_TableAnalyzeResult(idx, pages), 1) << c.what;
        }
        // The blank page at index 3 comes after the table and must not clear what index 2 found.
        EXPECT_EQ(Frame(u).FoundIndex(), 2) << c.what;
        for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(Frame(u).FoundBlock(s), 4094u) << c.what;
        Bytes table(4096, 0xAA);
        EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 1) << c.what;
        // One byte per block with a bit per socket: block 0 on DUT 0 gives 0x01, and block 2049 on
        // DUT 1 gives 0x02.
        Bytes want(4096, 0);
        for (const auto& [b, bits] : c.table) want[b] = bits;
        EXPECT_EQ(table, want) << c.what;
        EXPECT_EQ(u.harness().eventLogContains("BBmark found: s:4 b:4094 i:2"), c.enabled) << c.what;
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_ERASE, 4095), c.enabled) << c.what;
        EXPECT_TRUE(u.failReports().empty()) << c.what;
    }
}

TEST(MpfMecc, ReaderReportsAFreshSocketAndStillDeliversTheTable) {
    Settings s = Partitions({{0, 3999, 3900}, {4090, 4095, 2}});
    s["BBT Enabled"] = 0;
    // The mask 0x07 puts sockets 0 to 2 in the job. DUT 2 sees only blank pages and is the fresh
    // one; DUT 3 is just as blank but not in the job, so it must not be reported.
    SchemeUnit u(kMecc, bench::LargePage(4096), s, 0x07, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u->BB_InitialHandleBBMark();
    const Bytes blank(2112, 0xFF);
    for (int idx = 0; idx < 4; ++idx) {
        std::array<std::vector<std::uint16_t>, 4> words;
        std::uint16_t* pages[4];
        for (unsigned k = 0; k < 4; ++k) {
            // Byte 1 covers blocks 4 to 7, so 0xFC marks block 4 on DUT 0 and 0xF3 marks block 5
            // on DUT 1.
            words[k] = AsRead(idx == 3 && k < 2 ? MainTable({{1, k == 0 ? 0xFC : 0xF3}}) : blank);
            pages[k] = words[k].data();
        }
        u->BB_TableAnalyzeResult(idx, pages);
    }
    Bytes table(4096, 0);
    // A fresh socket kept in the job reads its factory marks: the answer is 0.
    EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 0);
    // The entries of the sockets that do have a table are filled in even though the answer is 0.
    EXPECT_EQ(table[4], 0x01);
    EXPECT_EQ(table[5], 0x02);
    EXPECT_TRUE(u.harness().eventLogContains("Fresh and Reprogram devices are mixed 3"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x04);
    EXPECT_EQ(u.failReports()[0].address, 0x4242u);
    EXPECT_EQ(u.failReports()[0].value, 1u);
}

bench::SchemeJob BenchJob() {
    bench::SchemeJob job;
    job.schemeId = kMecc;
    job.geometry = bench::LargePage();
    job.bad = {{7}, {}, {1023}, {5}};
    job.settings = TableJob();
    // The rule keeps a socket in the job after a failure reported during READ. Without it the
    // fresh DUT 3 could not go on to be programmed in the second round below.
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    return job;
}

TEST(MpfMecc, BenchProgramsTheTablesAndAdoptsThemAgain) {
    bench::SchemeBench b(BenchJob());
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    struct Where {
        unsigned dut;
        std::uint32_t main, mirror;
    };
    // DUT 2 has its End block 1023 bad, so both of its copies sit one block lower than on the
    // others.
    for (const Where w : {Where{0, 1023, 1022}, Where{2, 1022, 1021}, Where{3, 1023, 1022}}) {
        const Bytes m = b.page(w.dut, w.main, 0), r = b.page(w.dut, w.mirror, 0);
        EXPECT_EQ(Sub(m, 512, 7), Bytes({'B', 'b', 't', '0', 1, 0xFF, 0xFF})) << w.dut;
        EXPECT_EQ(Sub(r, 512, 7), Bytes({'1', 't', 'b', 'B', 1, 0xFF, 0xFF})) << w.dut;
        EXPECT_EQ(Sub(m, 519, 4), Mecc(m.data())) << w.dut;
    }
    EXPECT_EQ(b.page(0, 1023, 0)[1], 0x3F);  // block 7
    // A bad block inside the table partition is recorded as well: 1023 is byte 255, pair 3.
    EXPECT_EQ(b.page(2, 1022, 0)[255], 0x3F);  // block 1023
    EXPECT_EQ(b.holds(0, 8), 7);
    // The main table block is programmed before every other block.
    std::string first;
    for (const std::string& l : b.eventLog())
        if (first.empty() && l.rfind("PageDataGet Blk:", 0) == 0) first = l;
    // rfind with position 0 is a test for a prefix, so the first page served must be page 0 of
    // block 1023.
    EXPECT_EQ(first.rfind("PageDataGet Blk:1023 P:0", 0), 0u) << first;

    // Powered up again reading tables; DUT 3 is fresh again (its tables erased).
    b.harness().die(3).eraseBlock(1023);
    b.harness().die(3).eraseBlock(1022);
    b.harness().host().config().values["bad block detection"] = 2;
    // The count is taken before the second round so that reports from the first one cannot satisfy
    // the check for the mixed gang.
    const std::size_t before = b.failReports().size();
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().erase().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.verify().rc, 0u) << b.harness().last();
    const auto& f = dynamic_cast<const BBMgr_MPF_Frame&>(*b.scheme());
    EXPECT_EQ(f.FoundBlock(0), 1023u);
    EXPECT_EQ(f.FoundBlock(2), 1022u);
    // DUT 3 had both copies erased, so nothing is found there and its block stays 0.
    EXPECT_EQ(f.FoundBlock(3), 0u);
    bool mixed = false;
    for (std::size_t i = before; i < b.failReports().size(); ++i)
        mixed = mixed || (b.failReports()[i].mask == 0x08 && b.failReports()[i].address == 0x4242);
    EXPECT_TRUE(mixed);
    // DUT 3 kept: programmed around its factory bad block 5; the others from their tables.
    EXPECT_EQ(b.holds(3, 6), 5);
    EXPECT_EQ(b.holds(0, 8), 7);
    // After the second round the main table of DUT 2 still maps to 1022, the block it was found
    // in.
    EXPECT_EQ(b.map(2)[1023], 1022u);
}

}  // namespace

namespace {

// A 16-bit device: the swapped page as programmed is read back and adopted.
TEST(MpfMecc, SixteenBitTableIsReadBack) {
    // Starts from the 8-bit job, so the bad 1023 on DUT 2 also tests a moved table on the wide
    // bus. DUT 3 has no bad block here.
    bench::SchemeJob job = BenchJob();
    job.geometry.busWidth = 16;
    job.geometry.mainBytes = 1024;
    job.geometry.spareBytes = 32;
    job.bad = {{7}, {}, {1023}, {}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(Sub(b.page(0, 1023, 0), 512, 4), Bytes({0x62, 0x42, 0x30, 0x74}));
    b.harness().host().config().values["bad block detection"] = 2;
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    const auto& f = dynamic_cast<const BBMgr_MPF_Frame&>(*b.scheme());
    EXPECT_EQ(f.FoundBlock(0), 1023u);
    EXPECT_EQ(f.FoundBlock(2), 1022u);
    // Shows that the swap is undone on reading. Block 7 is byte 1, pair 3; taken from the swapped
    // page as it stands, the same bits would be byte 0, pair 3, which is block 3, and 7 would not
    // move to 8.
    EXPECT_EQ(b.map(0)[7], 8u);
    EXPECT_EQ(b.map(2)[1023], 1022u);
}

}  // namespace
