// "BBM ZIMG" (ID 75): the table page with its spare code, markers and parities, the two block
// heads with their check word, the table blocks at the top, the refusals, the reader and the
// mixed gang, on the scheme alone and on the algorithm over four sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/codes/Hamming.h"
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

constexpr std::uint32_t kZimg = 75;
constexpr std::uint32_t D = 4096;

// Heads in partitions 1 and 2 (k = 2, the default): Starts 100 and 2000.
Settings Job(std::uint32_t total = 3, std::uint32_t debug = 1) {
    Settings s = Partitions({{0, 99, 90}, {100, 1999, 1800}, {2000, 4087, 2000}});
    s["ZIMG: SwVersion"] = 1;
    s["ZIMG: TotalBlocks"] = total;
    s["Debug Messages in Eventlog"] = debug;
    return s;
}

Bytes Ecc512(const std::uint8_t* chunk) {
    codes::make_ecc_512(chunk);
    return Bytes(codes::ecc_gen, codes::ecc_gen + 3);
}

TEST(Zimg, Registration) { EXPECT_TRUE(bench::Registered(kZimg, "BBM ZIMG", "..\\BBMgr_BBM_ZIMG")); }

TEST(Zimg, SpareCodeOfATableChunk) {
    struct Case {
        const char* what;
        std::uint8_t fill, first;
        Bytes ecc;
    };
    const Case cases[] = {
        {"all FF", 0xFF, 0xFF, {0x00, 0x00, 0x00}},
        {"all 00", 0x00, 0x00, {0x00, 0x00, 0x00}},
        {"FE then FF", 0xFF, 0xFE, {0x5A, 0x55, 0x55}},
    };
    for (const Case& c : cases) {
        Bytes chunk(512, c.fill);
        chunk[0] = c.first;
        EXPECT_EQ(Ecc512(chunk.data()), c.ecc) << c.what;
    }
}

TEST(Zimg, TablePageOfEachSocket) {
    SchemeUnit u(kZimg, bench::LargePage(D), Job());
    u.powerUp({{}, {5, 2500}, {}, {}});
    EXPECT_EQ(u->GetNumBlocksPreProg(), 2u);
    std::uint32_t aux[4];
    EXPECT_EQ(u->GetPreProgBlock(0, aux), D - 1);
    EXPECT_EQ(u->GetPreProgBlock(1, aux), D - 2);
    EXPECT_EQ(Caught([&] { u->GetPreProgBlock(2, aux); }).msg, "GetPreProgBlock =>Paremeter Out of range");
    EXPECT_FALSE(u->HasSpecialBBmark());
    for (std::uint32_t blk : {D - 1, D - 2}) {
        const SchemeUnit::PageData d = u.pageData(blk, 0);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned s : {0u, 1u}) {
            Bytes want(2112, 0xFF);
            if (s == 1) {
                want[1] = 0xF3;
                want[625] = 0xFC;  // block 2500
            }
            for (unsigned c = 0; c < 4; ++c) {
                const Bytes e = Ecc512(want.data() + 512 * c);
                std::copy(e.begin(), e.end(), want.begin() + 2048 + 16 * c);
                want[2048 + 16 * c + 3] = 0x41;
                want[2048 + 16 * c + 4] = 0x46;
                want[2048 + 16 * c + 5] = 0x4D;
                want[2048 + 16 * c + 6] = 0x00;
            }
            std::memcpy(&want[2056], blk == D - 1 ? "Bbt0" : "1tbB", 4);
            want[2060] = 1;
            EXPECT_EQ(d.bytes[s], want) << blk << " DUT " << s;
        }
        // One bad pair in a chunk: two bits cleared, its half's parity even again.
        EXPECT_EQ(d.bytes[1][2048 + 6], 0x00);
    }
}

