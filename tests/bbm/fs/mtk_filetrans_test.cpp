// IDs 99 "MTK File Trans format" and 157 "MTK NAND FDM 4.5": code area skip-mapped from block 0
// (157 FOTA: behind the reserved windows), file-system regions with header blocks and the
// placement table, and the pages rebuilt per socket with the MTK parity code.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codes/Hamming.h"
#include "bbm/codes/MtkSpare.h"
#include "tests/support/ByteFields.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kUnused = 0xFFFFFFFFu;

struct Part {
    std::uint32_t start, size, code, flag, max;
};

// Settings of ID 99 (four per partition) or 157 (five, then Version and Feature set).
Settings Parts(const std::vector<Part>& parts, bool fdm45, std::uint32_t version = 0, std::uint32_t feature = 1) {
    Settings s;
    for (std::uint32_t i = 0; i < 16; ++i) {
        const Part p = i < parts.size() ? parts[i] : Part{kUnused, 0, 1, 0, 0};
        const std::string n = "MTK Partition " + std::to_string(i + 1) + " ";
        s[n + "Start"] = p.start;
        s[n + "Size"] = p.size;
        s[n + "CodeFlag"] = p.code;
        s[n + (fdm45 ? "MRFlag" : "MFlag")] = p.flag;
        if (fdm45) s[n + "Max blocks"] = p.max;
    }
    if (fdm45) {
        s["Version"] = version;
        s["Feature set"] = feature;
    }
    return s;
}

Geometry Small() {
    Geometry g;  // 1024 blocks of 2 pages of 512 + 16
    return g;
}

using bytefield::Le32;
using bytefield::Get32;

// The image with the placement table (entries from byte 0 of block `at`).
host::Image WithTable(const Geometry& g, std::uint32_t at, const std::vector<std::uint32_t>& table) {
    Bytes img = bench::MarkSafeImage(g, g.imageBlocks).bytes(0, std::size_t{g.imageBlocks} * g.blockBytes());
    for (std::size_t l = 0; l < table.size(); ++l) Le32(img, std::size_t{at} * g.blockBytes() + 4 * l, table[l]);
    return host::Image::fromBytes(img);
}

std::function<void(host::HarnessConfig&)> UseImage(host::Image img) {
    return [img](host::HarnessConfig& c) { c.image = img; };
}

// The worked layout: boot partition 0-9, a block-list partition 10-29, the file system from 100
// with three regions and ten logical blocks (headers 110-112, table in 113).
const std::vector<Part> kWorked = {{0, 3, 1, 0, 0}, {10, 20, 1, 1, 0}, {100, 768, 0, 10, 0}};
const std::vector<std::uint32_t> kTable = {0, 1, 2, 243, 244, 245, 300, 500, 600, 700};

// The spare of a small page as the first form writes it (header: value; else the sum).
Bytes Spare(const Bytes& page, bool header, std::uint32_t value) {
    Bytes spare(page.begin() + 512, page.end());
    Bytes main(page.begin(), page.begin() + 512);
    codes::SetSpareAreaValues({512, 16, 1}, main.data(), spare.data(), header, value);
    return spare;
}

TEST(MtkFileTrans, Registered) {
    EXPECT_TRUE(bench::Registered(99, "MTK File Trans format", "..\\BBMgr_MTK"));
    EXPECT_TRUE(bench::Registered(157, "MTK NAND FDM 4.5", "..\\BBMgr_MTK_FDM45"));
}

