// Whole jobs on four sockets through the standard algorithm: initialize, power-up, program,
// verify and power-down, with the bad blocks {}, {0}, {3, 7} and {5, 6, 1000} on DUTs 0-3 (and,
// for the table schemes, an 8192-block device with block numbers above 0xFF).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;
using Bytes = std::vector<std::uint8_t>;

// The n-th block (from 0) not in the list.
std::uint32_t NthGood(const BlockList& bad, std::uint32_t n) {
    for (std::uint32_t b = 0;; ++b) {
        bool isBad = false;
        for (std::uint32_t x : bad) isBad = isBad || x == b;
        if (!isBad && n-- == 0) return b;
    }
}

Bytes FactoryBadPage(const bench::Geometry& g) {
    Bytes p(g.pageBytes(), 0xFF);
    p[g.mainBytes] = 0x00;
    return p;
}

const Bytes kHead4 = {'N', 'A', 'N', 'D', '1', '2', '8', 'M',
                      'M', 'O', 'D', 'E', '4', 0x00, 0xFF, 0xFF};
const Bytes kHead5 = {'N', 'A', 'N', 'D', '0', '0', '2', 'G',
                      'M', 'O', 'D', 'E', '5', 0x00, 0xFF, 0xFF};

// Bad blocks per DUT index and the table-page bytes they give from byte 16 on: the count, two
// (Mode4) or three (Mode5) zero-padded bytes, then the entries, low byte first.
struct ListSet {
    bench::SocketLists bad;
    Bytes tails4[4];
    Bytes tails5[4];
};

const ListSet kLists = {
    {{}, {0}, {3, 7}, {5, 6, 1000}},
    {{0x01, 0x00, 0x00},
     {0x02, 0x00, 0x00, 0x00, 0x00},
     {0x03, 0x00, 0x00, 0x03, 0x00, 0x07, 0x00},
     {0x04, 0x00, 0x00, 0x05, 0x00, 0x06, 0x00, 0xE8, 0x03}},
    {{0x01, 0x00, 0x00, 0x00},
     {0x02, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x07, 0x00},
     {0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x06, 0x00, 0xE8, 0x03}}};

// For an 8192-block device: 0x1234 on two sockets, the last blocks, high bytes of 0x01 and 0x1F.
const ListSet kWideLists = {
    {{0x1234}, {0, 0x1FFF}, {3, 0x1234}, {0x0100, 0x1235, 0x1FFE}},
    {{0x02, 0x00, 0x00, 0x34, 0x12},
     {0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x1F},
     {0x03, 0x00, 0x00, 0x03, 0x00, 0x34, 0x12},
     {0x04, 0x00, 0x00, 0x00, 0x01, 0x35, 0x12, 0xFE, 0x1F}},
    {{0x02, 0x00, 0x00, 0x00, 0x34, 0x12},
     {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x1F},
     {0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x34, 0x12},
     {0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x35, 0x12, 0xFE, 0x1F}}};

Bytes TablePage(bool mode5, const ListSet& lists, unsigned dut, std::uint32_t size) {
    Bytes p = mode5 ? kHead5 : kHead4;
    const Bytes& t = mode5 ? lists.tails5[dut] : lists.tails4[dut];
    p.insert(p.end(), t.begin(), t.end());
    p.resize(size, 0xFF);
    return p;
}

struct JobCase {
    const char* label;
    std::uint32_t id;
    const char* name;
    std::uint32_t imageBlocks;
    std::uint32_t hostBlocks;  // 0: the image's blocks
    std::uint32_t offset;
    std::uint32_t count;       // NumBlocksProgGet
    bool table;                // logical count - 1 is the table block on the first good block
    std::uint32_t imageCount;  // image blocks on the device: 0 .. imageCount - 1
    std::uint32_t firstPos;    // skip position of image block 0
    std::uint32_t blocks = 1024;  // device blocks
    const ListSet* lists = &kLists;
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.label; }

