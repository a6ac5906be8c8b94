// "Skip BBT MPF BCH18 STM" on its own: the boot-loader and top-block checks, the two whole table
// blocks each socket gets, the work-area check and the read-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bbm/skip/BBMgr_Skip_BBT_MPF_BCH18_STM.h"
#include "tests/bbm/skip/sg_support.h"
#include "tests/bbm/skip/st_bch_check.h"
#include "tests/bbm/skip/table_readback.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Phys = std::array<std::uint32_t, 4>;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kId = 319;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Span {
    std::uint32_t start, end, length;
};

// The 64 "QMP Partition" settings: the given partitions from 1 on, the rest unused.
Settings Partitions(std::vector<Span> parts) {
    // Every one of the 64 names is set, also for unused partitions, because the scheme refuses to
    // initialize when one is missing (see MissingStart below). Partition numbers start at 1 and
    // the vector at 0, hence n - 1.
    Settings s;
    for (std::uint32_t n = 1; n <= 16; ++n) {
        const bool used = n <= parts.size();
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        s[p + "Start"] = used ? parts[n - 1].start : kNone;
        s[p + "End"] = used ? parts[n - 1].end : kNone;
        s[p + "Length"] = used ? parts[n - 1].length : kNone;
        s[p + "Attribute"] = 0;
    }
    return s;
}

// The base device of these tests. At two map bits a block, 4096 blocks fill exactly 1024 bytes, so
// the map just fits the first 1 KB chunk of a 2112-byte page.
Geometry Big(std::uint32_t maxBad = 80) {
    Geometry g;
    g.blocks = 4096;
    g.pagesPerBlock = 64;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.maxBad = maxBad;
    g.imageBlocks = 16;
    return g;
}

// Captures the size by value, since the returned callable is used after this function has
// returned.
auto WorkArea(std::uint32_t bytes) {
    return [bytes](host::HarnessConfig& c) { c.host.workspaceBytes = bytes; };
}

// Eight table blocks, at least 0x110000 bytes.
std::uint32_t Needed(const Geometry& g) {
    // For Big() eight blocks are 8 * 64 * 2112 = 1081344 bytes, below 0x110000 (1114112), so the
    // floor decides. With 128 pages of 4320 bytes they are 4423680 and the block size decides.
    return std::max<std::uint32_t>(0x110000, 8 * g.blockBytes());
}

// A unit whose host work area has the given size (0: what the scheme needs).
struct Unit : SchemeUnit {
    // Constructing a Unit already initializes the scheme, so set-up errors are thrown from here
    // and tests that expect one construct it inside bench::Caught. A workArea of 0 selects the
    // default and cannot stand for an empty area.
    explicit Unit(const Settings& s, Geometry g = Big(), std::uint8_t jobSockets = 0x0F,
                  std::uint32_t workArea = 0)
        : SchemeUnit(kId, g, s, jobSockets, {}, WorkArea(workArea != 0 ? workArea : Needed(g))) {}
};

// Blocks 4000-4095 belong to neither partition, which leaves the table blocks at the top of the
// device outside both.
const Settings kTwoParts = Partitions({{0, 19, 10}, {20, 3999, 16}});

// The range from + n must lie inside b; nothing is checked here, so callers assert the page size
// first or use offsets known to fit.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Compares whole lines, so a message with other text around it does not count as logged.
bool Logged(const SchemeUnit& u, const std::string& text) {
    for (const std::string& l : u.eventLog())
        if (l == text) return true;
    return false;
}

// Both texts are matched character for character, wording included; changing either side alone
// breaks the tests.
const std::string kBootMsg = "Bootloader partition don't have six contiguous good blocks!";
const std::string kTopMsg = "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!";

// ---- acceptance checks ----------------------------------------------------------------------

struct BootCase {
    const char* name;
    // Both ends are inclusive, and the test starts partition 2 at end + 1.
    Span part1;
    bench::BlockList bad;  // on DUT 1
    bool passes;
    std::uint32_t maxBad;
};

class StmBbtBootTest : public ::testing::TestWithParam<BootCase> {};

