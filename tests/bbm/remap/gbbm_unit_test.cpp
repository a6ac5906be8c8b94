// The XSR GBBM schemes on their own: registrations, the area checks and the refusals of
// Initialize, the generation failures with the host's answers, the LPCB location, AMAX's rebuild
// and the checked image read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/frames/BBMgr_XSR.h"
#include "bbm/remap/BBMgr_GBBM2_UPCB.h"
#include "platform/ose/ose_sim.h"
#include "tests/bbm/remap/xsr_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

Geometry Small(std::uint32_t blocks = 64, std::uint32_t main = 512, std::uint32_t spare = 16,
               std::uint8_t bus = 8) {
    return xsrtest::Device(blocks, main, spare, bus);
}

Settings Areas(std::uint32_t rbaStart = 40, std::uint32_t rbaCount = 24, std::uint32_t uba = 0,
               std::uint32_t unlocked = 8) {
    return {{"RBA area: Start block", rbaStart}, {"RBA area: Number of blocks", rbaCount},
            {"UBA area: Start block", uba},      {"Unlocked area: Start block", unlocked},
            {"OS: Start block", 0},              {"OS: Number of blocks", 0},
            {"LPCB location in image file", 0},  {"NumOfPartEntry", 0},
            {"EPIAID", 1},                       {"EPIASize", 2}};
}

struct Registration {
    std::uint32_t id;
    const char* name;
    const char* file;
    const char* dtor;
};
const Registration kRegistrations[] = {
    {33, "Samsung GBBM2", "..\\BBMgr_GBBM2", "BBMgr_GBBM2: dtor\n"},
    {28, "Samsung GBBM2_UPCB", "..\\BBMgr_GBBM2_UPCB", "BBMgr_GBBM2_UPCB: dtor\n"},
    {95, "GBBM v2.2 for SMD Image Format", "..\\BBMgr_GBBM22_SMDImageFormat",
     "BBMgr_GBBM22_SMDImageFormat: dtor\n"},
    {112, "AMAX GBBM v2.2", "..\\BBMgr_GBBM22_AMAX", "BBMgr_GBBM22_AMAX: dtor\n"},
};
void PrintTo(const Registration& r, std::ostream* os) { *os << "Id" << r.id; }

class GbbmRegistration : public ::testing::TestWithParam<Registration> {};

TEST_P(GbbmRegistration, NameFileAndDestructorLines) {
    const Registration& r = GetParam();
    ASSERT_TRUE(bench::Registered(r.id, r.name, r.file));
    EXPECT_EQ(xsrtest::LinesOf(r.id, Small(), Areas()).dtors,
              (std::vector<std::string>{r.dtor, "BadBlockMgr: dtor\n"}));
}

INSTANTIATE_TEST_SUITE_P(Ids, GbbmRegistration, ::testing::ValuesIn(kRegistrations));

// ---- Initialize ---------------------------------------------------------------------------

struct Refusal {
    const char* label;
    std::vector<std::uint32_t> ids;
    Settings changes;
    Geometry geometry;
    std::uint32_t code;
    const char* msg;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.label; }

