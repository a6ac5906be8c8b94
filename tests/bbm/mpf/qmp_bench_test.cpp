// The QMP partition schemes on the standard algorithm over four simulated sockets.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::SchemeBench;
using qmptest::N;

// 1024 blocks of 2 pages (2048 + 64: the descriptor names spare byte 0 alone), the layout 0-99/90 and 100-199/50. DUT 0: eleven bad blocks
// in partition 1 (one more than its ten spare blocks); DUT 1: 3, 4, 7; DUT 2: block 0; DUT 3 none.
bench::SchemeJob TwoPartitionJob(std::uint32_t id) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.geometry = bench::LargePage(1024);
    job.bad = {{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {3, 4, 7}, {0}, {}};
    job.settings = qmptest::TwoPartitions(qmptest::FamilyOf(id));
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    return job;
}

TEST(QmpBench, TwoPartitionsOnFourSockets) {
    SchemeBench b(TwoPartitionJob(26));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    // Program list: the partitions' data only, 16 updates from Initialize.
    host::Host& h = b.harness().host();
    for (std::uint32_t blk = 0; blk < 1024; ++blk) {
        const bool data = blk < 90 || (blk >= 100 && blk < 150);
        EXPECT_EQ(h.BlockEnableGet(BLOCK_LIST_PROGRAM, blk), data) << blk;
    }
    EXPECT_EQ(h.blockUpdates(), 16u);

    // DUT 1: logical 3 on 5, 5 on 8; partition 2 unshifted.
    const std::vector<std::uint32_t> m1 = b.map(1);
    EXPECT_EQ(m1[2], 2u);
    EXPECT_EQ(m1[3], 5u);
    EXPECT_EQ(m1[4], 6u);
    EXPECT_EQ(m1[5], 8u);
    EXPECT_EQ(m1[96], 99u);
    EXPECT_EQ(m1[97], N);  // past End: no block
    EXPECT_EQ(m1[100], 100u);
    EXPECT_EQ(b.holds(1, 5), 3);
    EXPECT_EQ(b.holds(1, 8), 5);
    EXPECT_EQ(b.holds(1, 92), 89);
    EXPECT_TRUE(b.blockErased(1, 99));  // logical 96 carries no data
    EXPECT_EQ(b.holds(1, 100), 100);
    EXPECT_EQ(b.holds(1, 149), 149);
    // DUT 2 shifts by its bad block 0 and keeps programming.
    EXPECT_EQ(b.holds(2, 1), 0);
    EXPECT_EQ(b.holds(2, 90), 89);
    EXPECT_EQ(b.holds(2, 100), 100);
    EXPECT_EQ(b.holds(3, 89), 89);
    EXPECT_TRUE(b.blockErased(3, 90));
    EXPECT_TRUE(b.blockErased(3, 150));
    for (unsigned dut = 0; dut < 4; ++dut) {
        const std::vector<std::uint32_t> m = b.map(dut);
        ASSERT_EQ(m.size(), 1024u);
        for (std::uint32_t l = 200; l < 1024; ++l) ASSERT_EQ(m[l], N) << "DUT " << dut << " " << l;
    }

    // DUT 0: reported once, its last fitting image block on 99, image block 89 nowhere.
    EXPECT_TRUE(b.eventLogContains("Not enough blocks in partition 0 on SKT 4 \n"));
    std::uint32_t dut0Reads = 0;
    for (const host::FailReport& r : b.failReports())
        if (r.op == AlgorithmTypes::READ && (r.mask & 0x01) != 0) ++dut0Reads;
    EXPECT_EQ(dut0Reads, 1u);
    EXPECT_EQ(b.holds(0, 9), 9);
    EXPECT_EQ(b.holds(0, 21), 10);
    EXPECT_EQ(b.holds(0, 99), 88);
    const std::vector<int> c0 = b.contents(0);
    EXPECT_EQ(std::count(c0.begin(), c0.end(), 89), 0);
    EXPECT_EQ(b.holds(0, 100), 100);
}

}  // namespace

namespace {

// What a job leaves: every socket's contents, the event log after the scheme's name, the reports.
struct Outcome {
    std::vector<std::vector<int>> contents;
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> reports;  // op, mask
    std::vector<std::vector<std::uint8_t>> pages;  // a page of each socket's block 92
};

Outcome RunJob(std::uint32_t id) {
    SchemeBench b(TwoPartitionJob(id));
    Outcome o;
    EXPECT_EQ(b.run().rc, 0u) << b.harness().last();
    for (unsigned dut = 0; dut < 4; ++dut) {
        o.contents.push_back(b.contents(dut));
        o.pages.push_back(b.page(dut, 92, 1));
    }
    bool named = false;
    for (const std::string& l : b.eventLog()) {
        if (named) o.log.push_back(l);
        named = named || l.rfind("Bad blocking scheme = ", 0) == 0;
    }
    for (const host::FailReport& r : b.failReports()) o.reports.emplace_back(r.op, r.mask);
    return o;
}

TEST(QmpBench, AliasesAndSubclassesProgramAsTheQmpScheme) {
    const Outcome qmp = RunJob(26);
    ASSERT_FALSE(qmp.reports.empty());
    for (std::uint32_t id : {167u, 256u, 292u, 294u, 296u, 231u}) {
        SCOPED_TRACE(id);
        const Outcome o = RunJob(id);
        EXPECT_EQ(o.contents, qmp.contents);
        EXPECT_EQ(o.pages, qmp.pages);
        EXPECT_EQ(o.log, qmp.log);
        EXPECT_EQ(o.reports, qmp.reports);
    }
}

}  // namespace
