// The UBI partition schemes: ID 282 "UBIFS Multiple Partition Style", 260 "H4XX UBIFS Style",
// 250 "HUMAX UBI Style" and 253 "HUMAX IP8855E Ubi Style". The header block's table, each
// socket's placement of data and spare runs, the erase-counter header pages each scheme writes,
// blank tracking, 282's borrowed block 0, 253's zero block, and the headers that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bbm/codes/UbiCodes.h"
#include "tests/support/ByteFields.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;

constexpr std::uint32_t kUbifs = 282, kH4xx = 260, kHumax = 250, kIp8855e = 253;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Part {
    std::uint32_t lstart, lsize, pstart, psize;
    bool ubi;
};
// Two UBI partitions around one that is not: data image blocks 1-3, 4-7, 8-12; spare runs
// [13, 18) and [18, 25); blocks from 25 on are outside the layout.
const std::vector<Part> kThree = {{0, 3, 2, 8, true}, {3, 4, 10, 10, false}, {7, 5, 20, 12, true}};
constexpr std::uint32_t kTotal = 25;

Geometry Small(std::uint8_t bus = 8, std::uint32_t pages = 4) {
    Geometry g;
    g.blocks = 64;
    g.pagesPerBlock = pages;
    g.mainBytes = 2048 * 8 / bus;  // bus words
    g.spareBytes = 64 * 8 / bus;
    g.maxBad = 8;
    g.imageBlocks = 64;
    g.busWidth = bus;
    return g;
}

using bytefield::Le32;

// What an image's template page holds: an erased page with a recognisable header.
Bytes TemplatePage(std::uint32_t pb, std::uint32_t i) {
    Bytes p(pb, 0xFF);
    const char magic[] = "UBI#";
    std::memcpy(p.data(), magic, 4);
    p[4] = static_cast<std::uint8_t>(0x10 + i);
    return p;
}

struct ImageSpec {
    std::vector<Part> parts = kThree;
    std::uint32_t count = 3;
    std::uint32_t templateStride = 0;  // 0: one page (282); 260: 2112
    std::vector<std::uint32_t> blankData;  // image blocks whose page 0 is erased
    Bytes seq = {0, 0, 0, 0};              // sequence bytes of every partition's first data block
};

Bytes Image(const Geometry& g, const ImageSpec& spec) {
    Bytes img = bench::MarkSafeImage(g, g.imageBlocks).bytes(0, std::size_t{g.imageBlocks} * g.blockBytes());
    const std::uint32_t pb = g.pageBytes();
    std::fill(img.begin(), img.begin() + pb, 0xFF);
    Le32(img, 4, spec.count);
    Bytes entries(240, 0);
    for (std::size_t i = 0; i < spec.parts.size(); ++i) {
        const Part& p = spec.parts[i];
        Le32(entries, 16 * i, p.lstart);
        Le32(entries, 16 * i + 4, p.lsize);
        Le32(entries, 16 * i + 8, p.pstart);
        Le32(entries, 16 * i + 12, p.psize);
    }
    if (g.busWidth == 16)
        for (std::size_t k = 0; k < entries.size(); k += 2) std::swap(entries[k], entries[k + 1]);
    std::copy(entries.begin(), entries.end(), img.begin() + 512);
    for (std::size_t i = 0; i < 15; ++i) img[752 + i] = i < spec.parts.size() && spec.parts[i].ubi ? 1 : 0;
    for (std::size_t i = 0; i < spec.parts.size(); ++i) {
        const std::size_t at = (spec.templateStride ? spec.templateStride : pb) * (i + 1);
        if (spec.parts[i].ubi) {
            const Bytes t = TemplatePage(pb, static_cast<std::uint32_t>(i));
            std::copy(t.begin(), t.end(), img.begin() + static_cast<long>(at));
        }
        const std::size_t first = std::size_t{spec.parts[i].lstart + 1} * g.blockBytes();
        if (first + 28 <= img.size()) std::copy(spec.seq.begin(), spec.seq.end(), img.begin() + static_cast<long>(first + 24));
    }
    // The image ends with the data: the spare runs' blocks are erased in it.
    std::uint32_t end = 1;
    for (const Part& p : spec.parts) end += p.lsize;
    if (std::size_t{end} * g.blockBytes() < img.size())
        std::fill(img.begin() + static_cast<long>(std::size_t{end} * g.blockBytes()), img.end(), 0xFF);
    for (std::uint32_t b : spec.blankData)
        std::fill(img.begin() + static_cast<long>(std::size_t{b} * g.blockBytes()),
                  img.begin() + static_cast<long>(std::size_t{b} * g.blockBytes() + pb), 0xFF);
    return img;
}