class SchemeJobTest : public ::testing::TestWithParam<JobCase> {};

TEST_P(SchemeJobTest, EveryLogicalBlockLandsOnItsGoodBlockOnEachSocket) {
    const JobCase& c = GetParam();
    bench::SchemeJob job;
    job.schemeId = c.id;
    job.geometry.blocks = c.blocks;
    job.geometry.imageBlocks = c.imageBlocks;
    job.hostBlocks = c.hostBlocks;
    job.bad = c.lists->bad;
    if (c.offset != 0) job.settings["device blocks offset"] = c.offset;
    // DUT 1's bad block 0 (in both list sets) is reported; the socket stays in the job so that its device shows
    // where the scheme put the image.
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    bench::SchemeBench b(job);
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;

    std::vector<std::string> names;
    for (const std::string& l : b.eventLog())
        if (l.rfind("Bad blocking scheme = ", 0) == 0) names.push_back(l);
    EXPECT_EQ(names, std::vector<std::string>{std::string("Bad blocking scheme = ") + c.name});
    EXPECT_TRUE(b.eventLogContains("Block 0 is bad on Skt3"));
    ASSERT_EQ(b.failReports().size(), 1u);
    EXPECT_EQ(b.failReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(b.failReports()[0].mask, 0x02);
    EXPECT_EQ(b.failReports()[0].address, 0u);
    EXPECT_EQ(b.failReports()[0].value, 1u);

    ASSERT_NE(b.scheme(), nullptr);
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), c.count);
    const bench::Geometry& g = job.geometry;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const BlockList& bad = c.lists->bad[dut];
        std::vector<int> expected(g.blocks, bench::kErased);
        for (std::uint32_t blk : bad) expected[blk] = bench::kOther;
        if (c.table) expected[NthGood(bad, 0)] = bench::kOther;
        for (std::uint32_t k = 0; k < c.imageCount; ++k)
            expected[NthGood(bad, c.firstPos + k)] = static_cast<int>(k);
        const std::vector<int> got = b.contents(dut);
        int shown = 0;
        for (std::uint32_t blk = 0; blk < g.blocks && shown < 5; ++blk)
            if (got[blk] != expected[blk]) {
                ADD_FAILURE() << "block " << blk << " holds " << got[blk] << ", expected "
                              << expected[blk];
                ++shown;
            }

        for (std::uint32_t blk : bad)
            for (std::uint32_t p = 0; p < g.pagesPerBlock; ++p)
                EXPECT_EQ(b.page(dut, blk, p), FactoryBadPage(g)) << "bad block " << blk;
        if (c.table) {
            for (std::uint32_t p = 0; p < g.pagesPerBlock; ++p)
                EXPECT_EQ(b.page(dut, NthGood(bad, 0), p),
                          TablePage(c.id == 72, *c.lists, dut, g.pageBytes()));
        }

        std::vector<std::uint32_t> map(c.count);
        for (std::uint32_t k = 0; k < c.count; ++k)
            map[k] = c.table && k == c.count - 1 ? NthGood(bad, 0) : NthGood(bad, c.firstPos + k);
        EXPECT_EQ(b.map(dut), map);
    }
}