const Refusal kRefusals[] = {
    {"ImageBeyondDevice", {33, 28, 95, 112}, {}, [] { Geometry g = Small(); g.imageBlocks = 65; return g; }(),
     553, "Image blks exceed device blks"},
    {"UbaBeyondDevice", {33, 28, 95, 112}, {{"UBA area: Start block", 64}}, Small(), 553,
     "UBA area exceeds device size."},
    {"RbaBeyondDevice", {33, 28, 95, 112}, {{"RBA area: Start block", 41}}, Small(), 553,
     "RBA area exceeds device size."},
    {"RbaNotAtEnd", {33, 28, 95, 112}, {{"RBA area: Start block", 39}}, Small(), 553,
     "RBA area is not at the end of the device"},
    {"UbaAtRbaStart", {33, 28, 95, 112}, {{"UBA area: Start block", 40}}, Small(), 553,
     "UBA start block is in RBA area."},
    {"UnlockedBelowUba", {33, 28, 95, 112}, {{"UBA area: Start block", 4}, {"Unlocked area: Start block", 3}},
     Small(), 553, "Start of second partition is below UBA start"},
    {"UnlockedInRba", {33, 28, 95, 112}, {{"Unlocked area: Start block", 40}}, Small(), 553,
     "Start of second partition overlaps with RBA area"},
    {"RbaBelowThree", {33, 28}, {{"RBA area: Start block", 62}, {"RBA area: Number of blocks", 2}},
     Small(), 553, "RBA area needs at least 3 blocks."},
    {"RbaBelowSix", {95, 112}, {{"RBA area: Start block", 59}, {"RBA area: Number of blocks", 5}},
     Small(), 553, "RBA area needs at least 6 blocks."},
    {"UbaCountWraps", {33, 28, 95, 112}, {{"UBA area: Start block", 20}, {"Unlocked area: Start block", 20}},
     [] { Geometry g = Small(); g.imageBlocks = 30; return g; }(), 553,
     "Image blks do not reach the RBA area."},
    {"TooManyPartitions", {95, 112}, {{"NumOfPartEntry", 32}}, Small(), 553,
     "NumOfPartEntry exceeds 31 partitions."},
    {"EightBit1024Words", {33, 28, 95, 112}, {}, Small(64, 1024, 32, 8), 552, "Not defined spare area."},
    {"SixteenBit2048Words", {28, 95, 112}, {}, Small(64, 2048, 64, 16), 552, "Not defined spare area."},
    {"Gbbm2At2048Words16", {33}, {}, Small(64, 2048, 64, 16), 552, "Under development."},
    {"LargeSpareTooSmall", {28, 95, 112}, {}, Small(64, 2048, 32, 8), 552, "Not defined spare area."},
};

class GbbmRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(GbbmRefusal, InitializeThrowsItsCodeAndText) {
    const Refusal& r = GetParam();
    for (std::uint32_t id : r.ids) {
        SCOPED_TRACE("id " + std::to_string(id));
        Settings s = Areas();
        for (const auto& [k, v] : r.changes) s[k] = v;
        const host::HostThrow t = bench::Caught([&] { SchemeUnit u(id, r.geometry, s); });
        EXPECT_EQ(t.code, r.code);
        EXPECT_EQ(t.msg, r.msg);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GbbmRefusal, ::testing::ValuesIn(kRefusals));

TEST(GbbmInitialize, MissingSettingsAndTheLinesTheHostIsTold) {
    struct Missing {
        std::uint32_t id;
        const char* name;
        std::uint16_t line;
    };
    const Missing cases[] = {
        {33, "Unlocked area: Start block", 334}, {33, "OS: Number of blocks", 410},
        {28, "LPCB location in image file", 440}, {95, "NumOfPartEntry", 689},
        {112, "EPIASize", 454},                   {95, "Partition 1 Length", 698},
    };
    for (const Missing& m : cases) {
        SCOPED_TRACE(m.name);
        Settings s = Areas();
        s.erase(m.name);
        if (std::string(m.name) == "Partition 1 Length") {
            s["NumOfPartEntry"] = 1;
            s["Partition 1 ID"] = s["Partition 1 Attribute"] = s["Partition 1 Start"] = 0;
        }
        const host::HostThrow t = bench::Caught([&] { SchemeUnit u(m.id, Small(), s); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, std::string("Missing parameter: ") + m.name);
        EXPECT_EQ(t.line, m.line);
    }
}

TEST(GbbmInitialize, SmallWorkAreaIsRefused) {
    // 28 pages of 528 bytes need 14784 bytes.
    for (std::uint32_t id : {95u, 112u}) {
        const host::HostThrow t = bench::Caught([&] {
            SchemeUnit u(id, Small(), Areas(), 0x0F, {},
                         [](host::HarnessConfig& c) { c.host.workspaceBytes = 14783; });
        });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Work area too small for the management pages.");
    }
    SchemeUnit u(95, Small(), Areas(), 0x0F, {},
                 [](host::HarnessConfig& c) { c.host.workspaceBytes = 14784; });
    EXPECT_NE(u.get(), nullptr);
}

TEST(GbbmInitialize, PostsTheAreasAndCountsTheManagementBlocks) {
    SchemeUnit u(33, Small(), Areas());
    EXPECT_EQ(u->NumBlocksProgGet(), 43u);
    EXPECT_EQ(u->NumBlocksReadGet(), 40u);
    for (const char* line : {"m_usRBAStartNo=40, m_usRBABlkAmount=24", "m_usUBAStartNo=0",
                             "m_UnlockedAreaStartBlk=8"})
        EXPECT_TRUE(u.harness().eventLogContains(line)) << line;
}

TEST(GbbmInitialize, LpcbLocationAboveTwoIsLoggedAndTakenAsZero) {
    Settings s = Areas();
    s["LPCB location in image file"] = 5;
    SchemeUnit u(28, Small(), s);
    EXPECT_TRUE(u.harness().eventLogContains("Error: m_LPCB_Location = 5 is larger than 2"));
    EXPECT_EQ(static_cast<BBMgr_GBBM2_UPCB*>(u.get())->m_LPCB_Location, 0u);
    EXPECT_EQ(u->NumBlocksReadGet(), 43u) << "read jobs read the management blocks back";
}

// ---- generation -----------------------------------------------------------------------------

TEST(GbbmGenerate, RbaOverflowEndsTheOperation) {
    // RBA of 6 blocks for GBBM 2: three management blocks leave three for replacements, which
    // the list size keeps to. The guard is shown on one list entry more than that.
    SchemeUnit u(33, Small(), Areas(58, 6, 0, 8));
    ASSERT_FALSE(u.powerUp({{}, {}, {10, 11, 12}, {}}));
    auto* x = static_cast<BBMgr_XSR*>(u.get());
    x->m_blk_bad_max = 4;
    x->m_bad_blk_list[2][3] = BAD_BLK_ENTRY{13, 0};
    x->m_bad_blk_listed[2] = 4;
    const host::HostThrow t = bench::Caught([&] { x->CalculateReplacementBlks(); });
    EXPECT_EQ(t.code, 552u);
    EXPECT_EQ(t.msg, "RBA table overflow");
    EXPECT_EQ(t.line, 1163u);
    EXPECT_EQ(t.file, "..\\BBMgr_GBBM2");
}

TEST(GbbmGenerate, ReservedArrayTooSmallWhenAListOutgrowsTheRba) {
    // A rebuild after power-up sees the lists as they stand: one block more than the RBA keeps.
    SchemeUnit u(112, Small(), Areas(), 0x0F, {host::FailRule::answerAt(1, false)});
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    for (std::uint32_t b = 10; b < 29; ++b) u->ReportBadBlock(0x08, b);  // 19 > 24 - 6
    EXPECT_TRUE(static_cast<BBMgr_XSR*>(u.get())->PCBBufferGenerate());
    EXPECT_TRUE(u.harness().eventLogContains("Reserved block array too small, need:19 blocks on DUT4 \n"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x08);
}

TEST(GbbmGenerate, MapTooSmallWithBothHostAnswers) {
    std::vector<std::uint32_t> many;
    for (std::uint32_t b = 10; b < 138; ++b) many.push_back(b);  // 128 unlocked-area blocks
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "host goes on" : "host stops");
        SchemeUnit u(33, Small(400), Areas(200, 200, 0, 8), 0x0F,
                     {host::FailRule::answerAt(1, answer)});
        EXPECT_EQ(u.powerUp({{}, many, {}, {}}), !answer);
        EXPECT_TRUE(u.harness().eventLogContains("Map table is too small for 128 blocks on DUT2 \n"));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
        EXPECT_EQ(u.failReports()[0].mask, 0x02);
        EXPECT_EQ(u.failReports()[0].value, 1u);
        // The refused socket's maps stay erased; the others are built.
        const SchemeUnit::PageData map = u.pageData(200, 4);
        EXPECT_EQ(map.bytes[1], std::vector<std::uint8_t>(528, 0xFF));
        EXPECT_EQ(map.bytes[0][0], 0xFE);
    }
}

TEST(GbbmGenerate, AmaxRebuildsAtBlockZeroPageZeroWithTheSameResult) {
    // 16-bit bus with the image's bytes exchanged: a rebuild must not exchange twice.
    auto tweak = [](host::HarnessConfig& c) { c.host.sysParams[8] = 0; };
    SchemeUnit u(112, Small(64, 512, 16, 16), Areas(), 0x0F, {}, tweak);
    ASSERT_FALSE(u.powerUp({{}, {3}, {20}, {}}));
    const SchemeUnit::PageData before = u.pageData(40 + 2, 0);
    const SchemeUnit::PageData pcb = before;
    // "ULOCKPCH" with its byte pairs exchanged.
    EXPECT_EQ(std::string(pcb.bytes[0].begin(), pcb.bytes[0].begin() + 8), "LUCOPKHC");
    u.pageData(0, 0);
    u.pageData(0, 0);
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(u.pageData(42, 0).bytes[s], before.bytes[s]);
    // The rebuild follows the lists as they stand: a new bad block shows in the map at once.
    u->ReportBadBlock(0x01, 25);
    u.pageData(0, 0);
    const SchemeUnit::PageData map = u.pageData(42, 2);
    EXPECT_EQ(map.bytes[0][5], 25u) << "bad block 25, low byte, exchanged into byte 5";
}

TEST(GbbmGenerate, SmdDoesNotRebuildAtBlockZero) {
    SchemeUnit u(95, Small(), Areas());
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    u->ReportBadBlock(0x01, 25);
    u.pageData(0, 0);
    EXPECT_EQ(u.pageData(42, 4).bytes[0][4], 0xFF) << "the map as power-up built it";
}

// ---- the checked image read -------------------------------------------------------------

TEST(GbbmUpcb, LastImageBlockOutsideTheWindowComesThroughTheCheckedRead) {
    Settings s = Areas();
    s["LPCB location in image file"] = 1;
    const Geometry g = Small(64, 2048, 64, 8);
    for (std::uint32_t delivered : {0u, 2111u, 2112u}) {
        SCOPED_TRACE("delivered " + std::to_string(delivered));
        SchemeUnit u(28, g, s, 0x0F, {}, [delivered](host::HarnessConfig& c) {
            c.host.imageShortCalls[1] = delivered;
        });
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        // A window over block 42 only: block 63 lies outside it.
        std::vector<std::uint8_t> buf;
        ImagePageInfo ipi = u.harness().window(42, 1, buf);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_COMMON;
        std::uint8_t* data[4] = {};
        const host::HostThrow t = bench::Caught([&] { u->PageDataGet(42, 0, mode, data, ipi); });
        if (delivered < g.pageBytes()) {
            EXPECT_EQ(t.code, 40u);
            EXPECT_EQ(t.msg, "");
            EXPECT_EQ(t.line, 1773u);
            continue;
        }
        ASSERT_EQ(t.code, 0u) << t.msg;
        const std::vector<std::uint8_t> last = u.harness().imagePage(63, 0);
        const std::vector<std::uint8_t> got(data[2], data[2] + g.pageBytes());
        EXPECT_EQ(std::string(got.begin(), got.begin() + 8), "LOCKPCHD");
        EXPECT_TRUE(std::equal(got.begin() + 1024, got.begin() + 2048, last.begin() + 1024))
            << "sectors 2 and 3 from the image's last block";
    }
}

TEST(GbbmUpcb, ReadJobsTakeTheLockedPcbBlockFromWhereTheLocationSays) {
    // Location 1 reads the block back into the image's last block; 0 and 2 into its own place.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 42}, {1, 63}, {2, 42}};
    for (const auto& [location, block] : cases) {
        SCOPED_TRACE("location " + std::to_string(location));
        Settings s = Areas();
        s["LPCB location in image file"] = location;
        const Geometry g = Small(64, 2048, 64, 8);
        SchemeUnit u(28, g, s);
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        std::vector<std::uint8_t> buf;
        ImagePageInfo ipi = u.harness().window(0, 64, buf);
        std::uint8_t* dst = nullptr;
        u->PageDataGetRead(42, 3, dst, ipi);
        EXPECT_EQ(dst, buf.data() + (std::size_t{block} * 8 + 3) * g.pageBytes());
    }
}

TEST(GbbmGenerate, NoPartitionsGiveTheTableHeaderAlone) {
    SchemeUnit u(95, Small(), Areas());
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const SchemeUnit::PageData table = u.pageData(40 + 4, 2);  // the locked PCB block, page 2
    std::vector<std::uint8_t> want = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10,
                                      0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    want.resize(528, 0xFF);
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(table.bytes[s], want);
}

}  // namespace