auto WithImage(Bytes img) {
    return [img](host::HarnessConfig& c) { c.image = host::Image::fromBytes(img); };
}

// Where socket's logical blocks go: each partition's data on its first good blocks from PStart,
// its spare run on the good blocks after them, nothing past the partition.
std::vector<std::uint32_t> Expected(const std::vector<Part>& parts, const bench::BlockList& bad,
                                    std::uint32_t blocks) {
    std::vector<std::uint32_t> map(blocks, kNone);
    std::uint32_t run = 1;
    for (const Part& p : parts) run += p.lsize;
    for (const Part& p : parts) {
        std::vector<std::uint32_t> good;
        for (std::uint32_t b = p.pstart; b < p.pstart + p.psize; ++b)
            if (std::find(bad.begin(), bad.end(), b) == bad.end()) good.push_back(b);
        for (std::uint32_t k = 0; k < p.lsize && k < good.size(); ++k) map[p.lstart + 1 + k] = good[k];
        if (!p.ubi) continue;
        for (std::uint32_t k = 0; k < p.psize - p.lsize; ++k)
            if (p.lsize + k < good.size()) map[run + k] = good[p.lsize + k];
        run += p.psize - p.lsize;
    }
    return map;
}

TEST(Ubi, Registrations) {
    EXPECT_TRUE(bench::Registered(kUbifs, "UBIFS Multiple Partition Style", "..\\BBMgr_UBIFS"));
    EXPECT_TRUE(bench::Registered(kH4xx, "H4XX UBIFS Style", "..\\BBMgr_H4XX_UBIFS"));
    EXPECT_TRUE(bench::Registered(kHumax, "HUMAX UBI Style", "..\\BBMgr_HUMAX_UBI"));
    EXPECT_TRUE(bench::Registered(kIp8855e, "HUMAX IP8855E Ubi Style", "..\\BBMgr_IP8850E_MICRON_UBI"));
}

