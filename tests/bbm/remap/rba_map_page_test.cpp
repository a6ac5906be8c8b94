// The reserved-block-area map-page schemes: "RBALGE25" (275), "RBALGE22" (280), "RBALGE14"
// (277), "BCM Rererved Style" (193) and "HYUNDAI" (218). The replacement walk of each, the
// block maps, the map page layouts A, B and C byte for byte with their spare codes, the table
// blocks, and the refusals and socket reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "bbm/codes/RbaSectorCodes.h"
#include "bbm/remap/RbaMapPage.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using bench::SocketLists;
using Bytes = std::vector<std::uint8_t>;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Defaults give the smallest page used here, one 512-byte sector with 16 spare bytes. imageBlocks
// equals blocks, so the image covers the whole device; ImageLarger changes that for the refusal
// rows. Both sizes are passed on as given and count words, not bytes, once busWidth is set to 16.
Geometry Device(std::uint32_t blocks, std::uint32_t main = 512, std::uint32_t spare = 16,
                std::uint32_t maxBad = 64) {
    Geometry g;
    g.blocks = blocks;
    g.imageBlocks = blocks;
    g.mainBytes = main;
    g.spareBytes = spare;
    g.maxBad = maxBad;
    return g;
}

// The cast is unchecked, so the unit must have been built with an id whose manager is a
// BBMgr_RbaMapPage.
BBMgr_RbaMapPage* Rba(SchemeUnit& u) { return static_cast<BBMgr_RbaMapPage*>(u.get()); }

// Matches a substring, so a caller can give just the part of a line that matters. A text ending in
// a space and newline also pins the end of that message.
bool Logged(const std::vector<std::string>& log, const std::string& part) {
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Sockets (DUT indexes) reported failed at read.
std::vector<unsigned> FailedDuts(const std::vector<host::FailReport>& reports) {
    // One entry is added for each set mask bit of each report, in report order and without
    // merging. A socket reported twice therefore appears twice, which the block 0 test of 275
    // relies on.
    std::vector<unsigned> duts;
    for (const host::FailReport& r : reports)
        for (unsigned d = 0; d < 4; ++d)
            if (r.mask & (1u << d)) duts.push_back(d);
    return duts;
}

// Most significant byte first: the shifts are 24, 16, 8 and 0, so 0x8192A5A7 is stored as 81 92 A5
// A7. The four bytes must already exist in b.
void Be32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Layout A main area, as the target's driver reads it.
Bytes MainA(std::uint32_t mainBytes, std::uint32_t marker, std::uint32_t count,
            std::uint32_t redirect, const Pairs& pairs) {
    // The zero fill is part of the expected layout, since everything after the last pair must read
    // 0x00. Pair 0 takes bytes 12 to 19 and pair 1 bytes 20 to 27, so a 512-byte main area has
    // room for 62 pairs; the length isn't checked here.
    Bytes m(mainBytes, 0x00);
    Be32(m, 0, marker);
    Be32(m, 4, count);
    Be32(m, 8, redirect);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        Be32(m, 12 + 8 * i, pairs[i].first);
        Be32(m, 16 + 8 * i, pairs[i].second);
    }
    return m;
}

// main, then the spare area 0xFF with a sector code per 512 bytes.
enum class Code { Bch14, Bch13 };
// Each sector owns 16 spare bytes: bytes 0 to 8 stay 0xFF and the code starts at byte 9. With 2048
// + 64 bytes, the code of sector 3 starts at 2048 + 48 + 9 = 2105. The Bch14 call is also given
// the sector's spare bytes, so the 0xFF fill has to come before the loop.
Bytes WithSpare(const Bytes& main, std::uint32_t spareBytes, Code code) {
    Bytes page = main;
    page.resize(main.size() + spareBytes, 0xFF);
    // Taken after the resize, which may move the buffer; a pointer from before it could dangle.
    std::uint8_t* spare = page.data() + main.size();
    for (std::size_t i = 0; i < main.size() / 512; ++i) {
        if (code == Code::Bch14)
            codes::RbaBch14Sector(page.data() + 512 * i, spare + 16 * i, spare + 16 * i + 9);
        else
            codes::RbaBch13Sector(page.data() + 512 * i, spare + 16 * i + 9);
    }
    return page;
}

// at + n must not pass the end of b, because the iterators are not checked.
Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

// Spaces go between bytes only, so n bytes give 3n - 1 characters. Six bytes make 17, the length
// cut out by substr in the second-sector test of 277.
std::string Hex(const Bytes& b) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += d[b[i] >> 4];
        s += d[b[i] & 15];
    }
    return s;
}

// ---- registrations ------------------------------------------------------------------------

TEST(RbaMapPage, Registrations) {
    // The path strings here are the same ones the refusal rows expect as the file of a thrown
    // error.
    EXPECT_TRUE(bench::Registered(275, "RBALGE25", "..\\BBMgr_RBA_LGE25"));
    EXPECT_TRUE(bench::Registered(280, "RBALGE22", "..\\BBMgr_RBA_LGE22"));
    EXPECT_TRUE(bench::Registered(277, "RBALGE14", "..\\BBMgr_RBA_LGE14"));
    EXPECT_TRUE(bench::Registered(193, "BCM Rererved Style", "..\\BBMgr_RBA4BCM"));
    EXPECT_TRUE(bench::Registered(218, "HYUNDAI", "..\\BBMgr_HyundaiTelecom"));
}

