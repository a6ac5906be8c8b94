// The v2.1 partition scheme (115, 266, 293): the partition count and names from 0, the data
// offset, the one-pass program list, the "BB Mark position" descriptor, construction through the
// registry for part of a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "bbm/frames/PartitionBody.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeBench;
using bench::SchemeUnit;
using qmptest::N;
using qmptest::Part;
using qmptest::V21;
using Settings = std::map<std::string, std::uint32_t>;
using Map4 = std::array<std::uint32_t, 4>;

// "QMP Max Partitions" = count, "QMP Data Offset", then partitions 0 .. count - 1 (the given
// ones first, the rest unused).

std::set<std::uint32_t> Enabled(SchemeUnit& u, std::uint32_t blocks) {
    // Reads the host's program list block by block, so a test can compare the whole list with one
    // set and see both missing and surplus blocks.
    std::set<std::uint32_t> on;
    for (std::uint32_t b = 0; b < blocks; ++b)
        if (u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b)) on.insert(b);
    return on;
}

// Adds a to b - 1 to s and returns the union, so calls can be nested: Range(100, 150, Range(0,
// 90)) is 0 to 89 together with 100 to 149.
std::set<std::uint32_t> Range(std::uint32_t a, std::uint32_t b, std::set<std::uint32_t> s = {}) {
    for (std::uint32_t x = a; x < b; ++x) s.insert(x);
    return s;
}

// 64 pages of 2048 + 64 bytes: a block is 135168 bytes of image (an image of imageBlocks).
bench::Geometry BigBlocks(std::uint32_t blocks, std::uint32_t imageBlocks) {
    bench::Geometry g = bench::LargePage(blocks);
    g.pagesPerBlock = 64;
    g.imageBlocks = imageBlocks;
    return g;
}
// QMP Data Offset is given in bytes, spare bytes included, so the tests build it from whole
// blocks. These two have to match the page counts of the geometries they are used with: 64 pages
// in BigBlocks and 2 in LargePage.
constexpr std::uint32_t kBlockBytes = 64 * 2112;
constexpr std::uint32_t kSmallBlockBytes = 2 * 2112;  // bench::LargePage

TEST(Qmp21, ProgramListKeepsOnlyTheUsedPartitionsDataWithOneUpdate) {
    struct Case {
        const char* what;
        Settings settings;
        std::set<std::uint32_t> enabled;
    };
    // The list keeps Start to Start + Length - 1 of each used partition. Overlapping data are
    // joined: 0 to 59 and 50 to 79 give 0 to 79. In the last row 1000 + 30 would reach 1030 and is
    // cut at block 1024.
    const std::vector<Case> cases = {
        {"two partitions", V21({{0, 99, 90}, {100, 199, 50}}), Range(100, 150, Range(0, 90))},
        {"an unused partition with Length 5 keeps nothing", V21({{0, 99, 90}, {N, N, 5}}), Range(0, 90)},
        {"an unused partition between used ones", V21({{0, 19, 10}, {N, N, 3}, {60, 79, 10}}),
         Range(60, 70, Range(0, 10))},
        {"data overlapping", V21({{0, 99, 60}, {50, 199, 30}}), Range(0, 80)},
        {"data past the device are cut at its end", V21({{1000, 1023, 30}}), Range(1000, 1024)},
    };
    for (std::uint32_t id : {115u, 266u, 293u})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << id << ": " << c.what);
            SchemeUnit u(id, bench::LargePage(1024), c.settings);
            EXPECT_EQ(Enabled(u, 1024), c.enabled);
            // The changes go to the host in a single update, however many partitions there are.
            EXPECT_EQ(u.host().blockUpdates(), 1u);
        }
}

TEST(Qmp21, ABlockTheHostLeftOutStaysOut) {
    // Nothing is enabled: a data block the host disabled before keeps its state.
    SchemeUnit u(115, bench::LargePage(1024), V21({{0, 99, 90}}));
    // Construction has already run Initialize once. Block 40 is a data block of partition 0, so
    // the second run would turn it on again if the scheme enabled blocks; it just switches others
    // off.
    u.host().BlockEnableSet(BLOCK_LIST_PROGRAM, 40, false);
    u->Initialize();
    EXPECT_EQ(Enabled(u, 1024), Range(41, 90, Range(0, 40)));
}

