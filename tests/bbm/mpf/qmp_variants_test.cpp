// The QMP variants with a rule of their own on the partition body: 256 partitions (265, 276),
// 276's area allowed to run short, 295 as the QMP scheme, the page rules of 153 and 221, and
// 259's on-chip ECC by logical block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "bbm/frames/PartitionBody.h"
#include "platform/ose/ose_sim.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeBench;
using bench::SchemeUnit;
using qmptest::N;
using qmptest::Part;
using Settings = std::map<std::string, std::uint32_t>;
using Map4 = std::array<std::uint32_t, 4>;

// The number of partitions whose settings a scheme reads. Layout has to write them all, the unused
// ones too, since a missing setting makes the construction throw.
unsigned PartitionsOf(std::uint32_t id) { return id == 265 || id == 276 ? 256 : 16; }

Settings Layout(std::uint32_t id, const std::vector<Part>& parts) {
    return qmptest::Partitions(parts, "QMP Partition", PartitionsOf(id));
}

// The program list built from this holds blocks 0-89 and 100-149; 90-99 and 150-199 are spare
// blocks for replacing bad ones.
const std::vector<Part> kTwo = {{0, 99, 90}, {100, 199, 50}};

// ---- registrations ----------------------------------------------------------------------------

TEST(QmpVariants, RegistrationsAnswerTheirNamesAndDestroyThroughTheirChains) {
    struct Case {
        std::uint32_t id;
        const char* name;
        const char* file;
        const char* cls;
    } cases[] = {
        {265, "BBM_Visteon", "..\\BBMgr_Visteon", "BBMgr_Visteon"},
        {276, "BBM_Visteon_UBI", "..\\BBMgr_Visteon_UBI", "BBMgr_Visteon_UBI"},
        {295, "Skip With 3ByteSAMECC", "..\\BBMgr_Skip_With_3ByteSAMECC", "BBMgr_Skip_With_3ByteSAMECC"},
        {153, "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC", "BBMgr_SkipMPF_MLC"},
        {221, "Harman Multiple Partition V2 style", "..\\BBMgr_HarmanMPF_V2", "BBMgr_HarmanMPF_V2"},
        {259, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC", "BBMgr_Skip_MixedECC"},
        {86, "BroadCom XOR Remapping", "..\\BBMgr_BH200_Broadcom", "BBMgr_BH200_Broadcom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(bench::Registered(c.id, c.name, c.file));
        bench::Geometry g = bench::LargePage(1024);
        if (c.id == 86) g.pagesPerBlock = 64;  // 128 MiB: the window fits the device
        { SchemeUnit u(c.id, g, Layout(c.id, kTwo)); ose_sim::clearDebug(); }
        // The unit above is destroyed at the closing brace of its scope, right after the debug log
        // was cleared, so the log now holds the lines of the destruction without those of the
        // construction.
        std::vector<std::string> dtors;
        for (const std::string& l : ose_sim::debugLines())
            if (l.find(": dtor") != std::string::npos) dtors.push_back(l);
        // C++ runs destructors from the most derived class down to the base, so the order of the
        // lines also proves the inheritance chain.
        const std::vector<std::string> want = {std::string(c.cls) + ": dtor\n", "BBMgr_Qualcomm: dtor\n",
                                               "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"};
        EXPECT_EQ(dtors, want);
    }
}

// ---- 265, 276, 295 ------------------------------------------------------------------------------

bench::SchemeJob TwoPartitionJob(std::uint32_t id, Settings extra = {}) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.geometry = bench::LargePage(1024);
    // The first socket has 11 bad blocks in partition 0-99, which leaves 89 good ones for 90 image
    // blocks, one too few. The second and third sockets lose three blocks and one, which the ten
    // spare blocks absorb, and the fourth has none. The job thus covers a shortage, plain skipping
    // and an undisturbed socket at once.
    job.bad = {{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {3, 4, 7}, {0}, {}};
    job.settings = Layout(id, kTwo);
    // Assignment by key lets an extra setting replace one from the layout as well as add a new
    // one.
    for (const auto& [k, v] : extra) job.settings[k] = v;
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    return job;
}

// What two schemes are compared by: the blocks' contents per socket, the failures reported as
// operation and socket mask, and the log lines about missing blocks.
struct Outcome {
    std::vector<std::vector<int>> contents;
    std::vector<std::pair<int, int>> reports;
    std::vector<std::string> shortages;
};

Outcome RunJob(SchemeBench& b) {
    Outcome o;
    // A socket that runs short still leaves the job's return code at 0; the shortage shows in the
    // reports and the log. The check is an EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value.
    EXPECT_EQ(b.run().rc, 0u) << b.harness().last();
    for (unsigned dut = 0; dut < 4; ++dut) o.contents.push_back(b.contents(dut));
    for (const host::FailReport& r : b.failReports()) o.reports.emplace_back(r.op, r.mask);
    for (const std::string& l : b.eventLog())
        if (l.rfind("Not enough blocks", 0) == 0) o.shortages.push_back(l);
    return o;
}

// Scheme 26 runs the job first and serves as the reference; the others must match it in contents,
// reports and log, so the expected contents needn't be spelled out here.
TEST(QmpVariants, FormattedPartitionSchemesProgramAsTheQmpScheme) {
    Outcome qmp;
    {
        SchemeBench qmpBench(TwoPartitionJob(26));
        qmp = RunJob(qmpBench);
    }
    // Makes sure that the reference run really met the shortage; otherwise the comparisons below
    // could pass on empty lists.
    ASSERT_EQ(qmp.shortages.size(), 1u);
    // 276 without "MTD1 Start block" judges every partition.
    for (std::uint32_t id : {295u, 265u, 276u}) {
        SCOPED_TRACE(id);
        SchemeBench b(TwoPartitionJob(id));
        const Outcome o = RunJob(b);
        EXPECT_EQ(o.contents, qmp.contents);
        EXPECT_EQ(o.reports, qmp.reports);
        EXPECT_EQ(o.shortages, qmp.shortages);
        host::Host& h = b.harness().host();
        // The program list follows the image blocks of the layout and not the bad blocks: 0-89 and
        // 100-149 are enabled, and the spare blocks of each partition and everything from 200 on
        // are not.
        for (std::uint32_t blk = 0; blk < 1024; ++blk)
            ASSERT_EQ(h.BlockEnableGet(BLOCK_LIST_PROGRAM, blk), blk < 90 || (blk >= 100 && blk < 150)) << blk;
        // The list is updated once per partition setting, used or not: 16 times for 295, 256 times
        // for 265 and 276.
        EXPECT_EQ(h.blockUpdates(), PartitionsOf(id));
    }
}

TEST(QmpVariants, AllSettingsOfThe256PartitionsAreRequired) {
    for (std::uint32_t id : {265u, 276u}) {
        SCOPED_TRACE(id);
        Settings s = Layout(id, kTwo);
        // The layout uses two partitions only, so the missing value belongs to an unused one; the
        // scheme asks for it all the same.
        s.erase("QMP Partition 200 Length");
        const host::HostThrow t = Caught([&] { SchemeUnit u(id, bench::LargePage(1024), s); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Missing parameter: QMP Partition 200 Length");
        // The last partition's data end before the device's end: its tail leaves the list.
        std::vector<Part> all;
        // Partition n covers blocks 2n and 2n + 1 for one image block. The last one, n = 255,
        // covers 510 and 511, so 510 stays enabled and 511 does not, nor does 1023, which lies
        // behind all the partitions.
        for (std::uint32_t n = 0; n < 256; ++n) all.push_back({2 * n, 2 * n + 1, 1});
        SchemeUnit u(id, bench::LargePage(1024), Layout(id, all));
        EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 510));
        EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 511));
        EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1023));
    }
}

