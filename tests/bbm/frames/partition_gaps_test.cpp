// The partition body's program-list gap rule on its own, on the bench host's lists.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "bbm/frames/PartitionBody.h"
#include "tests/support/SchemeBench.h"

namespace {

using partition::DataOrder;
using partition::GapEdits;
using partition::Partition;
constexpr std::uint32_t N = partition::kUnused;

// The three values a case states; Layout derives the block count of the range from them.
struct Span {
    std::uint32_t start, end, length;
};

// Sixteen partitions: the given ones first, the rest unused.
std::vector<Partition> Layout(const std::vector<Span>& spans, std::uint32_t count = 16) {
    // The fourth field is end - start + 1, which is 1 when both are N. A partition spelled out as
    // {N, N, N} therefore equals this filler.
    std::vector<Partition> parts(count, Partition{N, N, N, 1, 0});
    for (std::size_t n = 0; n < spans.size(); ++n)
        parts[n] = {spans[n].start, spans[n].end, spans[n].length,
                    spans[n].end - spans[n].start + 1u, 0};
    return parts;
}

// The second number of a range is excluded: {0, 90} is blocks 0 to 89, so a start and start +
// length can be written directly.
std::set<std::uint32_t> Blocks(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> ranges) {
    std::set<std::uint32_t> s;
    for (const auto& r : ranges)
        for (std::uint32_t b = r.first; b < r.second; ++b) s.insert(b);
    return s;
}

// The first member turns on the rule for the tail behind the last data; the second asks for a list
// update at each partition index, whether or not a gap is there.
constexpr GapEdits kEachIndex{true, GapEdits::Update::EachIndex};

// A gap runs from the end of the previous used partition's data to the next used start and is
// stored at the later partition's index. For data 0-89 and 100-149 on 1024 blocks, index 1 gets
// 100 - 90 = 10, and the tail, 1024 - 150 = 874, goes to the index after the last used one. Where
// data overlap, the gap is 0 rather than a wrapped difference. With nothing used, no block is
// disabled.
TEST(PartitionGaps, ExactlyTheUsedPartitionsDataStayEnabled) {
    struct Case {
        const char* what;
        std::vector<Partition> parts;
        std::uint32_t blocks;
        GapEdits edits;
        std::set<std::uint32_t> enabled;
        std::uint32_t updates;
        std::vector<std::uint32_t> gaps;  // first indexes; the rest 0
    };
    // Each partition has eight blocks, the first four of them data, so every partition after the
    // first follows a gap of four.
    std::vector<Partition> all16;
    for (std::uint32_t n = 0; n < 16; ++n) all16.push_back({8 * n, 8 * n + 7, 4, 8, 0});
    const std::set<std::uint32_t> all16Data = [] {
        std::set<std::uint32_t> s;
        for (std::uint32_t n = 0; n < 16; ++n)
            for (std::uint32_t b = 8 * n; b < 8 * n + 4; ++b) s.insert(b);
        return s;
    }();
    std::set<std::uint32_t> all16Tail = all16Data;
    for (std::uint32_t b = 124; b < 138; ++b) all16Tail.insert(b);  // behind the last data
    // With all sixteen used there is no index left for the tail: its 14 blocks, 124 to 137, are
    // disabled but their number appears nowhere in this array.
    std::vector<std::uint32_t> all16Gaps(16, 4);
    all16Gaps[0] = 0;
    const std::vector<Case> cases = {
        {"two partitions", Layout({{0, 99, 90}, {100, 199, 50}}), 1024, kEachIndex,
         Blocks({{0, 90}, {100, 150}}), 16, {0, 10, 874}},
        {"used 1, 2, 4 around an unused 3", Layout({{0, 19, 10}, {20, 39, 10}, {N, N, N}, {60, 79, 10}}),
         128, kEachIndex, Blocks({{0, 10}, {20, 30}, {60, 70}}), 16, {0, 10, 0, 30, 58}},
        {"partition 1 unused: the gap reaches block 0", Layout({{N, N, N}, {10, 29, 5}}), 64,
         kEachIndex, Blocks({{10, 15}}), 16, {0, 10, 49}},
        {"all sixteen used, tail behind the last", all16, 138, kEachIndex, all16Data, 16, all16Gaps},
        {"all sixteen used, no tail rule", all16, 138, GapEdits{false, GapEdits::Update::EachIndex},
         all16Tail, 16, all16Gaps},
        {"one closing update", Layout({{0, 99, 90}, {100, 199, 50}}), 1024,
         GapEdits{true, GapEdits::Update::Once}, Blocks({{0, 90}, {100, 150}}), 1, {0, 10, 874}},
        {"overlapping data disable nothing between", Layout({{0, 19, 20}, {10, 29, 10}}), 64,
         kEachIndex, Blocks({{0, 20}}), 16, {0, 0, 44}},
        {"data past the device keep the tail", Layout({{0, 63, 70}}), 64, kEachIndex,
         Blocks({{0, 64}}), 16, {0, 0}},
        {"nothing used", Layout({}), 64, kEachIndex, Blocks({{0, 64}}), 16, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bench::Geometry g;
        g.blocks = c.blocks;
        g.imageBlocks = c.blocks;
        bench::SchemeUnit u(1, g);
        const std::uint32_t before = u.host().blockUpdates();
        // Filled with a value no case expects, so an entry DisableGaps fails to write shows up
        // even where 0 is wanted.
        std::vector<std::uint32_t> gaps(c.parts.size(), 0xAAAAAAAAu);
        partition::DisableGaps(u.host(), c.parts.data(), static_cast<std::uint32_t>(c.parts.size()),
                               c.blocks, c.edits, gaps.data());
        // Compares every block in both directions: a data block switched off fails just as a gap
        // block left on does.
        for (std::uint32_t b = 0; b < c.blocks; ++b)
            EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), c.enabled.count(b) == 1) << b;
        EXPECT_EQ(u.host().blockUpdates() - before, c.updates);
        for (std::size_t n = 0; n < gaps.size(); ++n)
            EXPECT_EQ(gaps[n], n < c.gaps.size() ? c.gaps[n] : 0u) << "index " << n;
        // The gap rule belongs to the program list; blocks in the gaps must remain erasable.
        for (std::uint32_t b = 0; b < c.blocks; ++b)
            EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_ERASE, b)) << b;
    }
}

