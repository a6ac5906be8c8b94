// ID 232 "MTK WCT/SE2/CS5 Style V310": the IM file's placement per socket (dummy, boot, code with
// the rotation, file-system groups), the rebuilt pages in the controller's sectors with the V310
// BCH, the BI check with its re-mark, and the IM values refused before use.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "bbm/codes/MtkV310Bch.h"
#include "tests/support/ByteFields.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kNo = 0xFFFFFFFFu;

using bytefield::Le16;
using bytefield::Le32;
using bytefield::Get32;

std::function<void(host::HarnessConfig&)> UseImage(const Bytes& img) {
    return [img](host::HarnessConfig& c) { c.image = host::Image::fromBytes(img); };
}

// 256 blocks of 4 x (512 + 16).
Geometry V310Geometry() {
    Geometry g;
    g.blocks = g.imageBlocks = 256;
    g.pagesPerBlock = 4;
    return g;
}

struct Entry {
    std::uint32_t start, size, flags, reserved;
};

// The synthetic IM file. Block 0 (the dummy block) holds the header at 0, the boot table at
// 64, the image table at 128 and the control info (physical blocks 0 .. 99) at page 1.
// Boot 0: blocks 1-2; boot 1: blocks 3-4, 4 reserved. Code 0 (CBR): block 5, two normal CBR
// blocks (count 1 at byte 20), 4 reserved; code 1: blocks 7-9, flag 0x40; code 2: blocks 10-11,
// flags 0x21, 3 reserved. File system: blocks 16-26, region A at 16 (one leading block, a
// 600-byte table in block 17, data 18-21 on 100-103, two groups, reserves 104-109) and region
// B at 22 (a 2148-byte table over blocks 22-23, data 24-26 on 120-122, one group, reserves
// 123-127).
std::vector<std::uint32_t> Identity(std::uint32_t n) {
    std::vector<std::uint32_t> v(n);
    for (std::uint32_t i = 0; i < n; ++i) v[i] = i;
    return v;
}

struct V310Image {
    Geometry g = V310Geometry();
    Bytes img;
    std::vector<Entry> boot = {{1, 2, 0, 0}, {3, 2, 0, 4}};
    std::vector<Entry> images = {{5, 4, 0, 0}, {7, 3, 0x40, 0}, {10, 2, 0x21, 3}, {16, 11, 0x04, 0}};
    std::uint32_t eccVer = 3;
    std::uint32_t ctrlCount = 100;
    std::vector<std::uint32_t> ctrl = Identity(100);
    std::size_t imageAt = 128;  // image offset of the image table
    std::uint32_t normalCbr = 1;
    struct RegionDef {
        std::uint32_t at;
        std::uint32_t words[8];
        std::vector<std::uint32_t> table;
    };
    std::vector<RegionDef> regions = {
        {16, {1, 2, 10, 4, 0, 4, 0, 600}, {100 << 8 | 0, 101 << 8 | 1, 102 << 8 | 0, 103 << 8 | 1, 104 << 8 | 0,
                                            105 << 8 | 1, 106 << 8 | 0, 107 << 8 | 1, 108 << 8 | 0, 109 << 8 | 0}},
        {22, {0, 1, 8, 3, 0, 3, 0, 2148}, {120 << 8, 121 << 8, 122 << 8, 123 << 8, 124 << 8, 125 << 8, 126 << 8, 127 << 8}},
    };

