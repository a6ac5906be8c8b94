// "NewSTO MP With BBT" (ID 313): upward and downward partitions (program list and maps), the
// table page with single-bit marks and its spare code, the table blocks inside the partitions,
// the refusals, the reader over the top blocks and the mixed gang, on the scheme alone and on
// the algorithm over four sockets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "bbm/codes/Hamming.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/bbm/mpf_ecc/readback_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::N;
using Settings = std::map<std::string, std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;
using readback::AsRead;
using readback::Sub;

constexpr std::uint32_t kNewSto = 313;
// Block count of the large device. At two bits per block its map takes 1024 bytes, the first two
// 512-byte chunks of the page.
constexpr std::uint32_t D = 4096;

// Attribute 1 makes a partition fill downward from its end; N leaves it upward.
struct Part {
    std::uint32_t start, end, length, attribute;
};

// The shared helper knows no attributes, so they are dropped for its call and added afterwards.
// All sixteen attribute keys are written, with N for partitions that are not in use. The keys
// count from 1, the vector from 0.
Settings Layout(const std::vector<Part>& parts, std::uint32_t version = 7) {
    std::vector<qmptest::Part> plain;
    for (const Part& p : parts) plain.push_back({p.start, p.end, p.length});
    Settings s = qmptest::Partitions(plain);
    for (unsigned n = 1; n <= 16; ++n)
        s["QMP Partition " + std::to_string(n) + " Attribute"] = n <= parts.size() ? parts[n - 1].attribute : N;
    s["Version Number"] = version;
    return s;
}

// Partition 1 upward over 0-3999, partition 2 downward over 4000-4095 with two image blocks.
Settings Job() { return Layout({{0, 3999, 3900, N}, {4000, 4095, 2, 1}}); }

TEST(NewSto, Registration) { EXPECT_TRUE(bench::Registered(kNewSto, "NewSTO MP With BBT", "..\\BBMgr_NewSTO")); }

TEST(NewSto, ProgramListKeepsEachPartitionsImageBlocks) {
    SchemeUnit u(kNewSto, bench::LargePage(D), Job());
    // The upward partition enables its first 3900 blocks, the downward one its last two, 4094 and
    // 4095. The spare blocks in between stay out of the list.
    for (std::uint32_t b = 0; b < D; ++b)
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b < 3900 || b >= 4094) << b;
    int updates = 0;
    // The comparison adds 1 for each matching call. The total is 16 although two partitions are
    // set.
    for (const std::string& c : u.host().calls()) updates += c == "BlockEnableUpdate()";
    EXPECT_EQ(updates, 16);
}

