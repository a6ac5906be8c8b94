// ID 111 "Samsung PocketMory Filesystem": seven areas per bank, the VFL context page in area 5,
// the status page in page 126 of each bank's first block, the replacements of areas 4 and 7 on
// area 6, and the VFL spare layout with its 53-bit parity.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "bbm/codes/FsCodes.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kId = 111;
constexpr std::uint32_t kTwoBanks = 0x01000000;
constexpr std::uint32_t kPlanes = 0x00010000;

// Blocks per bank: 64. Areas (start, end, length):
//   1: 1-3 (3)  2 TOC: 4-7 (1)  3: 8-11 (2)  4: 12-27 (12)  5: 28-35 (8)  6: 36-43 (8)  7: 44-63 (16)
struct Area {
    std::uint32_t start, end, length;
};
const Area kAreas[7] = {{1, 3, 3}, {4, 7, 1}, {8, 11, 2}, {12, 27, 12}, {28, 35, 8}, {36, 43, 8}, {44, 63, 16}};

Settings Areas(std::uint32_t option, const Area* areas = kAreas) {
    Settings s;
    for (int n = 0; n < 7; ++n) {
        const std::string p = "PocketMory " + std::to_string(n + 1) + " ";
        s[p + "Start"] = areas[n].start;
        s[p + "End"] = areas[n].end;
        s[p + "Length"] = areas[n].length;
        s[p + "Option"] = n == 0 ? option : 0;
    }
    return s;
}

Geometry Device(std::uint32_t blocks = 128, std::uint32_t pages = 128) {
    Geometry g = bench::LargePage(blocks);
    g.pagesPerBlock = pages;
    g.maxBad = 8;
    return g;
}

std::uint16_t LE16(const Bytes& p, std::size_t at) { return static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8)); }
std::uint32_t LE32(const Bytes& p, std::size_t at) {
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
}

// The spare bytes a built 2048-byte page carries (mode 0 status page, 1 context page).
Bytes Spare(const Bytes& main, std::uint8_t mode) {
    Bytes spare(64, 0xFF);
    spare[1] = 0;
    Bytes l(512, 0xFF);
    l[4] = mode ? 0x00 : 0xFF;
    for (int i = 0; i < 4; ++i) {
        codes::VflParity(main.data() + 512 * i, 512, l.data() + 12 + 8 * i);
        l[19 + 8 * i] = 0;
    }
    std::copy(l.begin(), l.begin() + 44, spare.begin() + 4);
    codes::VflParity(l.data(), 512, spare.data() + 48);
    spare[55] = 0;
    std::copy(spare.begin() + 48, spare.begin() + 56, spare.begin() + 56);
    return spare;
}

struct Built {
    Bytes cxt;     // 2012 bytes
    Bytes status;  // 4 bytes
};

// The context and status pages of socket s, bank b, with the page framing checked.
Built Pages(SchemeUnit& u, unsigned s, std::uint32_t bank, std::uint32_t logStart) {
    const auto c = u.pageData(logStart + 28, 0);
    EXPECT_EQ(c.mode, BadBlockMgr::DATA_PER_DUT);
    const Bytes& cp = c.bytes[s];
    const Bytes main(cp.begin(), cp.begin() + 2048);
    EXPECT_EQ(Bytes(main.begin() + 2012, main.end()), Bytes(36, 0));
    EXPECT_EQ(Bytes(cp.begin() + 2048, cp.end()), Spare(main, 1));
    EXPECT_EQ(LE32(cp, 0), bank);
    Built out{Bytes(cp.begin(), cp.begin() + 2012), {}};
    const auto st = u.pageData(logStart, 126);
    EXPECT_EQ(st.mode, BadBlockMgr::DATA_PER_DUT);
    const Bytes& sp = st.bytes[s];
    const Bytes smain(sp.begin(), sp.begin() + 2048);
    EXPECT_EQ(Bytes(smain.begin() + 4, smain.end()), Bytes(2044, 0xFF));
    EXPECT_EQ(Bytes(sp.begin() + 2048, sp.end()), Spare(smain, 0));
    out.status.assign(sp.begin(), sp.begin() + 4);
    EXPECT_EQ(out.status, Bytes(out.cxt.begin() + 2008, out.cxt.end()));
    return out;
}

TEST(PocketMory, Registration) {
    EXPECT_TRUE(bench::Registered(kId, "Samsung PocketMory Filesystem", "..\\BBMgr_SAM_PocketMory"));
}