TEST_P(StmBbtBootTest, PartitionOneMustKeepSixGoodBlocksInARow) {
    const BootCase& c = GetParam();
    // Partition 2 follows directly on partition 1, whatever its length, so the two never overlap
    // and only partition 1's good runs vary between cases.
    Unit u(Partitions({c.part1, {c.part1.end + 1u, 3999, 16}}), Big(c.maxBad));
    // The answer is false for accepted and rejected sockets alike. The verdict has to be read from
    // the log and the fail reports.
    EXPECT_FALSE(u.powerUp({{}, c.bad, {}, {}}));
    EXPECT_EQ(Logged(u, kBootMsg), !c.passes);
    // The base also reports a bad block 0; nothing else is reported.
    const bool block0 = !c.bad.empty() && c.bad[0] == 0;
    // The two reports are independent and add up: bad {0, 6} in blocks 0-6 gives two, {0, 7} in
    // blocks 0-7 one, {3, 9, 15} one and an empty list none. Looking at c.bad[0] alone is enough
    // because the lists are in ascending order.
    ASSERT_EQ(u.failReports().size(), (block0 ? 1u : 0u) + (c.passes ? 0u : 1u));
    for (const host::FailReport& r : u.failReports()) {
        EXPECT_EQ(r.op, AlgorithmTypes::READ);
        // Bit 1 stands for DUT 1, the one socket with bad blocks; the other three must not be
        // reported.
        EXPECT_EQ(r.mask, 0x02);
        EXPECT_EQ(r.address, 0u);
        EXPECT_EQ(r.value, 1u);
    }
}

// Both ends are included: Range(1, 89) holds 89 blocks.
std::vector<std::uint32_t> Range(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> r;
    for (std::uint32_t b = from; b <= to; ++b) r.push_back(b);
    return r;
}

