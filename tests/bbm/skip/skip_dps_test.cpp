// "Skip with DPS" (ID 84): the last four image blocks on the last four good blocks, page 0 of
// each patched per socket (block field, count, the ascending run of records, the end block in
// record 15, the sector codes), the mark descriptor and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "tests/bbm/codes/codes_ref.h"
#include "tests/bbm/skip/dps_support.h"

namespace {

using namespace dpstest;
using bench::BlockList;
using bench::SchemeUnit;

constexpr std::uint32_t kD = 64, kB = 8, kImage = 40;  // N = min(40, 64 - 8) = 40
constexpr std::uint32_t kFirstHeader = kImage - 4;

bench::Geometry Device() {
    bench::Geometry g = Geometry2112(2);
    g.imageBlocks = kImage;
    return g;
}

struct PatchCase {
    const char* name;
    BlockList bad;
    std::uint32_t blockField;
    std::vector<std::uint32_t> records;  // 16 block words as the image has them
    std::uint32_t wantBlockField;
    std::vector<std::uint32_t> want;  // 16 block words as the socket gets them
};

std::vector<std::uint32_t> Ascending(std::uint32_t from, std::uint32_t n, std::uint32_t end) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < n; ++i) v.push_back(from + i);
    while (v.size() < 15) v.push_back(0);
    v.push_back(end);
    return v;
}

