// IDs 178 "MTK WCT/SE2/CS5 Style" and 185 (V306): FMD4 regions and pattern pages, FMD5 regions
// with replacement records in their mapping-table pages, the FOTA and extension pages, and the
// image values refused before they index anything.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codes/Hamming.h"
#include "bbm/fs/WctPages.h"
#include "tests/support/ByteFields.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
constexpr std::uint32_t kNo = 0xFFFFFFFFu;

struct Part {
    std::uint32_t start, size, attr, max;
};

Settings Wct(const std::vector<Part>& parts, Settings extra) {
    extra["Max Partitions"] = static_cast<std::uint32_t>(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string n = "MTK Partition " + std::to_string(i) + " ";
        extra[n + "Start"] = parts[i].start;
        extra[n + "Size"] = parts[i].size;
        extra[n + "Attribute"] = parts[i].attr;
        extra[n + "Max Blks"] = parts[i].max;
    }
    return extra;
}

using bytefield::Le32;
using bytefield::Get32;

std::function<void(host::HarnessConfig&)> UseImage(const Bytes& img) {
    return [img](host::HarnessConfig& c) { c.image = host::Image::fromBytes(img); };
}

Bytes BaseImage(const Geometry& g) {
    return bench::MarkSafeImage(g, g.imageBlocks).bytes(0, std::size_t{g.imageBlocks} * g.blockBytes());
}

// The spare a built page gets, from its main bytes.
Bytes SpareOf(const Bytes& page, const Geometry& g, std::uint32_t ecc, wctpages::PageKind kind, bool value,
              std::uint32_t v) {
    const std::uint32_t main = g.mainBytes * g.wordBytes();
    Bytes spare(page.begin() + main, page.end());
    wctpages::SetSpare({main, g.spareBytes * g.wordBytes()}, ecc, kind, value, v, page.data(), spare.data());
    return spare;
}

// ---- FMD4 -------------------------------------------------------------------------------------

// 2048 blocks of 2 x (512 + 16). Header block 0-1; code 2-23; file system logical 40.., physical
// 100 .. 1123 (four regions); twelve logical blocks whose packed positions put 5, 3, 3 and 1 in
// regions 0 to 3; the map table in block 70 page 1, so block 70 page 0 is the pattern page.
Geometry Fmd4Geometry() {
    Geometry g;
    g.blocks = g.imageBlocks = 2048;
    return g;
}
const std::vector<Part> kFmd4Parts = {{2, 3, 0, 0}, {5, 4, 0, 0}, {9, 10, 1, 0}, {19, 5, 2, 0}};
const std::vector<std::uint32_t> kPositions = {0, 1, 2, 3, 4, 244, 245, 246, 500, 501, 502, 800};

struct Fmd4Job {
    Geometry g = Fmd4Geometry();
    Bytes image;
    Settings settings;
    std::uint32_t tableAt;
    Fmd4Job(std::uint32_t feature = 3, std::uint32_t ecc = 0) {
        image = BaseImage(g);
        tableAt = 70 * g.blockBytes() + g.pageBytes();
        Le32(image, tableAt, static_cast<std::uint32_t>(kPositions.size()));
        for (std::size_t j = 0; j < kPositions.size(); ++j) Le32(image, tableAt + 4 + 4 * j, kPositions[j]);
        settings = Wct(kFmd4Parts, {{"FMD Version", 0x400}, {"ECC Version", ecc}, {"Feature set", feature},
                                    {"Map Table Offset", tableAt}, {"FielSystem Start Block", 40},
                                    {"FielSystem Start Physical Block", 100},
                                    {"FileSystem Physical number of Blocks", 1024}});
    }
};

TEST(MtkWct, Registered) {
    EXPECT_TRUE(bench::Registered(178, "MTK WCT/SE2/CS5 Style", "..\\BBMgr_MTK_WCT"));
    EXPECT_TRUE(bench::Registered(185, "MTK WCT/SE2/CS5 Style V306", "..\\BBMgr_MTK_WCT_V306"));
}