TEST(MtkFileTrans, WorkedPlacementPerSocket) {
    const Geometry g = Small();
    SchemeUnit u(99, g, Parts(kWorked, false), 0x0F, {}, UseImage(WithTable(g, 113, kTable)));
    ASSERT_FALSE(u.powerUp({{100, 101, 356, 360}, {}, {5, 100, 101}, {}}));
    struct Want {
        std::uint32_t dut;
        std::vector<std::uint32_t> headers, fs;
    };
    const Want wants[] = {
        {0, {102, 357, 612}, {103, 104, 105, 358, 359, 361, 362, 613, 614, 615}},
        {1, {100, 356, 612}, {101, 102, 103, 104, 357, 358, 359, 613, 614, 615}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE("dut " + std::to_string(w.dut));
        for (std::uint32_t r = 0; r < 3; ++r) EXPECT_EQ(u.translate(110 + r)[w.dut], w.headers[r]);
        for (std::uint32_t l = 0; l < 10; ++l) EXPECT_EQ(u.translate(100 + l)[w.dut], w.fs[l]) << l;
    }
    // The code-area skip does not stop at the file system.
    EXPECT_EQ(u.translate(99)[2], 102u);
    EXPECT_EQ(u.translate(99)[1], 99u);
    // The placement-table block has no block: no socket programs it.
    const auto t = u.pageData(113, 0);
    for (unsigned s = 0; s < 4; ++s) EXPECT_FALSE(t.present[s]);

    // Region header pages carry the socket's bad count + 12 and the header spare form.
    const std::uint32_t counts[3] = {2, 2, 0};
    for (std::uint32_t r = 0; r < 3; ++r) {
        const auto p = u.pageData(110 + r, 0);
        ASSERT_EQ(p.mode, BadBlockMgr::DATA_PER_DUT);
        const Bytes& b = p.bytes[0];
        EXPECT_EQ(Get32(b, 64), counts[r] + 12);
        EXPECT_EQ(Get32(b, 320), counts[r] + 12);
        EXPECT_EQ(Get32(p.bytes[1], 64), 12u);
        EXPECT_EQ(Bytes(b.begin() + 512, b.end()), Spare(b, true, counts[r] + 12));
        Bytes image = u.harness().imagePage(110 + r, 0);
        Le32(image, 64, counts[r] + 12);
        Le32(image, 320, counts[r] + 12);
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 512), Bytes(image.begin(), image.begin() + 512));
    }
}

TEST(MtkFileTrans, BenchProgramsEachSocketsLayout) {
    bench::SchemeJob job;
    job.schemeId = 99;
    job.settings = Parts(kWorked, false);
    job.image = WithTable(job.geometry, 113, kTable);
    job.bad = {{100, 101, 356, 360}, {}, {5, 100, 101}, {7, 400}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.holds(0, 103), 100);
    EXPECT_EQ(b.holds(0, 362), 106);
    EXPECT_EQ(b.holds(1, 101), 100);
    EXPECT_EQ(b.holds(3, 8), 7);
    EXPECT_EQ(b.holds(3, 614), 108);
    // Header pages differ from the image; the placement table and the gap are not programmed.
    EXPECT_EQ(b.holds(0, 102), bench::kOther);
    EXPECT_TRUE(b.blockErased(1, 113));
    EXPECT_TRUE(b.blockErased(1, 50));
}

