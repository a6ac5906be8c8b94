// "Skip_iMX51_2Kpage" (ID 197): the skip over the whole device, the partitions' program list,
// each socket's MTD-style tables in page 0 of the last two blocks with their 8-byte code, and
// the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bbm/codes/Bch.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kD = 64;
constexpr std::uint32_t kBlockMain = 2 * 2048;  // main bytes of a block

// 2048 + 64-byte pages, two a block, at most 20 bad blocks.
bench::Geometry Device(std::uint32_t blocks = kD) { return bench::LargePage(blocks); }

struct Part {
    std::uint32_t first, last;  // blocks
    std::uint32_t dataBytes;
};

Settings Partitions(const std::vector<Part>& parts) {
    Settings s = {{"SMP Partition Number", static_cast<std::uint32_t>(parts.size())}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string n = "SMP Partition " + std::to_string(i + 1) + " ";
        s[n + "Start"] = parts[i].first * kBlockMain;
        s[n + "End"] = parts[i].last == 0xFFFFFFFFu ? 0xFFFFFFFFu : (parts[i].last + 1) * kBlockMain - 1;
        s[n + "Length"] = parts[i].dataBytes;
    }
    return s;
}

// Two partitions: blocks 0-15 with 10 blocks of data (the last one partly), 16-47 with 20.
const std::vector<Part> kParts = {{0, 15, 10 * kBlockMain - 100}, {16, 47, 20 * kBlockMain}};

// The table page a socket with these bad blocks gets: map, signature, version, FF FF FF, the
// code of bytes 0..519, FF to the page end.
Bytes TablePage(const BlockList& bad, bool main) {
    Bytes p(2112, 0xFF);
    for (std::uint32_t b : bad) p[b / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (b % 4))));
    const char* sig = main ? "Bbt0" : "1tbB";
    std::copy_n(sig, 4, &p[512]);
    p[516] = 0x01;
    codes::BchEncoder::NarrowSense(13, 0x201B, 4)
        .Encode(p.data(), 520, codes::kInvertedLe16Words, &p[520], 8);
    return p;
}

TEST(Imx51TwoK, JobPutsEachSocketsTablesOnTheLastTwoBlocksAndOnlyPartitionDataElsewhere) {
    const bench::SocketLists bad = {{}, {4, 5, 7}, {1, 2, 3, 8}, {20, 30, 40, 56}};
    bench::SchemeJob job;
    job.schemeId = 197;
    job.geometry = Device();
    job.bad = bad;
    job.settings = Partitions(kParts);
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        EXPECT_TRUE(b.page(dut, kD - 1, 0) == TablePage(bad[dut], true));
        EXPECT_TRUE(b.page(dut, kD - 2, 0) == TablePage(bad[dut], false));
        EXPECT_EQ(b.page(dut, kD - 1, 1), b.imagePage(kD - 1, 1));
        const std::vector<std::uint32_t> skip = bench::GoodBlocks(bad[dut], kD - 20);
        std::vector<int> want(kD, bench::kErased);
        for (std::uint32_t k = 0; k < kD - 20; ++k)
            if (k < 10 || (k >= 16 && k < 36)) want[skip[k]] = static_cast<int>(k);
        for (std::uint32_t blk : bad[dut]) want[blk] = bench::kOther;
        want[kD - 1] = want[kD - 2] = bench::kOther;
        EXPECT_EQ(b.contents(dut), want);
    }
    // Three bad blocks in one byte all show: DUT 1's byte 1 is 0x30, DUT 2's byte 0 0x03.
    EXPECT_EQ(b.page(1, kD - 1, 0)[1], 0x30);
    EXPECT_EQ(b.page(2, kD - 2, 0)[0], 0x03);
}