// ---- 275 and 280 --------------------------------------------------------------------------

constexpr std::uint32_t kMarkerA = 0x8192A5A7;

// Four sockets of a 2048-block device through the whole job. R = 1984, T1 = 1976.
//   DUT 0: nothing bad: count 0, next candidate 2047, tables on 1976 and 1983.
//   DUT 1: 5 and the top block: 2047 passed over and counted, 5 -> 2046.
//   DUT 2: 100, T1 and a reserve block: 100 -> 2047, T1 -> 2046 (a pair, not counted), copy 1
//          on 1977; 2040 keeps its number and is no pair.
//   DUT 3: 7, R - 1 and the two top blocks: 7 -> 2045, 1983 -> 2044, copy 2 down to 1982.
TEST(RbaLge25, FourSocketsMapPagesAndPlacement) {
    bench::SchemeJob job;
    job.schemeId = 275;
    job.geometry = Device(2048);
    job.bad = {{}, {5, 2047}, {100, 1976, 2040}, {7, 1983, 2046, 2047}};
    bench::SchemeBench b(job);
    // A failed run would make every later page and map comparison meaningless, so the test stops
    // here and prints the harness's last message.
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_TRUE(b.failReports().empty());
    EXPECT_TRUE(b.eventLogContains("Device Total Blocks=2048, Reserved Area Blocks = 64"));
    EXPECT_TRUE(b.eventLogContains("User Block Start=0"));
    // 1976 user blocks plus the two table copies, which are programmed as logical blocks 1976 and
    // 1977.
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 1978u);

    struct Want {
        std::uint32_t count, redirect, copy1, copy2;
        Pairs pairs;
    };
    // The count is not the number of pairs. DUT 3 has two pairs but a count of 3: block 7 plus the
    // passed-over 2047 and 2046, while 1983 lies in the table area and is listed uncounted. The
    // redirect is the next candidate after the last one used or passed over, here 2043.
    const Want want[4] = {
        {0, 2047, 1976, 1983, {}},
        {2, 2045, 1976, 1983, {{5, 2046}}},
        {1, 2045, 1977, 1983, {{100, 2047}, {1976, 2046}}},
        {3, 2043, 1976, 1982, {{7, 2045}, {1983, 2044}}},
    };
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        const Want& w = want[d];
        const Bytes page = WithSpare(MainA(512, kMarkerA, w.count, w.redirect, w.pairs), 16, Code::Bch14);
        // Both copies must be identical, even on a socket where one of them has moved. Page 1
        // carries zero data with a valid code and is not left erased.
        for (std::uint32_t copy : {w.copy1, w.copy2}) {
            EXPECT_EQ(b.page(d, copy, 0), page) << "map page in block " << copy;
            EXPECT_EQ(b.page(d, copy, 1), WithSpare(Bytes(512, 0x00), 16, Code::Bch14))
                << "blank page in block " << copy;
        }
        const std::vector<std::uint32_t> map = b.map(d);
        EXPECT_EQ(map[1976], w.copy1);
        EXPECT_EQ(map[1977], w.copy2);
        // Pairs from 1976 up are skipped because the table copies own those map entries. On DUT 2
        // the page lists 1976 -> 2046, yet map[1976] is 1977, where copy 1 went.
        for (const auto& [bad, repl] : w.pairs) {
            if (bad >= 1976) continue;
            EXPECT_EQ(map[bad], repl);
            EXPECT_EQ(b.holds(d, repl), static_cast<int>(bad));
        }
        // Good user blocks keep their numbers; 1975 is the last one before the table area.
        EXPECT_EQ(b.holds(d, 1000), 1000);
        EXPECT_EQ(b.holds(d, 1975), 1975);
    }
}

// Four sectors per page check that the code is repeated at a 16-byte step in the spare. The blank
// sectors hold the same zero data, so all four must show the same seven code bytes.
TEST(RbaLge25, BlankSectorCodeOnLargePages) {
    SchemeUnit u(275, Device(2048, 2048, 64));
    ASSERT_FALSE(u.powerUp({}));
    const SchemeUnit::PageData blank = u.pageData(1977, 1);
    // The blank page is the same on every socket and can be sent as common data. The map page
    // depends on each socket's bad blocks and must be supplied per DUT, even when no socket has
    // one.
    EXPECT_EQ(blank.mode, BadBlockMgr::DATA_COMMON);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(Hex(Slice(blank.bytes[0], 2048 + 16 * i, 9)), Hex(Bytes(9, 0xFF)));
        EXPECT_EQ(Hex(Slice(blank.bytes[0], 2048 + 16 * i + 9, 7)), "EE 94 23 4B A3 78 19")
            << "sector " << i;
    }
    const SchemeUnit::PageData map = u.pageData(1976, 0);
    EXPECT_EQ(map.mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_EQ(map.bytes[2], WithSpare(MainA(2048, kMarkerA, 0, 2047, {}), 64, Code::Bch14));
    EXPECT_EQ(u.pageData(1000, 0).mode, BadBlockMgr::DATA_COMMON);
}