// The cases sit on both sides of the limit of six. In blocks 0-19, bad {3, 9, 15} leaves runs of
// 3, 5, 5 and 4, so the socket fails, while {3, 9} leaves 10-19 and passes. In blocks 10-30 the
// only long run is 10-15, ahead of the first bad block. Range(1, 89) leaves 90-95, which is six,
// and Range(1, 90) leaves 91-95, which is five.
INSTANTIATE_TEST_SUITE_P(
    Cases, StmBbtBootTest,
    ::testing::Values(
        BootCase{"TenGoodAfterTheLast", {0, 19, 8}, {3, 9}, true, 80},
        BootCase{"LongestRunFive", {0, 19, 8}, {3, 9, 15}, false, 80},
        BootCase{"SixBetweenBlocks0And7", {0, 7, 1}, {0, 7}, true, 80},
        BootCase{"FiveBetweenBlocks0And6", {0, 6, 1}, {0, 6}, false, 80},
        BootCase{"SixBeforeTheFirst", {10, 30, 4}, {16, 18, 20, 22, 24, 26, 28}, true, 80},
        BootCase{"NoBadBlocks", {0, 5, 1}, {}, true, 80},
        // Ninety bad blocks in partition 1: the runs after the 80th still count.
        BootCase{"SixAfterTheNinetieth", {0, 95, 2}, Range(1, 89), true, 100},
        BootCase{"FiveAfterTheNinetieth", {0, 95, 2}, Range(1, 90), false, 100}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(StmBbtTop, ThreeBadAmongTheLastFourIsRejectedTwoAreAccepted) {
    Unit u(kTwoParts);
    // DUT 0 has exactly two bad top blocks, the most that is accepted, and DUT 2 has three. The
    // single report with mask 0x04 therefore pins the limit from both sides.
    EXPECT_FALSE(u.powerUp({{4092, 4095}, {}, {4092, 4093, 4095}, {}}));
    EXPECT_TRUE(Logged(u, kTopMsg));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(u.failReports()[0].mask, 0x04);
    EXPECT_EQ(u.failReports()[0].value, 1u);
    // The table blocks take the highest good blocks of each socket. DUT 0 skips 4095 and gets 4094
    // and 4093. DUT 2 has only 4094 left of the last four, so its second one falls to 4091; a
    // rejected socket still gets a translation.
    EXPECT_EQ(u.translate(4095), (Phys{4094, 4095, 4094, 4095}));
    EXPECT_EQ(u.translate(4094), (Phys{4093, 4094, 4091, 4094}));
}

// ---- table blocks ---------------------------------------------------------------------------

const Bytes kFfEcc = {0x4E, 0x58, 0x0C, 0x7D, 0x69, 0x8F, 0x04, 0x46, 0x3C, 0x7C, 0xC2,
                      0x8E, 0x2A, 0x3E, 0xE1, 0xBA, 0xEF, 0x92, 0xDD, 0xEC, 0xE5, 0x65,
                      0x8C, 0xC8, 0x8E, 0xF1, 0x65, 0xC0, 0x03, 0x33, 0xD9, 0x00};

// A 2112-byte page is two chunks, each followed by 32 ECC bytes: data 0-1023, ECC 1024-1055, data
// 1056-2079, ECC 2080-2111. The second chunk is all 0xFF here, so its ECC can be compared with a
// constant. The size is asserted first because the later offsets depend on it; a failed assert
// leaves only this helper, not the calling test.
void ExpectLaidOut(const Bytes& p) {
    ASSERT_EQ(p.size(), 2112u);
    EXPECT_TRUE(stcheck::IsCodeword(p.data(), p.data() + 1024)) << "chunk 0 ECC";
    EXPECT_EQ(Slice(p, 1056, 1024), Bytes(1024, 0xFF));
    EXPECT_EQ(Slice(p, 2080, 32), kFfEcc);
}

// Expected first 84 bytes of the signature page. sig must have at least four characters. The tool
// text has 22, so it fills bytes 20-41.
Bytes SignatureHead(const char* sig) {
    Bytes p(84, 0x00);  // bytes 5-7 and 42-83 stay 00
    const std::string text = "STM NAND Tools (0.6.0)";
    for (std::size_t i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(sig[i]);
    p[4] = 0x01;
    for (std::size_t i = 8; i < 16; ++i) p[i] = 0x10;
    for (std::size_t i = 16; i < 20; ++i) p[i] = 0x20;
    for (std::size_t i = 0; i < text.size(); ++i) p[20 + i] = static_cast<std::uint8_t>(text[i]);
    return p;
}

TEST(StmBbtBlocks, BothTableBlocksAreWrittenWholePerSocket) {
    Unit u(kTwoParts);
    // The bad blocks in the low area of DUTs 2 and 3 must not move their table blocks; only DUT 1,
    // with 4095 bad, shifts both down by one.
    ASSERT_FALSE(u.powerUp({{}, {4095}, {4, 5, 7}, {2000}}));
    EXPECT_EQ(u.translate(4095), (Phys{4095, 4094, 4095, 4095}));
    EXPECT_EQ(u.translate(4094), (Phys{4094, 4093, 4094, 4094}));
    // Expected map bytes that differ from 0xFF. Block n has two bits, at bit 2 * (n % 4) of byte n
    // / 4, with 11 for good and 00 for bad. Blocks 4, 5 and 7 clear bits 0-3 and 6-7 of byte 1,
    // which leaves 0x30 for the good block 6; 4095 clears the top bits of byte 1023; 2000 clears
    // the low bits of byte 500.
    const std::vector<std::vector<std::pair<std::size_t, std::uint8_t>>> mapBytes = {
        {}, {{1023, 0x3F}}, {{1, 0x30}}, {{500, 0xFC}}};
    for (std::uint32_t blk : {4095u, 4094u}) {
        const bool main = blk == 4095;
        SCOPED_TRACE(main ? "main" : "mirror");
        for (std::uint32_t page = 0; page < 64; ++page) {
            SchemeUnit::PageData d = u.pageData(blk, page);
            // The 0xFF pages between map and signature must come per socket too; otherwise they
            // would be taken from the common image.
            ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT) << page;
            for (unsigned s = 0; s < 4; ++s) {
                ASSERT_TRUE(d.present[s]) << page;
                const Bytes& p = d.bytes[s];
                if (page == 0) {
                    Bytes map(1024, 0xFF);
                    for (auto [i, v] : mapBytes[s]) map[i] = v;
                    EXPECT_EQ(Slice(p, 0, 1024), map) << "dut " << s;
                    ExpectLaidOut(p);
                } else if (page == 63) {
                    const Bytes head = SignatureHead(main ? "Bbt0" : "1tbB");
                    EXPECT_EQ(Slice(p, 0, 84), head) << "dut " << s;
                    EXPECT_EQ(Slice(p, 84, 1024 - 84), Bytes(1024 - 84, 0xFF));
                    ExpectLaidOut(p);
                } else {
                    ASSERT_EQ(p, Bytes(2112, 0xFF)) << "dut " << s << " page " << page;
                }
            }
        }
    }
    // Below the table blocks: image data.
    SchemeUnit::PageData d = u.pageData(3, 63);
    // Block 3 is within partition 1's ten image blocks, so the same page number that holds the
    // signature in a table block must carry plain image data here.
    EXPECT_EQ(d.bytes[0], u.harness().imagePage(3, 63));
}

struct AreaCase {
    const char* name;
    std::uint32_t pages, mainBytes, spareBytes;
    std::uint32_t workArea;
    bool fits;
};

class StmBbtWorkAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(StmBbtWorkAreaTest, WorkAreaMustHoldEightTableBlocks) {
    const AreaCase& c = GetParam();
    Geometry g = Big();
    g.pagesPerBlock = c.pages;
    g.mainBytes = c.mainBytes;
    g.spareBytes = c.spareBytes;
    if (!c.fits) {
        // The error comes out of the constructor, so no Unit exists afterwards and the test ends
        // with the checks on the exception.
        host::HostThrow t = bench::Caught([&] { Unit u(kTwoParts, g, 0x0F, c.workArea); });
        EXPECT_EQ(t.code, 545u);
        EXPECT_EQ(t.msg, "Work Space not large enough, check Database !!!");
        EXPECT_EQ(t.line, 669u);
        EXPECT_EQ(t.file, "..\\BBMgr_Skip_BBT_MPF_BCH18_STM");
        return;
    }
    Unit u(kTwoParts, g, 0x0F, c.workArea);
    // Only the layout in the work area matters here; the bad block 9 gives the last socket a map
    // that differs from the others.
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {9}}));
    // The last socket's mirror ends at the end of eight blocks.
    const SchemeUnit::PageData d = u.pageData(4094, c.pages - 1u);
    EXPECT_EQ(Slice(d.bytes[3], 0, 4), (Bytes{'1', 't', 'b', 'B'}));
}