// Four sockets through the algorithm: data, spare runs with the templates, nothing else.
TEST(Ubi, BenchPlacesDataAndSpareRunsPerSocket) {
    bench::SchemeJob job;
    job.schemeId = kUbifs;
    job.geometry = Small();
    // Socket 1: a data block of partition 0; 2: one in partition 1 and one in partition 2's
    // data; 3: one below partition 0 (no shift) and two in partition 2.
    job.bad = {{}, {3}, {12, 25}, {1, 21, 22}};
    const Bytes img = Image(job.geometry, {});
    job.image = host::Image::fromBytes(img);
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const std::uint32_t pb = job.geometry.pageBytes();
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const std::vector<std::uint32_t> want = Expected(kThree, job.bad[dut], 64);
        EXPECT_EQ(b.map(dut), want);
        std::vector<bool> used(64, false);
        for (std::uint32_t l = 1; l < 13; ++l) {
            ASSERT_NE(want[l], kNone) << l;
            EXPECT_EQ(b.holds(dut, want[l]), static_cast<int>(l)) << "image block " << l;
            used[want[l]] = true;
        }
        // Spare blocks: the partition's template in page 0, the rest erased.
        for (std::uint32_t l = 13; l < kTotal; ++l) {
            if (want[l] == kNone) continue;
            used[want[l]] = true;
            const std::uint32_t part = l < 18 ? 0 : 2;
            EXPECT_EQ(b.page(dut, want[l], 0), TemplatePage(pb, part)) << "spare block " << l;
            for (std::uint32_t p = 1; p < 4; ++p) EXPECT_EQ(b.page(dut, want[l], p), Bytes(pb, 0xFF));
        }
        for (std::uint32_t phys = 0; phys < 64; ++phys)
            if (!used[phys] && std::find(job.bad[dut].begin(), job.bad[dut].end(), phys) == job.bad[dut].end()) {
                EXPECT_TRUE(b.blockErased(dut, phys)) << "block " << phys;
            }
    }
    // A clean socket: the k-th spare block of a partition on PStart + LSize + k; the short
    // socket's last spare entries map to no block, never into the next partition.
    const std::vector<std::uint32_t> clean = b.map(0);
    for (std::uint32_t k = 0; k < 5; ++k) EXPECT_EQ(clean[13 + k], 2 + 3 + k);
    for (std::uint32_t k = 0; k < 7; ++k) EXPECT_EQ(clean[18 + k], 20 + 5 + k);
    EXPECT_EQ(b.map(1)[17], kNone);
    EXPECT_EQ(b.map(3)[23], kNone);
    EXPECT_EQ(b.map(3)[24], kNone);
    for (std::uint32_t l = 0; l < 64; ++l)
        EXPECT_EQ(b.harness().host().BlockEnableGet(BLOCK_LIST_PROGRAM, l), l != 0 && l < kTotal) << l;
}

// On a 16-bit bus the entry words are stored pair-exchanged (00 02 00 00 is 2), the count not.
TEST(Ubi, SixteenBitEntryWords) {
    const Geometry g = Small(16);
    const Bytes img = Image(g, {});
    EXPECT_EQ(Bytes(img.begin() + 520, img.begin() + 524), (Bytes{0x00, 0x02, 0x00, 0x00}));  // PStart 2
    EXPECT_EQ(Bytes(img.begin() + 4, img.begin() + 8), (Bytes{0x03, 0x00, 0x00, 0x00}));
    SchemeUnit u(kUbifs, g, {}, 0x0F, {}, WithImage(img));
    ASSERT_FALSE(u.powerUp({{}, {3}, {}, {}}));
    const auto want = Expected(kThree, {3}, 64);
    for (std::uint32_t l = 0; l < 64; ++l) EXPECT_EQ(u.translate(l)[1], want[l]) << l;
    EXPECT_EQ(u->NumBlocksProgGet(), 64u);
}