// Here R is 4096 - 128 = 3968 and T1 is 3952, so the count is 3952 + 2 = 3954, and logical 3953
// goes to R - 1 = 3967.
TEST(RbaLge25, LgE22Constants) {
    SchemeUnit u(280, Device(4096));
    EXPECT_TRUE(Logged(u.eventLog(), "Device Total Blocks=4096, Reserved Area Blocks = 128"));
    ASSERT_FALSE(u.powerUp({{}, {4095, 10}, {}, {}}));
    EXPECT_EQ(u->NumBlocksProgGet(), 3954u);
    EXPECT_EQ(u.translate(3952)[0], 3952u);
    EXPECT_EQ(u.translate(3953)[0], 3967u);
    EXPECT_EQ(u.translate(10)[1], 4094u);
    EXPECT_EQ(u.translate(4095)[1], 4095u) << "a listed reserve block keeps its number";
    const BBMgr_RbaMapPage* r = Rba(u);
    // On socket index 1, block 4095 is passed over and counted, then 10 takes 4094 and is counted
    // too. That makes 2, with 4093 as the next candidate.
    EXPECT_EQ(r->m_stBadBlkInfo[1].dwBadBlkCnt, 2u);
    EXPECT_EQ(r->m_stBadBlkInfo[1].dwReDirectBlkIdx, 4093u);
}

// A second power-up with fewer bad blocks rebuilds the page from its cleared state.
TEST(RbaLge25, SecondPowerUpLeavesNoPairOfTheFirst) {
    // The first power-up writes three pairs: 3 -> 2047, 4 -> 2046 and 5 -> 2045. The second must
    // write 4 -> 2047 as pair 0 and leave bytes 20 to 35, where pairs 1 and 2 stood, at zero. The
    // block map must likewise return 3 and 5 to their own numbers.
    SchemeUnit u(275, Device(2048));
    ASSERT_FALSE(u.powerUp({{3, 4, 5}, {}, {}, {}}));
    ASSERT_FALSE(u.powerUp({{4}, {}, {}, {}}));
    EXPECT_EQ(u.pageData(1976, 0).bytes[0],
              WithSpare(MainA(512, kMarkerA, 1, 2046, {{4, 2047}}), 16, Code::Bch14));
    EXPECT_EQ(u.translate(3)[0], 3u);
    EXPECT_EQ(u.translate(5)[0], 5u);
}

// Messages number the sockets from the other end: the printed number is 4 minus the index, so
// index 1 appears as Skt3 and DUT3. Two different messages are expected, and the two reports both
// name index 1.
TEST(RbaLge25, BlockZeroBadIsReportedTwice) {
    SchemeUnit u(275, Device(2048), {}, 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{}, {0}, {}, {}});
    EXPECT_TRUE(Logged(u.eventLog(), "Block 0 is bad on Skt3"));
    EXPECT_TRUE(Logged(u.eventLog(), "0 block is bad block on DUT3 \n"));
    EXPECT_EQ(FailedDuts(u.failReports()), (std::vector<unsigned>{1, 1}));
}

// One refusal row. An empty bad list ends the case after construction; otherwise the refusal is
// expected from the power-up.
struct Refusal {
    const char* name;
    std::uint32_t id;
    Geometry geometry;
    SocketLists bad;  // empty: refused at Initialize
    // Zero means that the line number is not compared.
    std::uint16_t line;
    const char* file;
    const char* msg;
};

class RbaRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(RbaRefusal, GivesItsMessage) {
    const Refusal& c = GetParam();
    // Construction and power-up share one lambda, so the same body serves the rows refused at
    // either stage.
    const host::HostThrow t = bench::Caught([&] {
        SchemeUnit u(c.id, c.geometry);
        if (!c.bad.empty()) u.powerUp(c.bad);
    });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, c.msg);
    EXPECT_EQ(t.file, c.file);
    if (c.line != 0) {
        EXPECT_EQ(t.line, c.line);
    }
}

// Takes its argument by value and changes the copy. One block too many is the smallest excess.
Geometry ImageLarger(Geometry g) {
    g.imageBlocks = g.blocks + 1;
    return g;
}