    std::size_t Page(std::uint32_t blk, std::uint32_t page) const {
        return std::size_t{blk} * g.blockBytes() + std::size_t{page} * g.pageBytes();
    }
    Bytes Build() {
        img = bench::MarkSafeImage(g, g.imageBlocks).bytes(0, std::size_t{g.imageBlocks} * g.blockBytes());
        std::fill(img.begin(), img.begin() + 512, 0);
        Le16(img, 0, 512);
        Le16(img, 2, 2);
        img[8] = 8;
        Le16(img, 12, 0x500);
        Le16(img, 14, eccVer);
        Le32(img, 16, 1);
        Le32(img, 32, 64);
        Le32(img, 36, static_cast<std::uint32_t>(imageAt));
        Le32(img, 40, static_cast<std::uint32_t>(Page(0, 1)));
        Le16(img, 44, static_cast<std::uint32_t>(boot.size()));
        Le16(img, 46, static_cast<std::uint32_t>(images.size()));
        auto put = [&](std::size_t at, const std::vector<Entry>& t) {
            for (std::size_t i = 0; i < t.size() && at % g.pageBytes() + 16 * i + 16 <= 512; ++i) {
                Le32(img, at + 16 * i, t[i].start);
                Le32(img, at + 16 * i + 4, t[i].size);
                Le32(img, at + 16 * i + 8, t[i].flags);
                Le32(img, at + 16 * i + 12, t[i].reserved);
            }
        };
        put(64, boot);
        put(imageAt, images);
        Le32(img, Page(0, 1), ctrlCount);
        for (std::size_t i = 0; i < ctrl.size(); ++i) Le32(img, Page(0, 1) + 4 + 4 * i, ctrl[i]);
        Le32(img, Page(5, 0) + 20, normalCbr);
        for (const RegionDef& r : regions) {
            for (std::uint32_t w = 0; w < 8; ++w) Le32(img, Page(r.at, 0) + 4 * w, r.words[w]);
            for (std::size_t k = 0; k < r.table.size(); ++k) Le32(img, Page(r.at, 0) + 48 + 4 * k, r.table[k]);
        }
        return img;
    }
};

const bench::SocketLists kBad = {{}, {2, 3}, {6, 101, 255}, {11, 121, 127, 254}};

// Image page order into the controller's sectors: 512 main bytes, then 16 spare bytes, each.
Bytes Sectored(const Bytes& page) {
    Bytes out(page.size());
    const std::size_t sectors = 1;
    for (std::size_t i = 0; i < sectors; ++i) {
        std::copy_n(page.begin() + 512 * i, 512, out.begin() + 528 * i);
        std::copy_n(page.begin() + 512 + 16 * i, 16, out.begin() + 528 * i + 512);
    }
    return out;
}
Bytes Coded(Bytes dev) {
    codes::make_ecc_512_4bit_v31(dev.data());
    return dev;
}
Bytes ImagePage(const Bytes& img, const Geometry& g, std::uint32_t blk, std::uint32_t page) {
    const std::size_t at = std::size_t{blk} * g.blockBytes() + std::size_t{page} * g.pageBytes();
    return Bytes(img.begin() + at, img.begin() + at + g.pageBytes());
}

TEST(MtkV310, Registered) {
    EXPECT_TRUE(bench::Registered(232, "MTK WCT/SE2/CS5 Style V310", "..\\BBMgr_MTK_WCT_V310"));
}

TEST(MtkV310, RemapTablesPerSocket) {
    V310Image m;
    SchemeUnit u(232, m.g, {}, 0x0F, {}, UseImage(m.Build()));
    ASSERT_FALSE(u.powerUp(kBad));
    // Logical 0 .. 26 per DUT: the dummy on the last good block, boot 0 on the first good blocks
    // (DUT1's bad 2 and 3: blocks 0 and 1), the rest on the control info, code 1 rotated (its
    // first block on its last placed one), the regions' bad data blocks on their group's next
    // reserve and the table blocks on group 0's last good entries.
    const std::vector<std::uint32_t> want[4] = {
        {255, 0, 1, 2, 3, 6, 7, 12, 10, 11, 13, 14, kNo, kNo, kNo, kNo, kNo, 109, 100, 101, 102, 103, 127, 126, 120, 121, 122},
        {255, 0, 1, 4, 5, 8, 9, 14, 12, 13, 15, 16, kNo, kNo, kNo, kNo, kNo, 109, 100, 101, 102, 103, 127, 126, 120, 121, 122},
        {254, 0, 1, 2, 3, 8, 7, 12, 10, 11, 13, 14, kNo, kNo, kNo, kNo, kNo, 109, 100, 105, 102, 103, 127, 126, 120, 121, 122},
        {255, 0, 1, 2, 3, 6, 7, 13, 10, 12, 14, 15, kNo, kNo, kNo, kNo, kNo, 109, 100, 101, 102, 103, 126, 125, 120, 123, 122},
    };
    for (unsigned d = 0; d < 4; ++d)
        for (std::uint32_t l = 0; l < want[d].size(); ++l) {
            const std::uint32_t got = u.translate(l)[d];
            // An unmapped block answers the last block.
            EXPECT_EQ(got, want[d][l] == kNo ? 255u : want[d][l]) << "dut " << d << " logical " << l;
        }
}