// 250 and 253 build the erase-counter page; both bus widths for 250.
TEST(Ubi, BuiltHeaderPagesAreByteExact) {
    const Bytes ff7 = {0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0};
    const Bytes ff13 = {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52};
    {
        SCOPED_TRACE("250");
        const Geometry g = Small();
        SchemeUnit u(kHumax, g, {}, 0x0F, {}, WithImage(Image(g, {})));
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        const auto d = u.pageData(13, 0);  // partition 0's first spare block, erased in the image
        ASSERT_TRUE(d.present[0]);
        const Bytes& p = d.bytes[0];
        const Bytes head = {0x23, 0x49, 0x42, 0x55, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                            0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00};
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 24), head);
        EXPECT_EQ(Bytes(p.begin() + 24, p.begin() + 60), Bytes(36, 0));
        EXPECT_EQ(Bytes(p.begin() + 60, p.begin() + 64), (Bytes{0x55, 0x7B, 0xCE, 0xDC}));
        EXPECT_EQ(Bytes(p.begin() + 64, p.begin() + 2048), Bytes(1984, 0xFF));
        std::uint8_t e0[7];
        codes::UbiBch4Sector(p.data(), e0);
        for (std::uint32_t j = 0; j < 4; ++j) {
            const auto at = p.begin() + 2048 + 16 * j;
            EXPECT_EQ(Bytes(at, at + 9), Bytes(9, 0xFF)) << j;
            EXPECT_EQ(Bytes(at + 9, at + 16), j == 0 ? Bytes(e0, e0 + 7) : ff7) << j;
        }
    }
    {
        SCOPED_TRACE("250, 16-bit bus");
        const Geometry g = Small(16);
        SchemeUnit u(kHumax, g, {}, 0x0F, {}, WithImage(Image(g, {})));
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        const Bytes p = u.pageData(13, 0).bytes[0];
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{0x49, 0x23, 0x55, 0x42}));
        EXPECT_EQ(Bytes(p.begin() + 60, p.begin() + 64), (Bytes{0x7B, 0x55, 0xDC, 0xCE}));
        EXPECT_EQ(Bytes(p.begin() + 2048 + 24, p.begin() + 2048 + 32),
                  (Bytes{0x5A, 0xFF, 0xA9, 0x5C, 0x3F, 0x0D, 0xC0, 0x49}));
    }
    {
        SCOPED_TRACE("253");
        const Geometry g = Small(8, 64);
        SchemeUnit u(kIp8855e, g, {}, 0x0F, {}, WithImage(Image(g, {})));
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        const Bytes p = u.pageData(13, 0).bytes[0];
        const Bytes head = {0x55, 0x42, 0x49, 0x23, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00};
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 24), head);
        EXPECT_EQ(Bytes(p.begin() + 24, p.begin() + 60), Bytes(36, 0));
        EXPECT_EQ(Bytes(p.begin() + 60, p.begin() + 64), (Bytes{0xDC, 0xCE, 0x7B, 0x55}));
        EXPECT_EQ(Bytes(p.begin() + 2048, p.begin() + 2060), Bytes(12, 0xFF));
        std::uint8_t e0[13];
        codes::UbiBch8Sector(p.data(), e0);
        EXPECT_EQ(Bytes(p.begin() + 2060, p.begin() + 2073), Bytes(e0, e0 + 13));
        for (std::uint32_t j = 1; j < 4; ++j)
            EXPECT_EQ(Bytes(p.begin() + 2060 + 13 * j, p.begin() + 2073 + 13 * j), ff13) << j;
    }
}

// The sequence bytes come from the partition's first data block, so the CRC follows them.
TEST(Ubi, SequenceBytesFromThePartitionsFirstDataBlock) {
    ImageSpec spec;
    spec.seq = {0x12, 0x34, 0x56, 0x78};
    SchemeUnit u(kIp8855e, Small(8, 64), {}, 0x0F, {}, WithImage(Image(Small(8, 64), spec)));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const Bytes p = u.pageData(18, 0).bytes[0];  // partition 2's run
    EXPECT_EQ(Bytes(p.begin() + 24, p.begin() + 28), spec.seq);
    Bytes h(p.begin(), p.begin() + 60);
    const codes::Crc crc(codes::kCrc32LsbNoFinal);
    const std::uint32_t c = crc(h.data(), 60);
    EXPECT_EQ(Bytes(p.begin() + 60, p.begin() + 64),
              (Bytes{std::uint8_t(c >> 24), std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)}));
    EXPECT_NE(c, 0xDCCE7B55u);
}

