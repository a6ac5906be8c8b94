// ID 183 "Skip in Partitions with Table": pair mapping, the table-block fields with their sector
// codes, the free-pair list, and the layouts and settings it refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "bbm/skip/BBMgr_Skip_Partition_Table.h"
#include "tests/bbm/skip/boot_codes.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;

constexpr std::uint32_t kId = 183;

// 4096 + 128-byte pages, 128 pages a block: the free-pair list sits on pair 235 - 3 * 64 = 43.
Geometry Pairs(std::uint32_t pages = 128, std::uint32_t blocks = 8192, std::uint32_t image = 80) {
    Geometry g;
    g.blocks = blocks;
    g.imageBlocks = image;
    g.pagesPerBlock = pages;
    g.mainBytes = 4096;
    g.spareBytes = 128;
    return g;
}

// Fields are 32 bits wide, low byte first. The values here stay below 65536, so the upper two
// bytes must be zero and the lower two hold the value; the page must reach at + 3.
std::uint32_t Field(const Bytes& p, std::size_t at) {
    EXPECT_EQ(p[at + 2], 0) << at;
    EXPECT_EQ(p[at + 3], 0) << at;
    return p[at] | (p[at + 1] << 8);
}

// Sector s's code as the target's controller computes it.
Bytes SectorCode(const Bytes& page, std::size_t s) {
    // 512 data bytes and three spare bytes. The data goes in with each byte pair swapped and the
    // spare bytes in reverse order; the order is part of the code, so changing it gives different
    // code bytes.
    Bytes msg(515);
    for (std::size_t i = 0; i < 512; i += 2) {
        msg[i] = page[512 * s + i + 1];
        msg[i + 1] = page[512 * s + i];
    }
    const std::size_t spare = 4096 + 16 * s;
    msg[512] = page[spare + 2];
    msg[513] = page[spare + 1];
    msg[514] = page[spare + 0];
    return bootcodes::Bch13Lsb(msg);
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Each sector owns 16 spare bytes: three covered by the code, then the 13 code bytes. Listed
// sectors must hold a code that matches their present content, and the others must still hold the
// image's.
void ExpectCoded(const Bytes& page, const Bytes& image, std::initializer_list<std::size_t> coded) {
    for (std::size_t s = 0; s < 8; ++s) {
        SCOPED_TRACE(testing::Message() << "sector " << s);
        const Bytes code = Slice(page, 4096 + 16 * s + 3, 13);
        if (std::find(coded.begin(), coded.end(), s) != coded.end()) {
            EXPECT_EQ(code, SectorCode(page, s));
        } else {
            EXPECT_EQ(code, Slice(image, 4096 + 16 * s + 3, 13));
        }
    }
}

TEST(PairTable, BadBlockMovesItsWholePair) {
    SchemeUnit u(kId, Pairs());
    // One bad-block list per DUT. DUT 1 loses pair 100/101 and shifts by 2 from there on; blocks
    // 64 and 65 are one pair, so DUT 2 shifts by 2, while 70 and 73 fall in two pairs and shift
    // DUT 3 by 4. Logical 99 thus becomes 99, 99, 101 and 103.
    ASSERT_FALSE(u.powerUp({{}, {101}, {64, 65}, {70, 73}}));
    EXPECT_EQ(u.translate(99), (std::array<std::uint32_t, 4>{99, 99, 101, 103}));
    EXPECT_EQ(u.translate(100), (std::array<std::uint32_t, 4>{100, 102, 102, 104}));
    EXPECT_EQ(u.translate(101), (std::array<std::uint32_t, 4>{101, 103, 103, 105}));
    EXPECT_EQ(u.translate(64), (std::array<std::uint32_t, 4>{64, 64, 66, 64}));
    EXPECT_EQ(u.translate(70)[3], 74u);
    // Partition 0 maps blocks below T too; they are not programmed.
    EXPECT_EQ(u.translate(0)[0], 0u);
    for (std::uint32_t b = 0; b < 64; ++b)
        EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b)) << b;
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 64));
    EXPECT_EQ(u->NumBlocksProgGet(), 80u);
}