// What a rebuilt page must be: the image page with `edits` (little-endian words), in sectors, coded.
Bytes Rebuilt(const Bytes& img, const Geometry& g, std::uint32_t blk, std::uint32_t page,
              const std::vector<std::pair<std::size_t, std::uint32_t>>& edits) {
    Bytes p = ImagePage(img, g, blk, page);
    for (const auto& e : edits) Le32(p, e.first, e.second);
    return Coded(Sectored(p));
}

TEST(MtkV310, RebuiltPagesByteExact) {
    V310Image m;
    const Bytes img = m.Build();
    SchemeUnit u(232, m.g, {}, 0x0F, {}, UseImage(img));
    ASSERT_FALSE(u.powerUp(kBad));
    // Per DUT: boot region page, main region page, boot 1 {start, end}, CBR prev / start / last,
    // code 1 {start, end, last}, code 2 {start, end, last}.
    struct Want {
        unsigned dut;
        std::uint32_t bootRegion, mainRegion, boot1Start, boot1End;
        std::uint32_t cbrPrev, cbrStart, cbrLast;
        std::uint32_t c1[3], c2[3];
        std::uint32_t list1[3];  // the block-list entries of code 1: index map of logical 8, 9, 10
        std::uint32_t list2;     // code 2's first entry: index map of logical 11 (12 is unmapped)
    };
    const Want wants[] = {
        {0, 8, 24, 8, 24, 5, 6, 9, {40, 51, 51}, {52, 63, 59}, {10, 11, 13}, 14},
        {1, 16, 32, 16, 32, 7, 8, 11, {48, 59, 59}, {60, 71, 67}, {12, 13, 15}, 16},
        {3, 8, 24, 8, 24, 5, 6, 9, {40, 55, 55}, {56, 67, 63}, {10, 12, 14}, 15},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE("dut " + std::to_string(w.dut));
        const auto brlyt = u.pageData(1, 1);
        EXPECT_EQ(brlyt.mode, BadBlockMgr::DATA_PER_DUT);
        EXPECT_EQ(brlyt.bytes[w.dut], Rebuilt(img, m.g, 1, 1,
                                              {{12, w.bootRegion}, {16, w.mainRegion}, {28, w.boot1Start}, {32, w.boot1End}}));
        EXPECT_EQ(u.pageData(5, 0).bytes[w.dut], Rebuilt(img, m.g, 5, 0, {{64, w.cbrStart}}));
        EXPECT_EQ(u.pageData(5, 2).bytes[w.dut],
                  Rebuilt(img, m.g, 5, 2,
                          {{20, w.cbrPrev}, {24, w.cbrStart}, {28, w.cbrLast}, {52, w.c1[0]}, {56, w.c1[1]},
                           {68, w.c2[0]}, {72, w.c2[1]}}));
        // Space page: code 1 and 2 as first, last and reserve-last block; no U or B image.
        Bytes space = ImagePage(img, m.g, 5, 3);
        const std::uint32_t P = m.g.pagesPerBlock;
        Le32(space, 8, w.c1[0] / P);
        Le32(space, 12, w.c1[2] / P);
        Le32(space, 16, w.c1[2] / P);
        Le32(space, 20, w.c2[0] / P);
        Le32(space, 24, w.c2[2] / P);
        Le32(space, 28, w.c2[0] / P + 2);
        for (std::size_t b = 128; b < 144; ++b) space[b] = 0xFF;
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k < 67; ++k) sum += Get32(space, 4 * k);
        Le32(space, 268, sum);
        EXPECT_EQ(u.pageData(5, 3).bytes[w.dut], Coded(Sectored(space)));
        // Block lists: code 1 from page 0 of its first block; code 2 (0x20) from page 1.
        EXPECT_EQ(u.pageData(7, 0).bytes[w.dut], Rebuilt(img, m.g, 7, 0, {{0, w.list1[0]}, {4, w.list1[1]}, {8, w.list1[2]}}));
        EXPECT_EQ(u.pageData(10, 0).bytes[w.dut], Sectored(ImagePage(img, m.g, 10, 0)));
        EXPECT_EQ(u.pageData(10, 1).bytes[w.dut], Rebuilt(img, m.g, 10, 1, {{0, w.list2}, {4, kNo}}));
    }
}