// Blank tracking: a UBI data block erased in the image gets the template in page 0 and nothing
// else; a data block with data keeps the image; spare templates only over erased image pages.
TEST(Ubi, BlankDataBlocksAndSpareBlocksPerScheme) {
    struct Case {
        std::uint32_t id;
        std::uint32_t pages;
        bool tracks;
    } cases[] = {{kUbifs, 4, false}, {kH4xx, 4, true}, {kHumax, 4, true}, {kIp8855e, 64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Geometry g = Small(8, c.pages);
        ImageSpec spec;
        spec.blankData = {2, 5};  // partition 0's second data block; partition 1's (not UBI)
        spec.templateStride = c.id == kH4xx ? 2112 : 0;
        const Bytes img = Image(g, spec);
        SchemeUnit u(c.id, g, {}, 0x0F, {}, WithImage(img));
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        const auto first = u.pageData(2, 0);
        const Bytes tmpl = u.pageData(13, 0).bytes[0];
        EXPECT_EQ(first.bytes[0], c.tracks ? tmpl : Bytes(g.pageBytes(), 0xFF));
        EXPECT_EQ(u.pageData(2, 1).present[0], !c.tracks);
        EXPECT_EQ(u.pageData(3, 0).present[0], true);
        EXPECT_EQ(u.pageData(3, 1).present[0], true);  // data in page 0: the block from the image
        EXPECT_EQ(u.pageData(5, 0).bytes[0], Bytes(g.pageBytes(), 0xFF));  // not UBI: the image
        EXPECT_TRUE(u.pageData(5, 1).present[0]);
        EXPECT_FALSE(u.pageData(13, 1).present[0]);
    }
    // A spare block whose image page holds data: 282 writes its template, the others nothing.
    for (const std::uint32_t id : {kUbifs, kH4xx}) {
        SCOPED_TRACE(id);
        const Geometry g = Small();
        ImageSpec spec;
        spec.templateStride = id == kH4xx ? 2112 : 0;
        Bytes img = Image(g, spec);
        img[std::size_t{14} * g.blockBytes() + 100] = 0;
        SchemeUnit u(id, g, {}, 0x0F, {}, WithImage(img));
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        EXPECT_EQ(u.pageData(14, 0).present[0], id == kUbifs);
        EXPECT_TRUE(u.pageData(15, 0).present[0]);
    }
}

// 260 reads its templates at multiples of 2112 bytes whatever the page size.
TEST(Ubi, H4xxTemplatesAt2112OnFourKilobytePages) {
    Geometry g = Small();
    g.mainBytes = 4096;
    g.spareBytes = 128;
    ImageSpec spec;
    spec.templateStride = 2112;
    const Bytes img = Image(g, spec);
    SchemeUnit u(kH4xx, g, {}, 0x0F, {}, WithImage(img));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const std::uint32_t pb = g.pageBytes();
    EXPECT_EQ(u.pageData(13, 0).bytes[0], Bytes(img.begin() + 2112, img.begin() + 2112 + pb));
    EXPECT_EQ(u.pageData(18, 0).bytes[0], Bytes(img.begin() + 3 * 2112, img.begin() + 3 * 2112 + pb));
}

// 253: page 0 of block 0 holds each socket's record; block 0 stays on block 0.
TEST(Ubi, ZeroBlockRecordPerSocket) {
    const Geometry g = Small(8, 64);
    SchemeUnit u(kIp8855e, g, {}, 0x0F, {}, WithImage(Image(g, {})));
    // Socket 1: three bad blocks below partition 1's PStart 10 (one of them below partition 0);
    // socket 2: one below partition 2's PStart 20 only.
    ASSERT_FALSE(u.powerUp({{}, {1, 4, 7}, {15}, {}}));
    const auto d = u.pageData(0, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    const Bytes fixed = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00, 0x00,
                         0x33, 0x00, 0x00, 0x00, 0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
    const std::uint32_t first[4][2] = {{10 * 64, 20 * 64}, {13 * 64, 23 * 64}, {10 * 64, 21 * 64}, {10 * 64, 20 * 64}};
    for (unsigned s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Bytes& p = d.bytes[s];
        Bytes want(g.pageBytes(), 0xFF);
        std::copy(fixed.begin(), fixed.end(), want.begin());
        Le32(want, 24, first[s][0]);
        Le32(want, 28, first[s][1]);
        Le32(want, 48, 0x400);
        for (std::uint32_t j = 0; j < 4; ++j) codes::UbiBch8Sector(want.data() + 512 * j, want.data() + 2048 + 12 + 13 * j);
        EXPECT_EQ(p, want);
        EXPECT_EQ(u.translate(0)[s], 0u);
    }
    EXPECT_FALSE(u.pageData(0, 1).present[0]);
    // Block 1 (partition 0 is UBI here) stays enabled with its data; blocks 0 and 1 otherwise.
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 0));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1));
}

