// The schemes' own bad-block marks: their descriptors code by code, what their Initialize
// refuses, the marks the algorithm then finds on the simulated devices (and the ones it does
// not), and the page check of ID 290.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/sim/faults.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Codes = std::vector<std::uint16_t>;
using Settings = std::map<std::string, std::uint32_t>;

// The defaults give a 512 + 16 byte page, which IDs 88 and 94 refuse, so their accepted cases pass
// 2048 and 64.
Geometry Device(std::uint8_t width, std::uint32_t main = 512, std::uint32_t spare = 16) {
    Geometry g;
    g.blocks = 64;
    g.imageBlocks = 8;
    g.maxBad = 4;
    g.mainBytes = main;
    g.spareBytes = spare;
    g.busWidth = width;
    return g;
}

// n codes: `at` placed, the end code at n - 1, SBBM_SKIP elsewhere.
Codes Desc(std::uint32_t n, const std::map<std::uint32_t, std::uint16_t>& at) {
    Codes c(n, 0);
    for (const auto& [pos, code] : at) c[pos] = code;
    // The end code goes in last and wins over a mark at n - 1. Id60Offset31 depends on this:
    // offset 31 falls on the last of the 32 codes, so words 0 and 5 remain as the marks.
    c[n - 1] = 15;
    return c;
}

const Settings kArea = {{"Required good block area: Start block", 0},
                        {"Required good block area: Number of blocks", 2}};
Settings Mark60(std::uint32_t offset) { return {{"Bad Block Marker Offset", offset}}; }
Settings Mark60(std::uint32_t offset, std::uint32_t masks) {
    return {{"Bad Block Marker Offset", offset}, {"Bad Block Mark Masks", masks}};
}

struct DescCase {
    const char* label;
    std::uint32_t id;
    Geometry geometry;
    Settings settings;
    Codes expected;  // the codes up to the end code
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of DescCase;
// otherwise a failure dumps raw bytes instead of the label.
void PrintTo(const DescCase& c, std::ostream* os) { *os << c.label; }

// ID 60 puts one code at words 0, 5 and the offset. On the 8-bit bus it is 3; on the 16-bit bus
// the masks choose it: 0 or missing gives 1, 1 gives 3, 2 gives 5, and 7 leaves no mark at all. ID
// 88 repeats code 4 every 16 bytes from 5 (5, 21, 37, 53) on the 8-bit bus but has a single code
// at word 0 on the 16-bit one. The codes of ID 146 do not depend on the width.
const DescCase kDescs[] = {
    {"Id60Offset2", 60, Device(8), Mark60(2), Desc(32, {{0, 3}, {2, 3}, {5, 3}})},
    {"Id60Offset31", 60, Device(8), Mark60(31), Desc(32, {{0, 3}, {5, 3}})},
    {"Id60Bus16Masks0", 60, Device(16), Mark60(2, 0), Desc(32, {{0, 1}, {2, 1}, {5, 1}})},
    {"Id60Bus16MasksMissing", 60, Device(16), Mark60(2), Desc(32, {{0, 1}, {2, 1}, {5, 1}})},
    {"Id60Bus16Masks1", 60, Device(16), Mark60(2, 1), Desc(32, {{0, 3}, {2, 3}, {5, 3}})},
    {"Id60Bus16Masks2", 60, Device(16), Mark60(2, 2), Desc(32, {{0, 5}, {2, 5}, {5, 5}})},
    {"Id60Bus16Masks7", 60, Device(16), Mark60(2, 7), Desc(32, {})},
    {"Id88Bus8", 88, Device(8, 2048, 64), {}, Desc(64, {{5, 4}, {21, 4}, {37, 4}, {53, 4}})},
    {"Id88Bus16", 88, Device(16, 2048, 64), {}, Desc(64, {{0, 1}})},
    {"Id94Bus8", 94, Device(8, 2048, 64), kArea, Desc(64, {{5, 3}})},
    {"Id94Bus16", 94, Device(16, 2048, 64), kArea, Desc(64, {{0, 1}})},
    {"Id146Bus8", 146, Device(8), {}, Desc(7, {{0, 3}, {1, 3}, {5, 3}})},
    {"Id146Bus16", 146, Device(16), {}, Desc(7, {{0, 3}, {1, 3}, {5, 3}})},
    {"Id150Bus8", 150, Device(8, 2048, 64), {}, Desc(64, {{5, 3}})},
};

class Descriptor : public ::testing::TestWithParam<DescCase> {};

TEST_P(Descriptor, HoldsThePartsCodesForTheBusWidth) {
    const DescCase& c = GetParam();
    // Construction already runs Initialize, so the descriptor can be read straight away.
    SchemeUnit u(c.id, c.geometry, c.settings);
    const std::uint16_t* d = u->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Codes(d, d + c.expected.size()), c.expected);
    // IDs 88 and 94 build a descriptor yet report no special mark, so a non-null pointer does not
    // imply this flag.
    EXPECT_EQ(u->HasSpecialBBmark(), c.id != 88 && c.id != 94);
}

