// The HiFFS map page and the two schemes that write it: ID 163 "ADI With HiFFS System" (boot
// area, map-table copies in the reserved area, RBA table, replacements from the last block
// down) and ID 214 (two map sectors on the first good reserved blocks).
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/fs/HiffsMapPage.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kAdi = 163;
constexpr std::uint32_t kTd = 214;

std::uint32_t LE32(const Bytes& p, std::size_t at) {
    // The top byte is cast before its shift because a promoted int would take a value of 0x80 or
    // more into the sign bit.
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
}
// The table starts behind three header words (magic, sequence, page index) and its 120 entries end
// at 12 + 4 * 120 = 492.
std::uint32_t Entry(const Bytes& page, std::uint32_t i) { return LE32(page, 12 + 4 * i); }
// Adds the 127 words in front of the checksum word at 508, modulo 2^32.
std::uint32_t Sum(const Bytes& page) {
    std::uint32_t s = 0;
    for (std::size_t at = 0; at < 508; at += 4) s += LE32(page, at);
    return s;
}

// The fixed fields of a map page and its checksum.
void ExpectFrame(const Bytes& p, std::uint32_t sequence, std::uint32_t index, std::uint32_t adjust = 0) {
    // Layout checked here: magic at 0, sequence at 4, page index at 8, entries from 12, 16 zero
    // bytes from 492, checksum at 508. adjust is added to the plain sum, so 0xFFFFFFFF means a
    // checksum one lower than the sum.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{0x0E, 0xC7, 0xB3, 0x5D}));
    EXPECT_EQ(LE32(p, 4), sequence);
    EXPECT_EQ(LE32(p, 8), index);
    EXPECT_EQ(Bytes(p.begin() + 492, p.begin() + 508), Bytes(16, 0));
    EXPECT_EQ(LE32(p, 508), Sum(p) + adjust);
}

TEST(HiffsMapPage, MagicOnlyChecksum) {
    Bytes page(512, 0);
    hiffs::HIFFS_MAP_PAGE(page.data(), 0, 0, nullptr, 0);
    // With the 480 entry bytes cleared, the magic is the only word left in the sum: 0E C7 B3 5D
    // read little-endian is 0x5DB3C70E. The stored checksum still dates from before the clearing,
    // so the result also shows that MapChecksum leaves that word out.
    std::memset(page.data() + 12, 0, 480);  // entries past the table are 0xFFFFFFFF: clear them
    EXPECT_EQ(hiffs::MapChecksum(page.data()), 0x5DB3C70Eu);
}

TEST(HiffsMapPage, EntriesPastTheTableAndSecondPage) {
    std::vector<std::uint32_t> table(130);
    for (std::uint32_t i = 0; i < 130; ++i) table[i] = 0x1000 + i;
    // The 0xAA fill would show up in any checked field that the builder failed to write.
    Bytes page(512, 0xAA);
    hiffs::HIFFS_MAP_PAGE(page.data(), 7, 1, table.data(), 130, 0xFFFFFFFFu);
    ExpectFrame(page, 7, 1, 0xFFFFFFFFu);
    // Page index 1 starts at table entry 120, so only 10 of the 130 entries remain for it and the
    // other 110 slots are filled with 0xFFFFFFFF.
    for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(Entry(page, i), 0x1000 + 120 + i);
    for (std::uint32_t i = 10; i < 120; ++i) EXPECT_EQ(Entry(page, i), 0xFFFFFFFFu) << i;
}