// 1024 blocks, 24 bad blocks allowed: the skip schemes program 1000 blocks of a full image.
// On DUT 3 ({5, 6, 1000}) image block 999 of ID 1 ends on block 1002.
INSTANTIATE_TEST_SUITE_P(
    Registrations, SchemeJobTest,
    ::testing::Values(
        JobCase{"Skip", 1, "Skip Bad Blocks", 1024, 0, 0, 1000, false, 1000, 0},
        JobCase{"Atmel", 181, "Skip with Atmel BBM Largepage", 1024, 0, 0, 1000, false, 1000, 0},
        JobCase{"Ecc3", 278, "Skip With 3 ByteECC", 1024, 0, 0, 1000, false, 1000, 0},
        JobCase{"Ecc", 299, "Skip Bad Blocks with ECC", 1024, 0, 0, 1000, false, 1000, 0},
        JobCase{"Hamming", 315, "Skip BB With Hamming Ecc", 1024, 0, 0, 1000, false, 1000, 0},
        JobCase{"Bch24", 251, "Skip BCH24-EC", 1024, 0, 0, 1000, false, 1000, 0},
        JobCase{"Thales", 23, "Thales Navigation Skip", 1024, 0, 0, 1000, false, 1000, 0},
        JobCase{"Monahans", 192, "Skip With Monahans ECC", 1024, 0, 0, 1000, false, 1000, 0},
        // One image block more than ID 1 from a full image; from a short image the extra block
        // lies past the host's requests.
        JobCase{"ReedSolomon", 242, "Skip With ReedSolomonECC", 1024, 0, 0, 1001, false, 1001, 0},
        JobCase{"ReedSolomonShort", 242, "Skip With ReedSolomonECC", 16, 0, 0, 17, false, 16, 0},
        // Table schemes: the table on the first good block, the image from the second on.
        JobCase{"Mode4", 53, "Techsonic Mode4 style", 1024, 0, 0, 1001, true, 1000, 1},
        JobCase{"Mode5", 72, "Techsonic Mode5 style", 1024, 0, 0, 1001, true, 1000, 1},
        JobCase{"Mode4Offset3", 53, "Techsonic Mode4 style", 1024, 0, 3, 997, false, 997, 4},
        JobCase{"Mode5Offset3", 72, "Techsonic Mode5 style", 1024, 0, 3, 997, false, 997, 4},
        // A short image: Mode4 adds the table block after it (the host's requests cover it),
        // Mode5 gives the image's last block to the table.
        JobCase{"Mode4Short", 53, "Techsonic Mode4 style", 16, 17, 0, 17, true, 16, 1},
        JobCase{"Mode5Short", 72, "Techsonic Mode5 style", 16, 0, 0, 16, true, 15, 1},
        JobCase{"Mode5AtCap", 72, "Techsonic Mode5 style", 1000, 1001, 0, 1001, true, 1000, 1},
        // 8192 blocks (block 0x1234 written 34 12), a short image.
        JobCase{"Mode4Wide", 53, "Techsonic Mode4 style", 16, 17, 0, 17, true, 16, 1, 8192,
                &kWideLists},
        JobCase{"Mode5Wide", 72, "Techsonic Mode5 style", 16, 0, 0, 16, true, 15, 1, 8192,
                &kWideLists}),
    [](const auto& i) { return std::string(i.param.label); });

// 300 bad blocks (1 .. 300) on DUT 0: 301 counted, entries from 01 00 to 2C 01, image from block
// 301 on; the other sockets count 1 with the image from block 1.
TEST(TableJob, ThreeHundredBadBlocksOnOneSocket) {
    for (std::uint32_t id : {53u, 72u}) {
        SCOPED_TRACE(id);
        bench::SchemeJob job;
        job.schemeId = id;
        job.geometry.blocks = 512;
        job.geometry.mainBytes = 2048;
        job.geometry.spareBytes = 64;
        job.geometry.maxBad = 320;
        job.geometry.imageBlocks = 512;  // cap 192: 192 image blocks and the table
        BlockList bad;
        for (std::uint32_t blk = 1; blk <= 300; ++blk) bad.push_back(blk);
        job.bad = {bad};
        bench::SchemeBench b(job);
        host::OpResult r = b.run();
        ASSERT_FALSE(r.threw) << r;
        ASSERT_EQ(r.rc, 0u) << r;

        const bool mode5 = id == 72;
        const std::size_t first = mode5 ? 20 : 19;
        for (std::uint32_t p = 0; p < 2; ++p) {
            const Bytes t = b.page(0, 0, p);
            EXPECT_EQ(Bytes(t.begin(), t.begin() + 16), mode5 ? kHead5 : kHead4);
            EXPECT_EQ(t[16], 0x2D);
            EXPECT_EQ(t[17], mode5 ? 0x01 : 0x00);
            EXPECT_EQ(Bytes(t.begin() + first, t.begin() + first + 4),
                      (Bytes{0x01, 0x00, 0x02, 0x00}));
            EXPECT_EQ(Bytes(t.begin() + first + 598, t.begin() + first + 600), (Bytes{0x2C, 0x01}));
            EXPECT_EQ(Bytes(t.begin() + first + 600, t.end()), Bytes(t.size() - first - 600, 0xFF));
            const Bytes other = b.page(1, 0, p);
            EXPECT_EQ(other[16], 0x01);
            EXPECT_EQ(other[first], 0xFF);
        }
        EXPECT_EQ(b.holds(0, 301), 0);
        EXPECT_EQ(b.holds(0, 492), 191);
        EXPECT_EQ(b.holds(0, 493), bench::kErased);
        EXPECT_EQ(b.holds(1, 1), 0);
        EXPECT_EQ(b.holds(1, 192), 191);
    }
}