TEST(PairTable, TableBlockFieldsSitAtTheirOffsetsInCodedSectors) {
    SchemeUnit u(kId, Pairs());
    ASSERT_FALSE(u.powerUp({{}, {101}, {64, 65}, {70, 73}}));
    // Whole pairs are counted: DUT 1 has one bad block but loses two, and DUT 3 loses four.
    const std::uint32_t bad[4] = {0, 2, 2, 4};
    for (std::uint32_t blk : {64u, 66u}) {
        const auto even = u.pageData(blk, 2);
        const auto odd = u.pageData(blk, 3);
        ASSERT_EQ(even.mode, BadBlockMgr::DATA_PER_DUT);
        ASSERT_EQ(odd.mode, BadBlockMgr::DATA_PER_DUT);
        const Bytes imageEven = u.harness().imagePage(blk, 2);
        const Bytes imageOdd = u.harness().imagePage(blk, 3);
        for (unsigned s = 0; s < 4; ++s) {
            SCOPED_TRACE(testing::Message() << "block " << blk << " DUT " << s);
            const Bytes& p = even.bytes[s];
            for (std::uint32_t k = 0; k < 24; ++k)
                EXPECT_EQ(Field(p, 12 + 4 * k), u.translate(64 + 2 * k)[s]);
            // h = 1; (blk - 64) / 2 is 0 or 1.
            const std::uint32_t first = 112 + 16 + 16 * (128 * ((blk - 64) / 2) / 2);
            for (std::uint32_t i = 0; i < 8; ++i) {
                EXPECT_EQ(Field(p, 1208 + 4 * i), u.translate(first + 2 * i)[s]);
                EXPECT_EQ(Field(odd.bytes[s], 16 + 4 * i), u.translate(first + 2 * i)[s]);
            }
            EXPECT_EQ(Field(p, 1804), u.translate(blk)[s]);
            EXPECT_EQ(Field(p, 3284), 8192u - 64u - bad[s]);
            EXPECT_EQ(Field(p, 3288), bad[s]);
            // Bytes between the fields are the image's.
            EXPECT_EQ(Slice(p, 108, 1208 - 108), Slice(imageEven, 108, 1208 - 108));
            // The fields at 12, 1208, 1804 and 3284 fall in 512-byte sectors 0, 2, 3 and 6; the
            // odd page has its fields in sector 0 alone.
            ExpectCoded(p, imageEven, {0, 2, 3, 6});
            ExpectCoded(odd.bytes[s], imageOdd, {0});
            EXPECT_EQ(Slice(odd.bytes[s], 48, 4096 - 48), Slice(imageOdd, 48, 4096 - 48));
        }
    }
    // Blocks past the table are the image's.
    EXPECT_EQ(u.pageData(72, 0).mode, BadBlockMgr::DATA_COMMON);
}

TEST(PairTable, FreePairListOnItsPairOfTheLastTwoTableBlocks) {
    SchemeUnit u(kId, Pairs());
    ASSERT_FALSE(u.powerUp({{}, {8000}, {}, {}}));
    // The free area lies past the program count: its map entries, not the translation.
    const auto& map = static_cast<BBMgr_Skip_Partition_Table*>(u.get())->m_map;
    for (std::uint32_t blk : {70u, 71u}) {
        const auto d = u.pageData(blk, 86);  // pair 43
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        const Bytes image = u.harness().imagePage(blk, 86);
        for (unsigned s : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "block " << blk << " DUT " << s);
            const Bytes& p = d.bytes[s];
            // The free area is logical 7984 to 8191, which makes 208 / 2 = 104 pairs. Bad block
            // 8000 costs DUT 1 one of them, so its count is 103.
            const std::uint32_t pairs = s == 1 ? 103 : 104;
            EXPECT_EQ(Field(p, 2256), pairs);
            for (std::uint32_t f = 0; f < pairs; ++f)
                EXPECT_EQ(Field(p, 2260 + 4 * f), map[s][7984 + 2 * f]);
            // The count and list run from byte 2256 across sectors 4 and 5, and on this page all
            // eight sectors carry computed codes.
            ExpectCoded(p, image, {0, 1, 2, 3, 4, 5, 6, 7});
        }
        EXPECT_EQ(map[1][7984 + 2 * 8], 8002u);  // the bad pair skipped
        // The pairs after the bad one move up by one, so the last logical pair has no physical
        // block left.
        EXPECT_EQ(map[1][8190], 0xFFFFFFFFu);   // one pair short
        // Pairs from 44 on are the image's; pairs before carry the fields but no list.
        EXPECT_EQ(u.pageData(blk, 88).mode, BadBlockMgr::DATA_COMMON);
        const auto before = u.pageData(blk, 84);
        EXPECT_EQ(before.mode, BadBlockMgr::DATA_PER_DUT);
        EXPECT_EQ(Slice(before.bytes[0], 2256, 8), Slice(u.harness().imagePage(blk, 84), 2256, 8));
    }
    // Other table blocks never carry it.
    EXPECT_EQ(Slice(u.pageData(68, 86).bytes[0], 2256, 8),
              Slice(u.harness().imagePage(68, 86), 2256, 8));
}

