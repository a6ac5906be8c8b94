// "Techsonic Mode4 style" and "Techsonic Mode5 style" on their own: the table page each socket
// gets, where the table block and the image lie, and the host lists Mode5 opens.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMode4 = 53;
constexpr std::uint32_t kMode5 = 72;

// 72-byte pages (64 + 8), 8192 blocks so that block 0x1234 exists.
Geometry SmallPages(std::uint32_t maxBad = 30) {
    Geometry g;
    g.blocks = 8192;
    g.mainBytes = 64;
    g.spareBytes = 8;
    g.maxBad = maxBad;
    g.imageBlocks = 16;
    return g;
}

// `head` followed by 0xFF to the end of a page of `size` bytes.
Bytes Page(Bytes head, std::size_t size) {
    head.resize(size, 0xFF);
    return head;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kHead4 = {'N', 'A', 'N', 'D', '1', '2', '8', 'M',
                      'M', 'O', 'D', 'E', '4', 0x00, 0xFF, 0xFF};
const Bytes kHead5 = {'N', 'A', 'N', 'D', '0', '0', '2', 'G',
                      'M', 'O', 'D', 'E', '5', 0x00, 0xFF, 0xFF};

struct TableCase {
    std::uint32_t id;
    std::vector<Bytes> pages;  // expected table page of DUT 0..3
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << "Id" << c.id; }

class TablePageTest : public ::testing::TestWithParam<TableCase> {};

// DUT 0 no bad blocks, DUT 1 block 0x1234, DUT 2 blocks 3 and 7, DUT 3 blocks 5, 6 and 1000.
TEST_P(TablePageTest, EachSocketGetsItsOwnTableOnEveryPageOfTheFirstGoodBlock) {
    const TableCase& c = GetParam();
    SchemeUnit u(c.id, SmallPages());
    ASSERT_FALSE(u.powerUp({{}, {0x1234}, {3, 7}, {5, 6, 1000}}));
    const std::uint32_t table = u->NumBlocksProgGet() - 1u;
    // Mode4: 16 image blocks, then the table block; Mode5: the image's last block is the table.
    EXPECT_EQ(table, c.id == kMode4 ? 16u : 15u);
    EXPECT_EQ(u.translate(table), (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    for (std::uint32_t page = 0; page < 2; ++page) {
        SchemeUnit::PageData d = u.pageData(table, page);
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned dut = 0; dut < 4; ++dut) {
            ASSERT_TRUE(d.present[dut]);
            EXPECT_EQ(d.bytes[dut], c.pages[dut]) << "dut " << dut << " page " << page;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TablePageTest,
    ::testing::Values(
        TableCase{kMode4,
                  {Page(Concat({kHead4, {0x01, 0x00, 0x00}}), 72),
                   Page(Concat({kHead4, {0x02, 0x00, 0x00, 0x34, 0x12}}), 72),
                   Page(Concat({kHead4, {0x03, 0x00, 0x00, 0x03, 0x00, 0x07, 0x00}}), 72),
                   Page(Concat({kHead4, {0x04, 0x00, 0x00, 0x05, 0x00, 0x06, 0x00, 0xE8, 0x03}}),
                        72)}},
        TableCase{kMode5,
                  {Page(Concat({kHead5, {0x01, 0x00, 0x00, 0x00}}), 72),
                   Page(Concat({kHead5, {0x02, 0x00, 0x00, 0x00, 0x34, 0x12}}), 72),
                   Page(Concat({kHead5, {0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x07, 0x00}}), 72),
                   Page(Concat({kHead5,
                                {0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x06, 0x00, 0xE8, 0x03}}),
                        72)}}),
    [](const auto& i) { return i.param.id == kMode4 ? "Mode4" : "Mode5"; });

// 300 listed blocks: Mode5 counts 301 in two bytes, Mode4 keeps the low byte only.
TEST(TablePage, ThreeHundredBadBlocksGiveCount2D01InMode5And2DInMode4) {
    Geometry g;
    g.blocks = 1024;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.maxBad = 320;
    g.imageBlocks = 16;
    bench::BlockList bad;
    for (std::uint32_t b = 0x1100; b < 0x1100 + 300; ++b) bad.push_back(b - 0x1000);  // 0x100..
    for (std::uint32_t id : {kMode4, kMode5}) {
        SCOPED_TRACE(id);
        SchemeUnit u(id, g);
        ASSERT_FALSE(u.powerUp({bad}));
        const Bytes p = u.pageData(u->NumBlocksProgGet() - 1u, 0).bytes[0];
        const std::size_t first = id == kMode4 ? 19 : 20;
        EXPECT_EQ(p[16], 0x2D);
        EXPECT_EQ(p[17], id == kMode4 ? 0x00 : 0x01);
        EXPECT_EQ(Bytes(p.begin() + first, p.begin() + first + 4), (Bytes{0x00, 0x01, 0x01, 0x01}));
        const std::size_t last = first + 2 * 299;  // block 0x100 + 299 = 0x22B
        EXPECT_EQ(Bytes(p.begin() + last, p.begin() + last + 2), (Bytes{0x2B, 0x02}));
        EXPECT_EQ(p[last + 2], 0xFF);
    }
}

TEST(TablePage, BlockNumbersAbove65535KeepTheirLow16Bits) {
    Geometry g = SmallPages();
    g.blocks = 0x11240;
    SchemeUnit u(kMode4, g);
    ASSERT_FALSE(u.powerUp({{0x11234}}));
    const Bytes p = u.pageData(u->NumBlocksProgGet() - 1u, 0).bytes[0];
    EXPECT_EQ(Bytes(p.begin() + 16, p.begin() + 22), (Bytes{0x02, 0x00, 0x00, 0x34, 0x12, 0xFF}));
}

// 72-byte pages: Mode4 holds 26 entries (19 + 52 = 71 bytes), Mode5 26 (20 + 52 = 72); one more
// entry is refused instead of being written past the page.
struct FitCase {
    std::uint32_t id;
    std::uint32_t bad;
    bool fits;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << "Id" << c.id << " with " << c.bad;
}

class TableFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(TableFitTest, TableLongerThanAPageIsRefusedWith553) {
    const FitCase& c = GetParam();
    bench::BlockList bad;
    for (std::uint32_t i = 0; i < c.bad; ++i) bad.push_back(100 + i);
    SchemeUnit u(c.id, SmallPages(30));
    if (c.fits) {
        ASSERT_FALSE(u.powerUp({{}, {}, {}, bad}));
        const Bytes p = u.pageData(u->NumBlocksProgGet() - 1u, 0).bytes[3];
        const std::size_t last = (c.id == kMode4 ? 19 : 20) + 2 * (c.bad - 1);
        EXPECT_EQ(p[last], 100 + c.bad - 1);
        EXPECT_EQ(p[last + 1], 0x00);
        return;
    }
    host::HostThrow t = bench::Caught([&] { u.powerUp({{}, {}, {}, bad}); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_NE(t.msg.find("Skt1"), std::string::npos) << t.msg;
    EXPECT_NE(t.msg.find("one page"), std::string::npos) << t.msg;
}

INSTANTIATE_TEST_SUITE_P(Modes, TableFitTest,
                         ::testing::Values(FitCase{kMode4, 26, true}, FitCase{kMode4, 27, false},
                                           FitCase{kMode5, 26, true}, FitCase{kMode5, 27, false}),
                         [](const auto& i) {
                             return std::string(i.param.id == kMode4 ? "Mode4_" : "Mode5_") +
                                    std::to_string(i.param.bad);
                         });

// Offset 0: the table block on the first good block, image block k on skip position k + 1.
// Offset 3: no table block; image block k on skip position k + 4.
TEST(ModePlacement, ImageStartsAfterTheTableOrAfterTheOffsetBlocks) {
    Geometry g;
    g.blocks = 124;
    g.maxBad = 24;
    g.imageBlocks = 10;
    for (std::uint32_t id : {kMode4, kMode5}) {
        SCOPED_TRACE(id);
        {
            SchemeUnit u(id, g);
            ASSERT_FALSE(u.powerUp({{}, {1}, {3, 7}, {2, 3, 4}}));
            const std::uint32_t table = u->NumBlocksProgGet() - 1u;  // 10 (Mode4), 9 (Mode5)
            EXPECT_EQ(table, id == kMode4 ? 10u : 9u);
            EXPECT_EQ(u.translate(table), (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
            EXPECT_EQ(u.translate(0), (std::array<std::uint32_t, 4>{1, 2, 1, 1}));
            EXPECT_EQ(u.translate(2), (std::array<std::uint32_t, 4>{3, 4, 4, 6}));
            EXPECT_EQ(u.translate(5), (std::array<std::uint32_t, 4>{6, 7, 8, 9}));
        }
        {
            SchemeUnit u(id, g, {{"device blocks offset", 3}});
            ASSERT_FALSE(u.powerUp({{}, {1}, {3, 7}, {2, 3, 4}}));
            EXPECT_EQ(u->NumBlocksProgGet(), 10u);
            EXPECT_EQ(u.translate(0), (std::array<std::uint32_t, 4>{4, 5, 5, 7}));
            EXPECT_EQ(u.translate(9), (std::array<std::uint32_t, 4>{13, 14, 15, 16}));
            SchemeUnit::PageData d = u.pageData(9, 0);  // the last block is image data
            EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
            EXPECT_EQ(d.bytes[0], u.harness().imagePage(9, 0));
        }
    }
}

TEST(ModePageData, PagesPastTheBlockOrBlocksPastTheCountThrow40) {
    Geometry g;
    g.blocks = 124;
    g.maxBad = 24;
    g.imageBlocks = 10;
    SchemeUnit u(kMode4, g);
    ASSERT_FALSE(u.powerUp({}));
    const std::uint32_t table = u->NumBlocksProgGet() - 1u;
    // Page = pages per block passes the check and still answers the table.
    EXPECT_EQ(u.pageData(table, 2).mode, BadBlockMgr::DATA_PER_DUT);
    for (auto [blk, page] : {std::pair<std::uint32_t, std::uint32_t>{table, 3}, {table + 2, 0}}) {
        host::HostThrow t = bench::Caught([&, b = blk, p = page] { u.pageData(b, p); });
        EXPECT_EQ(t.code, 40u) << blk << "/" << page;
        EXPECT_TRUE(t.msg.empty());
    }
}

// Mode5 opens its table block in both host lists; Mode4 leaves the lists alone.
struct ListCase {
    std::uint32_t id;
    std::uint32_t imageBlocks;
    std::uint32_t block;  // N - 1 on a 124-block device with 24 bad blocks allowed
    bool enabled;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << "Id" << c.id << " I" << c.imageBlocks;
}

class HostListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(HostListTest, InitializeEnablesTheTableBlockOnlyInMode5) {
    const ListCase& c = GetParam();
    Geometry g;
    g.blocks = 124;
    g.maxBad = 24;
    g.imageBlocks = c.imageBlocks;
    SchemeUnit u(c.id, g);
    host::Host& h = u.host();
    h.BlockEnableSet(BLOCK_LIST_PROGRAM, c.block, false);
    h.BlockEnableSet(BLOCK_LIST_ERASE, c.block, false);
    const std::uint32_t updates = h.blockUpdates();
    u->Initialize();
    EXPECT_EQ(h.BlockEnableGet(BLOCK_LIST_PROGRAM, c.block), c.enabled);
    EXPECT_EQ(h.BlockEnableGet(BLOCK_LIST_ERASE, c.block), c.enabled);
    EXPECT_EQ(h.blockUpdates(), updates + (c.enabled ? 1u : 0u));
}

INSTANTIATE_TEST_SUITE_P(Modes, HostListTest,
                         ::testing::Values(ListCase{kMode5, 10, 9, true},
                                           ListCase{kMode5, 200, 100, true},
                                           ListCase{kMode4, 10, 10, false}),
                         [](const auto& i) {
                             return std::string(i.param.id == kMode4 ? "Mode4_I" : "Mode5_I") +
                                    std::to_string(i.param.imageBlocks);
                         });

// A power-up the host stops at the base check builds nothing: the previous tables stay.
TEST(ModePowerUp, StoppedPowerUpKeepsThePreviousTables) {
    for (std::uint32_t id : {kMode4, kMode5}) {
        SCOPED_TRACE(id);
        SchemeUnit u(id, SmallPages(), {}, 0x0F, {host::FailRule::answerAt(1, false)});
        ASSERT_FALSE(u.powerUp({{}, {}, {3}, {}}));
        const std::uint32_t table = u->NumBlocksProgGet() - 1u;
        const Bytes before = u.pageData(table, 0).bytes[2];
        EXPECT_TRUE(u.powerUp({{}, {}, {0, 5}, {}}));
        EXPECT_EQ(u.pageData(table, 0).bytes[2], before);
        EXPECT_EQ(before[id == kMode4 ? 19 : 20], 3);
    }
}

}  // namespace