TEST(MtkV310, MappingTablePagesOnlyWherePatched) {
    V310Image m;
    const Bytes img = m.Build();
    SchemeUnit u(232, m.g, {}, 0x0F, {}, UseImage(img));
    ASSERT_FALSE(u.powerUp(kBad));
    // Region A: DUT2's bad 101 (group 1) takes reserve index 5 (slot 2): 02 00 at 2, 03 00 at
    // 600 - 16 + 2 (page 1). The other sockets get the image's table in sectors.
    Bytes a1 = ImagePage(img, m.g, 17, 1);
    a1[586 - 512] = 3;
    a1[587 - 512] = 0;
    Bytes a0 = ImagePage(img, m.g, 17, 0);
    a0[2] = 2;
    a0[3] = 0;
    for (std::uint32_t p = 0; p < 2; ++p) {
        const auto d = u.pageData(17, p);
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        EXPECT_EQ(d.bytes[2], Coded(Sectored(p == 0 ? a0 : a1))) << p;
        for (unsigned s : {0u, 1u, 3u}) EXPECT_EQ(d.bytes[s], Sectored(ImagePage(img, m.g, 17, p))) << p;
    }
    // Region B over two blocks: DUT3's bad 121 (index 1) takes reserve 3: 03 00 at 2 (block 22
    // page 0) and 04 00 at 2148 - 16 = 2132, table page 4 = block 23 page 0.
    Bytes b0 = ImagePage(img, m.g, 22, 0);
    b0[2] = 3;
    b0[3] = 0;
    Bytes b4 = ImagePage(img, m.g, 23, 0);
    b4[2132 - 2048] = 4;
    b4[2133 - 2048] = 0;
    EXPECT_EQ(u.pageData(22, 0).bytes[3], Coded(Sectored(b0)));
    EXPECT_EQ(u.pageData(23, 0).bytes[3], Coded(Sectored(b4)));
    EXPECT_EQ(u.pageData(23, 1).bytes[3], Sectored(ImagePage(img, m.g, 23, 1)));  // past the table's 100 bytes
    // A passed-through page keeps the image's spare, only rearranged.
    const auto data = u.pageData(18, 0);
    EXPECT_EQ(data.mode, BadBlockMgr::DATA_COMMON);
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(data.bytes[s], Sectored(ImagePage(img, m.g, 18, 0)));
}

TEST(MtkV310, DummyBlockCarriesTheReMark) {
    struct Case {
        Settings settings;
        const char* text;
        std::uint8_t bi[2];
    };
    const Case cases[] = {
        {{}, "REMARKED BLOCK", {0x34, 0x12}},
        {{{"MTK: Rmark pattern BI", 0x5A5A}}, "REMARKED BLOCK", {0x5A, 0x5A}},
    };
    for (const Case& c : cases) {
        V310Image m;
        SchemeUnit u(232, m.g, c.settings, 0x0F, {}, UseImage(m.Build()));
        ASSERT_FALSE(u.powerUp(kBad));
        const auto p0 = u.pageData(0, 0);
        EXPECT_EQ(p0.mode, BadBlockMgr::DATA_COMMON);
        Bytes want(m.g.pageBytes(), 0xFF);
        std::memcpy(want.data(), c.text, std::strlen(c.text));
        want[512] = c.bi[0];
        want[513] = c.bi[1];
        EXPECT_EQ(p0.bytes[0], want);
        EXPECT_EQ(u.pageData(0, 1).bytes[2], Bytes(m.g.pageBytes(), 0xFF));
    }
    // The setting of one job does not carry into the next.
    V310Image m;
    SchemeUnit u(232, m.g, {}, 0x0F, {}, UseImage(m.Build()));
    ASSERT_FALSE(u.powerUp(kBad));
    EXPECT_EQ(u.pageData(0, 0).bytes[1][512], 0x34);
}

// The algorithm's two checks per block as the bench would answer them: bit s of a result set
// where socket s's BI differs from the expected value.
struct BiDevice {
    std::vector<std::uint16_t> bi[4];  // per DUT, per block
};

