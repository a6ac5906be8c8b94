// The partition body's walk on one socket's bad-block list, mode by mode.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/frames/PartitionBody.h"

namespace {

using partition::Walk;
constexpr std::uint32_t N = partition::kUnused;

std::vector<BAD_BLK_ENTRY> List(const std::vector<std::uint32_t>& blocks) {
    std::vector<BAD_BLK_ENTRY> l;
    for (std::uint32_t b : blocks) l.push_back({b, 0});
    return l;
}

// Window transform of the tests: walk space block w is device block 100 + w.
std::uint32_t Offset100(std::uint32_t b, const void*) { return 100 + b; }

TEST(PartitionWalk, PlacesLogicalBlocksOnTheGoodBlocksOfItsRangeOnly) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> bad;
        Walk walk;
        std::vector<std::uint32_t> map;  // logical 0 .. 11 after the walk
        std::uint32_t placed;
    };
    const Walk skip = {Walk::Mode::Skip, false, 2, 7, 2, 6, nullptr, nullptr};
    auto with = [](Walk w, auto edit) {
        edit(w);
        return w;
    };
    const std::vector<Case> cases = {
        {"no bad block", {}, skip, {N, N, 2, 3, 4, 5, 6, 7, N, N, N, N}, 6},
        {"a run of two is passed at once", {3, 4}, skip, {N, N, 2, 5, 6, 7, N, N, N, N, N, N}, 4},
        {"bad blocks outside the range shift nothing", {0, 1, 8, 9}, skip,
         {N, N, 2, 3, 4, 5, 6, 7, N, N, N, N}, 6},
        {"fewer logical blocks than the range", {2}, with(skip, [](Walk& w) { w.blocks = 3; }),
         {N, N, 3, 4, 5, N, N, N, N, N, N, N}, 3},
        {"cursor starting behind the logical start", {},
         with(skip, [](Walk& w) { w.first = 5, w.blocks = 3; }), {N, N, 5, 6, 7, N, N, N, N, N, N, N}, 3},
        {"logical offset onto the range", {4},
         with(skip, [](Walk& w) { w.logical = 6, w.blocks = 4; }), {N, N, N, N, N, N, 2, 3, 5, 6, N, N}, 4},
        {"in place: holes stay", {3, 6}, with(skip, [](Walk& w) { w.mode = Walk::Mode::InPlace; }),
         {N, N, 2, N, 4, 5, N, 7, N, N, N, N}, 4},
        {"pairs: a bad block drops its pair", {4},
         with(skip, [](Walk& w) { w.mode = Walk::Mode::Pairs; }), {N, N, 2, 3, 6, 7, N, N, N, N, N, N}, 4},
        {"pairs counted from the cursor, a lone last block unused", {},
         with(skip, [](Walk& w) { w.mode = Walk::Mode::Pairs, w.first = 3; }),
         {N, N, 3, 4, 5, 6, N, N, N, N, N, N}, 4},
        {"pairs in place: a bad block leaves a hole of two", {4},
         with(skip, [](Walk& w) { w.mode = Walk::Mode::PairsInPlace; }), {N, N, 2, 3, N, N, 6, 7, N, N, N, N}, 4},
        {"pairs in place: both bad is one hole", {6, 7},
         with(skip, [](Walk& w) { w.mode = Walk::Mode::PairsInPlace; }), {N, N, 2, 3, 4, 5, N, N, N, N, N, N}, 4},
        {"downward: the last logical block on the highest good", {5, 7},
         with(skip, [](Walk& w) { w.downward = true; }), {N, N, N, N, 2, 3, 4, 6, N, N, N, N}, 4},
        {"downward pairs", {3}, with(skip, [](Walk& w) { w.downward = true, w.mode = Walk::Mode::Pairs; }),
         {N, N, N, N, 4, 5, 6, 7, N, N, N, N}, 4},
        {"downward in place", {6}, with(skip, [](Walk& w) { w.downward = true, w.mode = Walk::Mode::InPlace; }),
         {N, N, 2, 3, 4, 5, N, 7, N, N, N, N}, 5},
        {"block transform", {1}, Walk{Walk::Mode::Skip, false, 0, 3, 8, 4, &Offset100, nullptr},
         {N, N, N, N, N, N, N, N, 100, 102, 103, N}, 3},
        {"logical blocks past the map are passed over", {},
         with(skip, [](Walk& w) { w.logical = 10; }), {N, N, N, N, N, N, N, N, N, N, 2, 3}, 6},
        {"empty range", {}, with(skip, [](Walk& w) { w.first = 8; }), std::vector<std::uint32_t>(12, N), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BAD_BLK_ENTRY> list = List(c.bad);
        std::vector<std::uint32_t> map(12, N);
        EXPECT_EQ(partition::WalkPartition(list.data(), static_cast<std::uint32_t>(list.size()), c.walk,
                                           map.data(), 12),
                  c.placed);
        EXPECT_EQ(map, c.map);
    }
}

// Where an upward walk stopped, so that the next one goes on from there.
TEST(PartitionWalk, ReportsThePositionBehindItsLastPlacedBlock) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> bad;
        Walk walk;
        std::uint32_t after;
    };
    const std::vector<Case> cases = {
        {"skip over a run", {3, 4}, {Walk::Mode::Skip, false, 2, 9, 2, 3, nullptr, nullptr}, 7},
        {"a bad block just behind is left to the next walk", {5}, {Walk::Mode::Skip, false, 2, 9, 2, 3, nullptr, nullptr}, 5},
        {"pairs", {4}, {Walk::Mode::Pairs, false, 3, 9, 0, 4, nullptr, nullptr}, 9},
        {"nothing placed", {}, {Walk::Mode::Skip, false, 6, 9, 0, 0, nullptr, nullptr}, 6},
        {"range without a good block", {6, 7}, {Walk::Mode::Skip, false, 6, 7, 0, 2, nullptr, nullptr}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BAD_BLK_ENTRY> list = List(c.bad);
        std::vector<std::uint32_t> map(12, N);
        std::uint32_t after = N;
        partition::WalkPartition(list.data(), static_cast<std::uint32_t>(list.size()), c.walk, map.data(),
                                 12, &after);
        EXPECT_EQ(after, c.after);
    }
}

TEST(PartitionWalk, SkipWalkCoversStartToEnd) {
    const partition::Partition p = {100, 199, 50, 100, 0};
    const Walk w = partition::SkipWalk(p);
    EXPECT_EQ(w.first, 100u);
    EXPECT_EQ(w.last, 199u);
    EXPECT_EQ(w.logical, 100u);
    EXPECT_EQ(w.blocks, 100u);
    EXPECT_EQ(w.mode, Walk::Mode::Skip);
    EXPECT_FALSE(w.downward);
}

}  // namespace