TEST(Zimg, BlockHeadsHoldTheDistancesAndTheCheckWord) {
    bench::Geometry g = bench::LargePage(D);
    g.pagesPerBlock = 64;  // one head: 64 pages of 2048 bytes
    SchemeUnit u(kZimg, g, Job(), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{}, {104}, {}, {2001}});
    struct Want {
        std::uint32_t blk;  // a head block
        unsigned dut;
        std::vector<std::uint32_t> words;
        std::uint32_t check;  // 0: not known here
    };
    const Want wants[] = {
        {100, 0, {1, 3, 4, 5}, 0x79FB8CE6u},
        {102, 0, {1, 3, 4, 5}, 0x79FB8CE6u},  // every head block carries the same head
        {100, 1, {1, 3, 5, 6}, 0},            // bad 104: logical 104 on 105
        {2000, 3, {1, 4, 5, 6}, 0},           // bad 2001: logical 2000 on 2000, 2003 on 2004
    };
    for (const Want& w : wants) {
        const Bytes p0 = u.pageData(w.blk, 0).bytes[w.dut];
        ASSERT_EQ(p0.size(), 2112u) << w.blk;
        for (std::size_t i = 0; i < w.words.size(); ++i)
            EXPECT_EQ(BadBlockMgr::GetLE32(&p0[4 * i]), w.words[i]) << w.blk << " word " << i;
        EXPECT_EQ(BadBlockMgr::GetLE32(&p0[16]), 0u);
        // The code of a head page reads the words as values: the bytes in their own order.
        codes::EccGen3(p0.data(), false);
        unsigned ones = 0;  // of the first half: the head's leading words
        for (std::uint32_t x : w.words) ones += static_cast<unsigned>(__builtin_popcount(x));
        EXPECT_EQ(Sub(p0, 2048, 7), Bytes({codes::ecc_gen[0], codes::ecc_gen[1], codes::ecc_gen[2], 0x41, 0x46,
                                           0x4D, static_cast<std::uint8_t>(ones & 1u)}))
            << w.blk;
        EXPECT_EQ(Sub(p0, 2056, 8), Bytes(8, 0xFF)) << "no signature on a head page";
        if (w.check != 0) {
            const Bytes last = u.pageData(w.blk, 63).bytes[w.dut];
            EXPECT_EQ(BadBlockMgr::GetLE32(&last[2044]), w.check) << w.blk;
        }
    }
    // The fourth block of the partition is the image's.
    EXPECT_EQ(u.pageData(103, 0).mode, BadBlockMgr::DATA_COMMON);
}

TEST(Zimg, TableCopiesOnTheTwoHighestGoodBlocks) {
    struct Case {
        const char* what;
        bench::BlockList bad;  // DUT 1
        std::uint32_t main, mirror;
        int lines;  // "BB in the BBT area" lines (and program reports)
    };
    const Case cases[] = {
        {"all good", {}, D - 1, D - 2, 0},
        {"top two bad", {D - 2, D - 1}, D - 3, D - 4, 0},
        {"top three bad", {D - 3, D - 2, D - 1}, D - 4, N, 2},
    };
    for (const Case& c : cases) {
        SchemeUnit u(kZimg, bench::LargePage(D), Job());
        u.powerUp({{}, c.bad, {}, {}});
        EXPECT_EQ(u.translate(D - 1)[1], c.main) << c.what;
        EXPECT_EQ(u.translate(D - 2)[1], c.mirror) << c.what;
        EXPECT_EQ(u.translate(D - 1)[0], D - 1) << c.what;
        int lines = 0;
        for (const std::string& l : u.eventLog()) lines += l == "Dut 1 BB in the BBT area exceed 2, cause BBT to block 4091\n";
        EXPECT_EQ(lines, c.lines) << c.what;
        int reports = 0;
        for (const host::FailReport& r : u.failReports())
            reports += r.op == AlgorithmTypes::PROGRAM && r.mask == 0x02 && r.address == D - 1 && r.value == D - 5;
        EXPECT_EQ(reports, c.lines) << c.what;
        // A copy pushed below the last four blocks is not written over partition data.
        EXPECT_EQ(u.pageData(D - 2, 0).present[1], c.mirror != N) << c.what;
    }
}