int RunChecks(SchemeUnit& u, const BiDevice& dev, const Geometry& g) {
    const std::uint32_t words = g.mainBytes + g.spareBytes;
    std::vector<std::uint16_t> data(words), mask(words), result(words);
    for (std::uint32_t b = 0; b < g.blocks; ++b)
        for (int idx = 0; idx < u->BB_MarkGetNumPages(static_cast<int>(b)); ++idx) {
            int page = -1;
            u->BB_MarkQueryPage(idx, static_cast<int>(b), page, data.data(), mask.data());
            EXPECT_EQ(page, 0);
            std::fill(result.begin(), result.end(), 0);
            for (std::uint32_t w = 0; w < words; ++w)
                for (unsigned s = 0; s < 4; ++s) {
                    const std::uint16_t v = static_cast<std::uint16_t>(w == 512 ? dev.bi[s][b] & 0xFF
                                                                        : w == 513 ? dev.bi[s][b] >> 8
                                                                                   : 0xFF);
                    if (((v ^ data[w]) & ~mask[w]) != 0) result[w] = static_cast<std::uint16_t>(result[w] | (1u << s));
                }
            u->BB_MarkAnalyzePageResult(idx, static_cast<int>(b), result.data());
        }
    return 0;
}

TEST(MtkV310, IndicatorCheckTellsFreshFromReprogrammed) {
    const Geometry g = V310Geometry();
    auto device = [&](bool programmed, std::vector<std::uint32_t> bad) {
        std::vector<std::uint16_t> bi(g.blocks, 0xFFFF);
        for (std::uint32_t b : bad) bi[b] = 0x0000;
        if (programmed) {
            std::uint32_t d = g.blocks - 1;
            while (bi[d] != 0xFFFF) --d;
            bi[d] = 0x1234;
        }
        return bi;
    };
    struct Case {
        const char* name;
        bool programmed[4];
        std::uint8_t active;
        int delivered;
        std::uint8_t reported;  // sockets reported as re-programmed among fresh ones (0 none)
    };
    const Case cases[] = {
        {"fresh gang", {false, false, false, false}, 0x0F, 0, 0},
        {"re-programmed gang", {true, true, true, true}, 0x0F, 1, 0},
        {"mixed gang", {false, true, false, false}, 0x03, 0, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V310Image m;
        SchemeUnit u(232, m.g, {}, c.active, {}, UseImage(m.Build()));
        BiDevice dev;
        for (unsigned s = 0; s < 4; ++s) dev.bi[s] = device(c.programmed[s], {20, 253, 254, 255});
        RunChecks(u, dev, g);
        std::vector<std::uint8_t> table(g.blocks, 0xEE);
        EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), c.delivered);
        if (c.delivered) {
            // The last three blocks and block 20 are bad; the dummy block (252) is not.
            for (std::uint32_t b = 0; b < g.blocks; ++b) {
                const bool bad = b == 20 || b >= 253;
                EXPECT_EQ(table[b] & c.active, bad ? c.active : 0) << b;
            }
        } else {
            EXPECT_EQ(table[0], 0xEE);  // nothing delivered
        }
        const auto& reports = u.failReports();
        if (c.reported != 0) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].mask, c.reported);
            EXPECT_EQ(reports[0].op, AlgorithmTypes::PROGRAM);
            const std::string line = "BYTE " + std::to_string(c.reported) + " will to disable re-program ones\n";
            EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(), line), u.eventLog().end());
        } else {
            EXPECT_TRUE(reports.empty());
        }
    }
}

TEST(MtkV310, ReMarkValueDrivesTheCheck) {
    // With 0x5A5A as the re-mark, a block reading 0x5A5A is the dummy block, one reading 0x1234 bad.
    V310Image m;
    SchemeUnit u(232, m.g, {{"MTK: Rmark pattern BI", 0x5A5A}}, 0x01, {}, UseImage(m.Build()));
    BiDevice dev;
    for (unsigned s = 0; s < 4; ++s) dev.bi[s].assign(m.g.blocks, 0xFFFF);
    dev.bi[0][255] = 0x1234;
    dev.bi[0][254] = 0x5A5A;
    RunChecks(u, dev, m.g);
    std::vector<std::uint8_t> table(m.g.blocks, 0);
    ASSERT_EQ(u->BB_GetBadBlockInfo(table.data()), 1);
    EXPECT_EQ(table[255] & 1, 1);
    EXPECT_EQ(table[254] & 1, 0);
}