// With 256-page blocks 235 - 3 * 128 is negative: no page carries the list and every page of the
// last two table blocks is the image's.
TEST(PairTable, LongBlocksCarryNoFreePairList) {
    // The table starts at block 16 here, so block 22 belongs to the last two table blocks and
    // block 21 is the neighbour that still gets its fields.
    SchemeUnit u(kId, Pairs(256, 16384, 24), {{"SPWT:Table Partition Start Block", 16}});
    ASSERT_FALSE(u.powerUp({}));
    for (std::uint32_t page : {0u, 2u, 255u})
        EXPECT_EQ(u.pageData(22, page).mode, BadBlockMgr::DATA_COMMON) << page;
    EXPECT_EQ(u.pageData(21, 0).mode, BadBlockMgr::DATA_PER_DUT);
}

TEST(PairTable, OverflowingPartitionIsReportedWithItsIndexAndDut) {
    // FB = 2: partition 1 reaches logical 8189; two bad pairs push it past the device.
    SchemeUnit u(kId, Pairs(), {{"SPWT:Free Block Numer", 2}, {"SPWT:Table Partition Block Number", 8126}});
    u.powerUp({{}, {}, {100, 200}, {}});
    std::vector<std::string> lines;
    for (const std::string& l : u.eventLog())
        if (l.rfind("Not enough blocks", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, std::vector<std::string>{"Not enough blocks in partition 1 on DUT2 \n"});
    ASSERT_FALSE(u.failReports().empty());
    EXPECT_EQ(u.failReports().back().mask, 0x04);
    EXPECT_EQ(u.failReports().back().op, AlgorithmTypes::READ);
}

// Table pages come from the host's window like any image page: one outside it is refused.
TEST(PairTable, TablePageOutsideTheWindowThrows40) {
    SchemeUnit u(kId, Pairs());
    ASSERT_FALSE(u.powerUp({}));
    std::vector<std::uint8_t> buf;
    ImagePageInfo ipi = u.harness().window(72, 4, buf);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_COMMON;
    std::uint8_t* data[4] = {};
    const host::HostThrow t = Caught([&] { u->PageDataGet(64, 0, mode, data, ipi); });
    EXPECT_EQ(t.code, 40u);
    // The same call with blocks 64 to 71 must work, which ties the refusal to the window; mode
    // starts as DATA_COMMON, so the final value has to come from this call.
    ImagePageInfo inside = u.harness().window(64, 8, buf);
    u->PageDataGet(64, 0, mode, data, inside);
    EXPECT_EQ(mode, BadBlockMgr::DATA_PER_DUT);
}

struct Refusal {
    const char* what;
    Geometry g;
    std::map<std::string, std::uint32_t> settings;
    const char* msg;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class PairTableRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PairTableRefusal, InitializeThrows553) {
    const Refusal& r = GetParam();
    host::HostThrow t = Caught([&] { SchemeUnit u(kId, r.g, r.settings); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, r.msg);
    EXPECT_EQ(t.file, "..\\BBMgr_Skip_Partition_Table");
}

// Keeps the block layout of Pairs, so the page size is the one thing that can cause the refusal.
Geometry Page(std::uint32_t main, std::uint32_t spare) {
    Geometry g = Pairs();
    g.mainBytes = main;
    g.spareBytes = spare;
    return g;
}

const char* const kFit = "Table page fields do not fit the page.";
const char* const kBlocks = "SPWT settings name blocks beyond the device.";

// In FreeListPastMainArea, 1000 free blocks are 500 pairs, and 2260 + 4 * 500 = 4260 passes the
// 4096 main bytes. In PartitionPastDevice, 64 + 8129 = 8193 is one more than the 8192 blocks.
// FreeBlocksWholeDevice is expected to fail on the page limit, not on the block range. SmallDevice
// fails with the default settings, so 2048 blocks are too few for them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairTableRefusal,
    ::testing::Values(
        Refusal{"Page2112", Page(2048, 64), {}, kFit},
        Refusal{"SpareTooSmall", Page(4096, 64), {}, kFit},
        Refusal{"FreeListPastMainArea", Pairs(), {{"SPWT:Free Block Numer", 1000}}, kFit},
        Refusal{"PartitionPastDevice", Pairs(), {{"SPWT:Table Partition Block Number", 8129}}, kBlocks},
        Refusal{"DataFieldsPastDevice", Pairs(), {{"SPWT:Data Partition Start Block", 5000}}, kBlocks},
        Refusal{"FreeBlocksWholeDevice", Pairs(128, 8192), {{"SPWT:Free Block Numer", 8192}}, kFit},
        Refusal{"SmallDevice", Pairs(64, 2048), {}, kBlocks}),
    [](const auto& i) { return std::string(i.param.what); });

}  // namespace