TEST(Ubi, ZeroBlockSchemeKeepsBlockOneOffBeforeANonUbiPartition) {
    const Geometry g = Small(8, 64);
    ImageSpec spec;
    spec.parts = {{0, 3, 2, 8, false}, {3, 4, 10, 10, true}};
    spec.count = 2;
    SchemeUnit u(kIp8855e, g, {}, 0x0F, {}, WithImage(Image(g, spec)));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 0));
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1));
}

// A partition with exactly PSize - LSize bad blocks keeps its data and no spare block; one more
// reports the socket and leaves the last data block without a block instead of taking the next
// partition's first block.
TEST(Ubi, PartitionShortOfGoodBlocks) {
    const Geometry g = Small();
    struct Case {
        const char* name;
        bench::BlockList bad;
        bool reported;
    } cases[] = {
        {"exactly the spare count", {2, 3, 5, 6, 8}, false},
        {"one more", {2, 3, 5, 6, 8, 9}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host keeps the reported socket in the job: its missing block gets no page.
        SchemeUnit u(kUbifs, g, {}, 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)},
                     WithImage(Image(g, {})));
        u.powerUp({{}, c.bad, {}, {}});
        const auto want = Expected(kThree, c.bad, 64);
        for (std::uint32_t l = 0; l < 64; ++l) EXPECT_EQ(u.translate(l)[1], want[l]) << l;
        for (std::uint32_t l = 13; l < 18; ++l) EXPECT_EQ(u.translate(l)[1], kNone);
        EXPECT_EQ(u.translate(3)[1], c.reported ? kNone : 9u);
        const bool logged = std::find(u.eventLog().begin(), u.eventLog().end(),
                                      "Not enough blocks in partition 0 on SKT 3 \n") != u.eventLog().end();
        EXPECT_EQ(logged, c.reported);
        EXPECT_EQ(u.failReports().size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(u.failReports()[0].mask, 0x02);
            EXPECT_FALSE(u.pageData(3, 0).present[1]);
        }
    }
}

// 282: a spare run cut at the image's end borrows block 0 only when its partition ends at the
// device's last block.
TEST(Ubi, UbifsOverflowBlockZero) {
    {
        SCOPED_TRACE("partition to the device's end");
        const Geometry g = Small();
        ImageSpec spec;
        spec.parts = {{0, 3, 0, 64, true}};  // run [4, 65) cut to [4, 64)
        spec.count = 1;
        SchemeUnit u(kUbifs, g, {}, 0x0F, {}, WithImage(Image(g, spec)));
        EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 0));
        ASSERT_FALSE(u.powerUp({{}, {40}, {}, {}}));
        EXPECT_EQ(u.translate(0)[0], 63u);
        EXPECT_EQ(u.translate(0)[1], kNone);
        EXPECT_EQ(u.translate(63)[0], 62u);
        const auto d = u.pageData(0, 0);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        EXPECT_EQ(d.bytes[0], TemplatePage(g.pageBytes(), 0));
        EXPECT_FALSE(d.present[1]);
        EXPECT_FALSE(u.pageData(0, 1).present[0]);
    }
    {
        SCOPED_TRACE("partition inside the device");
        Geometry g = Small();
        g.imageBlocks = 40;
        ImageSpec spec;
        spec.parts = {{0, 3, 0, 50, true}};  // run [4, 51) cut to [4, 40)
        spec.count = 1;
        SchemeUnit u(kUbifs, g, {}, 0x0F, {}, WithImage(Image(g, spec)));
        EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 0));
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        EXPECT_EQ(u.translate(0)[0], kNone);
        EXPECT_EQ(u.translate(39)[0], 38u);
    }
    {
        SCOPED_TRACE("run ending at the image's end");
        const Geometry g = Small();
        ImageSpec spec;
        spec.parts = {{0, 3, 1, 63, true}};  // run [4, 64)
        spec.count = 1;
        {
            SchemeUnit u(kUbifs, g, {}, 0x0F, {}, WithImage(Image(g, spec)));
            EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 0));
        }
        const host::HostThrow t = Caught([&] { SchemeUnit v(kH4xx, g, {}, 0x0F, {}, WithImage(Image(g, spec))); });
        EXPECT_EQ(t.code, 32u);
        EXPECT_EQ(t.msg, "assert failed: dwEnd < m_img_blocks");
    }
}