TEST(HiffsMapPage, MakeEccOnBothBuses) {
    struct Case {
        std::size_t byte;
        std::uint8_t value;  // 0: all zero, 0xFF: every byte 0xFF
        const char* ecc8;
        const char* ecc16;
    } cases[] = {
        {0, 0x01, "AA AA AA", "AA AA AA"},
        {1, 0x01, "AA AA 9A", "AA AA A6"},
        {0, 0x00, "FF FF FF", "FF FF FF"},
    };
    for (const Case& c : cases) {
        Bytes data(512, 0);
        data[c.byte] = c.value;
        // w is the bus width in bytes. A bit in byte 0 gives the same code on both buses, while
        // one in byte 1, which shares a word with byte 0 on the 16-bit bus, changes the third code
        // byte from 9A to A6.
        for (std::uint32_t w : {1u, 2u}) {
            std::uint8_t ecc[3];
            hiffs::MakeECC(data.data(), ecc, w);
            char hex[16];
            std::snprintf(hex, sizeof hex, "%02X %02X %02X", ecc[0], ecc[1], ecc[2]);
            EXPECT_STREQ(hex, w == 1 ? c.ecc8 : c.ecc16) << c.byte << " bus " << 8 * w;
        }
    }
    Bytes ff(512, 0xFF);
    std::uint8_t ecc[3];
    hiffs::MakeECC(ff.data(), ecc, 1);
    // An erased page has the same code as an all-zero page, so the code alone cannot tell the two
    // apart.
    EXPECT_EQ(Bytes(ecc, ecc + 3), (Bytes{0xFF, 0xFF, 0xFF}));
}

// ---- ID 163 ------------------------------------------------------------------------------------

Geometry Adi() {
    Geometry g;  // 1024 blocks of 2 pages of 512 + 16
    g.maxBad = 20;
    return g;
}
Settings AdiSettings(std::uint32_t nmap = 2, std::uint32_t boot = 4) {
    // nmap is the number of map-table copies; it is passed in the setting called "HiFFS Version".
    return {{"HiFFS Version", nmap}, {"BootCode SizeBlock", boot}};
}
// The reserved area holds the two copies and 20 replacement blocks, so it starts at 1024 - (2 +
// 20) = 1002. Table entry i describes block 1002 + i, which makes entry 21 the last block, 1023.
constexpr std::uint32_t kRba = 1024 - 22;  // RBA start and U with nmap 2, B 20

TEST(AdiHiffs, Registration) {
    EXPECT_TRUE(bench::Registered(kAdi, "ADI With HiFFS System", "..\\BBMgr_HiFFS_ADI"));
    EXPECT_TRUE(bench::Registered(kTd, "MTK_MTD_MP", "..\\BBMgr_TD_HIFFS"));
}

TEST(AdiHiffs, NoBadBlocksGiveA22EntryTableOnEachCopy) {
    SchemeUnit u(kAdi, Adi(), AdiSettings());
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    // The count ends behind the second copy: 1002 + 2 = 1004. The replacement blocks above it are
    // not counted.
    EXPECT_EQ(u->NumBlocksProgGet(), 1004u);
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(u.translate(kRba + copy), (std::array<std::uint32_t, 4>{kRba + copy, kRba + copy, kRba + copy, kRba + copy}));
        const auto d = u.pageData(kRba + copy, 0);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned s = 0; s < 4; ++s) {
            const Bytes& p = d.bytes[s];
            // The copies differ in their sequence number, 0 and 1, and so in their checksum as
            // well.
            ExpectFrame(p, copy, 0);
            // Three markers meet here: 0x00FFFFFC for a block that holds a map copy, 0x00FFFFFF
            // for an unused replacement, and 0xFFFFFFFF for slots behind the 22-entry table.
            EXPECT_EQ(Entry(p, 0), 0x00FFFFFCu);
            EXPECT_EQ(Entry(p, 1), 0x00FFFFFCu);
            for (std::uint32_t i = 2; i < 22; ++i) EXPECT_EQ(Entry(p, i), 0x00FFFFFFu) << i;
            for (std::uint32_t i = 22; i < 120; ++i) EXPECT_EQ(Entry(p, i), 0xFFFFFFFFu) << i;
            // Spare: 0-7 FF, the page code, the spare code FF FF . 00 over erased bytes.
            std::uint8_t ecc[3];
            // The expected page code is computed from the page just read, because it covers the
            // table and its sequence number.
            hiffs::MakeECC(p.data(), ecc, 1);
            const Bytes want = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, ecc[0], ecc[1], ecc[2], 0xFF, 0xFF, 0xFF, 0x00, 0xFF};
            EXPECT_EQ(Bytes(p.begin() + 512, p.end()), want);
        }
        const auto blank = u.pageData(kRba + copy, 1);
        // The other page of a map block is blank for every socket: 512 + 16 bytes of 0xFF and
        // nothing from the image.
        EXPECT_EQ(blank.mode, BadBlockMgr::DATA_COMMON);
        EXPECT_EQ(blank.bytes[0], Bytes(528, 0xFF));
    }
    // The map blocks carry their spare area; user blocks follow the spare-area setting.
    EXPECT_EQ(u->NumWordsProgPerPageGet(kRba, 0), 528u);
}