TEST(PocketMory, NoBadBlocksOneBank) {
    SchemeUnit u(kId, Device(64), Areas(0));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    for (std::uint32_t l = 0; l < 64; ++l) EXPECT_EQ(u.translate(l)[2], l) << l;
    const Built p = Pages(u, 2, 0, 0);
    const Bytes& c = p.cxt;
    for (std::uint32_t i = 0; i < 65; ++i) EXPECT_EQ(LE16(c, 4 + 2 * i), i < 10 ? 44 + i : 0xFFFF) << i;
    EXPECT_EQ(LE16(c, 134), 0);
    EXPECT_EQ(LE32(c, 136), 0xFFFFFFFFu);
    EXPECT_EQ(LE32(c, 140), 3u);
    EXPECT_EQ(LE16(c, 144), 0);
    EXPECT_EQ(LE32(c, 146), 0u);
    EXPECT_EQ(LE16(c, 150), 0);
    for (std::uint32_t i = 0; i < 800; ++i) EXPECT_EQ(LE16(c, 152 + 2 * i), i < 8 ? 0 : 0xFFFF) << i;
    EXPECT_EQ(Bytes(c.begin() + 1752, c.begin() + 2008), Bytes(256, 0xFF));
    EXPECT_EQ(p.status, Bytes(4, 0));
}

// Two planes: the status bytes stand for blocks 28, 30, 32, 34; a bad 28 moves the context page
// to block 29 with index 0.
TEST(PocketMory, BadFirstArea5BlockWithTwoPlanes) {
    SchemeUnit u(kId, Device(64), Areas(kPlanes));
    ASSERT_FALSE(u.powerUp({{}, {28}, {}, {}}));
    EXPECT_EQ(u.translate(28), (std::array<std::uint32_t, 4>{28, 29, 28, 28}));
    const Built p = Pages(u, 1, 0, 0);
    EXPECT_EQ(p.status, (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(LE32(p.cxt, 140), 0u);
    EXPECT_EQ(LE16(p.cxt, 144), 1);
    EXPECT_EQ(LE16(p.cxt, 150), 1);  // half of 1, rounded up
    EXPECT_EQ(LE16(p.cxt, 4), 22);   // 44 / 2
    EXPECT_EQ(LE32(Pages(u, 0, 0, 0).cxt, 140), 3u);
}

// One plane: blocks 28 + 2j and 29 + 2j write status byte j, the later one last; both count.
TEST(PocketMory, StatusBytesWithOnePlane) {
    SchemeUnit u(kId, Device(64), Areas(0));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {30, 33}}));
    const Built p = Pages(u, 3, 0, 0);
    EXPECT_EQ(p.status, (Bytes{0, 0, 1, 0}));
    EXPECT_EQ(LE16(p.cxt, 144), 2);
    EXPECT_EQ(LE16(p.cxt, 150), 2);
    EXPECT_EQ(u.translate(28)[3], 28u);
}

// Two banks of 64: bank-relative numbers in the lists, bad blocks of areas 4 and 7 on area 6 in
// list order, map bits per 8 blocks, TOC and area 3 placement.
TEST(PocketMory, ReplacementsInTwoBanks) {
    SchemeUnit u(kId, Device(128), Areas(kTwoBanks));
    // Socket 0: bank 0 bad 14, 20, 50, 38 (area 6), 4 (TOC), 8 (area 3); bank 1 bad 64 + 13.
    ASSERT_FALSE(u.powerUp({{4, 8, 14, 20, 38, 50, 77}, {}, {}, {}}));
    const std::map<std::uint32_t, std::uint32_t> moved = {
        {14, 36}, {20, 37}, {50, 38}, {4, 5}, {8, 10}, {9, 11}, {64 + 13, 64 + 36}};
    for (const auto& [l, p] : moved) EXPECT_EQ(u.translate(l)[0], p) << l;
    for (std::uint32_t l : {15u, 44u, 64u + 14u, 64u + 28u}) EXPECT_EQ(u.translate(l)[0], l) << l;

    const Built b0 = Pages(u, 0, 0, 0);
    const std::uint16_t list0[] = {14, 20, 50, 0, 0, 0, 0, 0, 0xFFFF};
    for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(LE16(b0.cxt, 152 + 2 * i), list0[i]) << i;
    EXPECT_EQ(LE16(b0.cxt, 144), 4);  // 14, 20, 50 and reserved 38
    EXPECT_EQ(b0.cxt[1752], 0xFF & ~0x40 & ~0x20 & ~0x02);
    const Built b1 = Pages(u, 0, 1, 64);
    EXPECT_EQ(LE16(b1.cxt, 152), 13);
    EXPECT_EQ(LE16(b1.cxt, 154), 0);
    EXPECT_EQ(LE16(b1.cxt, 144), 1);
    EXPECT_EQ(b1.cxt[1752], 0xFF & ~0x40);
    EXPECT_EQ(u.translate(64)[0], 64u);
}