// Boundaries are chosen on purpose. A device of 1984 blocks ends exactly where the reserve of 275
// would start and is already refused. For the page sizes, 2048 main bytes need 4 * 16 = 64 spare
// bytes, and layout B needs 2 * 528 = 1056 bytes where 1024 + 16 gives 1040. In the 280 collision,
// 3966 is the only good block from 3952 to 3967, so both copies would land on it.
const Refusal kRefusals[] = {
    {"lge25AtTheRbaStart", 275, Device(1984), {}, 312, "..\\BBMgr_RBA_LGE25",
     "RBA area exceeds device size."},
    {"lge25Smaller", 275, Device(1024), {}, 312, "..\\BBMgr_RBA_LGE25",
     "RBA area exceeds device size."},
    {"lge22Smaller", 280, Device(3968), {}, 267, "..\\BBMgr_RBA_LGE22",
     "RBA area exceeds device size."},
    {"lge14Smaller", 277, Device(960), {}, 349, "..\\BBMgr_RBA_LGE14",
     "RBA area exceeds device size."},
    {"lge25Image", 275, ImageLarger(Device(2048)), {}, 306, "..\\BBMgr_RBA_LGE25",
     "Image blks exceed device blks"},
    {"bcmImage", 193, ImageLarger(Device(2048)), {}, 283, "..\\BBMgr_RBA4BCM",
     "Image blks exceed device blks"},
    {"hyundaiImage", 218, ImageLarger(Device(2048)), {}, 256, "..\\BBMgr_HyundaiTelecom",
     "Image blks exceed device blks"},
    {"hyundaiOtherSize", 218, Device(3000), {}, 0, "..\\BBMgr_HyundaiTelecom",
     "Device size not supported: 1024, 2048 or 4096 blocks."},
    {"lge25SpareTooSmall", 275, Device(2048, 2048, 32), {}, 0, "..\\BBMgr_RBA_LGE25",
     "Page too small for the map page ECC."},
    {"lge14PageTooSmall", 277, Device(1024, 1024, 16), {}, 0, "..\\BBMgr_RBA_LGE14",
     "Page too small for the map page ECC."},
    // T1 .. R - 2 all bad: no block for copy 1.
    {"lge25NoCopy1", 275, Device(2048),
     {{1976, 1977, 1978, 1979, 1980, 1981, 1982}, {}, {}, {}}, 615, "..\\BBMgr_RBA_LGE25", "."},
    // Only 1982 good below R - 1, which is bad: both copies on one block.
    {"lge25Collision", 275, Device(2048),
     {{}, {1976, 1977, 1978, 1979, 1980, 1981, 1983}, {}, {}}, 615, "..\\BBMgr_RBA_LGE25", "."},
    // RBALGE22 names RBALGE25's file in this error.
    {"lge22Collision", 280, Device(4096),
     {{}, {}, {}, {3952, 3953, 3954, 3955, 3956, 3957, 3958, 3959, 3960, 3961, 3962, 3963, 3964,
                 3965, 3967}}, 615, "..\\BBMgr_RBA_LGE25", "."},
};

// The row name becomes part of the test name, so it must be unique and made of characters gtest
// accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, RbaRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- 277 ----------------------------------------------------------------------------------

constexpr std::uint32_t kMarkerB = 0x8192A5A6;

// Layout B content: little-endian fields, content byte n at 528 (n / 512) + n % 512.
Bytes PageB(std::uint32_t pageBytes, std::uint32_t sectors, std::uint32_t count,
            std::uint32_t redirect, const Pairs& pairs) {
    // The content is first built as one continuous run and spread over the sectors afterwards, so
    // a pair may be split across two sectors without special handling.
    Bytes content(12 + 8 * pairs.size(), 0);
    auto le = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) content[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    le(0, kMarkerB);
    le(4, count);
    le(8, redirect);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        le(12 + 8 * i, pairs[i].first);
        le(16 + 8 * i, pairs[i].second);
    }
    Bytes page(pageBytes, 0x00);
    // The order matters: the spare parts are set to 0xFF, then the content is laid in, and the
    // sector codes come last because they are computed from the finished sector. pageBytes must be
    // at least 528 * sectors.
    for (std::uint32_t i = 0; i < sectors; ++i) std::memset(&page[528 * i + 512], 0xFF, 16);
    // Content byte 511 goes to page byte 511, but byte 512 goes to 528, past the first sector's 16
    // spare bytes.
    for (std::size_t n = 0; n < content.size(); ++n) page[528 * (n / 512) + n % 512] = content[n];
    for (std::uint32_t i = 0; i < sectors; ++i) codes::RbaRs10Sector(&page[528 * i]);
    return page;
}

TEST(RbaLge14, NoBadBlockMapAndBlankPages) {
    bench::SchemeJob job;
    job.schemeId = 277;
    job.geometry = Device(1024, 2048, 64);
    job.bad = {{}, {}, {}, {}};
    job.settings["Check BB Marker In DataFile"] = 0;  // the sectors' data cover the mark byte
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // Physical block 1 is left out, so the 960 logical blocks occupy physical block 0 and blocks 2
    // to 960. The last of them lands on the first reserve block.
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 960u);
    for (unsigned d = 0; d < 4; ++d) {
        const std::vector<std::uint32_t> map = b.map(d);
        EXPECT_EQ(map[0], 0u);
        // ASSERT stops at the first wrong entry instead of printing hundreds of follow-up
        // failures.
        for (std::uint32_t n = 1; n < 960; ++n) ASSERT_EQ(map[n], n + 1) << n;
        EXPECT_EQ(b.page(d, 0, 0), PageB(2112, 4, 0, 1023, {}));
        EXPECT_TRUE(b.blockErased(d, 1));
        EXPECT_EQ(b.holds(d, 960), 959);
    }
    // Data and spare alternate in this layout, so each sector is read at a step of 528. The spare
    // part is six 0xFF bytes followed by ten code bytes.
    const Bytes blank = b.page(0, 0, 1);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(Hex(Slice(blank, 528 * i, 512)), Hex(Bytes(512, 0x00)));
        EXPECT_EQ(Hex(Slice(blank, 528 * i + 512, 16)),
                  "FF FF FF FF FF FF 83 5D 1B FB F9 E3 C5 0A D1 CA");
    }
}