TEST(MtkWct, Fmd4RegionsAndPatternBlocks) {
    Fmd4Job j;
    SchemeUnit u(178, j.g, j.settings, 0x0F, {}, UseImage(j.image));
    ASSERT_FALSE(u.powerUp({{100, 357, 612}, {}, {3, 20}, {700}}));
    struct Want {
        unsigned dut;
        std::uint32_t patterns[4];
        std::vector<std::uint32_t> fs;  // logical 40 .. 51
    };
    const Want wants[] = {
        {0, {101, 356, 613, 868}, {102, 103, 104, 105, 106, 358, 359, 360, 614, 615, 616, 869}},
        {1, {100, 356, 612, 868}, {101, 102, 103, 104, 105, 357, 358, 359, 613, 614, 615, 869}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE("dut " + std::to_string(w.dut));
        for (std::uint32_t r = 0; r < 4; ++r) EXPECT_EQ(u.translate(52 + r)[w.dut], w.patterns[r]);
        for (std::uint32_t l = 0; l < 12; ++l) EXPECT_EQ(u.translate(40 + l)[w.dut], w.fs[l]) << l;
    }
    // Code: logical 2 .. 39 on the good blocks from 0; the header blocks have none.
    EXPECT_EQ(u.translate(2)[1], 0u);
    EXPECT_EQ(u.translate(5)[2], 4u);
    EXPECT_EQ(u.translate(19)[2], 18u);
    EXPECT_EQ(u.translate(20)[2], 19u);
    EXPECT_EQ(u.translate(21)[2], 21u);
    EXPECT_EQ(u.translate(0)[1], kNo);
    EXPECT_FALSE(u.pageData(0, 0).present[1]);

    // Pattern pages: the image's pattern page with the socket's region count + 12, map spare.
    const Bytes patternPage = u.harness().imagePage(70, 0);
    const std::uint32_t counts[4][4] = {{1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}};
    for (std::uint32_t r = 0; r < 4; ++r) {
        const auto p = u.pageData(52 + r, 0);
        ASSERT_EQ(p.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned s = 0; s < 4; ++s) {
            Bytes want = patternPage;
            Le32(want, 64, counts[s][r] + 12);
            Le32(want, 320, counts[s][r] + 12);
            const Bytes spare = SpareOf(want, j.g, 0, wctpages::PageKind::Map, true, counts[s][r] + 12);
            std::copy(spare.begin(), spare.end(), want.begin() + 512);
            EXPECT_EQ(p.bytes[s], want) << "region " << r << " dut " << s;
        }
    }
    // The value sits at spare 12 of a small map page, the code of the main area at 0.
    const Bytes p0 = u.pageData(52, 0).bytes[0];
    EXPECT_EQ(Get32(p0, 512 + 12), 13u);
    std::uint8_t ecc[4];
    codes::GetECCVal(p0.data(), ecc);
    EXPECT_EQ(Bytes(p0.begin() + 512, p0.begin() + 516), Bytes(ecc, ecc + 4));
}

TEST(MtkWct, Fmd4ProgramListAndCodePages) {
    Fmd4Job j;
    SchemeUnit u(178, j.g, j.settings, 0x0F, {}, UseImage(j.image));
    FlashProgAPI& h = u.host();
    EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 1));
    EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 2));
    EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 55));
    EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 56));
    EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 30));
    ASSERT_FALSE(u.powerUp({{4}, {}, {}, {}}));
    // Header page: logical 3 and 4 lie below partition 1 (5); the rest 0.
    const auto hp = u.pageData(2, 0);
    ASSERT_EQ(hp.mode, BadBlockMgr::DATA_PER_DUT);
    for (std::uint32_t r = 0; r < 8; ++r) {
        EXPECT_EQ(hp.bytes[0][64 * r + 50], 1);
        EXPECT_EQ(hp.bytes[0][64 * r + 52], 2);
        EXPECT_EQ(hp.bytes[0][64 * r + 54], 0);
    }
    // F = 3: the list page in the last page of partition 1's block; entries 1 .. 10 from 8.
    const auto lp = u.pageData(5, 1);
    ASSERT_EQ(lp.mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_EQ(Get32(lp.bytes[0], 8), 3u);
    EXPECT_EQ(Get32(lp.bytes[0], 24), 8u);
    EXPECT_EQ(std::string(lp.bytes[0].begin() + 28, lp.bytes[0].begin() + 32), "ENFB");
    EXPECT_EQ(Get32(lp.bytes[0], 40), 18u);
    EXPECT_EQ(std::string(lp.bytes[0].begin() + 44, lp.bytes[0].begin() + 48), "RESB");
    EXPECT_EQ(Get32(lp.bytes[0], 56), 0u);
    EXPECT_EQ(Get32(lp.bytes[0], 160), 3u);
    // Block list of partition 2 (attribute 1): blocks of logical 10 .. 19.
    const auto bl = u.pageData(9, 0);
    ASSERT_EQ(bl.mode, BadBlockMgr::DATA_PER_DUT);
    for (std::uint32_t k = 0; k < 10; ++k) EXPECT_EQ(Get32(bl.bytes[1], 4 * k), 8 + k);
    Bytes want = bl.bytes[0];
    const Bytes spare = SpareOf(want, j.g, 0, wctpages::PageKind::Data, false, 0);
    EXPECT_EQ(Bytes(want.begin() + 512, want.end()), spare);
}

