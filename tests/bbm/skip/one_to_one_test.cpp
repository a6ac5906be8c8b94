// The schemes that keep blocks in place: "None_IgnoreBB" (ID 273) drops bad blocks per socket,
// "BBM_ReadBack" (ID 140) reads a window of the chip back into the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bbm/skip/BBMgr_ReadBack.h"
#include "platform/ose/ose_sim.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;
using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kUntouched = 0x5A;  // what a read window holds before the read

bool IsBad(const BlockList& bad, std::uint32_t b) {
    return std::find(bad.begin(), bad.end(), b) != bad.end();
}

// Chip block b of every socket holds image block b (bad blocks keep their factory state).
void Preload(bench::SchemeBench& b, std::uint32_t blocks) {
    for (unsigned dut = 0; dut < 4; ++dut)
        for (std::uint32_t blk = 0; blk < blocks; ++blk) {
            if (dut < b.job().bad.size() && IsBad(b.job().bad[dut], blk)) continue;
            for (std::uint32_t p = 0; p < b.job().geometry.pagesPerBlock; ++p)
                b.harness().die(dut).programPage(blk, p, b.imagePage(blk, p).data());
        }
}

// A read window over image blocks [first, first + n), filled with kUntouched.
struct ReadWindow {
    Bytes buf;
    ImagePageInfo ipi{};
    std::uint32_t first = 0;
    std::uint32_t pageBytes = 0, pages = 0;

    ReadWindow(bench::SchemeBench& b, std::uint32_t firstBlock, std::uint32_t n)
        : first(firstBlock),
          pageBytes(b.job().geometry.pageBytes()),
          pages(b.job().geometry.pagesPerBlock) {
        ipi = b.harness().window(firstBlock, n, buf, true);
        std::fill(buf.begin(), buf.end(), kUntouched);
    }
    Bytes page(std::uint32_t imageBlock, std::uint32_t p) const {
        const std::size_t at = (std::size_t{imageBlock - first} * pages + p) * pageBytes;
        return Bytes(buf.begin() + static_cast<long>(at),
                     buf.begin() + static_cast<long>(at + pageBytes));
    }
    bool untouched(std::uint32_t imageBlock) const {
        for (std::uint32_t p = 0; p < pages; ++p)
            if (page(imageBlock, p) != Bytes(pageBytes, kUntouched)) return false;
        return true;
    }
};

// ---- ID 273 ------------------------------------------------------------------------------------

bench::SchemeJob IgnoreJob(std::uint32_t imageBlocks = 16) {
    bench::SchemeJob job;
    job.schemeId = 273;
    job.geometry.blocks = 64;
    job.geometry.imageBlocks = imageBlocks;
    job.geometry.maxBad = 4;
    job.bad = {{}, {0}, {7}, {}};
    return job;
}

// Block 7 is bad on DUT 2 only: every other socket gets it, DUT 2's stays as the factory left
// it (and is not verified); DUT 1's bad block 0 is programmed, and verify finds its mark.
TEST(IgnoreBBJob, ABadBlockIsLeftOutOnItsSocketOnly) {
    bench::SchemeBench b(IgnoreJob());
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.verify().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerDown().rc, 0u) << b.harness().last();

    const Geometry& g = b.job().geometry;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        std::vector<std::uint32_t> inPlace(16);
        for (std::uint32_t k = 0; k < 16; ++k) inPlace[k] = k;
        EXPECT_EQ(b.contents(dut), bench::ExpectedContents(g.blocks, b.job().bad[dut], inPlace));
    }
    Bytes factory(g.pageBytes(), 0xFF);
    factory[g.mainBytes] = 0x00;
    EXPECT_EQ(b.page(2, 7, 0), factory);
    Bytes marked = b.imagePage(0, 0);
    marked[g.mainBytes] = 0x00;
    EXPECT_EQ(b.page(1, 0, 0), marked);

    EXPECT_TRUE(b.harness().debugContains("   Drop Block 7, Skt 2\n"));
    std::vector<host::FailReport> verify;
    for (const host::FailReport& f : b.failReports()) {
        EXPECT_EQ(f.op, AlgorithmTypes::VERIFY);
        verify.push_back(f);
    }
    ASSERT_EQ(verify.size(), 1u);
    EXPECT_EQ(verify[0].mask, 0x02);
    EXPECT_EQ(verify[0].address, 0u);
}