TEST(MtkFileTrans, CodePagesPerSocket) {
    const Geometry g = Small();
    SchemeUnit u(99, g, Parts(kWorked, false), 0x0F, {}, UseImage(WithTable(g, 113, kTable)));
    ASSERT_FALSE(u.powerUp({{2}, {}, {}, {}}));
    // Boot header: partition 0 has 3 blocks, so only entries 1 and 2 of each record are set.
    const auto boot = u.pageData(0, 0);
    ASSERT_EQ(boot.mode, BadBlockMgr::DATA_PER_DUT);
    for (std::uint32_t r = 0; r < 8; ++r) {
        const Bytes& b = boot.bytes[0];
        EXPECT_EQ(b[64 * r + 50] | (b[64 * r + 51] << 8), 1);
        EXPECT_EQ(b[64 * r + 52] | (b[64 * r + 53] << 8), 3);
        for (std::uint32_t k = 2; k < 6; ++k) EXPECT_EQ(b[64 * r + 50 + 2 * k] | (b[64 * r + 51 + 2 * k] << 8), 0);
        EXPECT_EQ(boot.bytes[1][64 * r + 52], 2);
    }
    EXPECT_EQ(Bytes(boot.bytes[0].begin() + 512, boot.bytes[0].end()), Spare(boot.bytes[0], false, 0));

    // Partition table in the last page of partition 1's block: n = 2.
    const auto table = u.pageData(10, 1);
    ASSERT_EQ(table.mode, BadBlockMgr::DATA_PER_DUT);
    Bytes want = u.harness().imagePage(10, 1);
    Le32(want, 8, 11);  // partition 1 starts at logical 10, on block 11 behind bad block 2
    std::memcpy(want.data() + 12, "ENFB", 4);
    for (std::uint32_t j = 2; j <= 10; ++j) Le32(want, 16 * j - 8, 0);
    want[160] = 1;
    want[161] = 0;
    Bytes spare = Spare(want, false, 0);
    std::copy(spare.begin(), spare.end(), want.begin() + 512);
    EXPECT_EQ(table.bytes[0], want);

    // Block list of partition 1: entries 11 .. 30 on page 0 (20 of q = 128); page 1 is not built.
    const auto list = u.pageData(10, 0);
    ASSERT_EQ(list.mode, BadBlockMgr::DATA_PER_DUT);
    for (std::uint32_t k = 0; k < 20; ++k) EXPECT_EQ(Get32(list.bytes[0], 4 * k), 12 + k) << k;
    for (std::uint32_t k = 0; k < 20; ++k) EXPECT_EQ(Get32(list.bytes[1], 4 * k), 11 + k) << k;
    EXPECT_EQ(list.bytes[0][80], u.harness().imagePage(10, 0)[80]);
}

TEST(MtkFileTrans, BlockListOfExactlyOnePage) {
    Geometry g = Small();
    g.pagesPerBlock = 4;
    const std::vector<Part> parts = {{0, 2, 1, 0, 0}, {2, 128, 1, 1, 0}, {140, 256, 0, 0, 0}};
    SchemeUnit u(99, g, Parts(parts, false));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const auto p0 = u.pageData(2, 0);
    ASSERT_EQ(p0.mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_EQ(Get32(p0.bytes[0], 4 * 127), 130u);
    // Page 1 starts at entry 128 = the size: built with no entries (image bytes, new spare).
    const auto p1 = u.pageData(2, 1);
    ASSERT_EQ(p1.mode, BadBlockMgr::DATA_PER_DUT);
    const Bytes image = u.harness().imagePage(2, 1);
    EXPECT_EQ(Bytes(p1.bytes[0].begin(), p1.bytes[0].begin() + 512), Bytes(image.begin(), image.begin() + 512));
    EXPECT_EQ(Bytes(p1.bytes[0].begin() + 512, p1.bytes[0].end()), Spare(image, false, 0));
    EXPECT_EQ(u.pageData(2, 2).mode, BadBlockMgr::DATA_COMMON);
}

TEST(MtkFileTrans, ProgramListAndNoFileSystem) {
    const Geometry g = Small();
    {
        SchemeUnit u(99, g, Parts(kWorked, false), 0x0F, {}, UseImage(WithTable(g, 113, kTable)));
        FlashProgAPI& h = u.host();
        EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 10));
        EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 30));
        EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 99));
        EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 112));
        EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 113));
        EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 1023));
        EXPECT_EQ(u.host().callsNamed("BlockEnableUpdate").size(), 1u);
    }
    // No partition with CodeFlag 0, or an unused file-system partition: no file system, and the
    // list edits still reach the host.
    for (const auto& parts : {std::vector<Part>{{0, 3, 1, 0, 0}, {10, 20, 1, 1, 0}},
                              std::vector<Part>{{0, 3, 1, 0, 0}, {10, 20, 1, 1, 0}, {kUnused, 0, 0, 0, 0}}}) {
        SchemeUnit u(99, g, Parts(parts, false));
        EXPECT_EQ(u.host().callsNamed("BlockEnableUpdate").size(), 1u);
        ASSERT_FALSE(u.powerUp({{3}, {}, {}, {}}));
        EXPECT_EQ(u.translate(500)[0], 501u);
        EXPECT_EQ(u.translate(500)[1], 500u);
        // Partitions 2 .. 10 are unused: zero in the partition table, never a map lookup.
        const auto t = u.pageData(10, 1);
        for (std::uint32_t j = 2; j <= 10; ++j) EXPECT_EQ(Get32(t.bytes[0], 16 * j - 8), 0u);
    }
}