// The labels become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, Descriptor, ::testing::ValuesIn(kDescs),
                         [](const auto& i) { return std::string(i.param.label); });

// ---- marks found on the simulated devices -------------------------------------------------

struct MarkAt {
    std::uint32_t spareWord;
    sim::MarkSpec::Bytes bytes = sim::MarkSpec::Bytes::Both;
};

struct FoundCase {
    const char* label;
    std::uint32_t id;
    std::uint8_t width;
    Settings settings;
    std::vector<MarkAt> marks;  // 0x00 written there in pages 0 and 1 of block 9 on DUT 2
    bool found;
};

void PrintTo(const FoundCase& c, std::ostream* os) { *os << c.label; }

using B = sim::MarkSpec::Bytes;

// A block counts as bad when all the scheme's positions carry the mark: words 0 and 5 without
// offset 2 are not enough for ID 60. With masks 2 the high bytes must hold it, with masks 1 the
// low ones, so low-byte marks under masks 2 go unseen. ID 150 looks at byte 5, and marks around it
// at 0, 4 and 6 are ignored.
const FoundCase kFound[] = {
    {"Id60AllThree", 60, 8, Mark60(2), {{0}, {2}, {5}}, true},
    {"Id60WithoutOffset", 60, 8, Mark60(2), {{0}, {5}}, false},
    {"Id60FactoryMarkOnly", 60, 8, Mark60(2), {{0}}, false},
    {"Id60Bus16HighBytes", 60, 16, Mark60(3, 2), {{0, B::High}, {3, B::High}, {5, B::High}}, true},
    {"Id60Bus16LowBytesForHigh", 60, 16, Mark60(3, 2), {{0, B::Low}, {3, B::Low}, {5, B::Low}},
     false},
    {"Id60Bus16LowBytes", 60, 16, Mark60(3, 1), {{0, B::Low}, {3, B::Low}, {5, B::Low}}, true},
    {"Id146AllThree", 146, 8, {}, {{0}, {1}, {5}}, true},
    {"Id146WithoutWord5", 146, 8, {}, {{0}, {1}}, false},
    {"Id150Byte5", 150, 8, {}, {{5}}, true},
    {"Id150Byte0", 150, 8, {}, {{0}, {4}, {6}}, false},
};

class MarkFound : public ::testing::TestWithParam<FoundCase> {};

// Marks one block on DUT 2 and lets power-up fill the manager's bad-block list. The other DUTs are
// the control: a mark credited to the wrong one fails the last check.
TEST_P(MarkFound, TheAlgorithmFindsTheSchemesMarkAndNoOther) {
    const FoundCase& c = GetParam();
    bench::SchemeJob job;
    job.schemeId = c.id;
    job.geometry = Device(c.width);
    job.settings = c.settings;
    const std::uint32_t main = job.geometry.mainBytes;
    job.tweak = [&](host::HarnessConfig& cfg) {
        for (const MarkAt& m : c.marks) {
            sim::MarkSpec spec;
            spec.column = main + m.spareWord;
            spec.bytes = m.bytes;
            cfg.sim.faults.factoryBadBlock(2, 9, spec);
        }
    };
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u);
    host::OpResult r = b.powerUp();
    ASSERT_FALSE(r.threw) << r;
    const BadBlockMgr* m = b.scheme();
    ASSERT_EQ(m->m_bad_blk_listed[2], c.found ? 1u : 0u);
    if (c.found) {
        EXPECT_EQ(m->m_bad_blk_list[2][0].block, 9u);
    }
    for (unsigned dut : {0u, 1u, 3u}) EXPECT_EQ(m->m_bad_blk_listed[dut], 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkFound, ::testing::ValuesIn(kFound),
                         [](const auto& i) { return std::string(i.param.label); });