TEST(MtkWct, Fmd4FeatureOneIsReportedOnEverySocket) {
    Fmd4Job j(1);
    j.settings["MTK Partition 3 Attribute"] = 4;  // partition 3 starts the file system
    SchemeUnit u(178, j.g, j.settings, 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)}, UseImage(j.image));
    EXPECT_FALSE(u.powerUp({{}, {}, {}, {}}));
    ASSERT_EQ(u.failReports().size(), 4u);
    std::uint8_t mask = 0;
    for (const auto& r : u.failReports()) mask = static_cast<std::uint8_t>(mask | r.mask);
    EXPECT_EQ(mask, 0x0F);
    EXPECT_TRUE(u.harness().eventLogContains("Format 3 does not use FMD4x \n"));
}

TEST(MtkWct, Fmd4CodeReachingTheFileSystemIsReported) {
    Fmd4Job j;
    j.settings["FielSystem Start Physical Block"] = 37;
    SchemeUnit u(178, j.g, j.settings, 0x0F, {}, UseImage(j.image));
    std::vector<std::uint32_t> bad = {3};
    EXPECT_FALSE(u.powerUp({bad, {}, {}, {}}));
    EXPECT_TRUE(u.harness().eventLogContains("FS Image start after 37, on DUT4, currently 38 \n"));
    EXPECT_EQ(u.failReports().size(), 1u);
}

// On a 16-bit bus the image holds every word high byte first: values are read and pages built
// in the image's byte order, so the device gets the pages swapped back per word.
TEST(MtkWct, SixteenBitBusKeepsTheImagesByteOrder) {
    Fmd4Job j;
    Geometry g = j.g;
    g.busWidth = 16;
    g.mainBytes = 256;
    g.spareBytes = 8;
    Bytes swapped = j.image;
    wctpages::SwapPairs(swapped.data(), static_cast<std::uint32_t>(swapped.size()));
    SchemeUnit u(178, g, j.settings, 0x0F, {}, UseImage(swapped));
    ASSERT_FALSE(u.powerUp({{100}, {}, {}, {}}));
    EXPECT_EQ(u.translate(40)[0], 102u);
    EXPECT_EQ(u.translate(51)[0], 869u);
    Bytes got = u.pageData(52, 0).bytes[0];
    wctpages::SwapPairs(got.data(), static_cast<std::uint32_t>(got.size()));
    Bytes want(j.image.begin() + 70 * g.blockBytes(), j.image.begin() + 70 * g.blockBytes() + g.pageBytes());
    Le32(want, 64, 13);
    Le32(want, 320, 13);
    const Bytes spare = SpareOf(want, g, 0, wctpages::PageKind::Map, true, 13);
    std::copy(spare.begin(), spare.end(), want.begin() + 512);
    EXPECT_EQ(got, want);
}

// ---- FMD5 -------------------------------------------------------------------------------------

// 1024 blocks of 4 x (512 + 16). Header block 0; partitions 0 (1-2), 1 (3: list pages), 2 (4-6,
// block list), 3 (7-10, block list, reserve 6), 4 (11-12). The map table (identity) at main
// address 0 of block 0. The file system from logical 20: two regions of 10 image blocks, each
// with one leading block, a mapping-table block and eight data blocks; region r's physical
// table holds blocks 200 + 100r + j, groups alternating, reserve from entry 8.
Geometry Fmd5Geometry() {
    Geometry g;
    g.pagesPerBlock = 4;
    return g;
}
const std::vector<Part> kFmd5Parts = {{1, 2, 0, 0}, {3, 1, 0, 0}, {4, 3, 1, 0}, {7, 4, 1, 6}, {11, 2, 2, 0}};
constexpr std::uint32_t kTableBytes = 600;