// 63 pairs: content of 12 + 8 * 64 bytes runs past the first sector's data into the second
// sector's data part, after that sector's 16 spare bytes. A bad top block is passed over and
// counted.
TEST(RbaLge14, ContentContinuesInTheSecondSector) {
    // Block 1087 is passed over, so blocks 2 to 64 take 1086 down to 1024 and j ends at 1023, the
    // expected redirect. The count is 63 + 1 = 64.
    SchemeUnit u(277, Device(1088, 2048, 64, 128));
    std::vector<std::uint32_t> bad;
    for (std::uint32_t b = 2; b <= 64; ++b) bad.push_back(b);
    bad.push_back(1087);
    ASSERT_FALSE(u.powerUp({bad, {}, {}, {}}));
    Pairs pairs;
    std::uint32_t j = 1086;
    for (std::uint32_t b = 2; b <= 64; ++b) pairs.push_back({b, j--});
    const Bytes page = u.pageData(0, 0).bytes[0];
    EXPECT_EQ(page, PageB(2112, 4, 64, j, pairs));
    // Pair 62 starts at content byte 12 + 8 * 62 = 508. Its bad block 64 fills bytes 508 to 511,
    // and the replacement starts at content byte 512, which is page byte 528. The four bytes
    // before it are pair 61's replacement, 1025.
    EXPECT_EQ(Hex(Slice(page, 504, 8)), "01 04 00 00 40 00 00 00") << "pair 62 starts in sector 0";
    EXPECT_EQ(Hex(Slice(page, 512, 16)).substr(0, 17), "FF FF FF FF FF FF");
    EXPECT_EQ(Hex(Slice(page, 528, 4)), "00 04 00 00") << "its replacement, 1024, in sector 1";
    EXPECT_EQ(u.translate(1)[0], 1086u);  // logical 1 on physical 2, bad
    // The logical number is first shifted by one and then replaced: logical 3 is physical 4, the
    // third bad block, which got 1084. Logical 64 is physical 65, which is good and stays.
    EXPECT_EQ(u.translate(3)[0], 1084u);
    EXPECT_EQ(u.translate(64)[0], 65u);
    EXPECT_TRUE(u.failReports().empty());
}

// A 512 + 16 page has one sector. 62 pairs need 508 bytes and fit; 63 need 516 and do not. The 63
// replacements run from 1023 to 961, so block 960 stays free and the overflow is the sole report.
TEST(RbaLge14, ContentBeyondTheSectorsFailsTheSocket) {
    SchemeUnit u(277, Device(1024, 512, 16));
    std::vector<std::uint32_t> bad;
    for (std::uint32_t b = 2; b <= 64; ++b) bad.push_back(b);
    // powerUp returns false although a socket fails; the failure shows in the log and the reports.
    ASSERT_FALSE(u.powerUp({{}, {}, bad, {}}));
    EXPECT_TRUE(Logged(u.eventLog(), "Bad block map page overflow: 63 bad blocks on DUT2 \n"));
    EXPECT_EQ(FailedDuts(u.failReports()), (std::vector<unsigned>{2}));
}

// Logical 959 lands on 960, the first reserve block: a socket where it is bad or was handed out
// as a replacement is reported.
TEST(RbaLge14, FirstReserveBlockTakenFailsTheSocket) {
    SchemeUnit u(277, Device(1024, 2048, 64));
    std::vector<std::uint32_t> full;
    for (std::uint32_t b = 2; b <= 65; ++b) full.push_back(b);  // 64 replacements: 1023 .. 960
    // Index 0 has 960 itself bad, and index 2 uses it up as its 64th replacement. Index 3 has one
    // ordinary bad block and serves as the control: it must not be reported, and its logical 959
    // still reaches 960.
    ASSERT_FALSE(u.powerUp({{960}, {}, full, {5}}));
    EXPECT_TRUE(Logged(u.eventLog(), "Block 960 is bad or a replacement on DUT4 \n"));
    EXPECT_TRUE(Logged(u.eventLog(), "Block 960 is bad or a replacement on DUT2 \n"));
    EXPECT_EQ(FailedDuts(u.failReports()), (std::vector<unsigned>{0, 2}));
    EXPECT_EQ(u.translate(959)[3], 960u);
}

// Every host allocation is checked: the maps and map pages, and the blank page with its message.
TEST(RbaLge14, RefusedAllocationsEndTheOperation) {
    // A first, undisturbed construction counts the allocations. The failing call is then chosen
    // from the end, so allocations made earlier can change in number without breaking the cases.
    std::uint32_t calls = 0;
    {
        SchemeUnit u(277, Device(1024, 2048, 64));
        calls = u.host().mallocCalls();
    }
    struct Case {
        std::uint32_t call;  // counted back from the last
        const char* msg;
    };
    // 0 is the last allocation, the blank page; 1 is the one before it, a map page; 8 reaches back
    // to a block map.
    for (const Case& c : {Case{8, "No enough space for malloc dwBlockMap."},
                          Case{1, "No enough space for malloc map page."},
                          Case{0, "No enough space for malloc m_PBankpage."}}) {
        const host::HostThrow t = bench::Caught([&] {
            SchemeUnit u(277, Device(1024, 2048, 64), {}, 0x0F, {},
                         [&](host::HarnessConfig& h) { h.host.mallocFailCalls = {calls - c.call}; });
        });
        EXPECT_EQ(t.code, 553u) << c.msg;
        EXPECT_EQ(t.msg, c.msg);
        EXPECT_EQ(t.file, "..\\BBMgr_RBA_LGE14");
    }
}

