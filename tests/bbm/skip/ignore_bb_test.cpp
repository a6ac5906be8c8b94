// "None_IgnoreBB" (ID 273): blocks stay in place and a bad block is dropped on its socket only;
// and the host buffers the schemes take.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/bbm/skip/read_window.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;
using bench::Geometry;
using bench::SchemeUnit;
using readjob::Bytes;
using readjob::Preload;
using readjob::ReadWindow;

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


}  // namespace