struct Fmd5Job {
    Geometry g = Fmd5Geometry();
    Bytes image;
    Settings settings;
    explicit Fmd5Job(std::uint32_t ecc = 0) {
        image = BaseImage(g);
        const std::size_t P = g.pageBytes();
        // Count 20 (the disk's blocks), then entries 0 .. 126 in page 0 and on in page 1.
        Le32(image, 0, 20);
        for (std::uint32_t i = 0; i < 200; ++i) {
            const std::size_t a = 4 + 4 * i;
            Le32(image, a + (a / 512) * (P - 512), i);
        }
        for (std::uint32_t r = 0; r < 2; ++r) {
            const std::size_t at = std::size_t{20 + 10 * r} * g.blockBytes();
            const std::uint32_t h[8] = {1, 2, 16, 8, 0, 8, 0, kTableBytes};
            for (std::uint32_t w = 0; w < 8; ++w) Le32(image, at + 4 * w, h[w]);
            for (std::uint32_t e = 0; e < 16; ++e) Le32(image, at + 48 + 4 * e, ((200 + 100 * r + e) << 8) | (e % 2));
        }
        settings = Wct(kFmd5Parts, {{"FMD Version", 0x500}, {"ECC Version", ecc}, {"Feature set", 2},
                                    {"Map Table Offset", 0}, {"FielSystem Start Block", 20},
                                    {"FielSystem Start Physical Block", 200},
                                    {"FileSystem Physical number of Blocks", 512}});
    }
};

TEST(MtkWct, Fmd5PlacementAndRecords) {
    Fmd5Job j;
    SchemeUnit u(178, j.g, j.settings, 0x0F, {}, UseImage(j.image));
    ASSERT_FALSE(u.powerUp({{203}, {}, {5}, {215, 214}}));
    // Code on the map table's entries: partition 0 by the skip, the rest from the entry after
    // partition 0's last block; partition 4 behind partition 3's reserve of 6.
    const std::uint32_t clean[] = {kNo, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13};
    for (std::uint32_t b = 0; b < 13; ++b) EXPECT_EQ(u.translate(b)[1], clean[b]) << b;
    const std::uint32_t skt2[] = {kNo, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 13, 14};
    for (std::uint32_t b = 0; b < 13; ++b) EXPECT_EQ(u.translate(b)[2], skt2[b]) << b;
    // Data blocks on their table entries; the bad 203 (group 1) on reserve entry 9.
    EXPECT_EQ(u.translate(22 + 3)[0], 209u);
    EXPECT_EQ(u.translate(22 + 3)[1], 203u);
    EXPECT_EQ(u.translate(32)[1], 300u);
    // Mapping-table block: the highest good group-0 entry (214; on DUT 3 212).
    EXPECT_EQ(u.translate(21)[1], 214u);
    EXPECT_EQ(u.translate(21)[3], 212u);
    EXPECT_EQ(u.translate(31)[0], 314u);
    // The leading block holds the header and is not programmed.
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 20));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 21));

    // Mapping-table pages: patched only on DUT 0 (slot 4 at 6, slot + 1 at T - 16 + 2 x group).
    for (std::uint32_t p = 0; p < 2; ++p) {
        const auto m = u.pageData(21, p);
        ASSERT_EQ(m.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned s = 0; s < 4; ++s) {
            Bytes want = u.harness().imagePage(21, p);
            if (s == 0 && p == 0) want[6] = 4, want[7] = 0;
            if (s == 0 && p == 1) want[kTableBytes - 16 + 2 - 512] = 5, want[kTableBytes - 16 + 3 - 512] = 0;
            const Bytes spare = SpareOf(want, j.g, 0, wctpages::PageKind::Map, false, 0);
            std::copy(spare.begin(), spare.end(), want.begin() + 512);
            EXPECT_EQ(m.bytes[s], want) << "page " << p << " dut " << s;
        }
    }
    // Past the table's 600 bytes the block is the image's.
    EXPECT_EQ(u.pageData(21, 2).mode, BadBlockMgr::DATA_COMMON);
}

