// "WSP NAND Training" (ID 148): replacements from the area below the two table blocks, the table
// blocks on each socket's last two good blocks with the next free replacement, the bit mask and
// the bad-block table over their image pages, the half-sector code on large pages; the refusals
// and the overflow reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "bbm/remap/BBMgr_MTK_WSP.h"
#include "tests/bbm/remap/xsr_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using bench::SocketLists;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;

using xsrtest::Device;

Settings Sizes(std::uint32_t bbt, std::uint32_t mask) {
    return {{"Bad Block Table Size", bbt}, {"Bit Mask Table Size", mask}};
}

using xsrtest::In;

// One socket's layout, worked out from the rules.
struct Layout {
    std::uint32_t rbaStart = 0, next = 0, table[2] = {0, 0};
    std::map<std::uint32_t, std::uint32_t> repl;  // image block -> replacement
    Bytes mask, bbt;

    Layout(const bench::BlockList& bad, std::uint32_t blocks, std::uint32_t bbtSize,
           std::uint32_t maskSize)
        : mask(maskSize, 0xFF), bbt(bbtSize, 0xFF) {
        rbaStart = blocks - bbtSize - 2;
        std::uint32_t t = blocks - 1;
        while (In(bad, t)) --t;
        table[0] = t--;
        while (In(bad, t)) --t;
        table[1] = t;
        std::uint32_t u = rbaStart, at = 0;
        for (std::uint32_t b : bad) {
            if (b >= rbaStart) continue;
            while (In(bad, u)) ++u;
            repl[b] = u++;
            mask[b / 8] = static_cast<std::uint8_t>(mask[b / 8] & ~(1u << (b % 8)));
            bbt[at++] = static_cast<std::uint8_t>(b);
            bbt[at++] = static_cast<std::uint8_t>(b >> 8);
        }
        next = u;
    }
};

TEST(Wsp, RegistrationAndDebugLines) {
    ASSERT_TRUE(bench::Registered(148, "WSP NAND Training", "..\\BBMgr_MTK_WSP"));
    const xsrtest::ObjectLines lines = xsrtest::LinesOf(148, Device(64), Sizes(4, 8));
    for (const char* l : {"BBMgr_MTK_WSP::ctor\n", "m_usBBTSize = 4\n", "m_usBitMaskSize = 8\n"})
        EXPECT_NE(std::find(lines.built.begin(), lines.built.end(), l), lines.built.end()) << l;
    EXPECT_EQ(lines.dtors, (std::vector<std::string>{"BBMgr_MTK_WSP: dtor\n", "BadBlockMgr: dtor\n"}));
}

TEST(Wsp, ReplacementAreaTableBlocksAndNextFreeBlock) {
    // 1024 blocks, 20 replacement blocks: 1002-1021, table blocks 1022 and 1023.
    SchemeUnit u(148, Device(1024), Sizes(20, 128));
    ASSERT_FALSE(u.powerUp({{5}, {1023}, {}, {}}));
    auto* w = static_cast<BBMgr_MTK_WSP*>(u.get());
    EXPECT_EQ(w->m_usRBAStartNo, 1002u);
    EXPECT_EQ(u->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(u.translate(5)[0], 1002u);
    EXPECT_EQ(u.translate(5)[1], 5u);
    EXPECT_EQ(w->m_bitmask_buf[0][0], 0xDF) << "bit 5 of mask byte 0 clear";
    EXPECT_EQ(w->m_bitmask_buf[1][0], 0xFF);
    for (std::uint32_t blk : {1022u, 1023u}) {
        const SchemeUnit::PageData p0 = u.pageData(blk, 0);
        EXPECT_EQ(p0.mode, BadBlockMgr::DATA_PER_DUT);
        EXPECT_EQ(p0.bytes[0][12], 0xEB);
        EXPECT_EQ(p0.bytes[0][13], 0x03);
        // No bad block: the next free block is the area's first.
        EXPECT_EQ(BadBlockMgr::GetLE16(&p0.bytes[2][12]), 1002u);
    }
    // Block 1023 bad on DUT 1 moves its tables down.
    EXPECT_EQ(u.translate(1023)[1], 1022u);
    EXPECT_EQ(u.translate(1022)[1], 1021u);
    EXPECT_EQ(u.translate(1023)[0], 1023u);
    // The replacement area is not programmed; its logical blocks are their own.
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1002));
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1021));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1022));
    EXPECT_EQ(u.translate(1010)[0], 1010u);
    const SchemeUnit::PageData none = u.pageData(1010, 0);
    EXPECT_EQ(none.present, (std::array<bool, 4>{false, false, false, false}));
}