// Bad blocks of socket 1; the table entries 0-3 and the map-table blocks.
TEST(AdiHiffs, BadMapTableBlocks) {
    // F marks an unused block, C a block holding a map copy and N a bad one.
    const std::uint32_t F = 0x00FFFFFF, C = 0x00FFFFFC, N = 0x00FFFFF9;
    struct Case {
        const char* name;
        bench::BlockList bad;
        std::uint32_t map0, map1;
        std::uint32_t entries[4];
    } cases[] = {
        {"none", {}, kRba, kRba + 1, {C, C, F, F}},
        {"first", {kRba}, kRba + 1, kRba + 2, {N, C, C, F}},
        {"second", {kRba + 1}, kRba, kRba + 2, {C, N, C, F}},
        {"first two", {kRba, kRba + 1}, kRba + 2, kRba + 3, {N, N, C, C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(kAdi, Adi(), AdiSettings());
        ASSERT_FALSE(u.powerUp({{}, c.bad, {}, {}}));
        // The copies take the first good blocks upwards from 1002. With 1002 bad they move to 1003
        // and 1004, and the table reads N, C, C, F. With only 1003 bad, the first copy stays and
        // the second skips to 1004.
        EXPECT_EQ(u.translate(kRba)[1], c.map0);
        EXPECT_EQ(u.translate(kRba + 1)[1], c.map1);
        // Socket 0 has no bad blocks and must not follow socket 1's move.
        EXPECT_EQ(u.translate(kRba)[0], kRba);
        const Bytes p = u.pageData(kRba, 0).bytes[1];
        for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Entry(p, i), c.entries[i]) << i;
    }
}

TEST(AdiHiffs, BadUserBlockTakesTheLastBlock) {
    SchemeUnit u(kAdi, Adi(), AdiSettings());
    ASSERT_FALSE(u.powerUp({{}, {}, {100, 1023}, {}}));
    // Replacements are handed out from 1023 downwards. That block is bad itself, so user block 100
    // gets 1022, and entry 1022 - 1002 = 20 records the 100.
    EXPECT_EQ(u.translate(100), (std::array<std::uint32_t, 4>{100, 100, 1022, 100}));
    const Bytes p = u.pageData(kRba, 0).bytes[2];
    EXPECT_EQ(Entry(p, 21), 0x00FFFFF9u);  // the bad last block
    EXPECT_EQ(Entry(p, 20), 100u);
    EXPECT_EQ(Entry(p, 19), 0x00FFFFFFu);
}

TEST(AdiHiffs, BootBlocksSkipTheirBadBlocks) {
    SchemeUnit u(kAdi, Adi(), AdiSettings(2, 4));
    ASSERT_FALSE(u.powerUp({{}, {2}, {}, {}}));
    // Boot blocks move up past a bad one instead of taking a replacement from the end: with block
    // 2 bad, logical 2 and 3 go to 3 and 4.
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(u.translate(i)[1], i < 2 ? i : i + 1) << i;
    // Logical 7 lies behind the four boot blocks and has no physical block on this socket.
    EXPECT_EQ(u.translate(7)[1], 0xFFFFFFFFu);
}

TEST(AdiHiffs, TooManyBadBootBlocksReportTheSocket) {
    SchemeUnit u(kAdi, Adi(), AdiSettings(2, 6));
    u.powerUp({{}, {}, {}, {1, 2, 3}});
    ASSERT_FALSE(u.failReports().empty());
    // The mask has one bit per socket, so 0x08 is socket 3. Its three bad blocks exceed the two
    // blocks of padding that the message names.
    EXPECT_EQ(u.failReports().back().mask, 0x08);
    bool posted = false;
    for (const auto& l : u.eventLog())
        posted |= l.find("There are too many bad blocks in boot partition on the device need:2 blocks of padding on DUT1") !=
                  std::string::npos;
    EXPECT_TRUE(posted);
}

// Bad map-table blocks are walked too: with 18 bad user blocks the walk reaches the map-table
// blocks, which must not become replacements.
TEST(AdiHiffs, WalkIntoTheMapTableBlocksReportsTheSocket) {
    // With 1002 and 1003 bad, the copies move to 1004 and 1005, which leaves 1006 to 1023 as
    // replacements. Those 18 blocks are used up by the 18 bad user blocks, and the two bad
    // map-table blocks bring the need to the 20 in the message.
    bench::BlockList bad;
    for (std::uint32_t b = 100; b < 118; ++b) bad.push_back(b);
    bad.push_back(kRba);
    bad.push_back(kRba + 1);
    SchemeUnit u(kAdi, Adi(), AdiSettings());
    u.powerUp({{}, bad, {}, {}});
    ASSERT_FALSE(u.failReports().empty());
    EXPECT_EQ(u.failReports().back().mask, 0x02);
    bool posted = false;
    for (const auto& l : u.eventLog()) posted |= l.find("Reserved block array too small, need:20 blocks on DUT2") != std::string::npos;
    EXPECT_TRUE(posted);
    // The copies' blocks, 1004 and 1005, must not turn up as the target of any logical block up to
    // the last bad user block, 117.
    for (std::uint32_t b : {kRba + 2, kRba + 3})
        for (std::uint32_t l = 0; l < 118; ++l) EXPECT_NE(u.translate(l)[1], b) << l;
}

TEST(AdiHiffs, RefusedSettings) {
    struct Case {
        const char* name;
        Settings settings;
        std::uint32_t imageBlocks;
        const char* message;
    } cases[] = {
        {"nmap wraps the RBA start", AdiSettings(0xFFFFFFF0u), 1024, "RBA area exceeds device size."},
        {"reserve beyond the device", AdiSettings(1010), 1024, "RBA area exceeds device size."},
        {"boot code of 8 blocks", AdiSettings(2, 8), 1024, "BootCode SizeBlock exceeds the boot area."},
        {"image larger", AdiSettings(), 1030, "Image blks exceed device blks"},
        {"image smaller", AdiSettings(), 1000, "Image blks differ from device blks"},
        {"version missing", {{"BootCode SizeBlock", 4}}, 1024, "Missing parameter: HiFFS Version"},
    };
    // The first case guards against 32-bit wrap: 0xFFFFFFF0 + 20 comes out as 4, and a start of
    // 1024 - 4 = 1020 would look valid. The second needs 1010 + 20 = 1030 blocks. An image must
    // match the device's 1024 blocks exactly, and each direction has its own message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = Adi();
        g.imageBlocks = c.imageBlocks;
        const host::HostThrow t = Caught([&] { SchemeUnit u(kAdi, g, c.settings); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.message);
    }
}

TEST(AdiHiffs, SixteenBitPagesExchangeTheirPairsWhenAsked) {
    Geometry g = Adi();
    g.busWidth = 16;
    // On this bus the geometry counts 16-bit words, so 256 + 8 is again a page of 512 + 16 bytes.
    g.mainBytes = 256;
    g.spareBytes = 8;
    for (std::uint32_t param : {1u, 0u}) {
        SCOPED_TRACE(param);
        SchemeUnit u(kAdi, g, AdiSettings(), 0x0F, {},
                     [&](host::HarnessConfig& c) { c.host.sysParams[8] = param; });
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        const Bytes p = u.pageData(kRba, 0).bytes[0];
        // A parameter of 0 asks for the exchange, while 1 leaves the bytes in order.
        const Bytes magic = param != 0 ? Bytes{0x0E, 0xC7, 0xB3, 0x5D} : Bytes{0xC7, 0x0E, 0x5D, 0xB3};
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), magic);
        // The page code is the 16-bit bus's, taken before the exchange.
        Bytes main(p.begin(), p.begin() + 512);
        // Undo the exchange first, since the code was computed over the bytes in their original
        // order.
        if (param == 0)
            for (std::size_t i = 0; i + 1 < main.size(); i += 2) std::swap(main[i], main[i + 1]);
        std::uint8_t ecc[3];
        hiffs::MakeECC(main.data(), ecc, 2);
        // Four bytes are taken for a three-byte code because the exchange works on pairs: the
        // third code byte ends up at 523 when 522 and 523 are swapped.
        Bytes code = {p[520], p[521], p[522], p[523]};
        if (param == 0) std::swap(code[0], code[1]), std::swap(code[2], code[3]);
        EXPECT_EQ(Bytes(code.begin(), code.begin() + 3), Bytes(ecc, ecc + 3));
    }
}

