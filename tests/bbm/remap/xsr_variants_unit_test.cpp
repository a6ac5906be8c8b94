// The XSR variants 77, 172 and 262 on their own: registrations, the partition list read until
// the first missing setting (its count rules and event lines), byte starts and lengths, the
// refusals of Initialize, ID 172's boot area and its padding report.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ose/ose_sim.h"
#include "tests/bbm/remap/xsr_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

// Gives 64 blocks with an image just as long, so the RBA area set in Areas(), 40 + 24, ends
// exactly where device and image end. Main and spare count bus words: 1024 and 32 on a 16-bit bus
// make 2048 and 64 bytes.
Geometry Small(std::uint32_t main = 512, std::uint32_t spare = 16, std::uint8_t bus = 8,
               std::uint32_t pages = 8) {
    return xsrtest::Device(64, main, spare, bus, pages);
}

// A job all three schemes accept on 64 blocks. Blocks 0 to 15 are locked, 16 to 39 unlocked, 40 to
// 63 RBA. Five boot loader blocks leave blocks 5 to 7 as padding for ID 172, and format 0 means
// partition starts and lengths are given in blocks.
Settings Areas() {
    return {{"RBA area: Start block", 40}, {"RBA area: Number of blocks", 24},
            {"UBA area: Start block", 0},  {"Unlocked area: Start block", 16},
            {"BootCode SizeBlock", 5},     {"Partition Table Format start size", 0}};
}

// Partitions 1 to n, partition k: ID k, attribute 0x10 k, start 8 (k - 1), length 8.
Settings WithPartitions(std::uint32_t n, Settings s = Areas()) {
    // Starts are not held to the device size: with n = 31 the last partition begins at block 240
    // of a 64-block device, and the tests still expect the table to be built.
    for (std::uint32_t k = 1; k <= n; ++k) {
        const std::string p = "Partition " + std::to_string(k);
        s[p + " ID"] = k;
        s[p + " Attribute"] = 0x10 * k;
        s[p + " Start"] = 8 * (k - 1);
        s[p + " Length"] = 8;
    }
    return s;
}

// The table page on 512-byte 8-bit pages: page 2 of the first LPCB block.
std::vector<std::uint8_t> TablePage(SchemeUnit& u, std::uint32_t id) {
    // Takes a logical block, counted from RBA start 40. ID 262 has three management blocks with
    // the LPCB block third; the other two schemes have six, with the first LPCB block fifth. The
    // result is socket 0's page, main bytes followed by spare.
    return u.pageData(40 + (id == 262 ? 2u : 4u), 2).bytes[0];
}

// Reads four bytes from `at` on, so the caller must keep at + 4 within the page.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return BadBlockMgr::GetLE32(&b[at]);
}

struct Registration {
    std::uint32_t id;
    const char* name;
    const char* file;
    // Null where no constructor line is looked for, as for ID 172.
    const char* ctor;
    const char* dtor;
};
const Registration kRegistrations[] = {
    {77, "Samsung GBBM2.2 For PIA File", "..\\BBMgr_GBBM2_PIA_RFS121",
     "BBMgr_GBBM2_PIA_RFS121::ctor\n", "BBMgr_GBBM2_PIA_RFS121: dtor\n"},
    {172, "XSR with ADI solution", "..\\BBMgr_ADI_XSR", nullptr, "BBMgr_ADI_XSR: dtor\n"},
    {262, "Samsung GBBM2 XSR", "..\\BBMgr_Samsung_GBBM2_XSR", "BBMgr_Samsung_GBBM2_XSR::ctor\n",
     "BBMgr_Samsung_GBBM2_XSR: dtor\n"},
};
void PrintTo(const Registration& r, std::ostream* os) { *os << "Id" << r.id; }

class XsrVariantRegistration : public ::testing::TestWithParam<Registration> {};

TEST_P(XsrVariantRegistration, NameFileAndDebugLines) {
    const Registration& r = GetParam();
    ASSERT_TRUE(bench::Registered(r.id, r.name, r.file));
    // Two partitions are enough for Initialize to pass; LinesOf builds and releases the unit
    // without a power-up.
    const xsrtest::ObjectLines lines = xsrtest::LinesOf(r.id, Small(), WithPartitions(2));
    if (r.ctor != nullptr) {
        // Only searched for, because Initialize may add lines of its own to the same list.
        EXPECT_NE(std::find(lines.built.begin(), lines.built.end(), r.ctor), lines.built.end())
            << r.ctor;
    }
    // Compared whole and in order: C++ runs the derived destructor before the base one, so the
    // scheme's line must come ahead of BadBlockMgr's.
    EXPECT_EQ(lines.dtors, (std::vector<std::string>{r.dtor, "BadBlockMgr: dtor\n"}));
}