TEST(MtkFileTrans, CodeAreaPastTheDeviceReportsTheSocket) {
    // No file system: the last code partition ends at the device end, so one bad block pushes
    // its last block off the device on that socket only.
    const std::vector<Part> parts = {{0, 3, 1, 0, 0}, {1000, 24, 1, 0, 0}};
    SchemeUnit u(99, Small(), Parts(parts, false));
    EXPECT_FALSE(u.powerUp({{}, {}, {600}, {}}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x04);
    EXPECT_TRUE(u.harness().eventLogContains("Code or file-system blocks run past the device end on DUT2 \n"));
    EXPECT_EQ(u.translate(1023)[0], 1023u);
    EXPECT_EQ(u.translate(5)[2], 0xFFFFFFFFu);
}

TEST(MtkFileTrans, AllowanceCountsOnlyTheRegions) {
    const Geometry g = Small();
    std::vector<std::uint32_t> bad;
    for (std::uint32_t b = 0; b < 22; ++b) bad.push_back(100 + b);
    // 244 x 3 - 10 = 722 allowed; a bad block at 868 (F + 256R) does not count.
    {
        SchemeUnit u(99, g, Parts(kWorked, false), 0x0F, {}, UseImage(WithTable(g, 113, kTable)));
        std::vector<std::uint32_t> b2 = bad;
        b2.push_back(868);
        const auto t = Caught([&] { EXPECT_FALSE(u.powerUp({b2, {}, {}, {}})); });
        EXPECT_EQ(t.code, 0u) << t.msg;
    }
    // With one region and L = 240 only four bad blocks fit.
    const std::vector<Part> parts = {{0, 3, 1, 0, 0}, {10, 20, 1, 1, 0}, {100, 256, 0, 240, 0}};
    std::vector<std::uint32_t> table(240);
    for (std::uint32_t l = 0; l < 240; ++l) table[l] = l;
    for (const bool stop : {false, true}) {
        std::vector<host::FailRule> rules;
        if (stop) rules.push_back(host::FailRule::answerAt(1, false));
        SchemeUnit u(99, g, Parts(parts, false), 0x0F, rules, UseImage(WithTable(g, 341, table)));
        EXPECT_EQ(u.powerUp({{}, {200, 201, 202, 203, 204}, {}, {}}), stop);
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x02);
        EXPECT_TRUE(u.harness().eventLogContains("Found too many bad blocks in FS area: 5, on DUT3, max allowed is 4 \n"));
        if (stop) continue;
        // The other sockets are mapped; the refused one programs nothing.
        EXPECT_EQ(u.translate(100)[0], 101u);
        EXPECT_EQ(u.translate(100)[1], 0xFFFFFFFFu);
        EXPECT_FALSE(u.pageData(100, 0).present[1]);
    }
}