TEST(MtkWct, Fmd5FotaPagesNameMapTableIndexes) {
    for (const std::uint32_t ecc : {0u, 2u}) {
        SCOPED_TRACE("ecc " + std::to_string(ecc));
        Fmd5Job j(ecc);
        SchemeUnit u(178, j.g, j.settings, 0x0F, {}, UseImage(j.image));
        ASSERT_FALSE(u.powerUp({{}, {}, {5}, {}}));
        const auto hdr = u.pageData(3, 0);
        Bytes want = u.harness().imagePage(3, 0);
        std::memcpy(want.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
        EXPECT_EQ(hdr.bytes[0], want);

        // Space page on DUT 2: partitions 2 .. 4 by map-table index (entry 5 is bad there).
        want = u.harness().imagePage(3, 1);
        Le32(want, 4, 3);
        for (std::size_t at = 8; at < 268; ++at) want[at] = 0;
        const std::uint32_t e[3][3] = {{3, 6, 6}, {7, 10, 12}, {13, 14, 14}};
        for (std::uint32_t x = 0; x < 3; ++x)
            for (std::uint32_t k = 0; k < 3; ++k) Le32(want, 8 + 12 * x + 4 * k, e[x][k]);
        for (std::size_t at = 128; at < 144; ++at) want[at] = 0xFF;
        std::uint32_t sum = 0;
        for (std::size_t w = 0; w < 67; ++w) sum += Get32(want, 4 * w);
        Le32(want, 268, sum);
        Bytes spare = SpareOf(want, j.g, ecc, wctpages::PageKind::Data, false, 0);
        std::copy(spare.begin(), spare.end(), want.begin() + 512);
        EXPECT_EQ(u.pageData(3, 1).bytes[2], want);

        // List page: partitions 2 .. 11 from byte 8, tags, count n - 2.
        want = u.harness().imagePage(3, 2);
        const std::uint32_t blocks[3] = {3, 7, 13};
        const char* tags[3] = {"ENFB", "ENFB", "RESB"};
        for (std::uint32_t x = 0; x < 10; ++x) {
            Le32(want, 8 + 16 * x, x < 3 ? blocks[x] : 0);
            if (x < 3) std::memcpy(want.data() + 12 + 16 * x, tags[x], 4);
        }
        Le32(want, 160, 3);
        spare = SpareOf(want, j.g, ecc, wctpages::PageKind::Data, false, 0);
        std::copy(spare.begin(), spare.end(), want.begin() + 512);
        EXPECT_EQ(u.pageData(3, 2).bytes[2], want);
    }
}

// ---- feature value 1: extension data -----------------------------------------------------------

// Partitions 0 (1-2), 1 (3-6), 2 (7: list pages), 3 (8-9), 4 (10-11, U-image) and the file system
// (attribute 4) from 20 as above; the extension header blocks 5 and 6 (in partition 1) at main
// byte 448, so the 128 bytes cross into page 1.
TEST(MtkWct, FeatureOneExtensionDataAndHeaderXor) {
    for (const std::uint32_t scheme : {178u, 185u}) {
        SCOPED_TRACE("scheme " + std::to_string(scheme));
        Fmd5Job j;
        const std::vector<Part> parts = {{1, 2, 0, 0}, {3, 4, 0, 0}, {7, 1, 0, 0}, {8, 2, 1, 0},
                                         {10, 2, 1, 0}, {20, 20, 4, 0}};
        Settings s = Wct(parts, {{"FMD Version", 0x500}, {"Feature set", 1}, {"Map Table Offset", 0},
                                 {"Ex-Header Block", (6u << 16) | 5u}, {"Ex-Header Addr", 448},
                                 {"FielSystem Start Physical Block", 200}});
        SchemeUnit u(scheme, j.g, s, 0x0F, {}, UseImage(j.image));
        ASSERT_FALSE(u.powerUp({{}, {4}, {}, {}}));
        // Ex data on DUT 1: the source bytes of block 12, the indexes of logical 3 .. 6 (f = 3) at
        // 32 .. 47 and of 6 at 72.
        // 178 takes the source bytes of block 5 for both blocks, 185 each block's own.
        auto exOf = [&](std::uint32_t src) {
            Bytes ex(128);
            const Bytes p0 = u.harness().imagePage(src, 0), p1 = u.harness().imagePage(src, 1);
            std::copy(p0.begin() + 448, p0.begin() + 512, ex.begin());
            std::copy(p1.begin(), p1.begin() + 64, ex.begin() + 64);
            const std::uint32_t idx[4] = {2, 3, 5, 6};  // entry 4 names the bad block 4
            for (std::uint32_t k = 0; k < 4; ++k) Le32(ex, 32 + 4 * k, idx[k]);
            Le32(ex, 72, 6);
            return ex;
        };
        const Bytes ex = exOf(5);
        for (const std::uint32_t blk : {5u, 6u}) {
            const Bytes want = scheme == 178 ? ex : exOf(blk);
            const auto p0 = u.pageData(blk, 0), p1 = u.pageData(blk, 1);
            ASSERT_EQ(p0.mode, BadBlockMgr::DATA_PER_DUT);
            ASSERT_EQ(p1.mode, BadBlockMgr::DATA_PER_DUT);
            EXPECT_EQ(Bytes(p0.bytes[1].begin() + 448, p0.bytes[1].begin() + 512), Bytes(want.begin(), want.begin() + 64));
            EXPECT_EQ(Bytes(p1.bytes[1].begin(), p1.bytes[1].begin() + 64), Bytes(want.begin() + 64, want.end()));
            EXPECT_EQ(Bytes(p1.bytes[1].begin() + 512, p1.bytes[1].end()),
                      SpareOf(p1.bytes[1], j.g, 0, wctpages::PageKind::Data, false, 0));
        }
        // The header page's word 24 of every record carries the XOR of the 32 ex words.
        const auto h = u.pageData(1, 0);
        const Bytes image = u.harness().imagePage(1, 0);
        const std::uint32_t x = wctpages::ExDataXor(ex.data());
        for (std::uint32_t r = 0; r < 8; ++r) EXPECT_EQ(Get32(h.bytes[1], 64 * r + 24), Get32(image, 64 * r + 24) ^ x);
        // The list pages live in partition 2's block: space count n - 3, list count n - 2 with
        // partition 2's own entry 0.
        const auto sp = u.pageData(7, 1);
        ASSERT_EQ(sp.mode, BadBlockMgr::DATA_PER_DUT);
        EXPECT_EQ(Get32(sp.bytes[0], 4), 2u);
        EXPECT_EQ(Get32(sp.bytes[0], 8), 7u);  // partition 3: index 7
        const auto lp = u.pageData(7, 2);
        EXPECT_EQ(Get32(lp.bytes[0], 8), 0u);
        EXPECT_EQ(Get32(lp.bytes[0], 24), 7u);
        EXPECT_EQ(Get32(lp.bytes[0], 160), 3u);
    }
}

TEST(MtkWctV306, RotationAndImageOrder) {
    Fmd5Job j;
    Settings s = j.settings;
    s["MTK Partition 3 Attribute"] = 0x41;  // rotate partition 3 (logical 7 .. 10)
    {
        SchemeUnit u(185, j.g, s, 0x0F, {}, UseImage(j.image));
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        const std::uint32_t want[4] = {7, 8, 9, 6};
        for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(u.translate(7 + k)[0], want[k]);
        // The block list (logical 8 .. 11) names the rotated indexes.
        const auto bl = u.pageData(7, 0);
        const std::uint32_t listed[4] = {8, 9, 6, 13};  // partition 4 behind the rotated first index
        for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Get32(bl.bytes[0], 4 * k), listed[k]);
    }

    // Feature value 1: a B-image must be last; a U-image only before a B-image.
    struct Case {
        std::uint32_t a3, a4;
        const char* msg;
    };
    const Case cases[] = {{0x80, 0x00, "B-Image is not the last code image"},
                          {0x10, 0x00, "U-Image is not the last code image"},
                          {0x10, 0x80, "<nothing thrown>"}};
    for (const Case& c : cases) {
        const std::vector<Part> parts = {{1, 2, 0, 0}, {3, 4, 0, 0}, {7, 1, 0, 0}, {8, 2, c.a3, 0},
                                         {10, 2, c.a4, 0}, {20, 20, 4, 0}};
        Settings f1 = Wct(parts, {{"FMD Version", 0x500}, {"Feature set", 1}, {"Ex-Header Block", 12},
                                  {"Ex-Header Addr", 0}});
        const auto t = Caught([&] { SchemeUnit v(185, j.g, f1, 0x0F, {}, UseImage(j.image)); });
        EXPECT_EQ(t.msg, c.msg);
    }
}

