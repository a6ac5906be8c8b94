// ID 118 "Pantech Bad Block Management": three fixed drives placed on good blocks, and the NFS
// system block with each drive's bad blocks in pages 0-7 of block 0, per 528-byte sector
// word-reversed with its Reed-Solomon code.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codes/FsCodes.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kId = 118;
const char* const kBoot = "Pantech_Skip: Boot and DMSS Size (in blocks)";
const char* const kData1 = "Pantech_Skip: Data 1 Size (in blocks)";
const char* const kData2 = "Pantech_Skip: Data 2 Size (in blocks)";

Geometry Pantech(std::uint32_t maxBad = 20) {
    Geometry g = bench::LargePage(2048);
    g.pagesPerBlock = 16;
    g.imageBlocks = 1100;
    g.maxBad = maxBad;
    return g;
}
Settings Sizes(std::uint32_t boot = 10, std::uint32_t d1 = 10, std::uint32_t d2 = 10) {
    return {{kBoot, boot}, {kData1, d1}, {kData2, d2}};
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The system block with these bad blocks recorded per drive.
Bytes SystemBlock(const std::array<bench::BlockList, 3>& recorded) {
    Bytes sb(16384, 0xFF);
    const char ver[] = "OKNFS_SYS_FAT_100S";
    std::memcpy(sb.data(), ver, sizeof ver);
    std::memcpy(sb.data() + 15872, ver, sizeof ver);
    Put32(sb, 512, 3);
    Put32(sb, 516, 13);
    Put32(sb, 520, 11);
    const std::uint32_t rows[3][3] = {{528, 16, 6128}, {692, 6144, 10240}, {856, 16384, 16384}};
    for (int d = 0; d < 3; ++d) {
        Put32(sb, rows[d][0], 0x00010001);
        Put32(sb, rows[d][0] + 4, rows[d][1]);
        Put32(sb, rows[d][0] + 8, rows[d][2]);
        const std::size_t rec = 2560 + 2048 * d;
        std::memcpy(sb.data() + rec, "OKNFS1S0", 8);
        Put32(sb, rec + 8, static_cast<std::uint32_t>(recorded[d].size()));
        for (std::size_t i = 0; i < recorded[d].size(); ++i) Put32(sb, rec + 12 + 4 * i, recorded[d][i] * 16);
        std::memcpy(sb.data() + rec + 2040, "OKNFS1S0", 8);
    }
    return sb;
}

// Page i of the system-block image.
Bytes ImagePage(const Bytes& sb, std::uint32_t i) {
    Bytes page;
    for (std::uint32_t k = 0; k < 4; ++k) {
        Bytes sec(sb.begin() + 2048 * i + 512 * k, sb.begin() + 2048 * i + 512 * k + 512);
        sec.resize(520, 0xFF);
        if (i < 2 && k == 0) std::copy(sb.begin() + 2048 * i + 2000, sb.begin() + 2048 * i + 2004, sec.begin() + 512);
        if (i < 2 && k == 3) std::fill(sec.begin() + 464, sec.begin() + 468, 0xFF);
        Bytes w(528);
        for (std::size_t j = 0; j < 520; ++j) w[j] = sec[(j & ~std::size_t{3}) + 3 - (j & 3)];
        codes::Rs10ReflectedEcc(w.data(), 520, w.data() + 520);
        page.insert(page.end(), w.begin(), w.end());
    }
    return page;
}

TEST(Pantech, Registration) {
    EXPECT_TRUE(bench::Registered(kId, "Pantech Bad Block Management", "..\\BBMgr_PantechH9_Skip"));
}

TEST(Pantech, SystemBlockPerSocket) {
    SchemeUnit u(kId, Pantech(), Sizes());
    // Socket 1: 384 bad (drive 1 from 385); socket 2: a drive-0 block past its data (not met)
    // and one in drive 2's data; socket 3: one in each drive's data.
    const bench::SocketLists bad = {{}, {384}, {200, 1030}, {3, 390, 1025}};
    ASSERT_FALSE(u.powerUp(bad));
    const std::array<bench::BlockList, 3> recorded[4] = {
        {{{}, {}, {}}}, {{{}, {384}, {}}}, {{{}, {}, {1030}}}, {{{3}, {390}, {1025}}}};
    for (unsigned s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Bytes sb = SystemBlock(recorded[s]);
        for (std::uint32_t i = 0; i < 8; ++i) {
            const auto d = u.pageData(0, i);
            ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
            EXPECT_EQ(d.bytes[s], ImagePage(sb, i)) << "page " << i;
        }
    }
    // Drive 1's record on socket 1 (page 2, sector 1, word-reversed): "OKNFS1S0", 1, 6144.
    const Bytes p2 = u.pageData(0, 2).bytes[1];
    EXPECT_EQ(Bytes(p2.begin() + 528, p2.begin() + 536), (Bytes{'F', 'N', 'K', 'O', '0', 'S', '1', 'S'}));
    EXPECT_EQ(Bytes(p2.begin() + 536, p2.begin() + 544), (Bytes{0, 0, 0, 1, 0, 0, 0x18, 0}));
    // 8 pages and up of block 0 come from the image.
    const auto p8 = u.pageData(0, 8);
    EXPECT_EQ(p8.mode, BadBlockMgr::DATA_COMMON);
}

TEST(Pantech, DrivesSkipTheirBadBlocks) {
    SchemeUnit u(kId, Pantech(), Sizes());
    ASSERT_FALSE(u.powerUp({{}, {384}, {200, 1030}, {3, 390, 1025}}));
    struct Case {
        std::uint32_t logical;
        std::array<std::uint32_t, 4> phys;
    } cases[] = {
        {0, {0, 0, 0, 0}},          {3, {3, 3, 3, 4}},          {9, {9, 9, 9, 10}},
        {384, {384, 385, 384, 384}}, {390, {390, 391, 390, 391}}, {393, {393, 394, 393, 394}},
        {1024, {1024, 1024, 1024, 1024}}, {1025, {1025, 1025, 1025, 1026}}, {1030, {1030, 1030, 1031, 1031}},
    };
    for (const Case& c : cases) EXPECT_EQ(u.translate(c.logical), c.phys) << c.logical;
    const host::HostThrow t = Caught([&] { u.translate(10); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "A bad block (unused) padding sector is being translated.");
}

TEST(Pantech, DriveDataRunningIntoTheNextDriveStops) {
    struct Case {
        Settings sizes;
        bench::BlockList bad;
    } cases[] = {{Sizes(384), {100}}, {Sizes(10, 640), {500}}};
    for (const Case& c : cases) {
        SchemeUnit u(kId, Pantech(), c.sizes);
        const host::HostThrow t = Caught([&] { u.powerUp({c.bad, {}, {}, {}}); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Device Block in block map exceeds device FS start.");
    }
    SchemeUnit u(kId, Pantech(), Sizes(384, 640));
    EXPECT_FALSE(u.powerUp({{}, {}, {}, {}}));
}

TEST(Pantech, RefusedJobs) {
    Geometry small = Pantech();
    small.mainBytes = 512;
    small.spareBytes = 16;
    Geometry few = Pantech();
    few.blocks = 1024;
    few.imageBlocks = 1000;
    struct Case {
        const char* name;
        Geometry g;
        Settings settings;
        const char* msg;
    } cases[] = {
        {"boot", Pantech(), Sizes(385), "Too many bytes in Boot and DMSS Code"},
        {"data 1", Pantech(), Sizes(10, 641), "Data 1 Size too large"},
        {"data 2", Pantech(), Sizes(10, 10, 1024), "Data 2 Size too large"},
        {"missing", Pantech(), {{kData1, 1}, {kData2, 1}}, "Missing parameter: Pantech_Skip: Boot and DMSS Size (in blocks)"},
        {"small pages", small, Sizes(), "Pantech_Skip needs pages of 2048 + 64 bytes."},
        {"small device", few, Sizes(), "Pantech_Skip needs a device of 2048 blocks or more."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::HostThrow t = Caught([&] { SchemeUnit u(kId, c.g, c.settings); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
    }
}

// A record holds 507 entries: the 508th bad block of a drive fails the socket.
TEST(Pantech, DriveRecordOverflowFailsTheSocket) {
    bench::BlockList bad;
    for (std::uint32_t b = 1100; b < 1100 + 508; ++b) bad.push_back(b);
    Geometry g = Pantech(600);
    g.imageBlocks = 2048 - 600;
    SchemeUnit u(kId, g, Sizes(10, 10, 1023));
    u.powerUp({{}, {}, bad, {}});
    ASSERT_FALSE(u.failReports().empty());
    EXPECT_EQ(u.failReports().back().mask, 0x04);
    // The closing id after entry 506 (record bytes 2040-2047: page 4, sector 0, 504-511).
    const Bytes p = u.pageData(0, 4).bytes[2];
    EXPECT_EQ(Bytes(p.begin() + 504, p.begin() + 512), (Bytes{'F', 'N', 'K', 'O', '0', 'S', '1', 'S'}));
    const Bytes head = u.pageData(0, 3).bytes[2];
    EXPECT_EQ(Bytes(head.begin() + 536, head.begin() + 540), (Bytes{0, 0, 0x01, 0xFB}));  // 507 entries
}

TEST(Pantech, FourSocketJob) {
    bench::SchemeJob job;
    job.schemeId = kId;
    job.geometry = Pantech();
    job.settings = Sizes();
    job.bad = {{}, {384}, {5, 1030}, {3, 390, 1025}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const std::array<bench::BlockList, 3> recorded[4] = {
        {{{}, {}, {}}}, {{{}, {384}, {}}}, {{{5}, {}, {1030}}}, {{{3}, {390}, {1025}}}};
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const Bytes sb = SystemBlock(recorded[dut]);
        for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(b.page(dut, 0, i), ImagePage(sb, i)) << i;
        EXPECT_EQ(b.page(dut, 0, 8), b.imagePage(0, 8));
    }
    EXPECT_EQ(b.holds(1, 385), 384);
    EXPECT_EQ(b.holds(2, 6), 5);
    EXPECT_EQ(b.holds(3, 1026), 1025);
    EXPECT_TRUE(b.blockErased(0, 10));  // past drive 0's data
}

}  // namespace