// One bank of 64 searches the lists for the number modulo 32: area-7 block 46 finds block 14's
// entry. One reserved block must not take both: the socket is reported.
TEST(PocketMory, SharedReplacementFailsTheSocket) {
    SchemeUnit u(kId, Device(64), Areas(0));
    u.powerUp({{}, {}, {14, 46}, {}});
    ASSERT_FALSE(u.failReports().empty());
    EXPECT_EQ(u.failReports().back().mask, 0x04);
    bool posted = false;
    for (const auto& l : u.eventLog()) posted |= l.find("Two bad blocks share one VFS reserved block on DUT2") != std::string::npos;
    EXPECT_TRUE(posted);
}

// With one plane a bad block 28 or 29 leaves the context page on a bad block (byte 0 stands for
// 29, the page goes to 28 + j): the socket is reported instead.
TEST(PocketMory, ContextOnABadBlockReportsTheSocket) {
    for (std::uint32_t bad : {28u, 29u}) {
        SCOPED_TRACE(bad);
        SchemeUnit u(kId, Device(64, 2), Areas(0));
        u.powerUp({{}, {bad}, {}, {}});
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports().back().mask, 0x02);
        EXPECT_EQ(u.translate(28)[1], bad);
        bool posted = false;
        for (const auto& l : u.eventLog()) posted |= l.find("VFL context block is bad on DUT3") != std::string::npos;
        EXPECT_TRUE(posted);
    }
}

// 4096-byte pages: eight sector parities from L[20] on, L[12-19] FF, the parity of L at 88-94.
TEST(PocketMory, SpareLayoutOf4096BytePages) {
    Geometry g = Device(64, 2);
    g.mainBytes = 4096;
    g.spareBytes = 128;
    SchemeUnit u(kId, g, Areas(0));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const Bytes page = u.pageData(28, 0).bytes[0];
    ASSERT_EQ(page.size(), 4096u + 128u);
    Bytes l(512, 0xFF);
    l[4] = 0x00;
    for (int i = 0; i < 8; ++i) {
        codes::VflParity(page.data() + 512 * i, 512, l.data() + 20 + 8 * i);
        l[27 + 8 * i] = 0;
    }
    Bytes spare(128, 0xFF);
    spare[1] = 0;
    std::copy(l.begin(), l.begin() + 84, spare.begin() + 4);
    codes::VflParity(l.data(), 512, spare.data() + 88);
    spare[95] = 0;
    std::copy(spare.begin() + 88, spare.begin() + 96, spare.begin() + 96);
    EXPECT_EQ(Bytes(page.begin() + 4096, page.end()), spare);
    EXPECT_EQ(Bytes(page.begin() + 2012, page.begin() + 4096), Bytes(4096 - 2012, 0));
}

TEST(PocketMory, FourBanks) {
    SchemeUnit u(kId, Device(256, 2), Areas(0x11000000));
    ASSERT_FALSE(u.powerUp({{}, {64 + 14}, {}, {}}));
    for (std::uint32_t b = 0; b < 4; ++b) {
        EXPECT_EQ(u.translate(64 * b + 30)[0], 64 * b + 30);
        const auto c = u.pageData(64 * b + 28, 0);
        ASSERT_EQ(c.mode, BadBlockMgr::DATA_PER_DUT) << b;
        EXPECT_EQ(LE32(c.bytes[1], 0), b);
    }
    EXPECT_EQ(u.translate(64 + 14)[1], 64u + 36u);
    EXPECT_EQ(LE16(u.pageData(64 + 28, 0).bytes[1], 152), 14);
}

TEST(PocketMory, SystemBlockBadReportsTheSocket) {
    SchemeUnit u(kId, Device(128), Areas(kTwoBanks));
    u.powerUp({{}, {}, {}, {64}});
    ASSERT_FALSE(u.failReports().empty());
    EXPECT_EQ(u.failReports().back().mask, 0x08);
    bool posted = false;
    for (const auto& l : u.eventLog()) posted |= l.find("System block is bad, 64 bad block in socket 1 ") != std::string::npos;
    EXPECT_TRUE(posted);
}

TEST(PocketMory, ErasedImagePagesAreSkipped) {
    const Geometry g = Device(64);
    const std::uint64_t at = (std::uint64_t{40} * g.pagesPerBlock + 3) * g.pageBytes();
    std::map<std::uint64_t, std::uint8_t> erase;
    for (std::uint32_t i = 0; i < g.pageBytes(); ++i) erase[at + i] = 0xFF;
    SchemeUnit u(kId, g, Areas(0), 0x0F, {}, [&](host::HarnessConfig& c) { c.image = c.image.patched(erase); });
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    EXPECT_EQ(u.pageData(40, 3).present, (std::array<bool, 4>{false, false, false, false}));
    EXPECT_TRUE(u.pageData(40, 4).present[0]);
}

