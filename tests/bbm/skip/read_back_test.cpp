// "BBM_ReadBack" (ID 140): a window of the chip read back into the image, and its mark
// descriptor.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "bbm/skip/BBMgr_ReadBack.h"
#include "tests/bbm/skip/read_window.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;
using bench::Geometry;
using bench::SchemeUnit;
using readjob::Bytes;
using readjob::Preload;
using readjob::ReadWindow;

// ---- ID 140 ------------------------------------------------------------------------------------

struct WindowCase {
    const char* label;
    // The rows set this around the 1024-block device: 600 shows the count held to the image size,
    // and 2048 shows it held to what the chip has left.
    std::uint32_t imageBlocks;
    std::map<std::string, std::uint32_t> settings;
    // start and count are the resolved window; readBlocks is what both block-count getters must
    // return. In the rows that do not move, readBlocks stays at 1024 even for a 50-block window;
    // in the rows that move, it equals count.
    std::uint32_t start, count, readBlocks;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label in failure
// output; without it the struct would be dumped as raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.label; }

class ReadBackWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ReadBackWindow, SettingsGiveTheWindow) {
    // The rows pin how settings resolve. A start of 1024 is one past the last block and falls back
    // to 0. A total of 0, or none, runs to the end of the chip: 1024 - 100 = 924. Start 1000 with
    // total 50 is cut to 24, and a moved total of 700 is cut to the 600-block image.
    const WindowCase& c = GetParam();
    Geometry g;
    g.imageBlocks = c.imageBlocks;
    SchemeUnit u(140, g, c.settings);
    // The window fields are reached through the concrete class. The cast is unchecked and relies
    // on ID 140 creating a BBMgr_ReadBack.
    auto* rb = static_cast<BBMgr_ReadBack*>(u.get());
    EXPECT_EQ(rb->m_read_start, c.start);
    EXPECT_EQ(rb->m_read_count, c.count);
    EXPECT_EQ(u->NumBlocksReadGet(), c.readBlocks);
    EXPECT_EQ(u->NumBlocksProgGet(), c.readBlocks);
    // The logged end is inclusive, hence the - 1: start 100 with count 50 gives blocks 100 to 149.
    // The log entry must match whole, newline included, because std::find compares complete
    // strings.
    const std::string line = "Only blocks #" + std::to_string(c.start) + "th ~ #" +
                             std::to_string(c.start + c.count - 1) +
                             "th of the chip will be read and other location of the image file "
                             "is meaningless\n";
    EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(), line), u.eventLog().end());
}

const char kFrom[] = "BBM RB: Read Chip Blocks From";
const char kTotal[] = "BBM RB: Total Read Blocks";
const char kMove[] = "BBM RB: Move Read Blocks";

// D = 1024.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBackWindow,
    ::testing::Values(
        WindowCase{"Defaults", 1024, {}, 0, 1024, 1024},
        WindowCase{"From100Total50", 1024, {{kFrom, 100}, {kTotal, 50}}, 100, 50, 1024},
        WindowCase{"From100Total50Moving", 1024, {{kFrom, 100}, {kTotal, 50}, {kMove, 1}}, 100, 50,
                   50},
        WindowCase{"Total0Moving", 2048, {{kFrom, 100}, {kTotal, 0}, {kMove, 1}}, 100, 924, 924},
        WindowCase{"FromDMoving", 2048, {{kFrom, 1024}, {kMove, 1}}, 0, 1024, 1024},
        // Without a total the moved window still ends at the chip's last block.
        WindowCase{"NoTotalMoving", 1024, {{kFrom, 100}, {kMove, 1}}, 100, 924, 924},
        WindowCase{"TotalPastImageMoving", 600, {{kFrom, 100}, {kTotal, 700}, {kMove, 1}}, 100, 600,
                   600},
        WindowCase{"FromCountNotMoving", 1024, {{kFrom, 1024}}, 0, 1024, 1024},
        WindowCase{"TotalTooLongNotMoving", 1024, {{kFrom, 1000}, {kTotal, 50}}, 1000, 24, 1024}),
    [](const auto& i) { return std::string(i.param.label); });

struct ReadJobCase {
    const char* label;
    std::uint32_t imageBlocks;
    std::map<std::string, std::uint32_t> settings;
    std::uint32_t imageFirst, imageCount;  // image blocks that receive chip blocks
    // Chip block that lands in image block imageFirst. In place the two are equal, 100 and 100;
    // moved, chip block 100 lands in image block 0.
    std::uint32_t chipFirst;
    bool badRead;  // chip block 120 (bad on DUT 1) read
};

void PrintTo(const ReadJobCase& c, std::ostream* os) { *os << c.label; }

class ReadBackJob : public ::testing::TestWithParam<ReadJobCase> {};

