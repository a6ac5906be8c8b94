// The trace as one interleaved sequence: waits stand for the reads of a poll, the formatter folds
// repeated groups, and a short job on each bus path leaves the sequence recorded in traces/.
//
// To record the sequences again (only when a change of the bus traffic is intended):
//   NANDALG_RECORD_TRACES=1 test_sim --gtest_filter='*RecordedJob*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/trace.h"
#include "support/SchemeBench.h"

namespace {

using sim::Trace;
using sim::TraceKind;

// One status read of a poll on two DUTs: the dies' data-out cycles, then the bus read.
void pollRead(Trace& t, std::uint64_t ns, std::uint32_t mask) {
    t.cycle(ns, TraceKind::DataOut, 0, 0, mask & 1u ? 0x80 : 0xC0);
    t.cycle(ns, TraceKind::DataOut, 1, 0, mask & 2u ? 0x80 : 0xC0);
    t.bus(ns + 900, false, 0xFA400040u, 2, mask);
}

TEST(TraceSequence, AWaitFormatsAsTheReadsItStandsFor) {
    Trace single, waited;
    for (Trace* t : {&single, &waited}) {
        t->enable(true, true);
        t->bus(0, true, 0xFA400048u, 2, 0x40);
    }
    for (unsigned k = 0; k < 6; ++k) pollRead(single, 1000 + 1000 * k, 0x3);
    pollRead(waited, 1000, 0x3);
    const std::uint64_t before = waited.pushed();
    pollRead(waited, 2000, 0x3);
    waited.wait(static_cast<std::uint32_t>(waited.pushed() - before), 4, 1000);
    for (Trace* t : {&single, &waited}) pollRead(*t, 7000, 0x1);

    const std::vector<std::string> lines = Trace::formatSequence(single.records());
    EXPECT_EQ(Trace::formatSequence(waited.records()), lines);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[1].find("x6 every 1.000 us: DOUT dut 0,1 die 0 0x80 | +0.900 RD   FA400040/2 = 0x3"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[3].find("DOUT dut 1 die 0 0xC0"), std::string::npos) << lines[3];
    EXPECT_EQ(Trace::expand(waited.records()).size(), single.records().size());
    // Per DUT, the wait counts as the data-out cycles it stands for.
    EXPECT_EQ(waited.forSocket(1).size(), 7u);
}

TEST(TraceSequence, RunsFoldOnlyWhereShapeAndStepRepeat) {
    Trace t;
    t.enable(true, true);
    // A burst whose values vary folds into one line with a hash; a changed step ends the run.
    for (unsigned k = 0; k < 5; ++k) t.cycle(100 + 25 * k, TraceKind::DataIn, 2, 0, k);
    t.cycle(250, TraceKind::DataIn, 2, 0, 9);
    t.cycle(260, TraceKind::Cmd, 2, 0, 0x10);
    const std::vector<std::string> lines = Trace::formatSequence(t.records());
    ASSERT_EQ(lines.size(), 3u) << lines[0];
    EXPECT_NE(lines[0].find("x5 every 0.025 us: DIN  dut 2 die 0 * values "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("DIN  dut 2 die 0 0x09"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("CMD  dut 2 die 0 0x10"), std::string::npos) << lines[2];
}

// A short job through the module on each bus path, every cycle and bus access traced.
struct Path {
    const char* name;
    std::uint16_t fpga;
    std::uint8_t revision;
    bool hyperFeed;
};

class RecordedJob : public ::testing::TestWithParam<Path> {};

std::string tracePath(const char* name) {
    std::string dir = __FILE__;
    dir.erase(dir.find_last_of('/') + 1);
    return dir + "traces/" + name + ".txt";
}

TEST_P(RecordedJob, LeavesTheRecordedSequence) {
    const Path& p = GetParam();
    bench::SchemeJob job;
    job.geometry.blocks = 4;
    job.geometry.pagesPerBlock = 8;  // Hyper-Feed takes whole 512-byte units of 8 KB or more per block
    job.geometry.mainBytes = 2048;
    job.geometry.spareBytes = 64;
    job.geometry.maxBad = 2;
    job.geometry.imageBlocks = 2;
    job.bad = {{}, {1}, {}, {}};
    job.fpgaVersion = p.fpga;
    job.fpgaRevision = p.revision;
    job.tweak = [&p](host::HarnessConfig& c) { c.hyperFeedWindows = p.hyperFeed; };
    bench::SchemeBench b(job);
    // From power-up on: the FPGA register test of initialize goes on from the patterns of the
    // process's previous run.
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    Trace& t = b.harness().trace();
    t.setLimit(0);
    t.enable(true, true);
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.harness().erase().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.verify().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerDown().rc, 0u) << b.harness().last();
    t.enable(false, false);
    // The job's polls were made of waits, not of single reads alone.
    std::size_t waits = 0;
    for (const auto& r : t.records()) waits += r.kind == TraceKind::Wait;
    EXPECT_GT(waits, 0u);
    const std::vector<std::string> lines = Trace::formatSequence(t.records());

    const std::string file = tracePath(p.name);
    if (std::getenv("NANDALG_RECORD_TRACES") != nullptr) {
        std::ofstream out(file);
        for (const auto& l : lines) out << l << '\n';
        ASSERT_TRUE(out.good()) << file;
        return;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << "no recorded sequence at " << file;
    std::vector<std::string> want;
    for (std::string l; std::getline(in, l);) want.push_back(l);
    std::size_t i = 0;
    while (i < lines.size() && i < want.size() && lines[i] == want[i]) ++i;
    ASSERT_EQ(i, want.size()) << "first difference at line " << i + 1 << " of " << file << "\n  recorded: "
                              << (i < want.size() ? want[i] : "<end>") << "\n  now:      "
                              << (i < lines.size() ? lines[i] : "<end>");
    EXPECT_EQ(lines.size(), want.size()) << "the sequence goes on past the recorded end: " << lines[i];
}

INSTANTIATE_TEST_SUITE_P(Paths, RecordedJob,
                         ::testing::Values(Path{"register", 0x0008, 0, false}, Path{"engine", 0xF116, 6, false},
                                           Path{"hyperfeed", 0xF117, 2, true}),
                         [](const ::testing::TestParamInfo<Path>& i) { return std::string(i.param.name); });

}  // namespace