// A 16-bit bus: pages of 1024 + 32 words, the image placed word for word.
TEST(SkipJob, SixteenBitBusPlacesTheImageOnTheGoodBlocks) {
    bench::SchemeJob job;
    job.geometry.blocks = 64;
    job.geometry.mainBytes = 1024;
    job.geometry.spareBytes = 32;
    job.geometry.maxBad = 8;
    job.geometry.imageBlocks = 64;
    job.geometry.busWidth = 16;
    job.bad = {{}, {}, {3, 7}, {62}};
    bench::SchemeBench b(job);
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    for (unsigned dut = 0; dut < 4; ++dut)
        for (std::uint32_t k = 0; k < 56; ++k)
            EXPECT_EQ(b.holds(dut, NthGood(job.bad[dut], k)), static_cast<int>(k)) << dut;
    EXPECT_EQ(b.holds(2, 3), bench::kOther);
    EXPECT_EQ(b.holds(2, 4), 3);
    EXPECT_EQ(b.holds(2, 57), 55);
    EXPECT_EQ(b.holds(2, 58), bench::kErased);
}

// 64 blocks, 4 bad blocks allowed, a full image, DUT 3 with exactly 4 bad blocks: the skip scheme
// fits its 60 blocks, while the extra block of the table schemes and of ID 242 needs a 61st good
// block that DUT 3 lacks. Program ends with code 40 instead of writing past the device.
struct FullCase {
    std::uint32_t id;
    bool fits;
};

class FullDeviceTest : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullDeviceTest, ExtraBlockOnASocketWithTheMaximumOfBadBlocksEndsProgramWith40) {
    bench::SchemeJob job;
    job.schemeId = GetParam().id;
    job.geometry.blocks = 64;
    job.geometry.maxBad = 4;
    job.geometry.imageBlocks = 64;
    job.bad = {{}, {}, {}, {10, 11, 12, 13}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    host::OpResult r = b.program();
    if (GetParam().fits) {
        EXPECT_FALSE(r.threw) << r;
        EXPECT_EQ(r.rc, 0u) << r;
        EXPECT_EQ(b.holds(3, 63), 59);
    } else {
        EXPECT_TRUE(r.threw) << r;
        EXPECT_EQ(r.thrown.code, 40u) << r;
    }
    EXPECT_EQ(b.powerDown().rc, 0u) << b.harness().last();
}

INSTANTIATE_TEST_SUITE_P(Ids, FullDeviceTest,
                         ::testing::Values(FullCase{1, true}, FullCase{242, false},
                                           FullCase{53, false}, FullCase{72, false}),
                         [](const auto& i) { return "Id" + std::to_string(i.param.id); });

}  // namespace