// Feature value 1 with a U-image (partition 3) before the B-image (partition 4): both go to the
// space page's slot, out of the entries and the counts; the list page skips the U-image entry.
TEST(MtkWctV306, UImageAndBImagePages) {
    Fmd5Job j;
    const std::vector<Part> parts = {{1, 2, 0, 0}, {3, 4, 0, 0}, {7, 1, 0, 0}, {8, 2, 0x10, 0},
                                     {10, 2, 0x80, 0}, {20, 20, 4, 0}};
    Settings s = Wct(parts, {{"FMD Version", 0x500}, {"Feature set", 1}, {"Ex-Header Block", 5},
                             {"Ex-Header Addr", 0}});
    SchemeUnit u(185, j.g, s, 0x0F, {}, UseImage(j.image));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const Bytes sp = u.pageData(7, 1).bytes[0];
    EXPECT_EQ(Get32(sp, 4), 0u);
    const std::uint32_t slot[4] = {7, 8, 9, 10};  // U-image first and last index, then the B-image's
    for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Get32(sp, 128 + 4 * k), slot[k]);
    for (std::size_t at = 8; at < 128; ++at) EXPECT_EQ(sp[at], 0) << at;
    const Bytes lp = u.pageData(7, 2).bytes[0];
    const Bytes image = u.harness().imagePage(7, 2);
    EXPECT_EQ(Get32(lp, 8), 0u);
    EXPECT_EQ(Bytes(lp.begin() + 24, lp.begin() + 32), Bytes(image.begin() + 24, image.begin() + 32));
    EXPECT_EQ(Get32(lp, 40), 0u);
    EXPECT_EQ(Get32(lp, 160), 1u);
}