INSTANTIATE_TEST_SUITE_P(Ids, XsrVariantRegistration, ::testing::ValuesIn(kRegistrations));

// ---- the partition list ---------------------------------------------------------------------

struct PartCase {
    const char* label;
    std::uint32_t present;      // partitions 1 .. present complete
    std::string lastMissing;    // "" or a setting of partition present + 1 left out alone
    bool part1OffBlock0;        // partition 1 starts at block 8 instead of 0
    // IDs 77 and 262 count one entry plus the partitions read from number 2 on when partition 1
    // starts at block 0, hence 1 even when nothing is read. ID 172 counts just the partitions
    // read.
    std::uint32_t count77_262;  // the table's count for 77 and 262
    std::uint32_t count172;
    const char* lastLine;       // the "Last partition info" line, or null when all are read
};
void PrintTo(const PartCase& c, std::ostream* os) { *os << c.label; }

// The numbers in the expected lines are hexadecimal, apart from what single digits leave open:
// partition 4 starts at 8 * 3 = 24, printed as 18, and its attribute 0x40 is printed as 40. The
// upper limit of 31 entries comes from the sector: 16 header bytes + 31 * 16 = 512.
const PartCase kPartCases[] = {
    // 1 + partitions 2 to 4 (partition 1 starts at block 0).
    {"FourPresent", 4, "", false, 4, 4,
     "Last partition info = 4, ID =    4, Attribute =   40, Start =   18, m_Length =    8, \n"},
    // Partition 3 read but for its length: not counted, not listed.
    {"LengthMissing", 2, "Length", false, 2, 2,
     "Last partition info = 2, ID =    2, Attribute =   20, Start =    8, m_Length =    8, \n"},
    // Nothing read: one entry of zeros for 77 and 262, an empty table for 172.
    {"NoneRead", 0, "", false, 1, 0,
     "Last partition info = 0, ID =    0, Attribute =    0, Start =    0, m_Length =    0, \n"},
    {"AllPresent", 31, "", false, 31, 31, nullptr},
    // 1 + 31 would be 32: the table holds 31.
    {"AllPresentOffBlock0", 31, "", true, 31, 31, nullptr},
};

class XsrPartitions : public ::testing::TestWithParam<PartCase> {};