// On the algorithm: a fresh gang delivers no table, so "bad block detection" 1 ends the power-up
// and 2 reads the factory marks; once programmed, the next power-up finds the re-mark on every
// socket and takes the BI table, which holds the factory bad blocks and not the dummy block.
TEST(MtkV310, FreshThenReprogrammedOnTheAlgorithm) {
    for (std::uint32_t detection : {1u, 2u}) {
        SCOPED_TRACE(detection);
        V310Image m;
        bench::SchemeJob job;
        job.schemeId = 232;
        job.geometry = m.g;
        job.image = host::Image::fromBytes(m.Build());
        job.bad = {{}, {7}, {30, 255}, {}};
        job.settings = {{"bad block detection", detection}, {"Check BB Marker In DataFile", 0}};
        // Factory marks in both BI bytes: the check counts a block bad only when both differ.
        job.tweak = [bad = job.bad](host::HarnessConfig& c) {
            for (unsigned d = 0; d < 4; ++d)
                for (std::uint32_t blk : bad[d]) c.sim.faults.factoryBadBlock(d, blk, sim::MarkSpec{{}, 513, 0x00});
        };
        bench::SchemeBench b(job);
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        b.powerUp();
        auto has = [&](const std::string& t) {
            return std::find(b.eventLog().begin(), b.eventLog().end(), t) != b.eventLog().end();
        };
        if (detection == 1) {
            EXPECT_TRUE(has("BB mark style As error met\n"));
            continue;
        }
        EXPECT_TRUE(has("Use BBMARK_DEFAULT BB mark style As error met\n"));
        ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.verify().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.powerDown().rc, 0u) << b.harness().last();
        const std::size_t before = b.eventLog().size();
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
        for (std::size_t i = before; i < b.eventLog().size(); ++i)
            EXPECT_EQ(b.eventLog()[i].find("As error met"), std::string::npos) << b.eventLog()[i];
        const BadBlockMgr* s = b.scheme();
        for (unsigned d = 0; d < 4; ++d) {
            std::vector<std::uint32_t> listed;
            for (std::uint32_t i = 0; i < s->m_bad_blk_listed[d]; ++i) listed.push_back(s->m_bad_blk_list[d][i].block);
            EXPECT_EQ(listed, job.bad[d]) << "dut " << d;
        }
        EXPECT_EQ(b.map(2)[0], 254u);  // the dummy block stays where it was
    }
}

// On a 16-bit bus the image holds each bus word high byte first; every page the scheme hands out
// (rebuilt, patched, passed through, the dummy block) is then the 8-bit page with the two bytes of
// each word exchanged: numbers and codes land in the device's byte order.
TEST(MtkV310, SixteenBitBusPagesAreTheEightBitPagesSwapped) {
    auto swapped = [](Bytes b) {
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
        return b;
    };
    V310Image m8;
    const Bytes img8 = m8.Build();
    std::vector<std::array<Bytes, 4>> want;
    {
        SchemeUnit u(232, m8.g, {{"MTK: Rmark pattern BI", 0x5AA5}}, 0x0F, {}, UseImage(img8));
        ASSERT_FALSE(u.powerUp(kBad));
        for (std::uint32_t b = 0; b < 27; ++b)
            for (std::uint32_t p = 0; p < m8.g.pagesPerBlock; ++p) want.push_back(u.pageData(b, p).bytes);
    }
    V310Image m16;
    m16.g.busWidth = 16;
    m16.g.mainBytes = 256;
    m16.g.spareBytes = 8;
    Bytes img16 = img8;
    img16[8] = 16;  // the header's bus width
    SchemeUnit u(232, m16.g, {{"MTK: Rmark pattern BI", 0x5AA5}}, 0x0F, {}, UseImage(swapped(img16)));
    ASSERT_FALSE(u.powerUp(kBad));
    std::size_t n = 0;
    for (std::uint32_t b = 0; b < 27; ++b)
        for (std::uint32_t p = 0; p < m16.g.pagesPerBlock; ++p, ++n) {
            const auto got = u.pageData(b, p).bytes;
            for (unsigned s = 0; s < 4; ++s) ASSERT_EQ(got[s], swapped(want[n][s])) << "block " << b << " page " << p << " dut " << s;
        }
    // The BI check compares the one bus word at column 256.
    std::vector<std::uint16_t> data(264), mask(264);
    int page = -1;
    u->BB_MarkQueryPage(1, 5, page, data.data(), mask.data());
    EXPECT_EQ(data[256], 0x5AA5);
    EXPECT_EQ(mask[256], 0);
}