TEST(MtkWctV306, RecordsClearedAtNewDevices) {
    Fmd5Job j;
    SchemeUnit u(185, j.g, j.settings, 0x0F, {}, UseImage(j.image));
    ASSERT_FALSE(u.powerUp({{203}, {}, {}, {}}));
    EXPECT_EQ(u.pageData(21, 0).bytes[0][6], 4);
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    EXPECT_EQ(u.pageData(21, 0).bytes[0][6], u.harness().imagePage(21, 0)[6]);
}

TEST(MtkWct, TooManyFileSystemBadBlocksReportTheSocket) {
    Fmd4Job j;
    j.settings["FileSystem Physical number of Blocks"] = 256;  // one region: 244 - 240 = 4 allowed
    Le32(j.image, j.tableAt, 240);
    for (std::uint32_t e = 0; e < 240; ++e) Le32(j.image, j.tableAt + 4 + 4 * e, e);
    SchemeUnit u(178, j.g, j.settings, 0x0F, {}, UseImage(j.image));
    EXPECT_FALSE(u.powerUp({{}, {120, 121, 122, 123, 356}, {101, 102, 103, 104, 105}, {}}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x04);
    EXPECT_TRUE(u.harness().eventLogContains("Found too many bad blocks in FS area: 5, on DUT2, max allowed is 4 \n"));
    // The refused socket programs nothing; the others are mapped (DUT 1's bad block 356 lies
    // past the region).
    EXPECT_EQ(u.translate(40)[2], kNo);
    EXPECT_EQ(u.translate(279)[1], 105u + 239u);
    EXPECT_EQ(u.translate(279)[0], 340u);
}

TEST(MtkWct, MissingFileSystemStartMeansNoFileSystem) {
    Fmd4Job j;
    j.settings.erase("FielSystem Start Block");
    j.settings.erase("Map Table Offset");  // missing settings read as 0
    SchemeUnit u(178, j.g, j.settings, 0x0F, {}, UseImage(j.image));
    // Every block after the last code partition is off; the code area runs to the device end.
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 24));
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 2047));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 19));
    ASSERT_FALSE(u.powerUp({{7}, {}, {}, {}}));
    EXPECT_EQ(u.translate(1000)[0], 999u);
    EXPECT_EQ(u.pageData(52, 0).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_TRUE(u.failReports().empty());
}

TEST(MtkWct, ExtensionSourcePastTheBlockIsRefused) {
    Fmd5Job j;
    const std::vector<Part> parts = {{1, 2, 0, 0}, {3, 4, 0, 0}, {7, 1, 0, 0}, {20, 20, 4, 0}};
    // Ending exactly at the end of page 3 fits; one byte more would need page 4.
    {
        Settings s = Wct(parts, {{"FMD Version", 0x500}, {"Feature set", 1}, {"Ex-Header Block", 5},
                                 {"Ex-Header Addr", 3 * 512 + 384}});
        EXPECT_EQ(Caught([&] { SchemeUnit u(178, j.g, s, 0x0F, {}, UseImage(j.image)); }).code, 0u);
    }
    for (const std::uint32_t addr : {3u * 512 + 385, 4u * 512}) {
        Settings s = Wct(parts, {{"FMD Version", 0x500}, {"Feature set", 1}, {"Ex-Header Block", 5},
                                 {"Ex-Header Addr", addr}});
        const auto t = Caught([&] { SchemeUnit u(178, j.g, s, 0x0F, {}, UseImage(j.image)); });
        EXPECT_EQ(t.code, 553u);
        char msg[80];
        std::snprintf(msg, sizeof msg, "Ex-Header Addr 0x%X runs past the end of its block.", addr);
        EXPECT_EQ(t.msg, msg);
    }
}