TEST(PocketMory, RefusedSettings) {
    Area wideSix[7], wideFive[7], highBlocks[7], bankOverrun[7], overlap[7];
    for (Area* a : {wideSix, wideFive, highBlocks, bankOverrun, overlap}) std::copy(kAreas, kAreas + 7, a);
    wideSix[5] = {36, 900, 801};
    wideSix[6] = {837, 1000, 100};
    wideFive[4] = {28, 36, 9};
    wideFive[5] = {37, 43, 7};
    highBlocks[6] = {44, 16384, 16};
    bankOverrun[6] = {44, 64, 16};
    overlap[3] = {12, 27, 17};
    Geometry big = Device(2048, 2);
    Geometry huge = Device(16385 + 15, 2);
    struct Case {
        const char* name;
        Geometry g;
        Settings settings;
        const char* msg;
    } cases[] = {
        {"area 6 over 800", big, Areas(0, wideSix), "PocketMory settings exceed the VFL context page."},
        {"area 5 over 8", Device(64, 2), Areas(0, wideFive), "PocketMory settings exceed the VFL context page."},
        {"block 16384", Device(64, 2), Areas(0, highBlocks), "Partition End Address exceeds device size."},
        {"device past the map", huge, Areas(0), "PocketMory settings exceed the VFL context page."},
        {"End[7] + 1 past a bank", Device(128, 2), Areas(kTwoBanks, bankOverrun), "PocketMory settings exceed the VFL context page."},
        {"areas overlap", Device(64, 2), Areas(0, overlap), "PocketMory areas overlap."},
        {"missing", Device(64, 2), {{"PocketMory 1 Start", 1}}, "Missing parameter: PocketMory 1 End"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::HostThrow t = Caught([&] { SchemeUnit u(kId, c.g, c.settings); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
    }
    Area high[7];
    std::copy(kAreas, kAreas + 7, high);
    high[6] = {44, 16384, 16};
    const host::HostThrow t = Caught([&] { SchemeUnit u(kId, Device(16384, 2), Areas(0, high)); });
    EXPECT_EQ(t.msg, "PocketMory settings exceed the VFL context page.");
}

TEST(PocketMory, FourSocketJob) {
    bench::SchemeJob job;
    job.schemeId = kId;
    job.geometry = Device(128);
    job.settings = Areas(kTwoBanks);
    job.bad = {{}, {14}, {30, 64 + 20}, {4, 64 + 50}};
    // Area 6 holds the replacements: the image leaves it erased, so its pages are skipped.
    const Geometry& g = job.geometry;
    host::Image base = bench::MarkSafeImage(g, g.imageBlocks);
    Bytes bytes = base.bytes(0, static_cast<std::size_t>(base.size()));
    for (std::uint32_t bank = 0; bank < 2; ++bank)
        std::memset(bytes.data() + std::size_t{64 * bank + 36} * g.blockBytes(), 0xFF, std::size_t{8} * g.blockBytes());
    job.image = host::Image::fromBytes(bytes);
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.holds(1, 36), 14);
    EXPECT_EQ(b.holds(2, 64 + 36), 64 + 20);
    EXPECT_EQ(b.holds(3, 64 + 36), 64 + 50);
    EXPECT_EQ(b.holds(3, 5), 4);
    EXPECT_EQ(b.holds(0, 20), 20);
    EXPECT_EQ(b.holds(0, 40), bench::kErased);
    EXPECT_TRUE(b.blockErased(0, 60));  // area 7's pad
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const Bytes st = b.page(dut, 0, 126);
        EXPECT_EQ(Bytes(st.begin() + 4, st.begin() + 2048), Bytes(2044, 0xFF));
        const Bytes cx = b.page(dut, 28, 0);
        EXPECT_EQ(LE32(cx, 0), 0u);
        EXPECT_EQ(LE32(b.page(dut, 64 + 28, 0), 0), 1u);
    }
    EXPECT_EQ(LE16(b.page(1, 28, 0), 152), 14);
    EXPECT_EQ(LE16(b.page(3, 64 + 28, 0), 152), 50);
    const Bytes status2 = b.page(2, 0, 126);
    EXPECT_EQ(Bytes(status2.begin(), status2.begin() + 4), (Bytes{0, 0, 0, 0}));  // 31 wrote byte 1 last
}

}  // namespace