TEST(Wsp, RbaBadBlocksAreTheirOwnReplacementAndInNoTable) {
    SchemeUnit u(148, Device(64), Sizes(8, 8));  // replacement area 54-61
    ASSERT_FALSE(u.powerUp({{3, 55}, {}, {}, {}}));
    auto* w = static_cast<BBMgr_MTK_WSP*>(u.get());
    EXPECT_EQ(u.translate(3)[0], 54u);
    EXPECT_EQ(w->m_bad_blk_list[0][1].aux, 55u);
    EXPECT_EQ(w->m_next_replacement[0], 55u) << "one past the last replacement given";
    EXPECT_EQ(Bytes(w->m_bbt_buf[0], w->m_bbt_buf[0] + 8), (Bytes{3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(w->m_bitmask_buf[0][6], 0xFF) << "block 55 has no bit cleared";
}

TEST(Wsp, TablesThatCannotHoldTheSocketsBlocksOverflow) {
    struct Case {
        const char* label;
        Settings sizes;
        bench::BlockList bad;
    };
    const Case cases[] = {
        // Two bytes an entry: 3 entries need 6 bytes of a 4-byte table.
        {"TableEntries", Sizes(4, 8), {1, 2, 3}},
        // Block 20 has no bit in a 2-byte mask.
        {"MaskBit", Sizes(8, 2), {4, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (bool answer : {false, true}) {
            SchemeUnit u(148, Device(64), c.sizes, 0x0F, {host::FailRule::answerAt(1, answer)});
            EXPECT_EQ(u.powerUp({{}, {}, c.bad, {}}), !answer);
            EXPECT_TRUE(u.harness().eventLogContains("Bad block Table overflow : " +
                                                     std::to_string(c.bad.size()) +
                                                     " bad blocks on DUT3 \n"));
            ASSERT_EQ(u.failReports().size(), 1u);
            EXPECT_EQ(u.failReports()[0].mask, 0x04);
            EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
            // The table keeps its erased content; the other sockets' tables are built.
            auto* w = static_cast<BBMgr_MTK_WSP*>(u.get());
            EXPECT_EQ(w->m_bbt_buf[2][0], 0xFF);
        }
    }
    // Two entries fill the 4-byte table exactly.
    SchemeUnit u(148, Device(64), Sizes(4, 8));
    EXPECT_FALSE(u.powerUp({{1, 2}, {}, {}, {}}));
    EXPECT_TRUE(u.failReports().empty());
}

TEST(Wsp, TooManyBadBlocksForTheReplacementArea) {
    SchemeUnit u(148, Device(64), Sizes(2, 8), 0x0F, {host::FailRule::answerAt(1, false)});
    auto* w = static_cast<BBMgr_MTK_WSP*>(u.get());
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    for (std::uint32_t b : {1u, 2u, 3u}) u->ReportBadBlock(0x01, b);
    EXPECT_TRUE(w->CalculateReplacementBlks());
    EXPECT_TRUE(u.harness().eventLogContains("Reserved block array too small, need:3 blocks on DUT1 \n"));
}

struct Refusal {
    const char* label;
    Settings settings;
    Geometry geometry;
    std::uint32_t code;
    std::string msg;
    std::uint16_t line;  // 0: not checked
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.label; }

Geometry ShortImage() {
    Geometry g = Device(64);
    g.imageBlocks = 5;
    return g;
}

const Refusal kRefusals[] = {
    // A table of the device's size or more would wrap the area's start and the list size.
    {"TableOfDeviceMinusOne", Sizes(63, 8), Device(64), 553, "RBA area exceeds device size.", 250},
    {"TableWrapsPast32Bits", Sizes(0xFFFFFFFFu, 8), Device(64), 553,
     "RBA area exceeds device size.", 250},
    {"TableOfDeviceMinusTwo", Sizes(62, 8), Device(64), 553, "UBA start block is in RBA area.", 261},
    {"ImageBeyondDevice", Sizes(4, 8), [] { Geometry g = Device(64); g.imageBlocks = 65; return g; }(),
     553, "Image blks exceed device blks", 244},
    {"ImageShorterThanTheArea", Sizes(4, 8), ShortImage(), 553,
     "Image blks do not reach the RBA area.", 0},
    // The code of the first 2048 main bytes in 64 spare bytes.
    {"LargeWordsSmallPage", Sizes(4, 8), Device(64, 1024, 32, 8), 553,
     "Page too small for the table page ECC.", 0},
    {"LargeWordsSmallSpare", Sizes(4, 8), Device(64, 2048, 32, 8), 553,
     "Page too small for the table page ECC.", 0},
    {"MaskLargerThanThePage", Sizes(4, 513), Device(64), 553,
     "Bit Mask Table Size exceeds the page.", 0},
    {"MissingTableSize", {{"Bit Mask Table Size", 8}}, Device(64), 553,
     "Missing parameter: Bad Block Table Size", 203},
    {"MissingMaskSize", {{"Bad Block Table Size", 4}}, Device(64), 553,
     "Missing parameter: Bit Mask Table Size", 204},
};

class WspRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(WspRefusal, InitializeThrowsBeforeAnythingIsSized) {
    const Refusal& r = GetParam();
    const host::HostThrow t = bench::Caught([&] { SchemeUnit u(148, r.geometry, r.settings); });
    EXPECT_EQ(t.code, r.code);
    EXPECT_EQ(t.msg, r.msg);
    EXPECT_EQ(t.file, "..\\BBMgr_MTK_WSP");
    if (r.line != 0) {
        EXPECT_EQ(t.line, r.line);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WspRefusal, ::testing::ValuesIn(kRefusals));

// ---- whole jobs -------------------------------------------------------------------------------

struct Geo {
    const char* label;
    std::uint32_t main, spare;
    std::uint8_t bus;
};
void PrintTo(const Geo& g, std::ostream* os) { *os << g.label; }
const Geo kGeos[] = {{"512x8", 512, 16, 8}, {"2048x8", 2048, 64, 8}, {"1024x16", 1024, 32, 16}};

class WspJob : public ::testing::TestWithParam<Geo> {};

TEST_P(WspJob, TablePagesAndImageBlocksOnEachSocket) {
    const Geo& geo = GetParam();
    constexpr std::uint32_t kBlocks = 128, kBbt = 20, kMask = 16;
    bench::SchemeJob job;
    job.schemeId = 148;
    job.geometry = Device(kBlocks, geo.main, geo.spare, geo.bus);
    job.settings = Sizes(kBbt, kMask);
    // DUT 3: the device's last block, so its table blocks move down into the area's top.
    job.bad = {{}, {5}, {9, 17, 110}, {3, 127}};
    bench::SchemeBench b(job);
    const host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    EXPECT_TRUE(b.failReports().empty());
    const Geometry& g = b.job().geometry;
    const std::uint32_t mainBytes = g.mainBytes * g.wordBytes(), half = mainBytes / 2;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const Layout l(job.bad[dut], kBlocks, kBbt, kMask);
        std::vector<int> want(kBlocks, bench::kErased);
        for (std::uint32_t blk : job.bad[dut]) want[blk] = bench::kOther;
        for (std::uint32_t blk = 0; blk < l.rbaStart; ++blk)
            want[l.repl.count(blk) ? l.repl.at(blk) : blk] = static_cast<int>(blk);
        want[l.table[0]] = want[l.table[1]] = bench::kOther;
        xsrtest::ExpectContents(b, dut, want);
        for (unsigned t = 0; t < 2; ++t) {
            const std::uint32_t logical = kBlocks - 1 - t;
            for (std::uint32_t pg = 0; pg < g.pagesPerBlock; ++pg) {
                Bytes page = b.imagePage(logical, pg);
                const bool built = pg == 0 || pg == 3 || (pg >= 4 && (pg - 4) * half < kBbt);
                if (built) {
                    auto swap = [&] {
                        if (g.busWidth == 16)
                            for (std::size_t i = 0; i + 1 < page.size(); i += 2)
                                std::swap(page[i], page[i + 1]);
                    };
                    swap();
                    if (pg == 0) {
                        page[12] = static_cast<std::uint8_t>(l.next);
                        page[13] = static_cast<std::uint8_t>(l.next >> 8);
                    } else if (pg == 3) {
                        std::copy(l.mask.begin(), l.mask.end(), page.begin());
                    } else {
                        const std::uint32_t j = pg - 4, len = std::min(half, kBbt - j * half);
                        std::copy(l.bbt.begin() + j * half, l.bbt.begin() + j * half + len, page.begin());
                    }
                    if (g.mainBytes > 512)  // main-area words
                        codes::UpdateECCLargeBlk(page.data(), page.data() + mainBytes);
                    swap();
                }
                ASSERT_EQ(b.page(dut, l.table[t], pg), page)
                    << "table block " << t << " (block " << l.table[t] << ") page " << pg;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Geometries, WspJob, ::testing::ValuesIn(kGeos));

}  // namespace