// Unlike 275, this scheme gives just the walk's message, so index 0, printed as DUT4, is reported
// once.
TEST(RbaLge14, BlockZeroBadIsReportedOnceInTheWalk) {
    SchemeUnit u(277, Device(1024, 2048, 64), {}, 0x0F,
                 {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    EXPECT_FALSE(u.powerUp({{0}, {}, {}, {}}));
    EXPECT_FALSE(Logged(u.eventLog(), "Block 0 is bad"));
    EXPECT_TRUE(Logged(u.eventLog(), "0 block is bad block on DUT4 \n"));
    EXPECT_EQ(FailedDuts(u.failReports()), (std::vector<unsigned>{0}));
}

// ---- 193 ----------------------------------------------------------------------------------

TEST(RbaBcm, AreasOfTheDeviceSizes) {
    struct Case {
        std::uint32_t blocks, main, r, t1, t2;
    };
    // R leaves out the top 1/32 of the device: 4096 - 128 = 3968 and 2048 - 64 = 1984. T2 is R -
    // 1. T1 is R - 32, except with 4096-byte pages, where it is R - 16 = 3952.
    const Case cases[] = {{4096, 2048, 3968, 3936, 3967},
                          {4096, 4096, 3968, 3952, 3967},
                          {2048, 512, 1984, 1952, 1983}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocks) + " blocks of " + std::to_string(c.main));
        SchemeUnit u(193, Device(c.blocks, c.main, c.main / 32));
        const BBMgr_RbaMapPage* r = Rba(u);
        EXPECT_EQ(r->m_usRBAStart, c.r);
        EXPECT_EQ(r->m_tableBlk[0], c.t1);
        EXPECT_EQ(r->m_tableBlk[1], c.t2);
        EXPECT_EQ(u->NumBlocksProgGet(), c.r + 2);
        EXPECT_TRUE(Logged(u.eventLog(), "Device Total Blocks=" + std::to_string(c.blocks) +
                                             ", Reserved Area Blocks"));
    }
}

// 4096 blocks: reserve 3969 .. 4095 taken from the top, a bad top block passed over and counted;
// the map page in page 0 of T1 and T2, their other pages the image's.
TEST(RbaBcm, FourSocketsWalkTablesAndPage) {
    bench::SchemeJob job;
    job.schemeId = 193;
    job.geometry = Device(4096, 2048, 64, 128);
    job.bad = {{}, {20, 4095}, {12, 4000}, {40}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_TRUE(b.failReports().empty());
    struct Want {
        std::uint32_t count, redirect, copy1, copy2;
        Pairs pairs;
    };
    // Index 1 passes over 4095, so 20 gets 4094 and the count is 2. On index 2 the bad reserve
    // block 4000 lies far below the one candidate used, so the walk never meets it and the count
    // stays 1.
    const Want want[4] = {
        {0, 4095, 3936, 3967, {}},
        {2, 4093, 3936, 3967, {{20, 4094}}},
        {1, 4094, 3936, 3967, {{12, 4095}}},
        {1, 4094, 3936, 3967, {{40, 4095}}},
    };
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        const Want& w = want[d];
        const Bytes page = WithSpare(MainA(2048, kMarkerA, w.count, w.redirect, w.pairs), 64, Code::Bch13);
        EXPECT_EQ(b.page(d, w.copy1, 0), page);
        EXPECT_EQ(b.page(d, w.copy2, 0), page);
        EXPECT_EQ(b.page(d, w.copy1, 1), b.imagePage(3936, 1)) << "image pages in table blocks";
        const std::vector<std::uint32_t> map = b.map(d);
        EXPECT_EQ(map[3936], w.copy1);
        EXPECT_EQ(map[3967], w.copy2);
        for (const auto& [bad, repl] : w.pairs) EXPECT_EQ(b.holds(d, repl), static_cast<int>(bad));
    }
    const Bytes page = b.page(0, 3936, 0);
    // The page of socket 0 has no pairs, so its second sector is all zero; its code starts at byte
    // 9 of the second 16-byte spare group.
    EXPECT_EQ(Hex(Slice(page, 2048 + 16 + 9, 7)), "09 2F 23 D9 17 CE F6") << "zero sector";
}

// T1 bad moves copy 1 up, T2 bad moves copy 2 down (T1 keeps its walk replacement only until
// the copy takes its map entry); a bad block between them keeps its number, not block 0.
TEST(RbaBcm, TableCopiesMoveOffBadTableBlocks) {
    // On index 0, copy 1 steps up from 3936 to 3937. On index 1, copy 2 steps down from 3967 past
    // the bad 3966 to 3965. Block 3950 lies between the tables and is left alone.
    SchemeUnit u(193, Device(4096, 2048, 64, 128));
    ASSERT_FALSE(u.powerUp({{3936, 4095}, {3966, 3967}, {3950}, {}}));
    EXPECT_EQ(u.translate(3936)[0], 3937u);
    EXPECT_EQ(u.translate(3967)[0], 3967u);
    EXPECT_EQ(u.translate(3936)[1], 3936u);
    EXPECT_EQ(u.translate(3967)[1], 3965u);
    EXPECT_EQ(u.translate(3950)[2], 3950u);
    const BBMgr_RbaMapPage* r = Rba(u);
    EXPECT_EQ(r->m_stBadBlkInfo[0].dwBadBlkCnt, 2u);  // 4095 passed over, T1 given 4094
    EXPECT_EQ(r->m_stBadBlkInfo[0].dwReDirectBlkIdx, 4093u);
    // The bad T1 is counted but not listed, so the page has a count of 2 and no pairs. Layout A
    // under 275 treats a bad T1 the other way round: listed but not counted.
    EXPECT_EQ(u.pageData(3936, 0).bytes[0],
              WithSpare(MainA(2048, kMarkerA, 2, 4093, {}), 64, Code::Bch13));
    EXPECT_TRUE(u.failReports().empty());
}

