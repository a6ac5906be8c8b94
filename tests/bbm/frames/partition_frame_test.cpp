// The partition body as later schemes use it: a descriptor of their own, and the hooks a layer
// replaces (partition count, a partition's walk).
#include <gtest/gtest.h>

#include "bbm/frames/PartitionBody.h"
#include "tests/support/SchemeBench.h"

namespace {

using B = BBMgr_PartitionBody;
using bench::Caught;
// Marks an unused setting in the layouts, and in the expected translations a logical block without
// a physical one.
constexpr std::uint32_t N = partition::kUnused;

// Must be a compile-time constant, because ConstructWith takes it as a template argument; the
// derived bodies get the same object as a constructor argument. The second string comes back as
// the file of a host throw.
constexpr B::Variant kDataOnly = {
    "TestBody", "..\\TestBody", partition::kQmpNames, 16, B::List::DataOnly,
    {true, partition::GapEdits::Update::EachIndex}, false, false,
    {B::Descriptor::Kind::None, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Never, "short %d %d\n"};

// Four partitions only, each mapped in place (bad blocks leave holes).
class InPlaceBody : public BBMgr_PartitionBody {
public:
    using BBMgr_PartitionBody::BBMgr_PartitionBody;

protected:
    // Replaces the sixteen partitions the other layouts describe. Settings for partition 5 and up
    // must then not be asked for.
    std::uint32_t PartitionsWanted() override { return 4; }
    // Starts from the ordinary skip walk of the partition and changes the mode alone, so the
    // partition's limits stay as the base computes them.
    partition::Walk WalkOf(std::uint32_t n) const override {
        partition::Walk w = partition::SkipWalk(m_part[n]);
        w.mode = partition::Walk::Mode::InPlace;
        return w;
    }
};

// Partition 1 is blocks 0-9 with 8 data blocks, partition 2 is ten blocks from start2, the rest
// are unused. With a smaller count the later keys are absent altogether, which is different from
// being present and unused.
std::map<std::string, std::uint32_t> Layout(std::uint32_t start2, std::uint32_t length2,
                                            unsigned partitions = 16) {
    std::map<std::string, std::uint32_t> s;
    for (unsigned n = 1; n <= partitions; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n) + " ";
        s[p + "Start"] = n == 1 ? 0 : n == 2 ? start2 : N;
        s[p + "End"] = n == 1 ? 9 : n == 2 ? start2 + 9 : N;
        s[p + "Length"] = n == 1 ? 8 : n == 2 ? length2 : N;
    }
    return s;
}

// Partition 2 reports no shortage; every socket walks over blocks 10-18 whatever it reported.
class HookBody : public BBMgr_PartitionBody {
public:
    using BBMgr_PartitionBody::BBMgr_PartitionBody;

protected:
    // The index counts from 0, so 1 is partition 2. A null line suppresses the report, not the
    // shortage itself.
    const char* ShortageLine(std::uint32_t n) const override {
        return n == 1 ? nullptr : BBMgr_PartitionBody::ShortageLine(n);
    }
    // Hands out a pointer into a static array, which stays valid after the return; the count must
    // match the array's nine entries.
    BadList BadListOf(std::uint32_t) const override { return {kList, 9}; }

private:
    static constexpr BAD_BLK_ENTRY kList[9] = {{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0},
                                               {15, 0}, {16, 0}, {17, 0}, {18, 0}};
};

// The host pointer leads into the bench unit, so the tests can read lists, settings and reports
// there that the body has changed or used. The unit has to outlive the body built from these
// parameters.
BadBlockMgr::BB_SCHEME_PARAMS Params(bench::SchemeUnit& u) {
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blks = 64;
    p.img_blks = 64;
    p.pages_per_blk = 2;
    p.blk_bad_max = 8;
    p.page_size = 2048;
    p.spare_size = 64;
    p.flashapi_p = &u.host();
    p.dev_width = 8;
    return p;
}

TEST(PartitionFrame, DataOnlyListTurnsEverythingOffThenTheDataOnWithOneUpdate) {
    bench::SchemeUnit u(1, bench::LargePage(64), Layout(20, 5));
    BadBlockMgr::BB_SCHEME_PARAMS p = Params(u);
    BadBlockMgr* m = B::ConstructWith<kDataOnly>(&p);
    ASSERT_NE(m, nullptr);
    // Taken after construction, so the difference counts the updates of Initialize alone.
    const std::uint32_t updates = u.host().blockUpdates();
    m->Initialize();
    EXPECT_EQ(u.host().blockUpdates() - updates, 1u);
    // Partition 1 holds data in blocks 0-7 and partition 2 in 20-24 (start 20, length 5). The
    // spare blocks of both ranges, such as 8, 9 and 25-29, must end up disabled.
    for (std::uint32_t b = 0; b < 64; ++b)
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b < 8 || (b >= 20 && b < 25)) << b;
    // On 64 blocks a start of 65 is refused, as is one with the top bit set. A start of 60 is
    // accepted, but 60 + 5 = 65 runs past the end, so the length is named instead.
    struct Case {
        std::uint32_t start2, length2;
        const char* msg;
    } cases[] = {{65, 1, "Partition Start Address is invalid value."},
                 {0x80000000u, 1, "Partition Start Address is invalid value."},
                 {60, 5, "Partition Length is invalid value."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        auto s = Layout(c.start2, c.length2);
        // Layout would set the end to start2 + 9, which is 69 in the last case. Holding it at
        // block 63 leaves the start or the length as the value at fault.
        s["QMP Partition 2 End"] = 63;
        u.host().config().values = s;
        // The same object is initialized again: it reads the settings anew on each call.
        const host::HostThrow t = Caught([&] { m->Initialize(); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
        EXPECT_EQ(t.file, "..\\TestBody");
    }
    BadBlockMgr::DeleteObj(m);
}

TEST(PartitionFrame, LayersChooseTheCountAndTheWalk) {
    bench::SchemeUnit u(1, bench::LargePage(64), Layout(20, 5, 4));
    BadBlockMgr::BB_SCHEME_PARAMS p = Params(u);
    BadBlockMgr* m = BadBlockMgr::ConstructScheme<InPlaceBody>(&p, kDataOnly);
    ASSERT_NE(m, nullptr);
    m->Initialize();  // reads four partitions: the fifth's settings are not there
    EXPECT_EQ(static_cast<B*>(m)->PartitionCount(), 4u);
    EXPECT_EQ(u.host().settingsAsked().count("QMP Partition 5 Start"), 0u);
    m->NewDevicesNotify();
    // The first argument is a socket mask: 0x2 is the second socket, the one with the holes in the
    // table below.
    m->ReportBadBlock(0x2, 3);
    m->ReportBadBlock(0x2, 21);
    EXPECT_FALSE(m->BadBlocksReadNotify());
    // Block 4 stays on 4 even on the socket where 3 is bad; a skip walk would have moved it to 5.
    // Block 30 lies in no partition, so no socket has a place for it.
    struct Case {
        std::uint32_t logical;
        std::array<std::uint32_t, 4> phys;
    } cases[] = {{2, {2, 2, 2, 2}}, {3, {3, N, 3, 3}}, {4, {4, 4, 4, 4}}, {21, {21, N, 21, 21}},
                 {22, {22, 22, 22, 22}}, {30, {N, N, N, N}}};
    for (const Case& c : cases) {
        std::array<std::uint32_t, 4> phys{};
        m->BlockNumTranslate(c.logical, phys.data());
        EXPECT_EQ(phys, c.phys) << c.logical;
    }
    BadBlockMgr::DeleteObj(m);
}

TEST(PartitionFrame, LayersChooseTheShortageLineAndTheBadList) {
    bench::SchemeUnit u(1, bench::LargePage(64), Layout(10, 2));
    BadBlockMgr::BB_SCHEME_PARAMS p = Params(u);
    BadBlockMgr* m = BadBlockMgr::ConstructScheme<HookBody>(&p, kDataOnly);
    ASSERT_NE(m, nullptr);
    m->Initialize();
    m->NewDevicesNotify();
    // Baseline for the check that the shortage adds no report.
    const std::size_t reports = u.failReports().size();
    EXPECT_FALSE(m->BadBlocksReadNotify());
    // Partition 2 (blocks 10-19, nine of them in the layer's list, two image blocks): short, not
    // reported.
    EXPECT_EQ(u.failReports().size(), reports);
    // No bad block was reported to the body, so the nine can only come from BadListOf.
    EXPECT_EQ(static_cast<B*>(m)->BadBlocksIn(0, 1), 9u);
    // Blocks 10-18 are listed as bad, so the first image block of partition 2 lands on 19 and the
    // second finds no block left. Block 9 belongs to partition 1, which the list does not touch.
    struct Case {
        std::uint32_t logical;
        std::array<std::uint32_t, 4> phys;
    } cases[] = {{9, {9, 9, 9, 9}}, {10, {19, 19, 19, 19}}, {11, {N, N, N, N}}};
    for (const Case& c : cases) {
        std::array<std::uint32_t, 4> phys{};
        m->BlockNumTranslate(c.logical, phys.data());
        EXPECT_EQ(phys, c.phys) << c.logical;
    }
    BadBlockMgr::DeleteObj(m);
}

}  // namespace