TEST(Qmp21, MapsAsTheQmpSchemeWithoutAnOffset) {
    const qmptest::Part p1 = {0, 99, 90}, p2 = {100, 199, 50};
    // Socket 0 has eleven bad blocks in partition 0, which has room for ten, so the comparison
    // also covers a short partition. Socket 2 has its bad block in the spare part and socket 3 in
    // partition 1.
    const bench::SocketLists bad = {{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {3, 4, 7}, {99}, {150}};
    std::vector<Map4> qmp;
    {
        // Scheme 26 gives the reference map for the same two partitions and bad blocks; it is kept
        // in a vector because the unit is gone after this scope.
        SchemeUnit u(26, bench::LargePage(1024), qmptest::Partitions({p1, p2}));
        ASSERT_FALSE(u.powerUp(bad));
        for (std::uint32_t b = 0; b < 1024; ++b) qmp.push_back(u.translate(b));
    }
    SchemeUnit u(115, bench::LargePage(1024), V21({p1, p2}));
    ASSERT_FALSE(u.powerUp(bad));
    for (std::uint32_t b = 0; b < 1024; ++b) ASSERT_EQ(u.translate(b), qmp[b]) << b;
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
    // The list at index 0 is DUT4 in the log and bit 0 in the mask.
    EXPECT_EQ(u.eventLog().back(), "Not enough blocks in partition 0 on DUT4 \n");
    EXPECT_EQ(u->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(u->NumBlocksReadGet(), 1024u);
}

TEST(Qmp21, TheOffsetShiftsEachPartitionsImageBlocksOntoItsGoodBlocks) {
    // Two blocks of offset: image block 2 + i goes to the (i + 1)-th good block from Start.
    SchemeUnit u(115, bench::LargePage(256), V21({{0, 99, 99}, {100, 199, 50}}, 2 * kSmallBlockBytes));
    EXPECT_EQ(static_cast<const BBMgr_PartitionBody*>(u.get())->PartitionCount(), 2u);
    // The offset moves the data by two blocks in the list too: 99 blocks from 2 and 50 blocks from
    // 102.
    EXPECT_EQ(Enabled(u, 256), Range(102, 152, Range(2, 101)));
    ASSERT_FALSE(u.powerUp({{50}, {}, {}, {150}}));
    // Socket 0 keeps 99 good blocks in partition 0, exactly its Length, so nothing is short.
    EXPECT_TRUE(u.failReports().empty());
    // Image blocks 0 and 1 lie before the data and have no place. Block 52 is the fifty-first of
    // partition 0: device block 50, or 51 on socket 0, where 50 is bad. Block 101 is the hundredth
    // and socket 0 has just 99 good ones, so it gets N. Partition 1 behaves the same from 102 on,
    // with the shift on socket 3.
    struct Case {
        std::uint32_t logical;
        Map4 phys;
    } cases[] = {
        {0, {N, N, N, N}},      {1, {N, N, N, N}},       {2, {0, 0, 0, 0}},      {51, {49, 49, 49, 49}},
        {52, {51, 50, 50, 50}}, {100, {99, 98, 98, 98}}, {101, {N, 99, 99, 99}}, {102, {100, 100, 100, 100}},
        {151, {149, 149, 149, 149}}, {152, {150, 150, 150, 151}}, {201, {199, 199, 199, N}}, {202, {N, N, N, N}},
    };
    for (const Case& c : cases) EXPECT_EQ(u.translate(c.logical), c.phys) << c.logical;
    // An image block of the partition without a block gets a null page on that socket.
    const SchemeUnit::PageData d = u.pageData(201, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    const std::array<bool, 4> present = {true, true, true, false};
    EXPECT_EQ(d.present, present);
    // The sockets use different device blocks here, 99 and 98, but each has one, so the page data
    // stay common.
    EXPECT_EQ(u.pageData(100, 1).mode, BadBlockMgr::DATA_COMMON);
}

TEST(Qmp21, InitializeRefusesWhatItCannotHold) {
    struct Case {
        const char* what;
        Settings settings;
        const char* msg;  // null: accepted
    };
    Settings noEnd = V21({{0, 9, 9}, {10, 19, 9}});
    noEnd.erase("QMP Partition 1 End");
    Settings noOffset = V21({{0, 9, 9}});
    noOffset.erase("QMP Data Offset");
    Settings noCount = V21({{0, 9, 9}});
    noCount.erase("QMP Max Partitions");
    // The limits are tested on both sides with a device of 64 blocks. A count of 64 and an offset
    // of 64 blocks are still accepted, 65 of either is refused. For End the block count itself is
    // already too large, while all ones is let through.
    const std::vector<Case> cases = {
        {"partition 1's End missing", noEnd, "Missing parameter: QMP Partition 1 End"},
        {"no offset", noOffset, "Missing parameter: QMP Data Offset"},
        {"no count", noCount, "Missing parameter: QMP Max Partitions"},
        {"no partitions", V21({}, 0, 0), "Image Error: Number of Partitions set to 0."},
        {"more partitions than blocks", V21({{0, 99, 90}}, 0, 65), "Image Error: Number of Partitions exceeds device blocks."},
        {"as many partitions as blocks", V21({{0, 9, 9}}, 0, 64), nullptr},
        {"an offset of one page", V21({{0, 9, 9}}, 2112), "This algorithm only supports data beginning at a block offset."},
        {"an offset past the device", V21({{0, 9, 9}}, 65 * kBlockBytes), "QMP Data Offset exceeds device size."},
        {"an offset of the whole device", V21({{0, 9, 9}}, 64 * kBlockBytes), nullptr},
        {"End at the device's block count", V21({{0, 64, 9}}), "Partition End Address exceeds device size."},
        {"End all ones", V21({{0, N, 9}}), nullptr},
        {"BB Mark position on the end code", [] {
             Settings s = V21({{0, 9, 9}});
             s["BB Mark position"] = 63;
             return s;
         }(), "BB Mark position is invalid value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The error comes out of the constructor, because SchemeUnit runs Initialize while it is
        // built.
        const host::HostThrow t = Caught([&] { SchemeUnit u(115, BigBlocks(64, 4), c.settings); });
        if (c.msg == nullptr) {
            EXPECT_EQ(t.code, 0u) << t.msg;
            continue;
        }
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
        EXPECT_EQ(t.file, "..\\BBMgr_QualcommMPF_21");
    }
    // Names from 0: partition 2's settings are never asked for with a count of 2.
    SchemeUnit u(115, BigBlocks(64, 4), V21({{0, 9, 9}, {10, 19, 9}}));
    // The first check shows that the host does record what is asked; without it the zero for
    // partition 2 would prove little.
    EXPECT_EQ(u.host().settingsAsked().count("QMP Partition 0 Start"), 1u);
    EXPECT_EQ(u.host().settingsAsked().count("QMP Partition 2 Start"), 0u);
}

TEST(Qmp21, HostHeapRefusalsAreReported) {
    // The partition arrays (3), the four maps, then the descriptor.
    for (std::uint32_t failing : {1u, 3u, 4u, 7u, 8u}) {
        SCOPED_TRACE(failing);
        const host::HostThrow t = Caught([&] {
            // The lambda sets the failing call in the harness configuration before the scheme is
            // built; afterwards the allocations would already be done.
            SchemeUnit u(115, bench::LargePage(1024), V21({{0, 99, 90}}), 0x0F, {},
                         [&](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {failing}; });
        });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Malloc is not successful.");
        EXPECT_EQ(t.file, "..\\BBMgr_QualcommMPF_21");
    }
}

TEST(Qmp21, MappingChecksAtPowerUp) {
    {
        SchemeUnit u(115, bench::LargePage(1024), V21({{0, N, 10}}));
        // An End of all ones is accepted by Initialize, so the range check first strikes when the
        // partition is mapped.
        const host::HostThrow t = Caught([&] { u.powerUp({}); });
        EXPECT_EQ(t.code, 32u);
        EXPECT_EQ(t.msg, "assert failed: endPart<m_dev_blocks");
    }
    // A Length above the Size is short on every socket (the test is signed).
    SchemeUnit v(115, bench::LargePage(1024), V21({{0, 9, 12}}));
    ASSERT_FALSE(v.powerUp({}));
    EXPECT_EQ(v.failReports().size(), 4u);
}


TEST(Qmp21, MarkPositionDescriptor) {
    struct Case {
        const char* what;
        std::uint32_t id;
        unsigned width;
        std::uint32_t mainBytes;
        // Wider than the setting, so that -1 can stand for a missing key without taking away a
        // valid value.
        std::int64_t position;  // -1: no setting
        std::map<std::uint32_t, std::uint16_t> codes;  // the entries that are not 0
        bool refused;
    };
    // Entry 63 holds the end code 15, so a position that falls on it is refused. On 16-bit devices
    // the schemes other than 182 halve the byte position to a word: 5 gives 2, 125 gives 62, and
    // 126 gives 63 and fails. 182 takes the number as it is, so 5 stays 5 and 63 fails. The 8-bit
    // small page marks entry 5 by default, and entry 0 just when the setting asks for it.
    const Case cases[] = {
        {"8-bit small page, no setting", 115, 8, 512, -1, {{5, 3}, {63, 15}}, false},
        {"8-bit small page, position 0", 115, 8, 512, 0, {{0, 3}, {5, 3}, {63, 15}}, false},
        {"8-bit large page, no setting", 115, 8, 2048, -1, {{0, 3}, {63, 15}}, false},
        {"8-bit large page, position 62", 115, 8, 2048, 62, {{0, 3}, {62, 3}, {63, 15}}, false},
        {"8-bit, position 63", 115, 8, 2048, 63, {}, true},
        {"16-bit, position 5: word 2", 115, 16, 2048, 5, {{0, 1}, {2, 1}, {63, 15}}, false},
        {"16-bit, position 125: word 62", 115, 16, 2048, 125, {{0, 1}, {62, 1}, {63, 15}}, false},
        {"16-bit, position 126", 115, 16, 2048, 126, {}, true},
        {"16-bit small page: no default 5", 115, 16, 512, -1, {{0, 1}, {63, 15}}, false},
        {"266", 266, 16, 2048, 5, {{0, 1}, {2, 1}, {63, 15}}, false},
        {"293", 293, 8, 512, 0, {{0, 3}, {5, 3}, {63, 15}}, false},
        {"182, 16-bit, position 5: word 5", 182, 16, 2048, 5, {{0, 1}, {5, 1}, {63, 15}}, false},
        {"182, 16-bit, position 63", 182, 16, 2048, 63, {}, true},
        {"182, 8-bit as 115", 182, 8, 512, 7, {{5, 3}, {7, 3}, {63, 15}}, false},
        {"306", 306, 8, 2048, 9, {{0, 3}, {9, 3}, {63, 15}}, false},
        {"298", 298, 16, 2048, 9, {{0, 1}, {4, 1}, {63, 15}}, false},
        {"316", 316, 8, 2048, 9, {{0, 3}, {9, 3}, {63, 15}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = V21({{0, 9, 9}});
        if (c.id == 316) s["QMP Partition 0 Attribute"] = 1;
        if (c.position >= 0) s["BB Mark position"] = static_cast<std::uint32_t>(c.position);
        const bench::Geometry g = qmptest::MarkDevice(c.width, c.mainBytes, c.mainBytes / 32u, 64);
        if (c.refused) {
            const host::HostThrow t = Caught([&] { SchemeUnit u(c.id, g, s); });
            EXPECT_EQ(t.code, 553u);
            EXPECT_EQ(t.msg, "BB Mark position is invalid value.");
            continue;
        }
        SchemeUnit u(c.id, g, s);
        // The scheme has a descriptor even when the setting is missing; the defaults then fill it.
        EXPECT_TRUE(u->HasSpecialBBmark());
        ASSERT_EQ(static_cast<const BBMgr_PartitionBody*>(u.get())->MarkEntries(), 64u);
        const std::uint16_t* d = u->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        // The table lists the nonzero entries alone. Starting from zeros means a stray code in one
        // of the other entries fails the comparison.
        std::vector<std::uint16_t> want(64, 0);
        for (const auto& [at, code] : c.codes) want[at] = code;
        EXPECT_EQ(std::vector<std::uint16_t>(d, d + 64), want);
    }
}

TEST(Qmp21, BuiltThroughTheRegistryForPartOfADevice) {
    // A composite scheme's front part: the record names 200 of the device's 1024 blocks.
    SchemeUnit host(1, bench::LargePage(1024), V21({{0, 99, 90}, {100, 199, 50}}));
    // The braces zero the fields that are not set below.
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blks = 200;
    p.img_blks = 200;
    p.pages_per_blk = 2;
    p.blk_bad_max = 20;
    p.page_size = 2048;
    p.spare_size = 64;
    p.flashapi_p = &host.host();
    p.dev_width = 8;
    BB_QUERY_FUNC query = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(115, &query));
    BadBlockMgr* m = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &p, &m));
    ASSERT_NE(m, nullptr);
    // The scheme under test just switches blocks off, so the list is first turned on for the whole
    // device to give it a known state.
    for (std::uint32_t b = 0; b < 1024; ++b) host.host().BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
    m->Initialize();
    m->NewImageDataNotify();
    EXPECT_EQ(m->NumBlocksProgGet(), 200u);
    // Within its 200 blocks the scheme leaves the data of the two partitions on, 0 to 89 and 100
    // to 149. Blocks 200 to 1023 are not its own and keep the state the host gave them.
    EXPECT_EQ(Enabled(host, 1024), Range(200, 1024, Range(100, 150, Range(0, 90))));
    // Translation depends on this order: announce the devices, report their bad blocks, then close
    // the reading so that the map is in place. Mask 0x2 is socket 1, so block 3 moves to 4 there
    // and stays 3 on socket 0.
    m->NewDevicesNotify();
    m->ReportBadBlock(0x2, 3);
    EXPECT_FALSE(m->BadBlocksReadNotify());
    std::uint32_t phys[4];
    m->BlockNumTranslate(3, phys);
    EXPECT_EQ(phys[0], 3u);
    EXPECT_EQ(phys[1], 4u);
    m->BlockNumTranslate(199, phys);
    EXPECT_EQ(phys[0], 199u);
    // Block 200 is the first one past the size in the record, although the host's device goes on
    // to 1023; the call throws instead of returning a block.
    const host::HostThrow t = Caught([&] { m->BlockNumTranslate(200, phys); });
    EXPECT_EQ(t.code, 40u);
    BadBlockMgr::DeleteObj(m);
}

// One block of offset on every socket: the image shifted by one block.
TEST(Qmp21Bench, ADataOffsetOfOneBlockShiftsTheImageOnEverySocket) {
    bench::SchemeJob job;
    job.schemeId = 115;
    job.geometry = BigBlocks(48, 48);
    job.geometry.maxBad = 4;
    job.bad = {{}, {5}, {20, 21}, {40}};
    // With one block of offset, partition 0 takes images 1 to 16 and partition 1 images 21 to 32.
    // The third partition is unused, and its Length of 4 places nothing.
    job.settings = V21({{0, 19, 16}, {20, 39, 12}, {N, N, 4}}, kBlockBytes);
    SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    host::Host& h = b.harness().host();
    // Device block 0 matches image block 0, which lies before the data, so it is off in the
    // program list although partition 0 starts there.
    EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 0));
    EXPECT_EQ(h.blockUpdates(), 1u);
    // Image block 1 + b on device block b, shifted past each socket's bad blocks in its partition.
    const std::vector<std::vector<std::uint32_t>> placed = {
        {0, 1, 5, 15, 20, 31},   // image blocks 1, 2, 6, 16, 21, 32 (partition 0: 1..16, 1: 21..32)
        {0, 1, 6, 16, 20, 31},
        {0, 1, 5, 15, 22, 33},
        {0, 1, 5, 15, 20, 31},
    };
    const std::uint32_t images[] = {1, 2, 6, 16, 21, 32};
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        for (std::size_t k = 0; k < placed[dut].size(); ++k)
            EXPECT_EQ(b.holds(dut, placed[dut][k]), static_cast<int>(images[k])) << k;
        const std::vector<int> c = b.contents(dut);
        EXPECT_EQ(std::count(c.begin(), c.end(), 0), 0);  // image block 0 lies before the data
        EXPECT_EQ(std::count(c.begin(), c.end(), 17), 0);  // past partition 0's data
    }
    EXPECT_TRUE(b.failReports().empty());
}

}  // namespace