// 1024 blocks: reserve 993 .. 1023 (31 blocks) for 32 bad blocks: the last one is reported
// and keeps its own block; the page lists only the placed ones.
TEST(RbaBcm, ReserveRunsOut) {
    // R is 1024 - 32 = 992. Blocks 100 to 130 take 1023 down to 993, which leaves nothing for 131.
    // The page then shows a count of 31 and the redirect 992, one below the last reserve block.
    SchemeUnit u(193, Device(1024, 512, 16, 32));
    std::vector<std::uint32_t> bad;
    for (std::uint32_t b = 100; b < 132; ++b) bad.push_back(b);
    ASSERT_FALSE(u.powerUp({{}, bad, {}, {}}));
    EXPECT_TRUE(Logged(u.eventLog(), "Not enough reserved blocks for bad block 131 on DUT3 \n"));
    EXPECT_EQ(FailedDuts(u.failReports()), (std::vector<unsigned>{1}));
    EXPECT_EQ(u.translate(130)[1], 993u);
    EXPECT_EQ(u.translate(131)[1], 131u);
    Pairs pairs;
    for (std::uint32_t b = 100; b < 131; ++b) pairs.push_back({b, 1023 - (b - 100)});
    EXPECT_EQ(u.pageData(960, 0).bytes[1],
              WithSpare(MainA(512, kMarkerA, 31, 992, pairs), 16, Code::Bch13));
}

// All 32 blocks from T1 to T2 are bad, so neither the upward nor the downward search finds a home.
// Each copy is reported with its own table block, and both map entries keep their numbers.
TEST(RbaBcm, NoGoodTableBlockIsReportedWithBothValues) {
    SchemeUnit u(193, Device(1024, 512, 16, 32));
    std::vector<std::uint32_t> area;
    for (std::uint32_t b = 960; b <= 991; ++b) area.push_back(b);
    ASSERT_FALSE(u.powerUp({area, {}, {}, {}}));
    EXPECT_TRUE(Logged(u.eventLog(), "Not enough blocks for bad block table area 960 on DUT4 \n"));
    EXPECT_TRUE(Logged(u.eventLog(), "Not enough blocks for bad block table area 991 on DUT4 \n"));
    EXPECT_EQ(u.translate(960)[0], 960u);
    EXPECT_EQ(u.translate(991)[0], 991u);
}

// Below 1024 blocks there is no reserve and the counted blocks run past the device (R + 2): the
// job still programs the table pages and stops at the device's end.
TEST(RbaBcm, SmallDeviceJob) {
    bench::SchemeJob job;
    job.schemeId = 193;
    job.geometry = Device(512);
    job.bad = {{}, {}, {}, {}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // With no reserve, R is the device size, so the tables sit at 512 - 32 = 480 and 511, and the
    // count is 512 + 2 = 514.
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 514u);
    for (std::uint32_t t : {480u, 511u})
        EXPECT_EQ(b.page(1, t, 0), WithSpare(MainA(512, kMarkerA, 0, 511, {}), 16, Code::Bch13));
    EXPECT_EQ(b.holds(1, 479), 479);
}