// In the accepted cases the descriptor has one entry per spare byte, whatever the main size. A
// main area of 1024 bytes is taken by 265 but refused by 276.
TEST(QmpVariants, MainAreasAndTheDescriptorsLength) {
    struct Case {
        std::uint32_t id;
        std::uint32_t mainBytes, spareBytes;
        std::uint32_t entries;  // 0: refused "Page Size is not supported"
    } cases[] = {
        {265, 2048, 64, 64}, {265, 8192, 256, 256}, {265, 1024, 32, 32}, {295, 8192, 448, 448},
        {295, 512, 16, 16},  {276, 8192, 256, 256}, {276, 1024, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " main " << c.mainBytes);
        bench::Geometry g = bench::LargePage(256);
        g.mainBytes = c.mainBytes;
        g.spareBytes = c.spareBytes;
        if (c.entries == 0) {
            const host::HostThrow t = Caught([&] { SchemeUnit u(c.id, g, Layout(c.id, {{0, 99, 90}})); });
            EXPECT_EQ(t.code, 553u);
            EXPECT_EQ(t.msg, "Page Size is not supported");
            EXPECT_EQ(t.file, "..\\BBMgr_Visteon_UBI");
            // Nothing was built, so there is no descriptor to look at. Skipping the rest also
            // keeps the index entries - 1 below from wrapping at 0.
            continue;
        }
        SchemeUnit u(c.id, g, Layout(c.id, {{0, 99, 90}}));
        // The cast isn't checked at run time, so an id added to the table must belong to a scheme
        // derived from this body.
        const auto* body = static_cast<const BBMgr_PartitionBody*>(u.get());
        EXPECT_EQ(body->MarkEntries(), c.entries);
        ASSERT_TRUE(u->HasSpecialBBmark());
        // Reads the last entry the reported length allows, which ties the length to the filled
        // table: the final entry holds 15, the first one 3.
        EXPECT_EQ(u->GetSpecialBBmark()[c.entries - 1], 15u);
        EXPECT_EQ(u->GetSpecialBBmark()[0], 3u);
    }
}