TEST(Imx51TwoK, EachPowerUpRebuildsTheTablesFromItsOwnLists) {
    SchemeUnit u(197, Device(), Partitions(kParts));
    EXPECT_EQ(u->NumBlocksProgGet(), kD);
    EXPECT_EQ(u->NumBlocksReadGet(), kD);
    // Before any power-up: the template, all good.
    EXPECT_TRUE(u.pageData(kD - 1, 0).bytes[3] == TablePage({}, true));
    ASSERT_FALSE(u.powerUp({{9}, {}, {33, 34}, {}}));
    ASSERT_FALSE(u.powerUp({{}, {12}, {}, {}}));
    const SchemeUnit::PageData main = u.pageData(kD - 1, 0);
    const SchemeUnit::PageData mirror = u.pageData(kD - 2, 0);
    ASSERT_EQ(main.mode, BadBlockMgr::DATA_PER_DUT);
    const bench::SocketLists now = {{}, {12}, {}, {}};
    for (unsigned dut = 0; dut < 4; ++dut) {
        EXPECT_TRUE(main.bytes[dut] == TablePage(now[dut], true)) << dut;
        EXPECT_TRUE(mirror.bytes[dut] == TablePage(now[dut], false)) << dut;
    }
    EXPECT_EQ(u.pageData(kD - 1, 1).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(u.pageData(kD - 3, 0).mode, BadBlockMgr::DATA_COMMON);
    // The table blocks stay on themselves; blocks from D - B up, other than them, are unmapped.
    EXPECT_EQ(u.translate(kD - 1)[1], kD - 1);
    EXPECT_EQ(u.translate(kD - 2)[1], kD - 2);
    EXPECT_EQ(u.translate(kD - 20)[1], 0xFFFFFFFFu);
    EXPECT_EQ(u.translate(kD - 3)[1], 0xFFFFFFFFu);
    EXPECT_EQ(u.translate(11)[1], 11u);
    EXPECT_EQ(u.translate(12)[1], 13u);
}

struct ListCase {
    const char* name;
    std::vector<Part> parts;
    std::vector<std::uint32_t> disabled;  // every other block enabled (as the host starts)
};

std::vector<std::uint32_t> Range(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t b = from; b <= to; ++b) v.push_back(b);
    return v;
}

std::vector<std::uint32_t> Join(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const ListCase kLists[] = {
    {"TwoPartitions", kParts, Join(Join(Range(10, 15), Range(36, 47)), Range(48, 61))},
    // The data run past the partition's end: enabled up to first + data - 1, none disabled
    // inside; the tail starts after the data.
    {"DataPastTheEnd", {{4, 7, 6 * kBlockMain}}, Range(10, 61)},
    {"NoPartitions", {}, Range(0, 61)},
    // A partition whose End + 1 is 0: its end is not held against the device.
    {"EndOfAllOnes", {{2, 0xFFFFFFFFu, 3 * kBlockMain}}, Range(5, 61)},
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class Imx51ProgramList : public ::testing::TestWithParam<ListCase> {};

TEST_P(Imx51ProgramList, EnablesEachPartitionsDataAndTheTableBlocksOnly) {
    const ListCase& c = GetParam();
    SchemeUnit u(197, Device(), Partitions(c.parts));
    std::vector<std::uint32_t> disabled;
    for (std::uint32_t blk = 0; blk < kD; ++blk)
        if (!u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, blk)) disabled.push_back(blk);
    EXPECT_EQ(disabled, c.disabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, Imx51ProgramList, ::testing::ValuesIn(kLists),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Imx51TwoK, RefusalsEndInitialize) {
    struct Case {
        const char* name;
        bench::Geometry g;
        Settings settings;
        std::uint32_t code;
        const char* msg;
    };
    std::vector<Part> seventeen(17, Part{0, 0, 0});
    bench::Geometry small = Device();
    small.mainBytes = 512;
    small.spareBytes = 16;
    const Case cases[] = {
        {"SeventeenPartitions", Device(), Partitions(seventeen), 553,
         "SMP Partition Number exceeds 16."},
        {"MoreThan2048Blocks", Device(2052), Partitions(kParts), 553,
         "BBM Skip_iMX51_2Kpage supports at most 2048 blocks."},
        {"EndPastTheDevice", Device(), Partitions({{0, kD, 0}}), 553,
         "Partition End Address exceeds device size."},
        {"MissingNumber", Device(), {}, 553, "Missing parameter: SMP Partition Number"},
        {"MissingLength", Device(),
         {{"SMP Partition Number", 1}, {"SMP Partition 1 Start", 0}, {"SMP Partition 1 End", 100}},
         553, "Missing parameter: SMP Partition 1 Length"},
        {"SmallPage", small, Partitions({}), 40, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench::SchemeJob job;
        job.schemeId = 197;
        job.geometry = c.g;
        job.settings = c.settings;
        bench::SchemeBench b(job);
        const host::OpResult r = b.initialize();
        ASSERT_TRUE(r.threw) << r;
        EXPECT_EQ(r.rc, c.code);
        EXPECT_EQ(r.thrown.msg, c.msg);
        EXPECT_EQ(r.thrown.file, "..\\BBMgr_Skip_iMX51_2Kpage");
    }
}

}  // namespace