// The image fields and settings that would index past a buffer or the device.
TEST(MtkFileTrans, ImageAndSettingValuesOutOfRangeAreRefused) {
    const Geometry g = Small();
    std::vector<std::uint32_t> backwards = kTable;
    backwards[5] = 100;
    std::vector<std::uint32_t> past = kTable;
    past[9] = 732;  // the clean capacity is 732
    const std::vector<std::uint32_t> crowded(245, 0);  // 245 blocks for region 0
    struct Case {
        const char* name;
        std::vector<Part> parts;
        std::vector<std::uint32_t> table;
        std::uint32_t tableBlock;
        bool atInit;
        const char* msg;
    };
    const Case cases[] = {
        {"start past device", {{0, 3, 1, 0, 0}, {1025, 2, 1, 0, 0}}, {}, 0, true, "Partition Address exceeds device size."},
        {"L past the map", {{0, 3, 1, 0, 0}, {10, 20, 1, 1, 0}, {100, 512, 0, 923, 0}}, {}, 0, true,
         "MTK Partition 3 MFlag exceeds device size."},
        {"regions past device", {{0, 3, 1, 0, 0}, {10, 20, 1, 1, 0}, {800, 512, 0, 10, 0}}, {}, 0, true,
         "MTK Partition 3 Size exceeds device size."},
        {"negative allowance", {{0, 3, 1, 0, 0}, {10, 20, 1, 1, 0}, {100, 256, 0, 245, 0}}, {}, 0, true,
         "MTK Partition 3 MFlag exceeds the 244 positions of its regions."},
        {"block list past device", {{0, 3, 1, 0, 0}, {1000, 24, 1, 1, 0}}, {}, 0, true,
         "MTK Partition 2 Size exceeds device size."},
        {"placement goes back", kWorked, backwards, 113, false, "Placement table entry 5 goes back to an earlier position (100)."},
        {"placement past the last region", kWorked, past, 113, false,
         "Placement table entry 9 reaches past the last region (capacity 732)."},
        {"region overfilled", {{0, 3, 1, 0, 0}, {10, 20, 1, 1, 0}, {100, 512, 0, 245, 0}}, crowded, 347, false, "Placement table gives region 0 more than its 244 positions."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.atInit) {
            const auto t = Caught([&] { SchemeUnit u(99, g, Parts(c.parts, false)); });
            EXPECT_EQ(t.code, 553u);
            EXPECT_EQ(t.msg, c.msg);
            continue;
        }
        SchemeUnit u(99, g, Parts(c.parts, false), 0x0F, {}, UseImage(WithTable(g, c.tableBlock, c.table)));
        const auto t = Caught([&] { u.powerUp({{}, {}, {}, {}}); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
    }
}

// The FOTA layout: partitions (start, size, max) (0, 2, 0), (2, 3, 0), (5, 4, 0), (9, 3, 6),
// (12, 4, 0), (16, 2, 0); the file system at index 6 from 40.
const std::vector<std::uint32_t> kFotaTable = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // in block 51
const std::vector<Part> kFota = {{0, 2, 1, 1, 0}, {2, 3, 1, 2, 0}, {5, 4, 1, 1, 0}, {9, 3, 1, 2, 6},
                                 {12, 4, 1, 0, 0}, {16, 2, 1, 1, 0}, {40, 256, 0, 0, 10}};

TEST(MtkFdm45, FotaPlacement) {
    Geometry g = Small();
    g.pagesPerBlock = 4;
    struct Case {
        std::uint32_t feature;
        std::vector<std::uint32_t> bad;
        std::vector<std::uint32_t> want;  // logical 0 .. 17
    };
    const Case cases[] = {
        {0, {3, 11, 14, 15, 17, 23}, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 16, 18, 19, 20, 21, 22}},
        {0, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 20}},
        {1, {3, 11, 14, 15, 17, 23}, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 16, 18, 19, 20, 21, 22}},
    };
    for (const Case& c : cases) {
        SchemeUnit u(157, g, Parts(kFota, true, 0, c.feature), 0x0F, {}, UseImage(WithTable(g, 51, kFotaTable)));
        ASSERT_FALSE(u.powerUp({c.bad, {}, {}, {}}));
        for (std::uint32_t b = 0; b < c.want.size(); ++b) EXPECT_EQ(u.translate(b)[0], c.want[b]) << b;
        // FOTA: logical blocks 18 .. 39 belong to no partition; plain: skip-mapped.
        EXPECT_EQ(u.translate(30)[0], c.feature == 0 ? 0xFFFFFFFFu : 36u);
    }
}