// The allowed number of bad blocks is 0 here, despite the 64 in the geometry, so a single bad
// block is already too many.
TEST(RbaBcm, SmallDeviceHasNoReserve) {
    SchemeUnit u(193, Device(512), {}, 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    EXPECT_EQ(Rba(u)->m_usRBAStart, 512u);
    EXPECT_EQ(u->m_blk_bad_max, 0u);
    u.powerUp({{}, {7}, {}, {}});
    EXPECT_TRUE(Logged(u.eventLog(), "To many bad blocks on Skt3"));
}

// ---- 218 ----------------------------------------------------------------------------------

Bytes PageC(std::uint32_t mainBytes, std::uint32_t spareBytes, std::uint32_t count,
            const Pairs& pairs) {
    // Layout C is filled with 0xFF, not zero, so the area after the last pair looks erased. Its
    // fields are 16 bits wide, low byte first: the pair 3 -> 1020 is stored as 03 00 FC 03.
    Bytes p(mainBytes + spareBytes, 0xFF);
    p[0] = 0x81;
    p[1] = 0x7E;
    auto le = [&](std::size_t at, std::uint32_t v) {
        p[at] = static_cast<std::uint8_t>(v);
        p[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    le(2, count);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        le(4 + 4 * i, pairs[i].first);
        le(6 + 4 * i, pairs[i].second);
    }
    // The code goes in last, because it is computed from the finished main area. It starts at
    // spare byte 6 and takes three bytes, so a spare area shorter than 9 bytes gets none.
    if (spareBytes >= 9) codes::EccGen_S(p.data(), p.data() + mainBytes + 6);
    return p;
}

// 1024 blocks: R 1002, reserve 1021 down to 1003, tables on 1022 and 1023. A bad reserve block
// is passed over, counted, and listed with replacement 0 as the target's page has it.
TEST(RbaHyundai, FourSocketsWalkTablesAndPage) {
    bench::SchemeJob job;
    job.schemeId = 218;
    job.geometry = Device(1024, 2048, 64, 20);
    job.bad = {{}, {3, 1021}, {9, 10}, {500}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_TRUE(b.failReports().empty());
    // The tables are the top two blocks, so the programmed range has to reach the end of the
    // device.
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 1024u);
    // Pairs stand in ascending order of the bad block, not in order of assignment. On index 1,
    // block 1021 is passed over and 3 takes 1020, yet 3 is listed first. Passed-over blocks are
    // listed as well, so here the count equals the number of pairs.
    const Pairs pairs[4] = {{}, {{3, 1020}, {1021, 0}}, {{9, 1021}, {10, 1020}}, {{500, 1021}}};
    const std::uint32_t count[4] = {0, 2, 2, 1};
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        const Bytes page = PageC(2048, 64, count[d], pairs[d]);
        EXPECT_EQ(b.page(d, 1022, 0), page);
        EXPECT_EQ(b.page(d, 1023, 0), page);
        EXPECT_EQ(b.page(d, 1022, 1), b.imagePage(1022, 1));
        for (const auto& [bad, repl] : pairs[d]) {
            // Replacement 0 marks a passed-over reserve block and is no destination; without this
            // test, block 0 would be expected to hold 1021's data.
            if (repl != 0) {
                EXPECT_EQ(b.holds(d, repl), static_cast<int>(bad));
            }
        }
        EXPECT_EQ(b.holds(d, 1001), 1001);
        // R itself and unused reserve blocks must not receive image data.
        EXPECT_TRUE(b.blockErased(d, 1002) && b.blockErased(d, 1010));
    }
    // The code of a page without pairs also comes out as FF FF FF, so these bytes alone don't tell
    // a written code from an erased spare.
    EXPECT_EQ(Hex(Slice(b.page(0, 1022, 0), 2048 + 6, 3)), "FF FF FF");
}

TEST(RbaHyundai, Areas) {
    struct Case {
        std::uint32_t blocks, r;
    };
    // R = D - 20k - 2 (k = D / 1024): the reserve ends just below the two table blocks.
    for (const Case& c : {Case{1024, 1002}, Case{2048, 2006}, Case{4096, 4014}}) {
        SchemeUnit u(218, Device(c.blocks, 512, 16, 20));
        ASSERT_FALSE(u.powerUp({}));
        EXPECT_EQ(Rba(u)->m_usRBAStart, c.r);
        // The two table blocks are outside the replacement walk and map to themselves.
        EXPECT_EQ(u.translate(c.blocks - 2)[0], c.blocks - 2);
        EXPECT_EQ(u.translate(c.blocks - 1)[0], c.blocks - 1);
        EXPECT_EQ(Rba(u)->m_stBadBlkInfo[0].dwBadBlkCnt, 0u);
    }
}

// The code block goes at the spare area's byte offset and only as far as the spare reaches.
TEST(RbaHyundai, SpareCodeOnSmallAndWideSpares) {
    struct Case {
        const char* name;
        std::uint32_t mainWords, spareWords;
        std::uint8_t width;
    };
    // Main and spare sizes are given in words: 256 + 8 words of 16 bits are the same 512 + 16
    // bytes. Both cases must therefore give the same page, with the code at byte 512 + 6.
    for (const Case& c : {Case{"8-bit 512 + 16", 512, 16, 8}, Case{"16-bit 256 + 8", 256, 8, 16}}) {
        SCOPED_TRACE(c.name);
        Geometry g = Device(1024, c.mainWords, c.spareWords, 20);
        g.busWidth = c.width;
        SchemeUnit u(218, g);
        ASSERT_FALSE(u.powerUp({{}, {7}, {}, {}}));
        EXPECT_EQ(u.pageData(1022, 0).bytes[1], PageC(512, 16, 1, {{7, 1021}}));
    }
}

// The tables have fixed places in this scheme. A bad one is not moved as under 193: the socket,
// index 3 printed as DUT1, is reported and the map entry stays on 1023.
TEST(RbaHyundai, BadTableBlockIsReportedAndUsed) {
    SchemeUnit u(218, Device(1024, 512, 16, 20));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {1023}}));
    EXPECT_TRUE(Logged(u.eventLog(), "Not enough blocks for bad block table area 1023 on DUT1 \n"));
    EXPECT_EQ(FailedDuts(u.failReports()), (std::vector<unsigned>{3}));
    EXPECT_EQ(u.translate(1023)[3], 1023u);
}

// The reserve 1021 down to 1003 has 19 blocks for 20 bad ones. Block 50 takes 1021 and 68 takes
// 1003; 69 is reported and keeps its own number.
TEST(RbaHyundai, ReserveRunsOut) {
    SchemeUnit u(218, Device(1024, 512, 16, 20));
    std::vector<std::uint32_t> bad;
    for (std::uint32_t b = 50; b < 70; ++b) bad.push_back(b);
    ASSERT_FALSE(u.powerUp({bad, {}, {}, {}}));
    EXPECT_TRUE(Logged(u.eventLog(), "Not enough reserved blocks for bad block 69 on DUT4 \n"));
    EXPECT_EQ(u.translate(68)[0], 1003u);
    EXPECT_EQ(u.translate(69)[0], 69u);
}

}  // namespace