// ---- refused values -------------------------------------------------------------------------

TEST(MtkWct, ImageAndSettingValuesOutOfRangeAreRefused) {
    struct Case {
        const char* name;
        bool fmd5;
        std::function<void(Settings&, Bytes&, const Geometry&)> edit;
        bool atInit;
        const char* msg;
    };
    const Case cases[] = {
        {"no partitions", false, [](Settings& s, Bytes&, const Geometry&) { s["Max Partitions"] = 0; }, true,
         "Image Error: Number of Partitions set to 0."},
        {"17 partitions", false, [](Settings& s, Bytes&, const Geometry&) { s["Max Partitions"] = 17; }, true,
         "Max Partitions 17 exceeds the 16 partitions."},
        {"start past device", false, [](Settings& s, Bytes&, const Geometry&) { s["MTK Partition 1 Start"] = 4000; },
         true, "Partition Address exceeds device size."},
        {"map table in the first page", false, [](Settings& s, Bytes&, const Geometry&) { s["Map Table Offset"] = 100; },
         true, "Map Table Offset 0x64 lies inside the first page."},
        {"count past the map", false,
         [](Settings& s, Bytes& img, const Geometry&) { Le32(img, s["Map Table Offset"], 2010); }, true,
         "Map Table count 2010 exceeds device size."},
        {"count past the regions", false,
         [](Settings& s, Bytes& img, const Geometry&) { Le32(img, s["Map Table Offset"], 977); }, true,
         "Map Table count 977 exceeds the 976 positions of the regions."},
        {"entries go back", false,
         [](Settings& s, Bytes& img, const Geometry&) { Le32(img, s["Map Table Offset"] + 4 + 4 * 6, 3); }, true,
         "Map Table entry 6 goes back to an earlier position (3)."},
        {"entry past the last region", false,
         [](Settings& s, Bytes& img, const Geometry&) { Le32(img, s["Map Table Offset"] + 4 + 4 * 11, 976); }, false,
         "Map Table entry 11 reaches past the last region (capacity 975)."},
        {"GroupNum 0", true,
         [](Settings&, Bytes& img, const Geometry& g) { Le32(img, std::size_t{30} * g.blockBytes() + 4, 0); }, false,
         "Region 1 GroupNum 0 is not 1 .. 256."},
        {"region past the device", true,
         [](Settings&, Bytes& img, const Geometry& g) { Le32(img, std::size_t{30} * g.blockBytes() + 12, 1000); }, true,
         "Region header in block 30 spans blocks past the device."},
        {"slots leave the page", true,
         [](Settings&, Bytes& img, const Geometry& g) { Le32(img, std::size_t{20} * g.blockBytes() + 28, 1038); }, false,
         "Region 0 mapping table size 1038 puts a slot outside its page."},
        {"table entry past the device", true,
         [](Settings&, Bytes& img, const Geometry& g) {
             Le32(img, std::size_t{20} * g.blockBytes() + 48 + 4 * 9, 5000u << 8 | 1u);
         },
         false, "Region 0 table entry 9 names a block past the device."},
        {"map entry past the device", true,
         [](Settings&, Bytes& img, const Geometry&) { Le32(img, 4 + 4 * 2, 70000); }, false,
         "Map Table entry 2 names block 70000 past the device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fmd4Job f4;
        Fmd5Job f5;
        Geometry g = c.fmd5 ? f5.g : f4.g;
        Settings s = c.fmd5 ? f5.settings : f4.settings;
        Bytes img = c.fmd5 ? f5.image : f4.image;
        c.edit(s, img, g);
        if (c.atInit) {
            const auto t = Caught([&] { SchemeUnit u(178, g, s, 0x0F, {}, UseImage(img)); });
            EXPECT_EQ(t.code, 553u);
            EXPECT_EQ(t.msg, c.msg);
            continue;
        }
        SchemeUnit u(178, g, s, 0x0F, {}, UseImage(img));
        const auto t = Caught([&] {
            u.powerUp({{203}, {}, {}, {}});
            for (std::uint32_t p = 0; p < 2; ++p) u.pageData(21, p);
        });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
    }
}

}  // namespace
