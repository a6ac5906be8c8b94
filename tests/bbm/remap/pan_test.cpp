// "PAN No Map style" (127) and "PAN No Map Config style" (169): the geometry table, the boot map
// with replacements from N - 1 down, the count checks, the program list and the refusals; a
// constructor that throws leaves the scratch heap as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/remap/BBMgr_PAN_No_Map.h"
#include "framework/ScratchHeap.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

// The image has only two blocks, so tests of the count limits and the program list must not expect
// it to fill the boot area. The spare size follows the main size, 2048 giving 64.
bench::Geometry Pan(std::uint32_t mainWords, std::uint32_t pages, std::uint32_t blocks = 2048,
                    std::uint8_t bus = 8) {
    bench::Geometry g;
    g.blocks = blocks;
    g.imageBlocks = 2;
    g.pagesPerBlock = pages;
    g.mainBytes = mainWords;
    g.spareBytes = mainWords / 32;
    g.busWidth = bus;
    g.maxBad = 40;
    return g;
}

BBMgrPAN_No_Map* PanOf(const SchemeUnit& u) { return static_cast<BBMgrPAN_No_Map*>(u.get()); }

// Blocks up to N - R can be programmed, 480 for the 512-block row. The probes stand on both sides
// of that edge, at N and near the device's end. The program list does not shrink with the
// two-block image, while NumBlocksProgGet does.
TEST(Pan, GeometryTable) {
    struct Case {
        std::uint32_t words, pages, N, R;
    };
    const Case cases[] = {{512, 32, 1024, 32}, {2048, 64, 512, 32}, {4096, 64, 256, 16}};
    for (std::uint32_t id : {127u, 169u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(c.words));
            SchemeUnit u(id, Pan(c.words, c.pages));
            EXPECT_EQ(PanOf(u)->m_dwBootBlks, c.N);
            EXPECT_EQ(PanOf(u)->m_dwReserveBlks, c.R);
            EXPECT_EQ(u->NumBlocksProgGet(), 2u) << "the short image";
            for (std::uint32_t blk : {0u, c.N - c.R - 1, c.N - c.R, c.N, 2047u})
                EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, blk), blk < c.N - c.R) << blk;
        }
    // Only an image longer than the limit shows the limit itself in the block counts.
    bench::Geometry full = Pan(2048, 64);
    full.imageBlocks = 2048;
    SchemeUnit u(127, full);
    EXPECT_EQ(u->NumBlocksProgGet(), 480u);
    EXPECT_EQ(u->NumBlocksReadGet(), 480u);
}

// A page of 1024 words on a 16-bit bus is 2048 bytes, yet it is refused: the table goes by words,
// and by pages per block as well.
TEST(Pan, UnknownGeometriesAreRefusedAndReleaseTheirStorage) {
    struct Case {
        const char* name;
        bench::Geometry g;
    };
    const Case cases[] = {
        {"wide2048Bytes", Pan(1024, 64, 2048, 16)},
        {"pagesDoNotMatch", Pan(2048, 32)},
        {"mainDoesNotMatch", Pan(1024, 64)},
    };
    for (std::uint32_t id : {127u, 169u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.name);
            const host::HostThrow t = bench::Caught([&] { SchemeUnit u(id, c.g); });
            EXPECT_EQ(t.code, 40u);
            EXPECT_EQ(t.msg, "Device with these parameters is not found in table");
        }

    // A scheme that exists already, then a construction that throws: the heap's element count
    // and free space come back.
    SchemeUnit u(127, Pan(2048, 64));
    const int live = pQXCurPtrNum;
    // The slot at the current count marks where free space starts, so comparing it before and
    // after shows that the failed construction gave back its bytes as well as its element count.
    unsigned char* const freeAt = pQxElements[pQXCurPtrNum];
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blks = 2048;
    p.img_blks = 2;
    p.pages_per_blk = 64;
    p.blk_bad_max = 20;
    p.page_size = 1024;
    p.spare_size = 32;
    p.flashapi_p = &u.host();
    p.dev_width = 16;
    const host::HostThrow t = bench::Caught([&] { BadBlockMgr::Construct(&p, nullptr); });
    EXPECT_EQ(t.code, 40u);
    EXPECT_EQ(pQXCurPtrNum, live);
    EXPECT_EQ(pQxElements[pQXCurPtrNum], freeAt);
}