// D = 1024; chip block b holds image block b on every socket; chip block 120 is bad on DUT 1
// and DUT 3 is read. A read over the whole image fills only the window's image blocks.
TEST_P(ReadBackJob, ChipWindowLandsInTheImage) {
    const ReadJobCase& c = GetParam();
    bench::SchemeJob job;
    job.schemeId = 140;
    job.geometry.imageBlocks = c.imageBlocks;
    // One list per DUT. Preload skips the blocks listed here, so block 120 keeps its factory state
    // on DUT 1 while DUT 3 holds image data there, which is what the InPlaceBadRead row compares
    // against.
    job.bad = {{}, {120}, {}, {}};
    job.settings = c.settings;
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    Preload(b, job.geometry.blocks);
    // Every byte of the window is set to 0x5A before the read, so a block the scheme leaves out
    // can be told from one it fills.
    ReadWindow w(b, 0, c.imageBlocks);
    ASSERT_EQ(b.harness().read(w.ipi).rc, 0u) << b.harness().last();
    int shown = 0;
    for (std::uint32_t blk = 0; blk < c.imageBlocks && shown < 5; ++blk) {
        const bool inWindow = blk >= c.imageFirst && blk < c.imageFirst + c.imageCount;
        // Moved, image block 20 gives 20 - 0 + 100 = 120. Below imageFirst the unsigned
        // subtraction wraps, but the block is then outside the window and is checked for being
        // untouched, whatever this value is.
        const std::uint32_t chip = blk - c.imageFirst + c.chipFirst;
        // One bad socket is enough to leave a block out: chip block 120 is good on the DUT being
        // read, yet its image block must stay untouched unless the case reads bad blocks.
        const bool same = !inWindow || (chip == 120 && !c.badRead)
                              ? w.untouched(blk)
                              : w.page(blk, 0) == b.imagePage(chip, 0) &&
                                    w.page(blk, 1) == b.imagePage(chip, 1);
        if (!same) {
            ADD_FAILURE() << "image block " << blk << (inWindow ? " not chip block " : " touched")
                          << (inWindow ? std::to_string(chip) : "");
            ++shown;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBackJob,
    ::testing::Values(
        ReadJobCase{"Whole", 1024, {}, 0, 1024, 0, false},
        ReadJobCase{"InPlace", 1024, {{kFrom, 100}, {kTotal, 50}}, 100, 50, 100, false},
        ReadJobCase{"Moved", 1024, {{kFrom, 100}, {kTotal, 50}, {kMove, 1}}, 0, 50, 100, false},
        ReadJobCase{"InPlaceBadRead", 1024,
                    {{kFrom, 100}, {kTotal, 50}, {"BBM RB: Read Bad Blocks", 1}}, 100, 50, 100,
                    true},
        // I = 2048: the moved window runs to the chip's last block, the start D falls back to 0.
        ReadJobCase{"Moved924", 2048, {{kFrom, 100}, {kTotal, 0}, {kMove, 1}}, 0, 924, 100, false},
        ReadJobCase{"MovedFromD", 2048, {{kFrom, 1024}, {kMove, 1}}, 0, 1024, 0, false}),
    [](const auto& i) { return std::string(i.param.label); });

// When moving, the bad-block tests look at the chip block: image block 20 is chip block 120.
TEST(ReadBackTranslate, MovedBadChipBlockIsNotRead) {
    SchemeUnit u(140, Geometry{}, {{kFrom, 100}, {kTotal, 50}, {kMove, 1}});
    ASSERT_FALSE(u.powerUp({{}, {120}, {20}}));
    const std::array<std::uint32_t, 4> at20 = u.translate(20);
    // Image block 20 is chip block 20 + 100 = 120. DUT 1 has that block bad and answers 0. DUT 2
    // has chip block 20 bad and still answers 120, which shows that the image block number is not
    // what gets tested.
    EXPECT_EQ(at20, (std::array<std::uint32_t, 4>{120, 0, 120, 120}));
    EXPECT_FALSE(u.pageData(20, 0).present[0]);
    EXPECT_EQ(u.pageData(20, 0).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_TRUE(u.pageData(21, 0).present[0]);
    EXPECT_FALSE(u.pageData(50, 0).present[0]);  // past the window
}

// The host's window bounds the target in full: a page outside it is 40.
TEST(ReadBackTranslate, PageOutsideTheHostsWindowIs40) {
    SchemeUnit u(140, Geometry{});
    ASSERT_FALSE(u.powerUp({}));
    std::vector<std::uint8_t> buf(2u * 528u);
    ImagePageInfo ipi{};
    ipi.data_begin_p = buf.data();
    // data_end_p points at the last byte itself, not one past it. The 1056-byte buffer holds
    // exactly one image block, two pages of 512 + 16 bytes.
    ipi.data_end_p = buf.data() + buf.size() - 1;
    ipi.image_offset = 5u * 2u * 528u;  // image block 5
    ipi.start_blk = 5;
    ipi.num_blks = 1;
    std::uint8_t* dst = nullptr;
    u->PageDataGetRead(5, 1, dst, ipi);
    // Page 1 of block 5 starts at image byte 5 * 1056 + 528 = 5808; less the window's offset of
    // 5280, that is 528 bytes into the buffer.
    EXPECT_EQ(dst, buf.data() + 528);
    for (std::uint32_t blk : {4u, 6u}) {
        host::HostThrow t = bench::Caught([&] { u->PageDataGetRead(blk, 0, dst, ipi); });
        EXPECT_EQ(t.code, 40u) << blk;
    }
}

struct MarkCase {
    const char* label;
    std::map<std::string, std::uint32_t> settings;
    const char* refusal;  // nullptr: accepted
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.label; }

class ReadBackMark : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ReadBackMark, StyleAtTheLocationOrRefused) {
    const MarkCase& c = GetParam();
    Geometry g;
    g.mainBytes = 2048;
    // With 64 spare bytes the locations run from 0 to 63, so the At64 case is the first value out
    // of range.
    g.spareBytes = 64;
    if (c.refusal != nullptr) {
        // The refusal is thrown while the unit is being created, so no scheme exists to query
        // afterwards and the test returns early.
        host::HostThrow t = bench::Caught([&] { SchemeUnit u(140, g, c.settings); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.refusal);
        return;
    }
    SchemeUnit u(140, g, c.settings);
    ASSERT_TRUE(u->HasSpecialBBmark());
    const std::uint16_t* d = u->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    // Expected head of the descriptor: 0 in entries 0 to 4, the style 3 in entry 5, and 15 in
    // entries 6 to 64.
    std::vector<std::uint16_t> want(65, 15);
    for (std::uint32_t i = 0; i < 5; ++i) want[i] = 0;
    want[5] = 3;
    EXPECT_EQ(std::vector<std::uint16_t>(d, d + 65), want);
    EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(),
                        "BB mark located at #5th of spare area, style is 0x3\n"),
              u.eventLog().end());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBackMark,
    ::testing::Values(
        MarkCase{"Style3At5",
                 {{"BBM RB: BB Mark Style", 3}, {"BBM RB: BB Mark Location", 5}},
                 nullptr},
        MarkCase{"At64", {{"BBM RB: BB Mark Style", 3}, {"BBM RB: BB Mark Location", 64}},
                 "'BBM RB: BB Mark Location' has bad value"},
        MarkCase{"NoLocation", {{"BBM RB: BB Mark Style", 3}},
                 "'BBM RB: BB Mark Location' missed"}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(ReadBackMarkDefault, StyleZeroOrMissingLeavesTheAlgorithmsMark) {
    for (bool given : {false, true}) {
        std::map<std::string, std::uint32_t> settings;
        if (given) settings["BBM RB: BB Mark Style"] = 0;
        SchemeUnit u(140, Geometry{}, settings);
        EXPECT_FALSE(u->HasSpecialBBmark());
        EXPECT_EQ(u->GetSpecialBBmark(), nullptr);
    }
}

// Power-up reads the marks through the descriptor: a mark at spare byte 5 is found, one at the
// device's own position is not.
TEST(ReadBackMarkJob, PowerUpFindsTheMarkAtTheLocation) {
    bench::SchemeJob job;
    job.schemeId = 140;
    job.geometry.blocks = 64;
    job.geometry.imageBlocks = 64;
    job.geometry.maxBad = 4;
    job.settings = {{"BBM RB: BB Mark Style", 3}, {"BBM RB: BB Mark Location", 5}};
    job.tweak = [](host::HarnessConfig& cfg) {
        // The default page has 512 main bytes, so column 512 + 5 is spare byte 5, the location
        // given in the settings.
        cfg.sim.faults.factoryBadBlock(1, 9, sim::MarkSpec{{}, 512 + 5, 0x00});
        cfg.sim.faults.factoryBadBlock(2, 11);
    };
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    BadBlockMgr* m = b.scheme();
    ASSERT_EQ(m->m_bad_blk_listed[1], 1u);
    EXPECT_EQ(m->m_bad_blk_list[1][0].block, 9u);
    EXPECT_EQ(m->m_bad_blk_listed[2], 0u);
}

// No host memory for the descriptor: power-up refuses the scheme.
TEST(ReadBackMarkJob, NoMemoryForTheDescriptorIsRefusedAtPowerUp) {
    bench::SchemeJob job;
    job.schemeId = 140;
    job.settings = {{"BBM RB: BB Mark Style", 3}, {"BBM RB: BB Mark Location", 5}};
    // The first bench is a rehearsal that finds which malloc call creates the descriptor,
    // recognised by its size of 2 * (16 + 10) = 52 bytes. It has to be searched while that bench
    // is alive, since leaks() lists outstanding allocations. The second bench then makes the same
    // call number fail, so both runs need the same settings and order of calls.
    std::uint32_t call = 0;
    {
        bench::SchemeBench b(job);
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        for (const host::Allocation& a : b.harness().host().leaks())
            if (a.bytes == 2u * (16u + 10u)) call = a.call;
    }
    // Zero means no allocation of that size was seen; going on would leave the second run without
    // the intended failure.
    ASSERT_NE(call, 0u);
    job.tweak = [&](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {call}; };
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    host::OpResult r = b.powerUp();
    EXPECT_TRUE(r.threw);
    EXPECT_EQ(r.rc, 553u);
}


}  // namespace