// ---- refusals (with those of the required-good-block schemes) and the built-once descriptor --------------------------------------------------

struct RefusalCase {
    const char* label;
    std::uint32_t id;
    Geometry geometry;
    Settings settings;
    const char* msg;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class OwnMarkRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(OwnMarkRefusal, InitializeThrows553) {
    const RefusalCase& c = GetParam();
    host::HostThrow t = bench::Caught([&] { SchemeUnit u(c.id, c.geometry, c.settings); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, c.msg);
}

// A case works when the expected refusal is the first one raised. The ID 94 cases with a missing
// setting therefore use the large page, which gets them past the page-size refusal, and ID 290's
// spare and width cases change one value of the 2048 + 64 byte, 8-bit layout.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnMarkRefusal,
    ::testing::Values(
        RefusalCase{"Id88SmallSpare", 88, Device(8), {},
                    "Only Large page devices supportted by this BBM now"},
        RefusalCase{"Id94SmallSpare", 94, Device(8), kArea,
                    "Only Large page devices supportted by this BBM now"},
        RefusalCase{"Id94NoStart", 94, Device(8, 2048, 64),
                    {{"Required good block area: Number of blocks", 4}},
                    "Missed Special Feature 'Required good block area: Start block'"},
        RefusalCase{"Id94NoCount", 94, Device(8, 2048, 64),
                    {{"Required good block area: Start block", 10}},
                    "Missed Special Feature 'Required good block area: Number of blocks'"},
        RefusalCase{"Id60NoOffset", 60, Device(8), {}, "Missing parameter: Bad Block Marker Offset"},
        // Past its 32 codes the offset would be written outside the descriptor.
        RefusalCase{"Id60Offset32", 60, Device(8), Mark60(32),
                    "\"Bad Block Marker Offset\" must be below 32 for this BBM"},
        RefusalCase{"Id150Bus16", 150, Device(16, 2048, 64), {},
                    "device data width specified niether 16 nor 8!?"},
        RefusalCase{"Id290Page4096", 290, Device(8, 4096, 128), {},
                    "Current only support 2048+64 8bit."},
        RefusalCase{"Id290Spare16", 290, Device(8, 2048, 16), {},
                    "Current only support 2048+64 8bit."},
        RefusalCase{"Id290Bus16", 290, Device(16, 2048, 64), {},
                    "Current only support 8 bit device."}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(OwnMark, Id60ASecondInitializeKeepsTheDescriptorAndReadsNoSetting) {
    SchemeUnit u(60, Device(8), Mark60(2));
    const std::uint16_t* first = u->GetSpecialBBmark();
    u.host().config().values["Bad Block Marker Offset"] = 9;
    u.host().config().values.erase("Bad Block Mark Masks");
    u->Initialize();
    // Fatal and compared by address: first is read again below, which is valid only while the
    // scheme still keeps that same buffer.
    ASSERT_EQ(u->GetSpecialBBmark(), first);
    EXPECT_EQ(Codes(first, first + 32), Desc(32, {{0, 3}, {2, 3}, {5, 3}}));
}

// Without host memory the scheme goes on without a descriptor; power-up then refuses it.
TEST(OwnMark, NoHostMemoryLeavesNoDescriptor) {
    for (std::uint32_t id : {60u, 146u, 150u, 88u}) {
        SCOPED_TRACE(id);
        const Geometry g = id == 88 ? Device(8, 2048, 64) : Device(8);
        SchemeUnit u(id, g, Mark60(2), 0x0F, {}, [](host::HarnessConfig& cfg) {
            // The failure must hit the descriptor's own allocation, so a new host allocation ahead
            // of it would change what this test covers.
            cfg.host.mallocFailCalls = {1};
        });
        EXPECT_EQ(u->GetSpecialBBmark(), nullptr);
    }
}

// ---- ID 290: main-area bytes 1024 and 1025 of pages 0 and 1 -----------------------------------

TEST(Mtk8636, QueriesTwoPagesComparingTwoLowBytesWithZero) {
    SchemeUnit u(290, Device(8, 2048, 64));
    EXPECT_EQ(u->BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(u->BB_MarkGetNumPages(3), 2);
    // 2112 words cover the 2048 + 64 byte page. The fill values expose missing writes: a mask left
    // at 0 would fail, and 0x1234 shows which data words were left alone.
    std::vector<std::uint16_t> data(2112, 0x1234), mask(2112, 0);
    for (int index : {0, 1}) {
        int page = -1;
        EXPECT_EQ(u->BB_MarkQueryPage(index, 3, page, data.data(), mask.data()), 1);
        EXPECT_EQ(page, index);
    }
    // Clear mask bits are the ones compared: 0xFF00 selects the low byte and 0xFFFF ignores the
    // word. The buffers are checked once, after both queries, so they show the combined result.
    for (std::uint32_t k = 0; k < 2112; ++k) {
        const bool mark = k == 1024 || k == 1025;
        EXPECT_EQ(mask[k], mark ? 0xFF00 : 0xFFFF) << k;
        EXPECT_EQ(data[k], mark ? 0x0000 : 0x1234) << k;
    }
}

TEST(Mtk8636, OnlyActiveSocketsEnterTheTable) {
    // 0x0D is binary 1101, so socket 1 is inactive and its bit must not reach the table.
    SchemeUnit u(290, Device(8, 2048, 64), {}, 0x0D);
    EXPECT_EQ(u->BB_InitialHandleBBMark(), 1);
    // One bit per socket, where a set bit means the word differs from the mark. All four start
    // set, so no socket matches until a word below clears its bit.
    std::vector<std::uint16_t> result(2112, 0x0F);
    result[1024] = 0x00;  // every socket equal to the mark at word w
    EXPECT_EQ(u->BB_MarkAnalyzePageResult(0, 7, result.data()), 0);
    result[1024] = 0x0F;
    result[1025] = 0x0E;  // DUT 0 only, at word w + 1
    EXPECT_EQ(u->BB_MarkAnalyzePageResult(1, 9, result.data()), 0);
    std::vector<std::uint8_t> table(64, 0xEE);
    EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 1);
    std::vector<std::uint8_t> expected(64, 0);
    // Block 7 had all four bits clear, and the active mask 0x0D leaves 0x0D; for block 9, result
    // 0x0E clears bit 0 alone, which gives 0x01.
    expected[7] = 0x0D;
    expected[9] = 0x01;
    EXPECT_EQ(table, expected);
    // A new scan starts from an empty table.
    u->BB_InitialHandleBBMark();
    u->BB_GetBadBlockInfo(table.data());
    EXPECT_EQ(table, std::vector<std::uint8_t>(64, 0));
}

// With "bad block detection" on, the page check finds a 0x00 at main byte 1024 of page 1 or
// 1025 of page 0, not at 1026, nor the factory mark in the spare area.
TEST(Mtk8636, PageCheckOnTheSimulatedDevicesFindsTheMainAreaMark) {
    bench::SchemeJob job;
    job.schemeId = 290;
    job.geometry = Device(8, 2048, 64);
    job.settings = {{"bad block detection", 1}};
    job.tweak = [](host::HarnessConfig& cfg) {
        auto mark = [&](unsigned dut, std::uint32_t blk, std::uint32_t page, std::int64_t col) {
            sim::MarkSpec m;
            // Narrowed to a single page, so both pages have to be read for the two expected marks
            // to be found.
            m.pages = {page};
            m.column = col;
            cfg.sim.faults.factoryBadBlock(dut, blk, m);
        };
        // Each mark has its own DUT, so the list counts tell which one was found. Columns 1024 and
        // 1025 are the two checked bytes; 1026 is just past them and 2048 is the first spare byte.
        mark(3, 11, 1, 1024);
        mark(1, 12, 0, 1025);
        mark(0, 13, 0, 1026);
        mark(2, 14, 0, 2048);
    };
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u);
    host::OpResult r = b.powerUp();
    ASSERT_FALSE(r.threw) << r;
    const BadBlockMgr* m = b.scheme();
    EXPECT_EQ(m->m_bad_blk_listed[0], 0u);
    EXPECT_EQ(m->m_bad_blk_listed[2], 0u);
    ASSERT_EQ(m->m_bad_blk_listed[1], 1u);
    EXPECT_EQ(m->m_bad_blk_list[1][0].block, 12u);
    ASSERT_EQ(m->m_bad_blk_listed[3], 1u);
    EXPECT_EQ(m->m_bad_blk_list[3][0].block, 11u);
}

}  // namespace