// Four sockets through the algorithm: each socket's map copies hold its own table.
TEST(AdiHiffs, FourSocketJob) {
    bench::SchemeJob job;
    job.schemeId = kAdi;
    job.geometry = Adi();
    job.settings = AdiSettings();
    job.bad = {{}, {100}, {kRba, 500}, {3, kRba + 1}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // These are physical blocks, as b.page reads what was programmed. Socket 2 has 1002 bad, so
    // both copies move up by one; socket 3 has 1003 bad, so only the second copy moves.
    const std::uint32_t map0[4] = {kRba, kRba, kRba + 1, kRba};
    const std::uint32_t map1[4] = {kRba + 1, kRba + 1, kRba + 2, kRba + 2};
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const Bytes p0 = b.page(dut, map0[dut], 0);
        const Bytes p1 = b.page(dut, map1[dut], 0);
        ExpectFrame(p0, 0, 0);
        ExpectFrame(p1, 1, 0);
        // Only the entries are compared, because sequence and checksum differ between the copies.
        EXPECT_EQ(Bytes(p0.begin() + 12, p0.begin() + 492), Bytes(p1.begin() + 12, p1.begin() + 492));
    }
    // holds names the image block found on a physical block, so bad block 100 of socket 1 must be
    // on 1023.
    EXPECT_EQ(b.holds(1, 1023), 100);
    EXPECT_EQ(b.holds(2, 1023), 500);
    EXPECT_EQ(b.holds(3, 4), 3);  // boot block 3 on the next good block
    EXPECT_EQ(Entry(b.page(2, kRba + 1, 0), 21), 500u);
}