struct IgnoreReadCase {
    const char* label;
    int readDut;
    std::uint32_t first;  // first block of the read window
    bool block7Read;
};

void PrintTo(const IgnoreReadCase& c, std::ostream* os) { *os << c.label; }

class IgnoreBBRead : public ::testing::TestWithParam<IgnoreReadCase> {};

// A read from DUT 2 leaves image block 7 as the window had it rather than filling it with
// block 0's data, also when block 7 opens the read (the sockets are still ganged then).
TEST_P(IgnoreBBRead, ABlockBadOnTheReadSocketLeavesTheImageAlone) {
    const IgnoreReadCase& c = GetParam();
    bench::SchemeJob job = IgnoreJob();
    job.bad = {{}, {}, {7}, {}};
    if (c.readDut >= 0)
        job.tweak = [&](host::HarnessConfig& cfg) { cfg.host.singleDut = c.readDut; };
    // Only DUT 2 in the job: the lowest host socket in use is read.
    if (c.readDut < 0) job.jobSockets = 0x04;
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    Preload(b, 16);
    ReadWindow w(b, c.first, 16 - c.first);
    ASSERT_EQ(b.harness().read(w.ipi).rc, 0u) << b.harness().last();
    for (std::uint32_t blk = c.first; blk < 16; ++blk) {
        SCOPED_TRACE(blk);
        if (blk == 7 && !c.block7Read) {
            EXPECT_TRUE(w.untouched(7));
            continue;
        }
        for (std::uint32_t p = 0; p < 2; ++p) EXPECT_EQ(w.page(blk, p), b.imagePage(blk, p));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoreBBRead,
    ::testing::Values(IgnoreReadCase{"Dut2", 2, 0, false}, IgnoreReadCase{"Dut2From7", 2, 7, false},
                      IgnoreReadCase{"OnlyDut2From7", -1, 7, false},
                      IgnoreReadCase{"Dut0", 0, 0, true},
                      // Opening the read, the register names no socket yet: a block bad on any
                      // socket in the job is left unread rather than read from the wrong block.
                      IgnoreReadCase{"Dut0From7", 0, 7, false}),
    [](const auto& i) { return std::string(i.param.label); });

// D = 64, I = 80: 64 blocks programmed, 80 read; the blocks past the device keep the window's
// bytes and the read ends normally.
TEST(IgnoreBBRead, AnImageLargerThanTheDeviceReadsWhatTheDeviceHas) {
    bench::SchemeJob job = IgnoreJob(80);
    job.bad = {{}, {}, {}, {}};
    job.tweak = [](host::HarnessConfig& cfg) { cfg.host.singleDut = 1; };
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 64u);
    EXPECT_EQ(b.scheme()->NumBlocksReadGet(), 80u);
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    ReadWindow w(b, 0, 80);
    ASSERT_EQ(b.harness().read(w.ipi).rc, 0u) << b.harness().last();
    for (std::uint32_t blk = 0; blk < 80; ++blk) {
        SCOPED_TRACE(blk);
        if (blk >= 64) {
            EXPECT_TRUE(w.untouched(blk));
            continue;
        }
        EXPECT_EQ(w.page(blk, 1), b.imagePage(blk, 1));
    }
    EXPECT_EQ(b.map(0).size(), 64u);
    std::uint32_t phys[4] = {};
    b.scheme()->BlockNumTranslate(70, phys);
    EXPECT_EQ(phys[3], 70u);
}