TEST(Zimg, InitializeRefusals) {
    struct Case {
        const char* what;
        bench::Geometry g;
        Settings settings;
        const char* msg;
    };
    auto with = [](Settings s, const char* name, std::uint32_t v) {
        s[name] = v;
        return s;
    };
    const Case cases[] = {
        {"TotalBlocks above the head", bench::LargePage(D), Job(32767), "ZIMG: TotalBlocks is invalid value."},
        {"TotalBlocks past the device", bench::LargePage(D), Job(2094), "ZIMG: TotalBlocks is invalid value."},
        {"k = 0", bench::LargePage(D), with(Job(), "ZIMG: BlockHeadStartPartition", 0),
         "ZIMG: BlockHeadStartPartition is invalid value."},
        {"k = 16", bench::LargePage(D), with(Job(), "ZIMG: BlockHeadStartPartition", 16),
         "ZIMG: BlockHeadStartPartition is invalid value."},
        {"k names an unused partition", bench::LargePage(D), with(Job(), "ZIMG: BlockHeadStartPartition", 3),
         "ZIMG: BlockHeadStartPartition is invalid value."},
        {"4096-byte main area", [] {
             bench::Geometry g = bench::LargePage(D);
             g.mainBytes = 4096;
             g.spareBytes = 128;
             return g;
         }(), Job(), "ZIMG: page size is not supported."},
        {"more than 8192 blocks", bench::LargePage(8200), Job(), "ZIMG: more than 8192 blocks are not supported."},
        {"End past the device", bench::LargePage(D), Partitions({{0, 99, 90}, {100, D, 10}}),
         "Partition End Address exceeds device size."},
    };
    for (const Case& c : cases) {
        const host::HostThrow t = Caught([&] { SchemeUnit u(kZimg, c.g, c.settings); });
        EXPECT_EQ(t.code, 553u) << c.what;
        EXPECT_EQ(t.msg, c.msg) << c.what;
    }
    // The largest head that fits: the last entry names the device's last block.
    EXPECT_EQ(Caught([&] { SchemeUnit u(kZimg, bench::LargePage(D), Job(2093)); }).code, 0u);
}

Bytes TablePage(const char* sig, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Bytes p(2112, 0xFF);
    std::memcpy(&p[2056], sig, 4);
    p[2060] = 1;
    for (const auto& [at, v] : bytes) p[at] = v;
    return p;
}

// Index 0 reads block D-1, index 1 block D-2.
std::vector<int> Scan(SchemeUnit& u, const std::array<Bytes, 4>& top, const std::array<Bytes, 4>& below) {
    const Bytes blank(2112, 0xFF);
    std::vector<int> answers;
    u->BB_InitialHandleBBMark();
    for (int idx = 0; idx < 3; ++idx) {
        int blk = -1, page = -1;
        if (idx < 2) {
            EXPECT_EQ(u->BB_TableQueryPage(idx, blk, page), 1);
            EXPECT_EQ(blk, static_cast<int>(D) - 1 - idx);
            EXPECT_EQ(page, 0);
        }
        std::array<std::vector<std::uint16_t>, 4> words;
        std::uint16_t* p[4];
        for (unsigned s = 0; s < 4; ++s) {
            const Bytes& src = idx == 0 ? top[s] : below[s];
            words[s] = AsRead(src.empty() ? blank : src);
            p[s] = words[s].data();
        }
        answers.push_back(u->BB_TableAnalyzeResult(idx, p));
    }
    return answers;
}