TEST(MtkFdm45, FotaPagesAreByteExact) {
    Geometry g = Small();
    g.pagesPerBlock = 4;
    SchemeUnit u(157, g, Parts(kFota, true, 0, 0), 0x0F, {}, UseImage(WithTable(g, 51, kFotaTable)));
    ASSERT_FALSE(u.powerUp({{3, 11, 14, 15, 17, 23}, {}, {}, {}}));
    // List header: the text, the image's spare bytes.
    const auto h = u.pageData(2, 0);
    ASSERT_EQ(h.mode, BadBlockMgr::DATA_PER_DUT);
    Bytes want = u.harness().imagePage(2, 0);
    std::memcpy(want.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(h.bytes[0], want);

    // Space page: n = 6, count 4; entries of partitions 2 .. 5.
    want = u.harness().imagePage(2, 1);
    Le32(want, 4, 4);
    const std::uint32_t entries[4][3] = {{6, 9, 9}, {10, 13, 15}, {16, 20, 20}, {21, 22, 22}};
    for (std::size_t at = 8; at < 268; ++at) want[at] = 0;
    for (std::uint32_t e = 0; e < 4; ++e)
        for (std::uint32_t k = 0; k < 3; ++k) Le32(want, 8 + 12 * e + 4 * k, entries[e][k]);
    for (std::size_t at = 128; at < 144; ++at) want[at] = 0xFF;
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w < 67; ++w) sum += Get32(want, 4 * w);
    Le32(want, 268, sum);
    Bytes spare = Spare(want, false, 0);
    std::copy(spare.begin(), spare.end(), want.begin() + 512);
    EXPECT_EQ(u.pageData(2, 1).bytes[0], want);
    EXPECT_EQ(Get32(want, 268), sum);

    // List page: partitions 2 .. 11 from byte 8, tags by MRFlag, count n - 2.
    want = u.harness().imagePage(2, 2);
    const std::uint32_t blocks[4] = {6, 10, 16, 21};
    const char* tags[4] = {"ENFB", "RESB", nullptr, "ENFB"};
    for (std::uint32_t e = 0; e < 10; ++e) {
        Le32(want, 8 + 16 * e, e < 4 ? blocks[e] : 0);
        if (e < 4 && tags[e] != nullptr) std::memcpy(want.data() + 12 + 16 * e, tags[e], 4);
    }
    Le32(want, 160, 4);
    spare = Spare(want, false, 0);
    std::copy(spare.begin(), spare.end(), want.begin() + 512);
    EXPECT_EQ(u.pageData(2, 2).bytes[0], want);
}

TEST(MtkFdm45, PartitionTableAndSecondSpareForm) {
    Geometry g = Small();
    SchemeUnit u(157, g, Parts(kFota, true, 2, 1), 0x0F, {}, UseImage(WithTable(g, 51, kFotaTable)));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const auto t = u.pageData(2, 1);
    ASSERT_EQ(t.mode, BadBlockMgr::DATA_PER_DUT);
    const Bytes& b = t.bytes[0];
    EXPECT_EQ(Get32(b, 8), 2u);
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "RESB");
    EXPECT_EQ(std::string(b.begin() + 28, b.begin() + 32), "ENFB");
    EXPECT_EQ(Get32(b, 160), 5u);
    Bytes spare(b.begin() + 512, b.end());
    Bytes main(b.begin(), b.begin() + 512);
    Bytes expect = u.harness().imagePage(2, 1);
    Bytes es(expect.begin() + 512, expect.end());
    codes::SetSpareAreaValues_Ver2({512, 16, 1}, main.data(), es.data(), false, 0);
    EXPECT_EQ(spare, es);
}

}  // namespace