// The default area of 262144 bytes is too small even for the normal device. 0x110000 suffices for
// 64 pages of 2112 bytes but not for 128 pages of 4320 bytes, where the exact size of eight blocks
// is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, StmBbtWorkAreaTest,
    ::testing::Values(AreaCase{"DefaultHostArea", 64, 2048, 64, 256 * 1024, false},
                      AreaCase{"Required", 64, 2048, 64, 0x110000, true},
                      AreaCase{"BigBlocksNeedMore", 128, 4096, 224, 0x110000, false},
                      AreaCase{"BigBlocksEightBlocks", 128, 4096, 224, 8 * 128 * 4320, true}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- set-up errors ----------------------------------------------------------------------------

struct SetupCase {
    const char* name;
    std::uint32_t blocks;
    Settings settings;
    std::string msg;
    std::uint16_t line;
};

class StmBbtSetupTest : public ::testing::TestWithParam<SetupCase> {};

// The four refusals share one code and one file name, so the message and the line value are what
// tell them apart.
TEST_P(StmBbtSetupTest, InitializeRefusesWithItsLine) {
    const SetupCase& c = GetParam();
    Geometry g = Big();
    g.blocks = c.blocks;
    host::HostThrow t = bench::Caught([&] { Unit u(c.settings, g); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, c.msg);
    EXPECT_EQ(t.line, c.line);
    EXPECT_EQ(t.file, "..\\BBMgr_Skip_BBT_MPF_BCH18_STM");
}

// Takes the settings by value, so erasing a name leaves the shared kTwoParts as it was.
Settings Without(Settings s, const std::string& name) {
    s.erase(name);
    return s;
}

// 8196 blocks need 8196 / 4 = 2049 map bytes, one more than the 2048-byte main area.
INSTANTIATE_TEST_SUITE_P(
    Cases, StmBbtSetupTest,
    ::testing::Values(
        SetupCase{"EndPastTheDevice", 4096, Partitions({{0, 19, 8}, {20, 4097, 8}}),
                  "Partition End Address exceeds device size.", 588},
        SetupCase{"MapLongerThanAPage", 8196, kTwoParts,
                  "Current only support BBT 1 page,Device block is 8196, page main area size is "
                  "2048\n",
                  568},
        SetupCase{"MissingStart", 4096, Without(kTwoParts, "QMP Partition 3 Start"),
                  "Missing parameter: QMP Partition 3 Start", 577},
        SetupCase{"MissingAttribute", 4096, Without(kTwoParts, "QMP Partition 1 Attribute"),
                  "Missing parameter: QMP Partition 1 Attribute", 583}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- read-back ------------------------------------------------------------------------------

using tablerb::Device;
using tablerb::ReadBack;

// What this scheme writes on a device with these bad blocks (both table blocks, every page).
Device Reprogrammed(const bench::BlockList& bad, Geometry g = Big()) {
    Unit w(kTwoParts, g);
    // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that returns
    // a value. Only DUT 0 gets a bad-block list, and only its pages are collected below.
    EXPECT_FALSE(w.powerUp({bad}));
    Device d;
    for (std::uint32_t blk : {g.blocks - 2u, g.blocks - 1u}) {
        // pageData is asked by logical block, but the device is keyed by the physical one. With
        // 4095 bad, the main table is stored under 4094 and the mirror under 4093, just where the
        // read-back has to search.
        const std::uint32_t phys = w.translate(blk)[0];
        for (std::uint32_t p = 0; p < g.pagesPerBlock; ++p) d.pages[{phys, p}] = w.pageData(blk, p).bytes[0];
    }
    return d;
}

TEST(StmBbtReadBack, PagesReadAreTheSignaturePageThenTheMapOfTheLastFourBlocks) {
    for (std::uint32_t pages : {64u, 128u}) {
        Geometry g = Big();
        g.pagesPerBlock = pages;
        Unit u(kTwoParts, g);
        // Two pages in each of the last four blocks. As a socket with more than two bad blocks
        // there is rejected, an accepted one always has both its table blocks within this range.
        EXPECT_EQ(u->BB_TableGetNumPages(), 8);
        for (int i = 0; i < 8; ++i) {
            // The outputs start at -1, which no valid answer uses, so a query that leaves them
            // unset is noticed.
            int blk = -1, page = -1;
            ASSERT_TRUE(u->BB_TableQueryPage(i, blk, page));
            // Two queries share a block: index 0 is the last page of 4095, index 1 its page 0, and
            // index 7 is page 0 of 4092.
            EXPECT_EQ(blk, 4095 - i / 2);
            EXPECT_EQ(page, i % 2 == 0 ? static_cast<int>(pages) - 1 : 0);
        }
        int blk = 0, page = 0;
        EXPECT_FALSE(u->BB_TableQueryPage(8, blk, page));
    }
}

// One byte per block with bit s set where socket s has it bad, so a block bad on DUTs 0 and 2
// reads 0x05. The block numbers in bad must be below blocks.
Bytes TableOf(const std::array<bench::BlockList, 4>& bad, std::uint32_t blocks = 4096) {
    Bytes t(blocks, 0);
    for (unsigned s = 0; s < 4; ++s)
        for (std::uint32_t b : bad[s]) t[b] = static_cast<std::uint8_t>(t[b] | 1u << s);
    return t;
}

TEST(StmBbtReadBack, ReprogrammedGangTakesItsTablesIncludingBadTopBlocks) {
    // DUT 1's last block is bad: its signature is in block 4094's last page, its map in that
    // block's page 0; the map's entry of 4095 is taken over. DUT 3 has only its mirror left.
    const std::array<bench::BlockList, 4> bad = {
        bench::BlockList{}, {4095}, {33, 4000}, {7}};
    std::array<Device, 4> devs;
    for (unsigned s = 0; s < 4; ++s) devs[s] = Reprogrammed(bad[s]);
    // Removes the whole main table of DUT 3, so block 7 can only be learnt from the mirror in
    // 4094.
    for (std::uint32_t p = 0; p < 64; ++p) devs[3].pages.erase({4095, p});
    Unit u(kTwoParts);
    auto [ok, table] = ReadBack(u, devs);
    EXPECT_TRUE(ok);
    EXPECT_EQ(table, TableOf(bad));
    EXPECT_TRUE(u.failReports().empty());
}

TEST(StmBbtReadBack, TablesOfLargerBlocksAreFoundInTheirLastPage) {
    Geometry g = Big();
    g.pagesPerBlock = 128;
    std::array<Device, 4> devs;
    // Each socket has a different bad block, so tables taken from the wrong socket would show up
    // as a wrong mask.
    for (unsigned s = 0; s < 4; ++s) devs[s] = Reprogrammed({100u + s}, g);
    Unit u(kTwoParts, g);
    auto [ok, table] = ReadBack(u, devs);
    EXPECT_TRUE(ok);
    EXPECT_EQ(table, TableOf({bench::BlockList{100}, {101}, {102}, {103}}));
}

// Devices above 4096 blocks: the map runs past the first 1 KB chunk. With 2048 + 64-byte pages
// the second chunk lies at page bytes 1056-2079, in the spare area from byte 2048 on; with less
// spare the map stays unbroken. Larger pages keep the same layout, so their map also ends at
// map byte 2047 (devices whose map does not fit are refused, see StmBbtMapLimitTest).
struct WideMapCase {
    const char* name;
    std::uint32_t blocks, mainBytes, spareBytes;
    std::array<bench::BlockList, 4> bad;
    // The marks expected after the read-back, kept apart from what was written; in the present
    // cases both lists are equal.
    std::array<bench::BlockList, 4> taken;
    unsigned dut;                    // the socket whose main map bytes are checked
    std::size_t at;                  // page byte of its highest entry
    std::uint8_t value;
};

// Without this GoogleTest prints the parameter as a raw byte dump in its messages.
void PrintTo(const WideMapCase& c, std::ostream* os) { *os << c.name; }

class StmBbtWideMapTest : public ::testing::TestWithParam<WideMapCase> {};

// The blocks a socket-mask table marks, with their masks.
std::vector<std::pair<std::uint32_t, unsigned>> Marked(const Bytes& table) {
    // Comparing this short list instead of the full table keeps a failure readable. Scanning
    // upwards gives ascending blocks, the same order for both sides.
    std::vector<std::pair<std::uint32_t, unsigned>> out;
    for (std::uint32_t b = 0; b < table.size(); ++b)
        if (table[b] != 0) out.emplace_back(b, table[b]);
    return out;
}

TEST_P(StmBbtWideMapTest, ReadBackTakesTheMapInThePageReadAndNothingBeyond) {
    const WideMapCase& c = GetParam();
    Geometry g = Big();
    g.blocks = c.blocks;
    g.mainBytes = c.mainBytes;
    g.spareBytes = c.spareBytes;
    std::array<Device, 4> devs;
    for (unsigned s = 0; s < 4; ++s) devs[s] = Reprogrammed(c.bad[s], g);
    {
        Unit w(kTwoParts, g);
        // This unit only checks where the map bytes lie in the written page. The read-back below
        // runs on a new one, which knows nothing of these lists.
        ASSERT_FALSE(w.powerUp({c.bad[0], c.bad[1], c.bad[2], c.bad[3]}));
        const Bytes map = w.pageData(g.blocks - 1u, 0).bytes[c.dut];
        ASSERT_EQ(map.size(), g.pageBytes());
        EXPECT_EQ(map[c.at], c.value);
    }
    Unit u(kTwoParts, g);
    auto [ok, table] = ReadBack(u, devs);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Marked(table), Marked(TableOf(c.taken, g.blocks)));
    EXPECT_TRUE(u.failReports().empty());
}

// From map byte 1024 on, the 2112-byte layout moves entries up by the 32 ECC bytes. Blocks 4096,
// 8063 and 8064 test the edges: 4096 is map byte 1024 at page byte 1056, 8063 is byte 2015 at
// 2047, the last of the main area, and 8064 is byte 2016 at 2048, the first of the spare.
INSTANTIATE_TEST_SUITE_P(
    Geometries, StmBbtWideMapTest,
    ::testing::Values(
        // 8100: map byte 2025 at page byte 2057; 8191: byte 2047 at 2079, before the second ECC.
        WideMapCase{"Blocks8192Spare64", 8192, 2048, 64,
                    {bench::BlockList{5, 5000}, {8100, 8191}, {4096, 8063, 8064}, {}},
                    {bench::BlockList{5, 5000}, {8100, 8191}, {4096, 8063, 8064}, {}},
                    1, 2079, 0x3F},
        // 4096 + 224-byte pages: the same layout, 8191 at page byte 2079, 8 at byte 2.
        WideMapCase{"Blocks8192Page4096", 8192, 4096, 224,
                    {bench::BlockList{8, 8191}, {}, {8100}, {}},
                    {bench::BlockList{8, 8191}, {}, {8100}, {}},
                    0, 2079, 0x3F},
        // 2080-byte pages carry no BCH layout: 5000 at byte 1250, 8100 at 2025.
        WideMapCase{"Blocks8192Spare32", 8192, 2048, 32,
                    {bench::BlockList{5000, 8100}, {}, {}, {8191}},
                    {bench::BlockList{5000, 8100}, {}, {}, {8191}},
                    0, 2025, 0xFC},
        // 1056-byte pages: the map holds blocks below 4096.
        WideMapCase{"Blocks4096Page1056", 4096, 1024, 32,
                    {bench::BlockList{4000}, {4095}, {}, {}},
                    {bench::BlockList{4000}, {4095}, {}, {}},
                    1, 1023, 0x3F}),
    [](const auto& i) { return std::string(i.param.name); });

// A device whose map the written page cannot keep whole is refused: its bad blocks past the
// map would be programmed as good on the next run. The layout keeps map bytes 0-2047 on pages
// of 2112 bytes or more, the main bytes on smaller pages.
struct MapLimitCase {
    const char* name;
    std::uint32_t blocks, mainBytes, spareBytes;
    std::string msg;  // empty: accepted
};

void PrintTo(const MapLimitCase& c, std::ostream* os) { *os << c.name; }

class StmBbtMapLimitTest : public ::testing::TestWithParam<MapLimitCase> {};

TEST_P(StmBbtMapLimitTest, DeviceWhoseMapThePageCannotKeepIsRefused) {
    const MapLimitCase& c = GetParam();
    Geometry g = Big();
    g.blocks = c.blocks;
    g.mainBytes = c.mainBytes;
    g.spareBytes = c.spareBytes;
    // The unit itself is set up with the plain geometry, which is accepted, so its event log
    // outlives the refusal of the second manager. Its work area is already sized for g, so a
    // refusal cannot come from the work-area check.
    Unit u(kTwoParts, Big(), 0x0F, Needed(g));
    BadBlockMgr* m = sgtest::Build(u, kId, g);
    ASSERT_NE(m, nullptr);
    // Noted before Initialize, so that the comparison at the end proves the refusal added a line
    // and did not just find an older one.
    const std::size_t logged = u.eventLog().size();
    const host::HostThrow t = bench::Caught([&] { m->Initialize(); });
    // Caught has already swallowed a thrown error, so the manager is released on both paths before
    // any check can return.
    BadBlockMgr::DeleteObj(m);
    if (c.msg.empty()) {
        // A code of 0 means that nothing was thrown.
        EXPECT_EQ(t.code, 0u) << t.msg;
        return;
    }
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, c.msg);
    EXPECT_EQ(t.line, 568);
    EXPECT_EQ(t.file, "..\\BBMgr_Skip_BBT_MPF_BCH18_STM");
    ASSERT_GT(u.eventLog().size(), logged);
    EXPECT_EQ(u.eventLog().back(), c.msg);
}

// Text of the second limit check; held is four times the number of map bytes the page keeps, so
// 2048 bytes give 8192 blocks and 1024 bytes give 4096.
std::string Holds(std::uint32_t blocks, std::uint32_t held) {
    return "Current only support BBT 1 page,Device block is " + std::to_string(blocks) +
           ", BBT page holds " + std::to_string(held) + " blocks\n";
}

// The two messages meet at a multiple of four. On 4096-byte pages 16387 blocks still give 4096 in
// whole-number division by 4 and get the "holds" text, while 16388 give 4097 and get the main-area
// text.
INSTANTIATE_TEST_SUITE_P(
    Geometries, StmBbtMapLimitTest,
    ::testing::Values(
        MapLimitCase{"Page2112Blocks8192", 8192, 2048, 64, ""},
        MapLimitCase{"Page2112Blocks8193", 8193, 2048, 64, Holds(8193, 8192)},
        MapLimitCase{"Page2112Blocks8195", 8195, 2048, 64, Holds(8195, 8192)},
        MapLimitCase{"Page4320Blocks8192", 8192, 4096, 224, ""},
        MapLimitCase{"Page4320Blocks8193", 8193, 4096, 224, Holds(8193, 8192)},
        MapLimitCase{"Page4320Blocks16387", 16387, 4096, 224, Holds(16387, 8192)},
        // The one-page check comes first, with its own line.
        MapLimitCase{"Page4320Blocks16388", 16388, 4096, 224,
                     "Current only support BBT 1 page,Device block is 16388, page main area "
                     "size is 4096\n"},
        MapLimitCase{"Page2080Blocks8192", 8192, 2048, 32, ""},
        MapLimitCase{"Page2080Blocks8193", 8193, 2048, 32, Holds(8193, 8192)},
        MapLimitCase{"Page1056Blocks4096", 4096, 1024, 32, ""},
        MapLimitCase{"Page1056Blocks4099", 4099, 1024, 32, Holds(4099, 4096)}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(StmBbtReadBack, FreshSocketAmongReprogrammedOnesIsReported) {
    // devs[2] and devs[3] stay without pages and play the fresh sockets; the loop below expects
    // one report for each, in socket order.
    std::array<Device, 4> devs;
    devs[0] = Reprogrammed({});
    devs[1] = Reprogrammed({4095});  // its table is found in the block below the last
    Unit u(kTwoParts);
    ReadBack(u, devs);
    EXPECT_TRUE(u.harness().eventLogContains("Fresh and Reprogram devices are mixed 3"));
    ASSERT_EQ(u.failReports().size(), 2u);
    for (unsigned k = 0; k < 2; ++k) {
        EXPECT_EQ(u.failReports()[k].op, AlgorithmTypes::READ);
        EXPECT_EQ(u.failReports()[k].mask, 0x04u << k);
        EXPECT_EQ(u.failReports()[k].address, 0x4242u);
    }
}

TEST(StmBbtReadBack, NoTableAnywhereAnswersFalse) {
    Unit u(kTwoParts);
    auto [ok, table] = ReadBack(u, {});
    // Four fresh sockets are a normal gang, not a mixed one, so false comes without a fail report.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(u.failReports().empty());
}

// A 16-bit device gets the same bytes (no pair swap) and reads them back as the bus carried them.
TEST(StmBbtWide, TablesAreWrittenUnswappedAndReadBack) {
    Geometry g = Big();
    g.busWidth = 16;
    g.mainBytes = 1024;  // words
    g.spareBytes = 32;
    Unit u(kTwoParts, g);
    ASSERT_FALSE(u.powerUp({{}, {}, {300}, {}}));
    const Bytes sig = u.pageData(4095, 63).bytes[2];
    EXPECT_EQ(Slice(sig, 0, 84), SignatureHead("Bbt0"));
    const Bytes map = u.pageData(4095, 0).bytes[2];
    // 300 / 4 = 75 with remainder 0, so the two lowest bits are cleared; with swapped byte pairs
    // the entry would be at byte 74.
    EXPECT_EQ(map[75], 0xFC);  // block 300
    EXPECT_TRUE(stcheck::IsCodeword(map.data(), map.data() + 1024));

    // Goes through the read-back calls by hand: the initial call first, then query and analysis
    // page by page, and the collected table last.
    u->BB_InitialHandleBBMark();
    // The first two of the eight pages are enough, as block 4095 is good on all four sockets and
    // holds their signature and map.
    for (int i = 0; i < 2; ++i) {
        int blk = 0, page = 0;
        ASSERT_TRUE(u->BB_TableQueryPage(i, blk, page));
        const SchemeUnit::PageData d = u.pageData(static_cast<std::uint32_t>(blk), static_cast<std::uint32_t>(page));
        std::array<std::vector<std::uint16_t>, 4> e;
        std::uint16_t* ptrs[4];
        for (unsigned s = 0; s < 4; ++s) {
            e[s].resize(d.bytes[s].size() / 2);
            // Copies the bytes as they lie in memory, so the 16-bit elements carry them without
            // any swap. The vectors in e must stay alive while ptrs is in use.
            std::memcpy(e[s].data(), d.bytes[s].data(), d.bytes[s].size());
            ptrs[s] = e[s].data();
        }
        ASSERT_TRUE(u->BB_TableAnalyzeResult(i, ptrs));
    }
    Bytes table(4096, 0);
    ASSERT_TRUE(u->BB_GetBadBlockInfo(table.data()));
    Bytes want(4096, 0);
    // Bit 2 stands for DUT 2, the socket that was given block 300.
    want[300] = 0x04;
    EXPECT_EQ(table, want);
}

}  // namespace