TEST(Zimg, ReaderTakesMainBeforeMirrorAndReportsAFreshSocket) {
    SchemeUnit u(kZimg, bench::LargePage(D), Job(), 0x07, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    const std::vector<int> answers =
        Scan(u, {TablePage("Bbt0", {{1, 0xF3}}), Bytes(), Bytes(), Bytes()},
             {TablePage("1tbB", {{2, 0xFC}}), TablePage("1tbB", {{3, 0x3F}}), Bytes(), Bytes()});
    EXPECT_EQ(answers, std::vector<int>({1, 1, 0}));
    Bytes table(D, 0);
    // The fresh socket kept in the job reads its marks: the answer is 0, the table is there.
    EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 0);
    EXPECT_EQ(table[5], 0x01);
    EXPECT_EQ(table[8], 0x00);  // DUT 0's mirror is not read after its main
    EXPECT_EQ(table[15], 0x02);
    EXPECT_TRUE(u.harness().eventLogContains("Fresh and Reprogram devices are mixed 1"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x04);
    EXPECT_EQ(u.failReports()[0].address, 0x4242u);
}

TEST(Zimg, TableMarkingItsOwnBlockByDebugLevel) {
    struct Case {
        std::uint32_t debug;
        bool inLists;
        const char* line;
    };
    const Case cases[] = {
        {0, true, nullptr},
        {1, false, "BBmark found: s:4 b:4094 i:0, Disabling Erase & Program for BBTABLE block."},
        {2, true, "BBmark found: s:4 b:4094 i:0, Enabling Erase & Program for BBTABLE block."},
    };
    for (const Case& c : cases) {
        SchemeUnit u(kZimg, bench::LargePage(D), Job(3, c.debug), 0x01);
        if (c.debug == 2) u.host().BlockEnableSet(BLOCK_LIST_ERASE, D - 1, false);
        Scan(u, {TablePage("Bbt0", {{1023, 0x3F}}), Bytes(), Bytes(), Bytes()}, {});
        Bytes table(D, 0xAA);
        EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 1) << c.debug;
        EXPECT_EQ(table[D - 1], 0) << c.debug;  // neither marked
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_ERASE, D - 1), c.inLists) << c.debug;
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, D - 1), c.inLists) << c.debug;
        if (c.line != nullptr) {
            EXPECT_TRUE(u.harness().eventLogContains(c.line)) << c.debug;
        }
    }
}

TEST(Zimg, SixteenBitTableIsReadAsWritten) {
    bench::Geometry g = bench::LargePage(D);
    g.busWidth = 16;
    g.mainBytes = 1024;
    g.spareBytes = 32;
    SchemeUnit u(kZimg, g, Job());
    u.powerUp({{}, {}, {9}, {}});
    // The page goes out as built, no pair exchange: the signature reads in its own order.
    const Bytes built = u.pageData(D - 1, 0).bytes[2];
    ASSERT_EQ(built.size(), 2112u);
    EXPECT_EQ(Sub(built, 2056, 5), Bytes({'B', 'b', 't', '0', 1}));
    EXPECT_EQ(built[2], 0xF3);
    // Read back as the bus carried the words, it is that socket's table again.
    u->BB_InitialHandleBBMark();
    std::array<std::vector<std::uint16_t>, 4> words;
    std::uint16_t* pages[4];
    for (unsigned s = 0; s < 4; ++s) {
        const Bytes page = s == 2 ? built : Bytes(2112, 0xFF);
        words[s].resize(page.size() / 2);
        std::memcpy(words[s].data(), page.data(), page.size());
        pages[s] = words[s].data();
    }
    u->BB_TableAnalyzeResult(0, pages);
    Bytes table(D, 0);
    u->BB_GetBadBlockInfo(table.data());
    EXPECT_EQ(table[9], 0x04);
    EXPECT_EQ(std::count(table.begin(), table.end(), 0), static_cast<std::ptrdiff_t>(D - 1));
}

TEST(Zimg, BenchProgramsTablesAndHeadsAndAdoptsTheTablesAgain) {
    bench::SchemeBench b(readback::Job(kZimg, bench::LargePage(D), {{7}, {D - 1, D - 2}, {}, {5}}, Job()));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(Sub(b.page(1, D - 3, 0), 2056, 5), Bytes({'B', 'b', 't', '0', 1}));
    EXPECT_EQ(Sub(b.page(1, D - 4, 0), 2056, 5), Bytes({'1', 't', 'b', 'B', 1}));
    EXPECT_EQ(b.page(1, D - 3, 0)[1023], 0x0F);  // blocks 4094 and 4095
    EXPECT_EQ(b.page(0, D - 1, 0)[1], 0x3F);     // block 7
    EXPECT_EQ(BadBlockMgr::GetLE32(b.page(0, 100, 0).data() + 4), 3u);
    EXPECT_EQ(b.holds(0, 8), 7);

    // Powered up again reading the tables; DUT 3's are erased, so it is fresh in a reprogrammed gang.
    EXPECT_TRUE(readback::ReprogramWithFreshDut(b, 3, {D - 1, D - 2}));
    EXPECT_EQ(b.holds(3, 6), 5);  // kept, programmed around its factory bad block
    EXPECT_EQ(b.holds(0, 8), 7);  // from its table
}

}  // namespace