// ---- ID 214 ------------------------------------------------------------------------------------

Geometry Td(std::uint32_t maxBad = 20) {
    Geometry g;
    g.maxBad = maxBad;
    return g;
}
constexpr std::uint32_t kR = 1024 - 22;  // R with B = 20
// b is 1024 - 20 = 1004, the first logical block behind the two map blocks.
constexpr std::uint32_t kMap1 = 1003;    // b - 1
constexpr std::uint32_t kMap2 = 1002;    // b - 2

struct Sectors {
    Bytes s1, s2;
};
Sectors SectorsOf(SchemeUnit& u, unsigned s) {
    // Both pages are asked for by logical number, so the result does not depend on where the
    // socket's bad blocks have pushed the map blocks.
    return {u.pageData(kMap1, 0).bytes[s], u.pageData(kMap2, 0).bytes[s]};
}

TEST(TdHiffs, NoBadBlocks) {
    SchemeUnit u(kTd, Td());
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    EXPECT_EQ(u.translate(kMap1)[0], kR + 1);
    EXPECT_EQ(u.translate(kMap2)[0], kR);
    const Sectors x = SectorsOf(u, 0);
    // The sector on the lower block carries sequence 1 and a plain checksum; the one above it
    // carries sequence 0 and a checksum one lower than its sum.
    ExpectFrame(x.s2, 1, 0);
    ExpectFrame(x.s1, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(LE32(x.s1, 508), LE32(x.s2, 508) - 2u);  // one less in the sequence, one less in the sum
    EXPECT_EQ(Entry(x.s2, 0), 0x00FFFFFCu);
    EXPECT_EQ(Entry(x.s2, 1), 0x00FFFFFCu);
    for (std::uint32_t i = 2; i < 22; ++i) EXPECT_EQ(Entry(x.s2, i), 0x00FFFFFFu) << i;
    for (std::uint32_t i = 22; i < 120; ++i) EXPECT_EQ(Entry(x.s2, i), 0xFFFFFFFFu) << i;
    EXPECT_EQ(Bytes(x.s1.begin() + 12, x.s1.begin() + 492), Bytes(x.s2.begin() + 12, x.s2.begin() + 492));
    // Unlike ID 163, no page code is written: the spare bytes stay erased.
    EXPECT_EQ(Bytes(x.s2.begin() + 512, x.s2.end()), Bytes(16, 0xFF));
    bool notice = false;
    for (const auto& l : u.eventLog())
        notice |= l.find("The two sectors(#1003, #1002) of sector table are reserved as 'BBM map blocks'") != std::string::npos;
    EXPECT_TRUE(notice);
}

TEST(TdHiffs, Replacements) {
    struct Case {
        const char* name;
        bench::BlockList bad;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;  // logical -> physical
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    } cases[] = {
        {"two user blocks", {10, 20}, {{10, 1023}, {20, 1022}}, {{21, 10}, {20, 20}}},
        {"bad last block", {10, 1023}, {{10, 1022}}, {{21, 0x00FFFFF9}, {20, 10}}},
        {"bad R", {kR}, {{kMap2, kR + 1}, {kMap1, kR + 2}}, {{0, 0x00FFFFF9}, {1, 0x00FFFFFC}, {2, 0x00FFFFFC}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(kTd, Td());
        ASSERT_FALSE(u.powerUp({{}, c.bad, {}, {}}));
        for (const auto& [l, p] : c.moved) {
            EXPECT_EQ(u.translate(l)[1], p) << l;
            // Socket 0 has no bad blocks, so each number maps to itself there, including the map
            // blocks, 1003 on kR + 1 and 1002 on kR.
            EXPECT_EQ(u.translate(l)[0], l == kMap1 ? kR + 1 : l == kMap2 ? kR : l) << l;
        }
        const Sectors x = SectorsOf(u, 1);
        // Both sectors must hold the same entries. With R bad, entry 0 is marked bad and the two
        // map markers move up to entries 1 and 2.
        for (const auto& [i, v] : c.entries) {
            EXPECT_EQ(Entry(x.s2, i), v) << i;
            EXPECT_EQ(Entry(x.s1, i), v) << i;
        }
    }
}

TEST(TdHiffs, ReservedLogicalBlocksAreNotProgrammed) {
    SchemeUnit u(kTd, Td());
    ASSERT_FALSE(u.powerUp({{10}, {}, {}, {}}));
    // 1004 and 1023 are the ends of the replacement range. They have no data under their own
    // numbers, even on socket 0, where bad block 10 needs a replacement; that data is requested as
    // logical 10.
    for (std::uint32_t l : {1004u, 1023u}) {
        const auto d = u.pageData(l, 0);
        EXPECT_EQ(d.present, (std::array<bool, 4>{false, false, false, false})) << l;
    }
    EXPECT_TRUE(u.pageData(1001, 0).present[0]);
    EXPECT_TRUE(u.pageData(kMap1, 1).present[0]);  // map blocks' other pages from the image
}

TEST(TdHiffs, MaximumBadBlocks) {
    {
        // The table has to fit one map page: 118 bad blocks and the two map blocks fill its 120
        // entries, and 119 would need 121.
        SchemeUnit u(kTd, Td(118));
        EXPECT_FALSE(u.powerUp({{}, {}, {}, {}}));
    }
    const host::HostThrow t = Caught([&] { SchemeUnit u(kTd, Td(119)); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "Too many bad block allowed");
}

TEST(TdHiffs, FourSocketJob) {
    bench::SchemeJob job;
    job.schemeId = kTd;
    job.geometry = Td();
    job.bad = {{}, {10, 20}, {kR}, {1023, 30}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.holds(1, 1023), 10);
    EXPECT_EQ(b.holds(1, 1022), 20);
    EXPECT_EQ(b.holds(3, 1022), 30);
    // Physical block of the sector with sequence 1. Only socket 2, with R bad, starts one higher;
    // in all four sockets the other sector is on the next block.
    const std::uint32_t map2[4] = {kR, kR, kR + 1, kR};
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const Bytes s2 = b.page(dut, map2[dut], 0);
        const Bytes s1 = b.page(dut, map2[dut] + 1, 0);
        ExpectFrame(s2, 1, 0);
        ExpectFrame(s1, 0, 0, 0xFFFFFFFFu);
    }
    // Block 1023 of socket 3 is bad, so entry 21 carries the bad marker and block 30 moves to
    // 1022, recorded in entry 20.
    EXPECT_EQ(Entry(b.page(3, kR, 0), 21), 0x00FFFFF9u);
    EXPECT_EQ(Entry(b.page(3, kR, 0), 20), 30u);
}

}  // namespace