TEST(NewSto, UpwardAndDownwardMaps) {
    SchemeUnit u(kNewSto, bench::LargePage(D), Job(), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{D - 1}, {3, 4, 7}, {}, {}});
    struct Case {
        unsigned dut;
        std::uint32_t logical, physical;
    };
    // On socket 0 the bad block 4095 shifts the downward partition by one, so 4001 takes the last
    // free block, 4000. On socket 1 the good blocks run 0, 1, 2, 5, 6, 8, which puts image block 3
    // on 5 and image block 5 on 8.
    const Case cases[] = {
        {0, D - 1, D - 2}, {0, D - 2, D - 3}, {0, 4001, 4000},
        {0, 4000, N},  // no room below Start: no block (the walk stops at Start)
        {2, D - 1, D - 1}, {2, 4000, 4000},
        {1, 3, 5}, {1, 5, 8}, {1, 2, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(u.translate(c.logical)[c.dut], c.physical) << c.dut << " " << c.logical;
}

TEST(NewSto, SpareCodeOfAChunk) {
    struct Case {
        const char* what;
        Bytes head;  // leading bytes, then 0xFF
        std::uint8_t fill;
        Bytes ecc;
    };
    // All FF and all 00 give the same code because every parity covers an even number of bits. A
    // blank chunk therefore has a code that looks like erased spare bytes. One changed bit flips
    // one half of each parity pair: bit 0 of byte 0 has an address of all zeros and gives AA.
    const Case cases[] = {
        {"all FF", {}, 0xFF, {0xFF, 0xFF, 0xFF}},
        {"all 00", {}, 0x00, {0xFF, 0xFF, 0xFF}},
        {"FE first", {0xFE}, 0xFF, {0xAA, 0xAA, 0xAA}},
        {"abc", {'a', 'b', 'c'}, 0xFF, {0xFC, 0xFF, 0xC3}},
    };
    for (const Case& c : cases) {
        Bytes chunk(512, c.fill);
        std::copy(c.head.begin(), c.head.end(), chunk.begin());
        Bytes ecc(3);
        codes::EccGen_S(chunk.data(), ecc.data());
        EXPECT_EQ(ecc, c.ecc) << c.what;
    }
    Bytes last(512, 0xFF);
    // Bit 7 of byte 511 has an address of all ones, so the other half of each pair flips and the
    // result is the complement of AA.
    last[511] = 0x7F;
    Bytes ecc(3);
    codes::EccGen_S(last.data(), ecc.data());
    EXPECT_EQ(ecc, Bytes({0x55, 0x55, 0x55}));
}

TEST(NewSto, TablePageWithSingleBitMarks) {
    SchemeUnit u(kNewSto, bench::LargePage(D), Job());
    u.powerUp({{}, {5, D - 1}, {}, {}});
    EXPECT_EQ(u->GetNumBlocksPreProg(), 2u);
    // Receives one physical block per socket. On socket 1 the bad block 4095 pushes the main table
    // to 4094 and the mirror to 4093.
    std::uint32_t aux[4];
    EXPECT_EQ(u->GetPreProgBlock(0, aux), D - 1);
    EXPECT_EQ(aux[1], D - 2);
    EXPECT_EQ(u->GetPreProgBlock(1, aux), D - 2);
    EXPECT_EQ(aux[1], D - 3);
    EXPECT_TRUE(u.harness().eventLogContains("PreProgram (BB-table) Block # 4094 "));
    EXPECT_FALSE(u->HasSpecialBBmark());
    // These are logical blocks: 4095 carries the main copy and 4094 the mirror, wherever a
    // socket's map puts them.
    for (std::uint32_t blk : {D - 1, D - 2}) {
        const SchemeUnit::PageData d = u.pageData(blk, 0);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        Bytes want(2112, 0xFF);
        // A mark clears just the lower bit of the block's pair. Block 5 is byte 1, pair 1, so bit
        // 2 clears and gives 0xFB. Block 4095 is byte 1023, pair 3, so bit 6 clears and gives
        // 0xBF.
        want[1] = 0xFB;
        want[1023] = 0xBF;
        // Every 512-byte chunk has 16 spare bytes, with its code at offset 2. Chunks 2 and 3 hold
        // no map bytes and keep a code of FF.
        for (std::size_t at : {2050u, 2066u, 2082u, 2098u}) std::fill(want.begin() + at, want.begin() + at + 3, 0xFF);
        // Chunk 0 has its changed bit at byte 1, bit 2; chunk 1 at byte 511, bit 6. The codes
        // follow from these two positions.
        const Bytes ecc0 = {0xA9, 0xAA, 0x9A}, ecc1 = {0x55, 0x55, 0x59};
        std::copy(ecc0.begin(), ecc0.end(), want.begin() + 2050);
        std::copy(ecc1.begin(), ecc1.end(), want.begin() + 2066);
        std::memcpy(&want[2056], blk == D - 1 ? "Bbt0" : "1tbB", 4);
        // The version from the settings follows the signature directly.
        want[2060] = 7;
        EXPECT_EQ(d.bytes[1], want) << blk;
        // Socket 0 has no bad blocks, so its map and code stay blank: the page really is built per
        // socket.
        EXPECT_EQ(Sub(d.bytes[0], 0, 4), Bytes(4, 0xFF)) << blk;
        EXPECT_EQ(Sub(d.bytes[0], 2050, 3), Bytes(3, 0xFF)) << blk;
    }
    const SchemeUnit::PageData rest = u.pageData(D - 1, 1);
    EXPECT_EQ(rest.mode, BadBlockMgr::DATA_COMMON);
    // The rest of a table block is served as common data with nothing present, so no image data
    // end up behind the table.
    for (bool p : rest.present) EXPECT_FALSE(p);
    const SchemeUnit::PageData image = u.pageData(100, 0);
    EXPECT_EQ(image.mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(image.bytes[0], u.harness().imagePage(100, 0));
}

TEST(NewSto, TableCopyWithoutABlockGetsNoPage) {
    SchemeUnit u(kNewSto, bench::LargePage(D), Layout({{0, 3999, 3900, N}, {4090, 4095, 2, 1}}), 0x0F,
                 {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    // Block 4090 is the one good block left in socket 2's downward partition. The main table takes
    // it and the mirror gets none.
    u.powerUp({{}, {}, {4091, 4092, 4093, 4094, 4095}, {}});
    EXPECT_EQ(u.translate(D - 1)[2], 4090u);
    EXPECT_EQ(u.translate(D - 2)[2], N);
    EXPECT_TRUE(u.harness().eventLogContains("Not enough blocks in partition 1 on SKT 2 \n"));
    const SchemeUnit::PageData d = u.pageData(D - 2, 0);
    // The missing mirror affects socket 2 alone; socket 0 still gets its page.
    EXPECT_FALSE(d.present[2]);
    EXPECT_TRUE(d.present[0]);
}

TEST(NewSto, InitializeRefusals) {
    struct Case {
        const char* what;
        bench::Geometry g;
        Settings settings;
        std::uint32_t code;
        const char* msg;
    };
    bench::Geometry wide = bench::LargePage(D);
    wide.busWidth = 16;
    wide.mainBytes = 1024;
    wide.spareBytes = 32;
    bench::Geometry small;  // 512-byte main area: room for 2048 blocks
    // Four blocks per main byte allow 512 * 4 = 2048 blocks, so 4096 are too many for this page.
    small.blocks = small.imageBlocks = D;
    Settings noVersion = Job();
    noVersion.erase("Version Number");
    // End is inclusive, which makes 4096 one too many. In the last case 300 blocks downward from
    // 4095 would reach 3796, inside partition 1's data, which end at 3899.
    const Case cases[] = {
        {"16-bit bus", wide, Job(), 553, "16 bit width is not supported!"},
        {"End at the block count", bench::LargePage(D), Layout({{0, 3999, 3900, N}, {4000, 4096, 2, 1}}), 553,
         "Partition End Address exceeds device size."},
        {"more than four blocks per main byte", small, Job(), 553, "Page Size is not supported"},
        {"table blocks outside the partitions", bench::LargePage(D), Layout({{0, 3999, 3900, N}}), 553,
         "No partition covers the BBT blocks."},
        {"no version", bench::LargePage(D), noVersion, 553, "Missing parameter: Version Number"},
        {"downward data below the previous data", bench::LargePage(D),
         Layout({{0, 3999, 3900, N}, {4000, 4095, 300, 1}}), 553, "Partition Start Address is invalid value."},
    };
    for (const Case& c : cases) {
        const host::HostThrow t = Caught([&] { SchemeUnit u(kNewSto, c.g, c.settings); });
        EXPECT_EQ(t.code, c.code) << c.what;
        EXPECT_EQ(t.msg, c.msg) << c.what;
    }
}

Bytes TablePage(std::size_t bytes, const char* sig, std::initializer_list<std::pair<std::size_t, std::uint8_t>> at) {
    Bytes p(bytes, 0xFF);
    // 32/33 of the page is main area: 528 gives 512 and 2112 gives 2048. Multiplying first keeps
    // the division exact.
    std::memcpy(&p[bytes * 32 / 33 + 8], sig, 4);  // spare byte 8
    for (const auto& [i, v] : at) p[i] = v;
    return p;
}

TEST(NewSto, ReaderTakesTenPairsFromEveryCopy) {
    // 512 + 16 byte pages, 1024 blocks: the signature at page byte 520.
    bench::Geometry g;
    SchemeUnit u(kNewSto, g, Layout({{0, 899, 800, N}, {900, 1023, 10, 1}}), 0x03,
                 {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    EXPECT_EQ(u->BB_TableGetNumPages(), 24);
    int blk = -1, page = -1;
    // The reader walks down from the top block: index 0 is 1023 and index 23 is 1000. Index 24 is
    // refused.
    EXPECT_EQ(u->BB_TableQueryPage(23, blk, page), 1);
    EXPECT_EQ(blk, 1000);
    EXPECT_EQ(u->BB_TableQueryPage(24, blk, page), 0);
    u->BB_InitialHandleBBMark();
    const Bytes blank(528, 0xFF);
    const std::array<Bytes, 3> socket0 = {TablePage(528, "Bbt0", {{0, 0xFB}, {1, 0xFC}}),
                                          TablePage(528, "1tbB", {{2, 0xEF}}), TablePage(528, "Bbx0", {{3, 0xFE}})};
    for (int idx = 0; idx < 3; ++idx) {
        std::vector<std::uint16_t> w0 = AsRead(socket0[idx]), w1 = AsRead(blank);
        // Two sockets are enabled; the other entries point to the blank page as well, so that no
        // pointer is left unset.
        std::uint16_t* pages[4] = {w0.data(), w1.data(), w1.data(), w1.data()};
        EXPECT_EQ(u->BB_TableAnalyzeResult(idx, pages), 1);
    }
    Bytes table(1024, 0);
    // Socket 1 has no table among table sockets: reported, and it reads its marks (answer 0).
    EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 0);
    Bytes want(1024, 0);
    // Marks from both valid copies are merged, so block 1 comes from the main table and block 10
    // from the mirror. The 0xFE under the wrong signature would have marked block 12.
    want[1] = 0x01;   // FB: pair 10 of block 1
    want[10] = 0x01;  // EF in the mirror: block 10; FC (pair 00) marks nothing, a wrong signature nothing
    EXPECT_EQ(table, want);
    EXPECT_TRUE(u.harness().eventLogContains("Fresh and Reprogram devices are mixed 1"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x02);
    EXPECT_EQ(u.failReports()[0].address, 0x4242u);
}

TEST(NewSto, BenchProgramsTheTablesAndAdoptsThemAgain) {
    bench::SchemeBench b(readback::Job(kNewSto, bench::LargePage(D), {{7}, {D - 1}, {}, {5}}, Job()));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // Socket 1's block 4095 is bad, so both copies sit one block lower, and the table marks 4095
    // itself at byte 1023.
    EXPECT_EQ(Sub(b.page(1, D - 2, 0), 2056, 5), Bytes({'B', 'b', 't', '0', 7}));
    EXPECT_EQ(Sub(b.page(1, D - 3, 0), 2056, 5), Bytes({'1', 't', 'b', 'B', 7}));
    EXPECT_EQ(b.page(1, D - 2, 0)[1023], 0xBF);
    EXPECT_EQ(b.page(0, D - 1, 0)[1], 0xBF);  // block 7
    EXPECT_TRUE(b.harness().pageErased(0, D - 1, 1));
    EXPECT_EQ(b.holds(0, 8), 7);

    EXPECT_TRUE(readback::ReprogramWithFreshDut(b, 3, {D - 1, D - 2}));
    EXPECT_EQ(b.holds(3, 6), 5);  // kept, programmed around its factory bad block
    EXPECT_EQ(b.holds(0, 8), 7);  // from its table
    // After the second run the map still avoids bad block 4095, so the main table is found at 4094
    // again.
    EXPECT_EQ(b.map(1)[D - 1], D - 2);
}

}  // namespace