const PatchCase kPatches[] = {
    // 0..14 ascending: 0..13 move (one bad block at a time), 14 keeps its value; the end block
    // drops once for 55, the one bad block at or above it.
    {"RunOfFourteen", {12, 20, 55}, 15, Ascending(10, 15, 50), 16,
     {10, 11, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25, 24, 49}},
    // Record 3 is not above record 2: only 0..2 move.
    {"RunStopsAtTheFirstDrop", {12}, 3,
     {10, 20, 30, 25, 40, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, 3,
     {10, 21, 31, 25, 40, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}},
    // Equal values end the run too; the end block drops for each bad block at or above its value
    // as it drops (6, then 4, then 2).
    {"EqualEndsTheRun", {2, 4, 6}, 1, {5, 5, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}, 1,
     {8, 5, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"NoBadBlocks", {}, 7, Ascending(3, 15, 60), 7, Ascending(3, 15, 60)},
};

void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.name; }

Bytes PatchImage(const PatchCase& c) {
    std::vector<Record> recs;
    for (std::uint32_t v : c.records) recs.push_back({0xAB, v});
    Bytes img;
    for (std::uint32_t blk = kFirstHeader; blk < kImage; ++blk) {
        Bytes with = HeaderImage(Device(), blk, 16, recs, c.blockField);
        if (img.empty()) img = with;
        const std::size_t at = std::size_t{blk} * Device().blockBytes();
        std::copy_n(&with[at], 2112, &img[at]);
        // A sector without fields, all zero: its code is known.
        std::fill_n(&img[at + 1056], 528, 0x00);
    }
    return img;
}

class SkipDpsPatch : public ::testing::TestWithParam<PatchCase> {};

TEST_P(SkipDpsPatch, PageZeroOfEachHeaderBlockCarriesTheSocketsFields) {
    const PatchCase& c = GetParam();
    const Bytes img = PatchImage(c);
    SchemeUnit u(84, Device(), {}, 0x0F, {}, WithImage(img));
    ASSERT_FALSE(u.powerUp({{}, c.bad, {}, {}}));
    for (std::uint32_t blk = kFirstHeader; blk < kImage; ++blk) {
        SCOPED_TRACE(blk);
        const SchemeUnit::PageData pd = u.pageData(blk, 0);
        ASSERT_EQ(pd.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned dut : {0u, 1u}) {
            const Bytes& got = pd.bytes[dut];
            const bool patched = dut == 1;
            EXPECT_EQ(Le32(&got[52]), patched ? c.wantBlockField : c.blockField);
            EXPECT_EQ(Le32(&got[68]), patched ? c.bad.size() : 0u);
            for (std::uint32_t j = 0; j < 16; ++j)
                EXPECT_EQ(Le32(&got[At(16, RecordBlock(j))]), patched ? c.want[j] : c.records[j])
                    << "record " << j;
            for (std::uint32_t k = 0; k < 4; ++k) {
                const int code = codes::make_ecc_512byte(&got[528 * k]);
                EXPECT_EQ(Le32(&got[528 * k + 518]) & 0xFFFFFFu,
                          static_cast<std::uint32_t>(code) & 0xFFFFFFu)
                    << "sector " << k;
            }
            EXPECT_EQ(coderef::ToHex(&got[1056 + 518], 3), "FF FF FF");
            // Nothing else changes.
            Bytes want(img.begin() + static_cast<long>(std::size_t{blk} * Device().blockBytes()),
                       img.begin() + static_cast<long>(std::size_t{blk} * Device().blockBytes() + 2112));
            PutLe32(&want[52], Le32(&got[52]));
            PutLe32(&want[68], Le32(&got[68]));
            for (std::uint32_t j = 0; j < 16; ++j)
                PutLe32(&want[At(16, RecordBlock(j))], Le32(&got[At(16, RecordBlock(j))]));
            for (std::uint32_t k = 0; k < 4; ++k) std::copy_n(&got[528 * k + 518], 3, &want[528 * k + 518]);
            EXPECT_TRUE(got == want);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipDpsPatch, ::testing::ValuesIn(kPatches),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SkipDps, OtherPagesAndBlocksBelowTheHeaderBlocksAreTheImageForAll) {
    const Bytes img = PatchImage(kPatches[0]);
    SchemeUnit u(84, Device(), {}, 0x0F, {}, WithImage(img));
    ASSERT_FALSE(u.powerUp({{}, {3}, {}, {}}));
    EXPECT_EQ(u.pageData(kFirstHeader, 1).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(u.pageData(kFirstHeader - 1, 0).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(u.pageData(kImage - 1, 0).mode, BadBlockMgr::DATA_PER_DUT);
}

TEST(SkipDps, HeaderBlocksGoToTheLastFourGoodBlocksAndTheRestSkipsFromZero) {
    const Bytes img = PatchImage(kPatches[0]);
    const bench::SocketLists bad = {{}, {3}, {62}, {5, 60, 61, 63}};
    SchemeUnit u(84, Device(), {}, 0x0F, {}, WithImage(img));
    EXPECT_EQ(u->NumBlocksProgGet(), kImage);
    EXPECT_EQ(u->NumBlocksReadGet(), kImage - 4);
    ASSERT_FALSE(u.powerUp(bad));
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const std::vector<std::uint32_t> skip = bench::GoodBlocks(bad[dut], kFirstHeader);
        for (std::uint32_t k = 0; k < kFirstHeader; ++k) EXPECT_EQ(u.translate(k)[dut], skip[k]);
        std::vector<std::uint32_t> top;
        for (std::uint32_t b = kD; b-- > 0 && top.size() < 4;)
            if (std::find(bad[dut].begin(), bad[dut].end(), b) == bad[dut].end()) top.push_back(b);
        for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(u.translate(kImage - 1 - k)[dut], top[k]);
    }
    // Past the image blocks the walk starts beyond the device.
    const host::HostThrow t = bench::Caught([&] { u.translate(kImage); });
    EXPECT_EQ(t.code, 40u);
    EXPECT_EQ(t.file, "..\\BBMgr_Skip_DPS");
}

TEST(SkipDps, DescriptorComparesSpareBytesZeroAndFiftyThree) {
    SchemeUnit u(84, Device(), {}, 0x0F, {}, WithImage(PatchImage(kPatches[0])));
    ASSERT_TRUE(u->HasSpecialBBmark());
    const std::uint16_t* d = u->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    std::vector<std::uint16_t> want(56, 0);
    want[0] = 3;
    want[53] = 3;
    want[54] = 15;
    EXPECT_EQ(std::vector<std::uint16_t>(d, d + 56), want);
}

// On the bench: the algorithm finds the marks with the descriptor (spare bytes 0 and 53), and
// each socket's last four good blocks receive the patched header blocks.
TEST(SkipDps, JobProgramsEachSocketsHeaderBlocksOnItsLastFourGoodBlocks) {
    const bench::SocketLists bad = {{}, {3}, {62}, {5, 60, 61, 63}};
    bench::SchemeJob job;
    job.schemeId = 84;
    job.geometry = Device();
    job.image = host::Image::fromBytes(PatchImage(kPatches[0]));
    job.bad = bad;
    job.tweak = [bad](host::HarnessConfig& cfg) {
        for (unsigned dut = 0; dut < 4; ++dut)
            for (std::uint32_t b : bad[dut]) {
                sim::MarkSpec m;
                m.column = 2048 + 53;
                cfg.sim.faults.factoryBadBlock(dut, b, m);
            }
    };
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        EXPECT_EQ(b.scheme()->m_bad_blk_listed[dut], bad[dut].size());
        std::vector<std::uint32_t> top;
        for (std::uint32_t blk = kD; blk-- > 0 && top.size() < 4;)
            if (std::find(bad[dut].begin(), bad[dut].end(), blk) == bad[dut].end()) top.push_back(blk);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const Bytes page = b.page(dut, top[k], 0);
            EXPECT_EQ(Le32(&page[68]), bad[dut].size());
            EXPECT_EQ(b.page(dut, top[k], 1), b.imagePage(kImage - 1 - k, 1));
        }
    }
}

TEST(SkipDps, RefusalsEndInitializeWith553) {
    struct Case {
        const char* name;
        bench::Geometry g;
        const char* msg;
    };
    bench::Geometry wide = Device();
    wide.busWidth = 16;
    wide.mainBytes = 1024;
    wide.spareBytes = 32;
    bench::Geometry small = Device();
    small.mainBytes = 512;
    small.spareBytes = 16;
    const Case cases[] = {{"Bus16", wide, "device data width specified niether 16 nor 8!?"},
                          {"SmallPage", small, "DPS header does not fit the page layout."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench::SchemeJob job;
        job.schemeId = 84;
        job.geometry = c.g;
        bench::SchemeBench b(job);
        const host::OpResult r = b.initialize();
        ASSERT_TRUE(r.threw) << r;
        EXPECT_EQ(r.rc, 553u);
        EXPECT_EQ(r.thrown.msg, c.msg);
        EXPECT_EQ(r.thrown.file, "..\\BBMgr_Skip_DPS");
    }
}

// The descriptor and the page buffers: a refusal of either ends Initialize with the scheme's
// allocation error, and nothing is left allocated.
TEST(SkipDps, ARefusedBufferEndsInitializeWithTheAllocationError) {
    for (std::uint32_t bytes : {56u * 2u, 2112u}) {
        SCOPED_TRACE(bytes);
        std::uint32_t call = 0;
        bench::SchemeJob job;
        job.schemeId = 84;
        job.geometry = Device();
        {
            bench::SchemeBench b(job);
            ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
            for (const host::Allocation& a : b.harness().host().leaks())
                if (a.bytes == bytes && call == 0) call = a.call;
        }
        ASSERT_NE(call, 0u);
        job.tweak = [call](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {call}; };
        bench::SchemeBench b(job);
        const host::OpResult r = b.initialize();
        ASSERT_TRUE(r.threw) << r;
        EXPECT_EQ(r.rc, 553u);
        EXPECT_EQ(r.thrown.msg, "Allocation of DPS Failed.");
    }
}

}  // namespace
