// The mark-descriptor builder: byte-exact arrays per bus width, built once, and what it leaves
// when the host has no memory, the width is refused or the layout does not fit.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/SpecialBBmark.h"
#include "tests/support/SchemeBench.h"

namespace {

using Codes = std::vector<std::uint16_t>;

// A scheme-free host: the bench's, with "Skip Bad Blocks" loaded.
struct HostOnly {
    bench::SchemeUnit unit{1, bench::Geometry{}};
    host::Host& host() { return unit.host(); }
};

Codes Read(const std::uint16_t* d, std::uint32_t n) { return Codes(d, d + n); }

const BBMarkCode kMarks8[] = {{0, SBBM_LOW_AND}, {5, SBBM_LOW_OR}, {7, SBBM_LOW_AND}};
const BBMarkCode kMarks16[] = {{1, SBBM_WORD_AND}};

struct BuildCase {
    const char* label;
    BBMarkDescSpec spec;
    std::uint32_t wordBytes;
    Codes expected;
};

void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.label; }

const BuildCase kBuilds[] = {
    // A code on the end position gives way to the end code.
    {"Bus8EndWinsOverCode", {8, 7, 0, kMarks8, kMarks16}, 1,
     {SBBM_LOW_AND, 0, 0, 0, 0, SBBM_LOW_OR, 0, SBBM_END}},
    {"Bus16", {8, 7, 0, kMarks8, kMarks16}, 2, {0, SBBM_WORD_AND, 0, 0, 0, 0, 0, SBBM_END}},
    // End codes over a range; the entries past it are not compared and stay SBBM_SKIP.
    {"EndRangeThenSkip", {10, 6, 8, kMarks8, {}}, 1,
     {SBBM_LOW_AND, 0, 0, 0, 0, SBBM_LOW_OR, SBBM_END, SBBM_END, SBBM_END, 0}},
    {"AcceptedWithoutCodes", {4, 3, 3, {}, BBMarkCodes(nullptr, 0)}, 2, {0, 0, 0, SBBM_END}},
};

class BuildTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildTest, WritesTheCodesOfTheBusWidthAndTheEndCode) {
    const BuildCase& c = GetParam();
    HostOnly h;
    std::uint16_t* desc = nullptr;
    ASSERT_EQ(BuildSpecialBBmark(&h.host(), desc, c.spec, c.wordBytes), BBMarkBuild::Built);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(Read(desc, c.spec.entries), c.expected);
    FreeSpecialBBmark(&h.host(), desc);
    EXPECT_EQ(desc, nullptr);
    EXPECT_TRUE(h.host().leaks().empty());
}

INSTANTIATE_TEST_SUITE_P(Specs, BuildTest, ::testing::ValuesIn(kBuilds),
                         [](const auto& i) { return std::string(i.param.label); });

TEST(SpecialBBmark, AnExistingDescriptorIsKeptWithoutAskingTheHost) {
    HostOnly h;
    const BBMarkDescSpec spec{8, 7, 0, kMarks8, kMarks16};
    std::uint16_t* desc = nullptr;
    ASSERT_EQ(BuildSpecialBBmark(&h.host(), desc, spec, 1), BBMarkBuild::Built);
    std::uint16_t* first = desc;
    const std::uint32_t calls = h.host().mallocCalls();
    EXPECT_EQ(BuildSpecialBBmark(&h.host(), desc, spec, 2), BBMarkBuild::Kept);
    EXPECT_EQ(desc, first);
    EXPECT_EQ(h.host().mallocCalls(), calls);
    EXPECT_EQ(desc[0], SBBM_LOW_AND) << "still the 8-bit codes";
    FreeSpecialBBmark(&h.host(), desc);
}

TEST(SpecialBBmark, NoMemoryRefusedWidthAndBadLayoutLeaveNoDescriptorAndNoAllocation) {
    HostOnly h;
    std::uint16_t* desc = nullptr;
    h.host().config().mallocFailCalls = {h.host().mallocCalls() + 1};
    EXPECT_EQ(BuildSpecialBBmark(&h.host(), desc, {8, 7, 0, kMarks8, kMarks16}, 1),
              BBMarkBuild::NoMemory);
    EXPECT_EQ(desc, nullptr);

    // The memory is asked for first (a host without it refuses nothing), then returned.
    const std::uint32_t calls = h.host().mallocCalls();
    EXPECT_EQ(BuildSpecialBBmark(&h.host(), desc, {8, 7, 0, kMarks8, {}}, 2),
              BBMarkBuild::WidthRefused);
    EXPECT_EQ(h.host().mallocCalls(), calls + 1);
    EXPECT_EQ(BuildSpecialBBmark(&h.host(), desc, {8, 7, 0, kMarks8, kMarks16}, 4),
              BBMarkBuild::WidthRefused);
    EXPECT_EQ(desc, nullptr);
    EXPECT_TRUE(h.host().leaks().empty());

    // Code 7 of kMarks8 lies past 6 entries; an end at 6 too.
    EXPECT_EQ(BuildSpecialBBmark(&h.host(), desc, {6, 5, 0, kMarks8, kMarks16}, 2),
              BBMarkBuild::BadSpec);
    EXPECT_EQ(BuildSpecialBBmark(&h.host(), desc, {6, 6, 0, {}, {}}, 1), BBMarkBuild::BadSpec);
    EXPECT_EQ(BuildSpecialBBmark(&h.host(), desc, {6, 2, 6, {}, {}}, 1), BBMarkBuild::BadSpec);
    EXPECT_EQ(h.host().mallocCalls(), calls + 2);
    EXPECT_EQ(desc, nullptr);
}

}  // namespace