// What counts is where the data end, not where the range ends. Data of 60 blocks from 0 may touch
// a start of 60, while 61 overlap it. The index, counted from 0, is that of the later partition,
// and unused ones between are passed over, hence 2 across the hole. At the device's end 1000 + 24
// = 1024 fits and 1000 + 25 does not.
TEST(PartitionGaps, DataOrderNamesTheFirstPartitionAtFault) {
    struct Case {
        const char* what;
        std::vector<Partition> parts;
        DataOrder::Fault fault;
        std::uint32_t index;
    } cases[] = {
        {"ascending", Layout({{0, 99, 90}, {100, 199, 50}}), DataOrder::None, 0},
        {"ranges overlap, data do not", Layout({{0, 99, 50}, {60, 199, 50}}), DataOrder::None, 0},
        {"data ending at the next start", Layout({{0, 99, 60}, {60, 199, 50}}), DataOrder::None, 0},
        {"negative data gap", Layout({{0, 99, 61}, {60, 199, 50}}), DataOrder::Overlap, 1},
        {"negative gap across a hole", Layout({{0, 99, 90}, {N, N, N}, {50, 99, 10}}),
         DataOrder::Overlap, 2},
        {"data past the device", Layout({{0, 99, 90}, {1000, 1023, 25}}), DataOrder::PastDevice, 1},
        {"data ending at the device's end", Layout({{1000, 1023, 24}}), DataOrder::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 16 must match the default count of Layout, which all these cases use.
        const DataOrder o = partition::CheckDataOrder(c.parts.data(), 16, 1024);
        EXPECT_EQ(o.fault, c.fault);
        EXPECT_EQ(o.index, c.index);
    }
}

}  // namespace