// A socket whose group runs out of good reserves is reported (read, value 1); the host's answer
// decides whether the power-up goes on.
TEST(MtkV310, SocketWithoutReserveReported) {
    for (bool goOn : {true, false}) {
        SCOPED_TRACE(goOn);
        V310Image m;
        SchemeUnit u(232, m.g, {}, 0x0F, {host::FailRule::answerAt(1, goOn)}, UseImage(m.Build()));
        // Region A, group 1: data 101 and 103 bad, reserve 105 bad, 107 the only one left.
        EXPECT_EQ(u.powerUp({{}, {}, {101, 103, 105}, {}}), !goOn);
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
        EXPECT_EQ(u.failReports()[0].mask, 0x04);
        EXPECT_EQ(u.failReports()[0].value, 1);
        EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(), "Not enough blocks on SKT 2 \n"), u.eventLog().end());
        if (goOn) {
            EXPECT_EQ(u.translate(18)[3], 100u);  // the next socket is placed
        }
    }
}

TEST(MtkV310, HostileImFileRefused) {
    struct Case {
        const char* name;
        std::function<void(V310Image&)> mutate;
        const char* msg;
        bench::SocketLists bad;  // refusals found while placing
    };
    const char* const kIm = "IM File Error.\n";
    const Case cases[] = {
        {"ECCVer 2", [](V310Image& m) { m.eccVer = 2; }, "IM File is not supported", {}},
        {"block 0 in a boot entry", [](V310Image& m) { m.boot[0] = {0, 3, 0, 0}; }, "DummyBlk shouldn't be programmed!", {}},
        {"block 0 in a code image", [](V310Image& m) { m.images[2] = {0, 2, 0x21, 0}; }, "DummyBlk shouldn't be programmed!", {}},
        {"boot count past the BRLYT page", [](V310Image& m) { m.boot.resize(27, {1, 1, 0, 0}); }, kIm, {}},
        {"code count past the list page", [](V310Image& m) {
             m.images.pop_back();
             m.images.resize(31, {7, 1, 0, 0});
             m.imageAt = m.Page(30, 0);
         }, kIm, {}},
        {"control count past the device", [](V310Image& m) { m.ctrlCount = 0x40000001; }, kIm, {}},
        {"control entry past the device", [](V310Image& m) { m.ctrl[50] = 256; }, kIm, {}},
        {"image past the device", [](V310Image& m) { m.images[1] = {7, 0xFFFFFFFA, 0x40, 0}; }, kIm, {}},
        {"CBR count doubling past 32 bits", [](V310Image& m) { m.normalCbr = 0x80000000; }, kIm, {}},
        {"region header sum past 32 bits", [](V310Image& m) { m.regions[0].words[0] = 0xFFFFFFFF; }, kIm, {}},
        {"region past its image", [](V310Image& m) { m.regions[1].words[3] = 4; }, kIm, {}},
        {"empty region", [](V310Image& m) {
             for (std::uint32_t& w : m.regions[1].words) w = 0;
             m.regions[1].table.clear();
         }, kIm, {}},
        {"zero groups", [](V310Image& m) { m.regions[0].words[1] = 0; }, kIm, {}},
        {"table count past the device", [](V310Image& m) { m.regions[0].words[2] = 0x10000000; }, kIm, {}},
        {"group past the group count", [](V310Image& m) { m.regions[1].table[1] = 121 << 8 | 1; }, kIm, {}},
        {"table entry past the device", [](V310Image& m) { m.regions[0].table[2] = 0xFFFFFF00; }, kIm, {}},
        {"group slot outside a short table", [](V310Image& m) { m.regions[0].words[7] = 12; }, kIm, {{}, {}, {101}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V310Image m;
        c.mutate(m);
        const Bytes img = m.Build();
        const auto t = Caught([&] {
            SchemeUnit u(232, m.g, {}, 0x0F, {}, UseImage(img));
            u.powerUp(c.bad.empty() ? bench::SocketLists{{}, {}, {}, {}} : c.bad);
            for (std::uint32_t b = 0; b < 30; ++b)
                for (std::uint32_t p = 0; p < m.g.pagesPerBlock; ++p) u.pageData(b, p);
        });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
        EXPECT_EQ(t.file, "..\\BBMgr_MTK_WCT_V310");
    }
}

TEST(MtkV310, SpareBelowSixteenBytesASectorRefused) {
    V310Image m;
    m.g.spareBytes = 8;
    const Bytes img = m.Build();
    const auto t = Caught([&] { SchemeUnit u(232, m.g, {}, 0x0F, {}, UseImage(img)); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "IM File is unmatch with device");
}

}  // namespace