TEST(IgnoreBBMarkOffset, OffsetOneTakesTheLargePagePositionOnly) {
    Geometry g;
    g.blocks = 64;
    g.imageBlocks = 64;
    g.maxBad = 4;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    {
        SchemeUnit u(273, g, {{"Bad Block Marker Offset", 1}});
        EXPECT_EQ(u->GetBadBlockMarkOffset(), 48u);
    }
    g.mainBytes = 512;
    g.spareBytes = 16;
    host::HostThrow t =
        bench::Caught([&] { SchemeUnit u(273, g, {{"Bad Block Marker Offset", 1}}); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "Invalid setting for \"BB Marker Offset\"");
}

// ---- host buffers of the schemes ---------------------------------------------------------------

struct BufferCase {
    std::uint32_t id;
    std::uint32_t bytes;  // size of each per-socket buffer
};

void PrintTo(const BufferCase& c, std::ostream* os) { *os << "Id" << c.id << "_" << c.bytes; }

class SchemeHostBuffers : public ::testing::TestWithParam<BufferCase> {};

// The third socket's buffer refused: Initialize ends with 545, and destroying the algorithm
// returns the two taken (the bench checks that no host block is left).
TEST_P(SchemeHostBuffers, ARefusedBufferEndsInitializeWith545AndNothingLeaks) {
    const BufferCase& c = GetParam();
    bench::SchemeJob job;
    job.schemeId = c.id;
    std::vector<std::uint32_t> calls;
    {
        bench::SchemeBench b(job);
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        for (const host::Allocation& a : b.harness().host().leaks())
            if (a.bytes == c.bytes) calls.push_back(a.call);
    }
    ASSERT_EQ(calls.size(), 4u);
    job.tweak = [&](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {calls[2]}; };
    bench::SchemeBench b(job);
    host::OpResult r = b.initialize();
    EXPECT_TRUE(r.threw);
    EXPECT_EQ(r.rc, 545u);
}

// Default bench device: 1024 blocks, 24 bad allowed, pages of 512 + 16 bytes.
INSTANTIATE_TEST_SUITE_P(Buffers, SchemeHostBuffers,
                         ::testing::Values(BufferCase{203, 4096}, BufferCase{273, 4096},
                                           BufferCase{247, 2 * 1000 + 2},
                                           BufferCase{247, 528 + 100}),
                         [](const auto& i) {
                             return "Id" + std::to_string(i.param.id) + "_" +
                                    std::to_string(i.param.bytes);
                         });

// ---- ID 140 ------------------------------------------------------------------------------------

struct WindowCase {
    const char* label;
    std::uint32_t imageBlocks;
    std::map<std::string, std::uint32_t> settings;
    std::uint32_t start, count, readBlocks;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.label; }

class ReadBackWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ReadBackWindow, SettingsGiveTheWindow) {
    const WindowCase& c = GetParam();
    Geometry g;
    g.imageBlocks = c.imageBlocks;
    SchemeUnit u(140, g, c.settings);
    auto* rb = static_cast<BBMgr_ReadBack*>(u.get());
    EXPECT_EQ(rb->m_read_start, c.start);
    EXPECT_EQ(rb->m_read_count, c.count);
    EXPECT_EQ(u->NumBlocksReadGet(), c.readBlocks);
    EXPECT_EQ(u->NumBlocksProgGet(), c.readBlocks);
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
    job.bad = {{}, {120}, {}, {}};
    job.settings = c.settings;
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    Preload(b, job.geometry.blocks);
    ReadWindow w(b, 0, c.imageBlocks);
    ASSERT_EQ(b.harness().read(w.ipi).rc, 0u) << b.harness().last();
    int shown = 0;
    for (std::uint32_t blk = 0; blk < c.imageBlocks && shown < 5; ++blk) {
        const bool inWindow = blk >= c.imageFirst && blk < c.imageFirst + c.imageCount;
        const std::uint32_t chip = blk - c.imageFirst + c.chipFirst;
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
    ipi.data_end_p = buf.data() + buf.size() - 1;
    ipi.image_offset = 5u * 2u * 528u;  // image block 5
    ipi.start_blk = 5;
    ipi.num_blks = 1;
    std::uint8_t* dst = nullptr;
    u->PageDataGetRead(5, 1, dst, ipi);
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
    g.spareBytes = 64;
    if (c.refusal != nullptr) {
        host::HostThrow t = bench::Caught([&] { SchemeUnit u(140, g, c.settings); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.refusal);
        return;
    }
    SchemeUnit u(140, g, c.settings);
    ASSERT_TRUE(u->HasSpecialBBmark());
    const std::uint16_t* d = u->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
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
    std::uint32_t call = 0;
    {
        bench::SchemeBench b(job);
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        for (const host::Allocation& a : b.harness().host().leaks())
            if (a.bytes == 2u * (16u + 10u)) call = a.call;
    }
    ASSERT_NE(call, 0u);
    job.tweak = [&](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {call}; };
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    host::OpResult r = b.powerUp();
    EXPECT_TRUE(r.threw);
    EXPECT_EQ(r.rc, 553u);
}

}  // namespace