TEST_P(XsrPartitions, CountLinesAndTableEntries) {
    const PartCase& c = GetParam();
    for (std::uint32_t id : {77u, 172u, 262u}) {
        SCOPED_TRACE("id " + std::to_string(id));
        Settings s = WithPartitions(c.present);
        if (c.part1OffBlock0) s["Partition 1 Start"] = 8;
        if (!c.lastMissing.empty()) {
            const std::string p = "Partition " + std::to_string(c.present + 1);
            // The incomplete partition gets 0x77 in all fields before one is erased, so the reader
            // meets three valid settings and one gap. For "LengthMissing" that is partition 3
            // without "Partition 3 Length"; counting or listing it would change the count of 2.
            for (const char* f : {" ID", " Attribute", " Start", " Length"}) s[p + f] = 0x77;
            s.erase(p + " " + c.lastMissing);
        }
        // Construction already reads the partition settings, so the event lines are collected
        // before powerUp and cannot be mixed with lines from the table build.
        SchemeUnit u(id, Small(), s);
        std::vector<std::string> lines;
        // The search text drops its first letter because one line starts with "Partition info" and
        // the other contains "partition info".
        for (const std::string& l : u.eventLog())
            if (l.find("artition info") != std::string::npos) lines.push_back(l);
        // The two lines report where reading stopped. With all 31 partitions present there is no
        // missing setting, and neither line may appear.
        if (c.lastLine == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(lines, (std::vector<std::string>{
                                 "Partition info number is " + std::to_string(c.present) + " \n",
                                 c.lastLine}));
        }
        // powerUp takes one bad block list per socket and returns true when the host stops the
        // run, so false is the good result here.
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        const std::vector<std::uint8_t> t = TablePage(u, id);
        const std::uint32_t count = id == 172 ? c.count172 : c.count77_262;
        EXPECT_EQ(Le32(t, 12), count);
        // Entry k holds partition k + 1, also when partition 1 is away from block 0. Entries
        // beyond the partitions read must be all zeros, which covers the single entry of 77 and
        // 262 when nothing is read.
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t n = k + 1;
            const bool read = n <= c.present;
            EXPECT_EQ(Le32(t, 16 + 16 * k), read ? n : 0u) << "entry " << k;
            EXPECT_EQ(Le32(t, 20 + 16 * k), read ? 0x10 * n : 0u) << "entry " << k;
            const std::uint32_t start = n == 1 && c.part1OffBlock0 ? 8u : 8u * (n - 1);
            EXPECT_EQ(Le32(t, 24 + 16 * k), read ? start : 0u) << "entry " << k;
        }
        // Behind the entries: 0xFF, or 0x00 for 262's table.
        const std::size_t end = 16 + 16 * count;
        // With 31 entries the end is 16 + 496 = 512, where the spare begins, so there is no filler
        // left to look at.
        if (end < 512) {
            EXPECT_EQ(t[end], id == 262 ? 0x00 : 0xFF);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XsrPartitions, ::testing::ValuesIn(kPartCases));

// The 12 bytes are an 8-byte signature and a little-endian version: 00 10 01 00 is 0x11000, 00 00
// 01 00 is 0x10000. ID 262 shares its version with 77 but has a shorter signature padded with
// zeros.
TEST(XsrPartitions, TableIdentityPerScheme) {
    const struct {
        std::uint32_t id;
        std::vector<std::uint8_t> head;
    } cases[] = {
        {77, {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10, 0x01, 0x00}},
        {172, {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x00, 0x01, 0x00}},
        {262, {'P', 'A', 'R', 'T', 'I', 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        SchemeUnit u(c.id, Small(), WithPartitions(1));
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        const std::vector<std::uint8_t> t = TablePage(u, c.id);
        EXPECT_EQ(std::vector<std::uint8_t>(t.begin(), t.begin() + 12), c.head);
        // The spare of the table page carries no values.
        EXPECT_EQ(std::vector<std::uint8_t>(t.begin() + 512, t.end()), std::vector<std::uint8_t>(16, 0xFF));
    }
}

TEST(XsrPartitions, ByteStartsAndLengthsBecomeBlocks) {
    // 64 pages of 2048 main bytes: 131072 bytes a block.
    Settings s = WithPartitions(1);
    // 1048576 / 131072 gives block 8.
    s["Partition 1 Start"] = 1048576;
    // The 5 extra bytes show that a length is rounded down: the table must say 3 blocks, not 4.
    s["Partition 1 Length"] = 3 * 131072 + 5;
    // Switches starts and lengths from blocks to bytes; left at 0, the two large values would be
    // taken as block numbers.
    s["Partition Table Format start size"] = 1;
    // ID 262 is absent because it refuses pages of 2048 words.
    for (std::uint32_t id : {77u, 172u}) {
        SCOPED_TRACE("id " + std::to_string(id));
        SchemeUnit u(id, Small(2048, 64, 8, 64), s);
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        // The first LPCB block's page 0: the table in sectors 2 and 3.
        const std::vector<std::uint8_t> p = u.pageData(44, 0).bytes[3];
        // Sector 2 begins at byte 1024. Its first entry starts 16 bytes in, with the start field
        // at 24 and the length at 28. The check at 1536 proves that sector 3 repeats the table.
        EXPECT_EQ(Le32(p, 1024 + 24), 8u);
        EXPECT_EQ(Le32(p, 1024 + 28), 3u);
        EXPECT_EQ(Le32(p, 1536 + 24), 8u);
    }
}

TEST(XsrPartitions, TheFormatSettingIsRequiredWhenTheTableIsBuilt) {
    Settings s = WithPartitions(1);
    s.erase("Partition Table Format start size");
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {{77, 828}, {172, 698}, {262, 1089}};
    for (const auto& [id, line] : cases) {
        // The unit is built outside the caught call, so the test also shows that Initialize
        // accepts the settings and the gap is noticed only at power-up.
        SchemeUnit u(id, Small(), s);
        const host::HostThrow t = bench::Caught([&] { u.powerUp({{}, {}, {}, {}}); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Missing parameter: Partition Table Format start size");
        EXPECT_EQ(t.line, line);
    }
}

// ---- generation -------------------------------------------------------------------------------

TEST(XsrVariantGenerate, OneMapSectorHolds127BlocksOnEveryPageSize) {
    // One block more than a sector can list: a 4-byte header and 127 entries of 4 bytes fill 512
    // bytes. Blocks 20 to 147 all lie between unlocked start 16 and RBA start 200, so they belong
    // in one map.
    std::vector<std::uint32_t> many;
    for (std::uint32_t b = 20; b < 148; ++b) many.push_back(b);  // 128 unlocked-area blocks
    Settings s = WithPartitions(1);
    // The RBA area again ends with the device, 200 + 200 = 400, and has room for 128 replacements,
    // so it is the map that runs out and not the spare blocks.
    s["RBA area: Start block"] = 200;
    s["RBA area: Number of blocks"] = 200;
    for (std::uint32_t id : {77u, 172u, 262u}) {
        SCOPED_TRACE("id " + std::to_string(id));
        // ID 262 refuses 2048-word pages, so it gets 1024 words on a 16-bit bus. Both geometries
        // have 2048 main bytes and keep the map in page 1.
        Geometry g = xsrtest::Device(400, id == 262 ? 1024 : 2048, id == 262 ? 32 : 64,
                                     id == 262 ? 16 : 8);
        SchemeUnit u(id, g, s);
        EXPECT_FALSE(u.powerUp({{}, many, {}, {}}));
        EXPECT_TRUE(u.harness().eventLogContains("Map table is too small for 128 blocks on DUT2 \n"));
        ASSERT_EQ(u.failReports().size(), 1u);
        // Bit 1 is the second socket, the one the event line calls DUT2.
        EXPECT_EQ(u.failReports()[0].mask, 0x02);
        // The others' maps are built: the unlocked map page of the first UPCB block.
        const SchemeUnit::PageData map = u.pageData(200 + (id == 262 ? 0u : 2u), 1);
        EXPECT_EQ(map.bytes[0][0], 0xFE);
        // Byte 4 is the low byte of the first entry; a map written for this socket would show
        // block 20, 0x14, there.
        EXPECT_EQ(map.bytes[1][4], 0xFF) << "the refused socket's map stays erased";
    }
}

// ---- Initialize ---------------------------------------------------------------------------

struct Refusal {
    const char* label;
    std::vector<std::uint32_t> ids;
    // Laid over a complete, valid set of settings, so each case breaks the one rule it names.
    Settings changes;
    Geometry geometry;
    std::uint32_t code;
    const char* msg;
    std::uint16_t line;  // 0: not checked
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.label; }

// Changes the image length alone; it may also exceed the device, as the case with 65 blocks does.
Geometry ShortImage(std::uint32_t blocks) {
    Geometry g = Small();
    g.imageBlocks = blocks;
    return g;
}

// Sums decide most cases. 59 + 5 and 62 + 2 still end at 64, so only the block count is wrong. 39
// + 24 = 63 misses the end, 41 + 24 = 65 passes it. 0xFFFFFFF0 + 24 wraps to 8 in 32 bits, so a
// check of the bare sum would let it through. For ID 172, 30 + 24 = 54 fits the device but not the
// image end at 64, and the boot area takes blocks 0 to 7, so an unlocked start of 7 or a boot
// loader of 8 is refused.
const Refusal kRefusals[] = {
    {"RbaBelowSix", {77, 172}, {{"RBA area: Start block", 59}, {"RBA area: Number of blocks", 5}},
     Small(), 553, "RBA area needs at least 6 blocks.", 0},
    {"RbaBelowThree", {262}, {{"RBA area: Start block", 62}, {"RBA area: Number of blocks", 2}},
     Small(), 553, "RBA area needs at least 3 blocks.", 0},
    {"EightBit1024Words", {77, 172, 262}, {}, Small(1024, 32, 8), 552, "Not defined spare area.", 0},
    {"Gbbm2Xsr2048Words8", {262}, {}, Small(2048, 64, 8), 552, "Under development.", 2190},
    {"Gbbm2Xsr2048Words16", {262}, {}, Small(2048, 64, 16), 552, "Under development.", 2190},
    {"UbaCountWraps", {77, 262}, {{"UBA area: Start block", 20}, {"Unlocked area: Start block", 20}},
     ShortImage(30), 553, "Image blks do not reach the RBA area.", 0},
    {"RbaNotAtEnd77", {77}, {{"RBA area: Start block", 39}}, Small(), 553,
     "RBA area is not at the end of the device", 425},
    {"RbaNotAtEnd262", {262}, {{"RBA area: Start block", 39}}, Small(), 553,
     "RBA area is not at the end of the device", 672},
    {"AdiRbaBeyondDevice", {172}, {{"RBA area: Start block", 41}}, Small(), 553,
     "RBA area exceeds device size.", 351},
    {"AdiRbaWrapsPastDevice", {172}, {{"RBA area: Start block", 0xFFFFFFF0u}}, Small(), 553,
     "RBA area exceeds device size.", 351},
    {"AdiUnlockedInBootArea", {172}, {{"Unlocked area: Start block", 7}}, Small(), 553,
     "Start of second partition is below UBA start", 354},
    {"AdiUnlockedInRba", {172}, {{"Unlocked area: Start block", 40}}, Small(), 553,
     "Start of second partition overlaps with RBA area", 357},
    {"AdiBootLoaderOfEightBlocks", {172}, {{"BootCode SizeBlock", 8}}, Small(), 553,
     "bootloader block size overlaps with XSR area", 360},
    {"AdiImageBeyondDevice", {172}, {}, ShortImage(65), 553, "Image blks exceed device blks", 348},
    // The RBA must end where the image does: else the pages of the management blocks would be
    // counted from another block than their translation.
    {"AdiRbaNotAtImageEnd", {172}, {{"RBA area: Start block", 30}}, Small(), 553,
     "Image blks do not end with the RBA area.", 0},
    {"AdiImageShorterThanRba", {172}, {}, ShortImage(60), 553,
     "Image blks do not end with the RBA area.", 0},
};

class XsrVariantRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(XsrVariantRefusal, InitializeThrowsItsCodeAndText) {
    const Refusal& r = GetParam();
    for (std::uint32_t id : r.ids) {
        SCOPED_TRACE("id " + std::to_string(id));
        Settings s = WithPartitions(2);
        for (const auto& [k, v] : r.changes) s[k] = v;
        // The unit is built inside the caught call because the refusal comes from its
        // construction; no power-up is needed.
        const host::HostThrow t = bench::Caught([&] { SchemeUnit u(id, r.geometry, s); });
        EXPECT_EQ(t.code, r.code);
        EXPECT_EQ(t.msg, r.msg);
        if (r.line != 0) {
            EXPECT_EQ(t.line, r.line);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XsrVariantRefusal, ::testing::ValuesIn(kRefusals));

TEST(XsrVariantInitialize, CountsAndTheBlocksLeftOutOfTheProgramList) {
    Settings s = WithPartitions(2);
    s["UBA area: Start block"] = 4;
    s["Unlocked area: Start block"] = 20;
    struct Case {
        std::uint32_t id;
        std::uint32_t prog, read;
        std::vector<std::uint32_t> disabled;  // program list
    };
    // 77 and 262 count from UBA start 4, so 40 - 4 = 36 image blocks come before the management
    // blocks. ID 172 counts from block 0 and keeps all 40, whatever the UBA start.
    const Case cases[] = {
        {77, 36 + 6, 36 + 6, {}},
        {262, 36 + 3, 36, {}},  // the management blocks are never read back
        // The boot area's padding and the RBA past its six management blocks.
        {172, 40 + 6, 40 + 6, {5, 6, 7, 46, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        SchemeUnit u(c.id, Small(), s);
        EXPECT_EQ(u->NumBlocksProgGet(), c.prog);
        EXPECT_EQ(u->NumBlocksReadGet(), c.read);
        for (std::uint32_t b = 0; b < 64; ++b) {
            // The list names only the ends of the RBA tail; the extra condition covers every block
            // after 46, the first one past the six management blocks 40 to 45.
            const bool off = std::find(c.disabled.begin(), c.disabled.end(), b) != c.disabled.end() ||
                             (c.id == 172 && b > 46);
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), !off) << "block " << b;
        }
    }
}

// ---- the boot area of ID 172 ------------------------------------------------------------------

TEST(AdiBootArea, BootBlocksSkipBadBlocksButNeverBlockZero) {
    struct Case {
        std::vector<std::uint32_t> bad;
        std::vector<std::uint32_t> boot;  // where logical blocks 0 to 4 go
    };
    // Trace of the first case: 0 stays, 1 is good, 2 is skipped for 3, 4 is skipped for 5, then 6.
    // Two bad blocks use two of the three padding blocks.
    const Case cases[] = {
        {{2, 4}, {0, 1, 3, 5, 6}},
        {{0, 2}, {0, 1, 3, 4, 5}},  // block 0 listed: the boot loader still starts there
        {{}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SchemeUnit u(172, Small(), WithPartitions(1), 0x0F,
                     {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        // The result is not checked, since only the translation of the second socket matters here.
        u.powerUp({{}, c.bad, {}, {}});
        for (std::uint32_t l = 0; l < 5; ++l) EXPECT_EQ(u.translate(l)[1], c.boot[l]) << l;
        EXPECT_EQ(u.translate(9)[1], 9u) << "from block 8 on, logical = physical";
    }
}

TEST(AdiBootArea, BootBlocksAreInNoMapAndGetNoReplacement) {
    SchemeUnit u(172, Small(), WithPartitions(1));
    // One bad block per area on the third socket: 5 in the boot area, 9 in the locked area, 20 in
    // the unlocked area.
    ASSERT_FALSE(u.powerUp({{}, {}, {5, 9, 20}, {}}));
    // Locked map (first LPCB block, page 4): only block 9, replaced from the top down.
    const std::vector<std::uint8_t> locked = u.pageData(44, 4).bytes[2];
    const std::vector<std::uint8_t> lpcb = u.pageData(44, 0).bytes[2];
    // Bytes 10 and 11 of the LPCB sector name the second LPCB block. The two LPCB blocks take 63
    // and 62 from the top, which leaves 61 as the first replacement for the locked area.
    const std::uint32_t second_lpcb = BadBlockMgr::GetLE16(&lpcb[10]);
    EXPECT_EQ(second_lpcb, 62u);
    EXPECT_EQ(BadBlockMgr::GetLE16(&locked[4]), 9u);
    // A map stores the replacement as an offset from the RBA start, here 21.
    EXPECT_EQ(BadBlockMgr::GetLE16(&locked[6]), 61u - 40u);
    // The second entry is still erased, so neither block 5 nor block 20 has slipped into the
    // locked map.
    EXPECT_EQ(locked[8], 0xFF);
    const std::vector<std::uint8_t> unlocked = u.pageData(42, 4).bytes[2];
    EXPECT_EQ(BadBlockMgr::GetLE16(&unlocked[4]), 20u);
    EXPECT_EQ(unlocked[8], 0xFF);
    EXPECT_EQ(u.translate(9)[2], 61u);
}

TEST(AdiBootArea, PaddingReportNamesTheBlocksTheSocketNeeds) {
    Settings s = WithPartitions(1);
    s["BootCode SizeBlock"] = 6;  // two padding blocks
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "host goes on" : "host stops");
        // The rule sets the host's answer to the failure report, and powerUp returns true only
        // when that answer stops the run.
        SchemeUnit u(172, Small(), s, 0x0F, {host::FailRule::answerAt(1, answer)});
        // With 1, 3 and 6 bad, the six boot blocks land on 0, 2, 4, 5, 7 and 8. The last one
        // leaves the boot area, so three padding blocks are needed where there are two.
        EXPECT_EQ(u.powerUp({{}, {}, {}, {1, 3, 6}}), !answer);
        EXPECT_TRUE(u.harness().eventLogContains(
            "There are too many bad blocks in BootLoader Area on the device need:3 blocks of "
            "padding on DUT1 \n"));
        ASSERT_EQ(u.failReports().size(), 1u);
        // Bit 3 stands for the fourth socket, the one with the bad blocks.
        EXPECT_EQ(u.failReports()[0].mask, 0x08);
        EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
    }
    // Two blocks fit the padding.
    SchemeUnit u(172, Small(), s);
    // Here the boot blocks land on 0, 2, 4, 5, 6 and 7, filling the area exactly, so nothing is
    // reported.
    EXPECT_FALSE(u.powerUp({{}, {}, {}, {1, 3}}));
    EXPECT_TRUE(u.failReports().empty());
}

}  // namespace