// The third partition needs all of its 100 blocks, so one bad block leaves 99. As it starts at the
// \"MTD1 Start block\", the socket is allowed to go without its last image block, and the job
// neither reports a failure nor logs a shortage.
TEST(QmpVariants, PartitionsFromTheMtd1StartRunShortOnTheirSocketOnly) {
    bench::SchemeJob job;
    job.schemeId = 276;
    job.geometry = bench::LargePage(1024);
    job.bad = {{250}, {}, {}, {}};
    job.settings = Layout(276, {{0, 99, 90}, {100, 199, 50}, {200, 299, 100}});
    job.settings["MTD1 Start block"] = 200;
    SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_TRUE(b.failReports().empty());
    EXPECT_FALSE(b.eventLogContains("Not enough blocks"));
    const std::vector<std::uint32_t> m0 = b.map(0);
    // Behind bad block 250 each logical block moves up by one, so 298 lands on 299, the
    // partition's last block. Logical block 299 then has nowhere to go and maps to N.
    for (std::uint32_t l = 250; l <= 298; ++l) ASSERT_EQ(m0[l], l + 1u) << l;
    EXPECT_EQ(m0[299], N);
    EXPECT_EQ(b.map(1)[299], 299u);
    EXPECT_EQ(b.holds(0, 299), 298);
    const std::vector<int> c0 = b.contents(0);
    // Image block 299 must be missing on this socket altogether, not written somewhere outside its
    // partition.
    EXPECT_EQ(std::count(c0.begin(), c0.end(), 299), 0);
    for (unsigned dut = 1; dut < 4; ++dut) EXPECT_EQ(b.holds(dut, 299), 299) << dut;
    bool noted = false;
    // The note counts partitions from 0, so 200-299, the third in the layout, is partition 2.
    for (const std::string& l : b.debugLines()) noted = noted || l.find("Logical block 299 of partition 2") == 0;
    EXPECT_TRUE(noted);
}