// Headers refused before anything is programmed.
TEST(Ubi, RefusedHeaders) {
    struct Case {
        const char* name;
        std::uint32_t id;
        std::vector<Part> parts;
        std::uint32_t count;
        std::uint32_t pages;
        std::uint32_t spare = 64;
    } cases[] = {
        {"count 16", kUbifs, kThree, 16, 4},
        {"count 0", kH4xx, kThree, 0, 4},
        {"LSize above PSize", kHumax, {{0, 9, 2, 8, true}}, 1, 4},
        {"logical range wraps", kUbifs, {{0xFFFFFFFEu, 1, 2, 8, false}}, 1, 4},
        {"physical range wraps", kUbifs, {{0, 3, 0xFFFFFFF0u, 0x20, true}}, 1, 4},
        {"data past the image", kH4xx, {{60, 5, 2, 8, false}}, 1, 4},
        {"253 on 4 pages a block", kIp8855e, kThree, 3, 4},
        {"250 without 16 spare bytes a sector", kHumax, kThree, 3, 4, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = Small(8, c.pages);
        g.spareBytes = c.spare;
        ImageSpec spec;
        spec.parts = c.parts;
        spec.count = c.count;
        const host::HostThrow t = Caught([&] { SchemeUnit u(c.id, g, {}, 0x0F, {}, WithImage(Image(g, spec))); });
        EXPECT_EQ(t.code, 553u) << t.msg;
    }
}

// The first entry without data ends the table: later entries get no blocks and no template.
TEST(Ubi, AnEntryWithoutDataEndsTheTable) {
    const Geometry g = Small();
    ImageSpec spec;
    spec.parts = {{0, 3, 2, 8, true}, {3, 0, 10, 10, false}, {3, 5, 20, 12, true}};
    const Bytes img = Image(g, spec);
    SchemeUnit u(kH4xx, g, {}, 0x0F, {}, WithImage(img));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    for (std::uint32_t l = 1; l < 9; ++l) EXPECT_NE(u.translate(l)[0], kNone) << l;  // data, run [4, 9)
    for (std::uint32_t l = 9; l < 64; ++l) {
        EXPECT_EQ(u.translate(l)[0], kNone) << l;
        EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, l)) << l;
    }
}

// The sequence bytes are read from the partition's first data block: an image that ends before
// it stops Initialize instead of building a page from stale bytes.
TEST(Ubi, SequenceBytesPastTheImageFile) {
    const Geometry g = Small();
    Bytes img = Image(g, {});
    img.resize(std::size_t{7} * g.blockBytes());  // partition 2's data begin at image block 8
    const host::HostThrow t = Caught([&] { SchemeUnit u(kHumax, g, {}, 0x0F, {}, WithImage(img)); });
    EXPECT_EQ(t.code, 40u) << t.msg;
}

}  // namespace