// Bad boot blocks take replacements from 511 downward, in list order, and listed blocks are passed
// over. With 5, 9, 509 and 510 bad, 5 gets 511 and 9 gets 508. A bad block in the reserve keeps
// its own entry, and one at or above 512 is ignored.
TEST(Pan, BootMapReplacesFromTheTopDown) {
    struct Case {
        const char* name;
        bench::BlockList bad;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> map;  // block -> physical
    };
    const Case cases[] = {
        {"first", {5}, {{5, 511}, {4, 4}, {6, 6}}},
        {"topListedToo", {5, 511}, {{5, 510}, {511, 511}}},
        {"two", {5, 9}, {{5, 511}, {9, 510}}},
        {"twoWithListedReserve", {5, 9, 509, 510}, {{5, 511}, {9, 508}, {509, 509}}},
        {"aboveTheAreaIgnored", {5, 600}, {{5, 511}}},
    };
    for (std::uint32_t id : {127u, 169u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.name);
            SchemeUnit u(id, Pan(2048, 64));
            ASSERT_FALSE(u.powerUp({{}, {}, c.bad, {}}));
            for (const auto& [blk, phys] : c.map) {
                EXPECT_EQ(PanOf(u)->m_pdwBootMap[2][blk], phys) << blk;
                // Maps are kept per socket, so socket 0 without bad blocks stays at identity.
                EXPECT_EQ(PanOf(u)->m_pdwBootMap[0][blk], blk);
            }
            // This check needs block 5 to be the first pair of every row.
            EXPECT_EQ(u.translate(5)[2], c.map[0].second);
            EXPECT_EQ(u.translate(5)[1], 5u);
        }
}

// Scheme 127 counts the whole bad list against the 32 reserve blocks. Scheme 169 counts only
// blocks inside the boot area, against its setting.
TEST(Pan, CountChecks) {
    bench::BlockList above33 = {5}, reserve33 = {5};
    for (std::uint32_t b = 0; b < 32; ++b) above33.push_back(1000 + b);
    // Blocks 480 to 511 are the entire reserve, so block 5 has no replacement left, and power-up
    // throws instead of asking the host.
    for (std::uint32_t b = 480; b < 512; ++b) reserve33.push_back(b);
    {
        SchemeUnit u(127, Pan(2048, 64));
        EXPECT_FALSE(u.powerUp({above33, {}, {}, {}}));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x01);
        // Log lines count sockets from the other end: index 0 is SKT4 and index 1 is SKT3.
        EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(), "Too many bad blocks in SKT4 (33 bad blks)"),
                  u.eventLog().end());
        EXPECT_EQ(u.translate(5)[0], 511u) << "the map is built all the same";
    }
    {
        SchemeUnit u(127, Pan(2048, 64));
        const host::HostThrow t = bench::Caught([&] { u.powerUp({reserve33, {}, {}, {}}); });
        EXPECT_EQ(t.code, 40u);
        EXPECT_EQ(t.msg, "Too many bad blocks in Device");
    }
    {
        SchemeUnit u(169, Pan(2048, 64));
        EXPECT_FALSE(u.powerUp({above33, {}, {}, {}})) << "one block inside the boot area";
        EXPECT_TRUE(u.failReports().empty());
    }
    bench::BlockList eleven;
    // Blocks 10 to 20 are eleven inside the boot area, one over the limit of 10. The five from 600
    // up are there to be left out of the count.
    for (std::uint32_t b = 0; b < 11; ++b) eleven.push_back(10 + b);
    for (std::uint32_t b = 600; b < 605; ++b) eleven.push_back(b);
    for (bool answer : {true, false}) {
        SchemeUnit u(169, Pan(2048, 64), {{"# of Allowable Bad Blocks in Boot Area", 10}}, 0x0F,
                     {host::FailRule::answerAt(1, answer)});
        EXPECT_EQ(u.powerUp({{}, eleven, {}, {}}), !answer);
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x02);
        EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(),
                            "Too many bad blocks in Boot Storage Area of SKT3 (11 bad blks)"),
                  u.eventLog().end());
    }
    // Dropping block 10 leaves exactly ten inside. That passes, so the limit itself is allowed
    // although the list holds 15 blocks.
    bench::BlockList ten(eleven.begin() + 1, eleven.end());
    SchemeUnit u(169, Pan(2048, 64), {{"# of Allowable Bad Blocks in Boot Area", 10}});
    EXPECT_FALSE(u.powerUp({{}, ten, {}, {}}));
    EXPECT_TRUE(u.failReports().empty()) << "ten inside, five above N";
}

// The device needs at least N blocks: 511 is refused and 512 accepted.
TEST(Pan, SmallDeviceAndTranslationsOutsideTheBootArea) {
    const host::HostThrow t = bench::Caught([] { SchemeUnit u(127, Pan(2048, 64, 511)); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "Device is smaller than the boot area");
    EXPECT_EQ(bench::Caught([] { SchemeUnit u(169, Pan(2048, 64, 512)); }).code, 0u);

    SchemeUnit u(127, Pan(2048, 64));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    // The map covers the reserve too, so translation works up to 511, beyond the 480 blocks that
    // can be programmed, and throws from 512 on.
    EXPECT_EQ(u.translate(511)[0], 511u);
    EXPECT_EQ(bench::Caught([&] { u.translate(512); }).code, 40u);
    // Every page is the image page.
    const SchemeUnit::PageData p = u.pageData(0, 63);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_COMMON);
}

}  // namespace