// Both kinds of shortage in one power-up. The first socket has 89 good blocks for 90 in a
// partition below the MTD1 start and is reported. The fourth has 99 for 100 in the partition at
// the start and is not, so there is a single report with mask 0x01.
TEST(QmpVariants, BelowTheMtd1StartAShortPartitionIsReported) {
    Settings s = Layout(276, {{0, 99, 90}, {100, 199, 50}, {200, 299, 100}});
    s["MTD1 Start block"] = 200;
    SchemeUnit u(276, bench::LargePage(1024), s);
    ASSERT_FALSE(u.powerUp({{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {}, {}, {260}}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
    // The log numbers sockets differently from the mask: index 0 appears as SKT 4. The partition
    // is counted from 0.
    EXPECT_EQ(u.eventLog().back(), "Not enough blocks in partition 0 on SKT 4 \n");
    // The last image block of each short partition has no block on its socket, reported or not: 89
    // on the first, 299 on the fourth.
    EXPECT_EQ(u.translate(89)[0], N);
    EXPECT_EQ(u.translate(299)[3], N);
}

// Both limits are tested at the first value outside: page 64 of a 64-page block and block 256 of a
// 256-block device. Page 63 is the last that gets data.
TEST(QmpVariants, Visteon_UBIRefusesPagesPastTheBlock) {
    bench::Geometry g = bench::LargePage(256);
    g.pagesPerBlock = 64;
    g.imageBlocks = 8;
    SchemeUnit u(276, g, Layout(276, {{0, 99, 90}}));
    ASSERT_FALSE(u.powerUp({}));
    EXPECT_TRUE(u.pageData(0, 63).present[0]);
    EXPECT_EQ(Caught([&] { u.pageData(0, 64); }).code, 40u);
    EXPECT_EQ(Caught([&] { u.pageData(256, 0); }).code, 40u);
}

// ---- 153 ----------------------------------------------------------------------------------------

TEST(QmpVariants, BlankPagesAreLeftOutWhileProgrammingAndVerifiedAgainstErased) {
    for (std::uint8_t width : {8, 16}) {
        SCOPED_TRACE(static_cast<int>(width));
        bench::SchemeJob job;
        job.schemeId = 153;
        job.geometry = bench::LargePage(256);
        job.geometry.busWidth = width;
        if (width == 16) {
            job.geometry.mainBytes = 1024;  // words: 2048 + 64 bytes a page on both widths
            job.geometry.spareBytes = 32;
        }
        const bench::Geometry& g = job.geometry;
        job.settings = qmptest::Partitions({{0, 99, 90}});
        std::vector<std::uint8_t> bytes = bench::MarkSafeImage(g, g.imageBlocks).bytes(0, std::size_t{g.imageBlocks} * g.blockBytes());
        // Blocks and pages lie one after another in the image with the spare bytes included, so
        // page 1 of block 5 starts five whole blocks and one page in.
        const std::size_t blank = std::size_t{5} * g.blockBytes() + g.pageBytes();  // block 5 page 1
        const std::size_t almost = std::size_t{6} * g.blockBytes() + g.pageBytes();  // block 6 page 1
        std::fill_n(bytes.begin() + blank, g.pageBytes(), 0xFF);
        std::fill_n(bytes.begin() + almost, g.pageBytes(), 0xFF);
        // A single cleared bit at the very end makes the page count as data, so the blank check
        // has to look at the whole page, spare area included.
        bytes[almost + g.pageBytes() - 1] = 0xFE;  // the last spare byte: beyond half the page
        job.image = host::Image::fromBytes(bytes);
        SchemeBench b(job);
        ASSERT_EQ(b.run().rc, 0u) << b.harness().last();  // the verify compares block 5 with 0xFF
        sim::NandDie& die = b.harness().die(2);
        // The die itself is asked, since a page programmed with 0xFF would read back just like a
        // skipped one. Page 0 of the same block is programmed, so the skip works by page and not
        // by block.
        EXPECT_FALSE(die.pageProgrammed(5, 1));
        EXPECT_TRUE(die.pageProgrammed(5, 0));
        EXPECT_TRUE(die.pageProgrammed(6, 1));
        EXPECT_EQ(b.page(2, 6, 1), b.imagePage(6, 1));
        std::vector<std::string> skips;
        for (const std::string& l : b.debugLines())
            if (l.rfind("Page Skip on Blk", 0) == 0) skips.push_back(l);
        // Exactly one skip is noted for the whole job, and the nearly blank page of block 6 is not
        // among them.
        EXPECT_EQ(skips, std::vector<std::string>{"Page Skip on Blk = 5, Page = 1\n"});
    }
}

TEST(QmpVariants, BlankPagesAreHandedOutUnderEveryOtherOperation) {
    bench::Geometry g = bench::LargePage(256);
    g.imageBlocks = 8;
    // Block 1 page 0 blank, the rest pattern data.
    std::map<std::uint64_t, std::uint8_t> blank;
    // Block 1 page 0 begins exactly one block's bytes into the image, so the patch runs from there
    // over one page, spare bytes included.
    for (std::uint32_t i = 0; i < g.pageBytes(); ++i) blank[std::uint64_t{g.blockBytes()} + i] = 0xFF;
    SchemeUnit u(153, g, qmptest::Partitions({{0, 99, 90}}), 0x0F, {}, [&](host::HarnessConfig& cfg) {
        cfg.image = bench::MarkSafeImage(g, g.imageBlocks).patched(blank);
    });
    ASSERT_FALSE(u.powerUp({}));
    struct Case {
        std::uint32_t op;
        bool dropped;
    } cases[] = {{3, true}, {10, false}, {5, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        // The same unit answers each case; only the current operation changes, so that alone
        // decides whether the blank page is held back.
        u.host().setCurOp(c.op);
        const SchemeUnit::PageData d = u.pageData(1, 0);
        // A blank page is the same for every socket, so it is held back or handed out for all four
        // together. The mode stays common in both cases.
        EXPECT_EQ(d.present, (std::array<bool, 4>{!c.dropped, !c.dropped, !c.dropped, !c.dropped}));
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
        if (!c.dropped) {
            EXPECT_EQ(d.bytes[0], std::vector<std::uint8_t>(g.pageBytes(), 0xFF));
        }
        // Page 1 of the same block carries data and is handed out under each operation, including
        // the one that drops page 0.
        EXPECT_TRUE(u.pageData(1, 1).present[0]);
    }
}

// ---- 221 ----------------------------------------------------------------------------------------

Settings FiveParts(std::uint32_t validCount) {
    // The fifth partition holds three image blocks, 200 to 202, which makes 3 x 64 = 192 pages at
    // 64 pages a block. The count is read against that total.
    Settings s = qmptest::Partitions({{0, 49, 40}, {50, 99, 40}, {100, 149, 40}, {150, 199, 40},
                                      {200, 209, 3}});
    s["QMP Partition 5 validpagecnt"] = validCount;
    return s;
}

// The pages of the blocks before the last are taken off the setting, and what remains is the last
// page handed out in block 202. For 150 that is 150 - 2 x 64 = 22, so dropping starts at 23; for
// 128 it is 0 and page 0 remains. With 10 the unsigned subtraction wraps to a huge number that no
// page exceeds, so nothing is dropped.
TEST(QmpVariants, ValidPageCountDropsThePagesBehindItInThePartitionsLastBlock) {
    struct Case {
        const char* what;
        std::uint32_t valid;
        std::uint32_t firstDropped;  // in block 202; 64: none
    } cases[] = {
        {"150 of 192", 150, 23},
        {"128: the last block's page 0 only", 128, 1},
        {"190: page 63 only", 190, 63},
        {"191 and above: none", 191, 64},
        {"below (Length - 1) x 64 wraps: none", 10, 64},
    };
    bench::Geometry g = bench::LargePage(256);
    g.pagesPerBlock = 64;
    // The image has to reach past block 202, or the pages of the partition's last block would have
    // no data to hand out.
    g.imageBlocks = 204;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(221, g, FiveParts(c.valid));
        ASSERT_FALSE(u.powerUp({}));
        for (std::uint32_t page = 0; page < 64; ++page) {
            const SchemeUnit::PageData d = u.pageData(202, page);
            const bool dropped = page >= c.firstDropped;
            EXPECT_EQ(d.present, (std::array<bool, 4>{!dropped, !dropped, !dropped, !dropped})) << page;
            EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
        }
        // Blocks 200 and 201 belong to the same partition but aren't its last, and 49 lies in
        // another one; all of them keep their page 63.
        for (std::uint32_t blk : {200u, 201u, 49u})
            EXPECT_TRUE(u.pageData(blk, 63).present[0]) << blk;
        // Reading hands out every page.
        std::uint8_t* p = nullptr;
        std::vector<std::uint8_t> window;
        ImagePageInfo ipi = u.harness().window(0, g.imageBlocks, window);
        // Page 63 of block 202 is dropped in every case above that drops a page at all, so a
        // pointer here shows that the read path ignores the count.
        u->PageDataGetRead(202, 63, p, ipi);
        EXPECT_NE(p, nullptr);
    }
}

TEST(QmpVariants, ValidPageCountsAreAskedForTheLeadingPartitionsFromFiveOnly) {
    {
        // Partitions 1 to 6 are used, 7 is not, and 8 is used again. The unused one ends the
        // leading run, so counts are asked for 5 and 6 but not for 8.
        Settings s = qmptest::Partitions({{0, 9, 5}, {10, 19, 5}, {20, 29, 5}, {30, 39, 5}, {40, 49, 5},
                                          {50, 59, 5}, {N, N, N}, {70, 79, 5}});
        s["QMP Partition 5 validpagecnt"] = 1;
        const host::HostThrow t = Caught([&] { SchemeUnit u(221, bench::LargePage(256), s); });
        EXPECT_EQ(t.msg, "Missing parameter: QMP Partition 6 validpagecnt");
        s["QMP Partition 6 validpagecnt"] = 1;
        // Caught gives code 0 when nothing was thrown, so these two counts are enough for the
        // construction.
        EXPECT_EQ(Caught([&] { SchemeUnit u(221, bench::LargePage(256), s); }).code, 0u);
    }
    // Partition 1 not used: no count is read, no page dropped.
    SchemeUnit u(221, bench::LargePage(256), qmptest::Partitions({{N, N, N}, {10, 19, 5}}));
    ASSERT_FALSE(u.powerUp({}));
    // Partition 10-19 has five image blocks, 10 to 14, so 14 is its last block, the one in which a
    // count would drop pages.
    EXPECT_TRUE(u.pageData(14, 1).present[0]);
}

// ---- 259 ----------------------------------------------------------------------------------------

TEST(QmpVariants, OnChipEccFollowsTheLogicalBlockFromPartition2sStart) {
    // The answer depends on the second partition's start alone. From 100 on it is 0x0F, even for
    // 250, which lies in no partition, and for 1023 behind them all. With that partition unused it
    // is 0 throughout, including 350 in the third. Block -1 turned into an unsigned number equals
    // the unused marker N and must still give 0.
    struct Case {
        const char* what;
        std::vector<Part> parts;
        std::vector<std::pair<int, std::uint8_t>> answers;
    } cases[] = {
        {"partition 2 at 100", {{0, 99, 90}, {100, 199, 50}, {N, N, N}, {300, 399, 10}},
         {{0, 0}, {99, 0}, {100, 0x0F}, {250, 0x0F}, {399, 0x0F}, {1023, 0x0F}}},
        {"partition 2 unused", {{0, 99, 90}, {N, N, N}, {300, 399, 10}}, {{0, 0}, {350, 0}, {1023, 0}, {-1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(259, bench::LargePage(1024), qmptest::Partitions(c.parts));
        for (const auto& [blk, mask] : c.answers) EXPECT_EQ(u->QueryExpOnChipECCState(blk), mask) << blk;
        EXPECT_FALSE(u->HasSpecialBBmark());
        EXPECT_EQ(u->GetSpecialBBmark(), nullptr);
    }
    // Partition 1's data reach 99; bad blocks push its last image block onto block 101.
    SchemeUnit u(259, bench::LargePage(1024), qmptest::Partitions({{0, 109, 100}, {100, 199, 50}}));
    ASSERT_FALSE(u.powerUp({{3, 4}, {}, {}, {}}));
    // Two bad blocks move logical block 99 to 101, beyond the second partition's start. The ECC
    // state stays 0 because it goes by the logical number, not by the place on the device.
    EXPECT_EQ(u.translate(99)[0], 101u);
    EXPECT_EQ(u->QueryExpOnChipECCState(99), 0);
}

TEST(QmpVariants, MixedEccJobDoesNotUseHyperFeed) {
    bench::SchemeJob job;
    job.schemeId = 259;
    job.geometry = bench::LargePage(256);
    job.geometry.imageBlocks = 64;
    job.fpgaVersion = 0xF117;
    job.fpgaRevision = 2;
    job.settings = qmptest::Partitions({{0, 19, 10}, {20, 59, 30}});
    // The bench offers hyper feed, so its absence in the run below comes from the scheme turning
    // it off.
    job.tweak = [](host::HarnessConfig& cfg) { cfg.hyperFeedWindows = true; };
    SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_TRUE(b.eventLogContains("Disable HF as On-Chip ECC enabled.\n"));
    bool hf = false;
    for (const std::string& l : b.debugLines()) hf = hf || l.find("Program_HF") != std::string::npos;
    EXPECT_FALSE(hf);
    // One block from each partition, on different sockets: 5 lies below the second partition's
    // start at 20, and 25 above it. Both must be programmed correctly without hyper feed.
    EXPECT_EQ(b.holds(0, 5), 5);
    EXPECT_EQ(b.holds(3, 25), 25);
}

}  // namespace
