// "Skip With Block0 BBT" (ID 307): the bad-block table written into the first pages of logical
// block 0 through the interleaved layout (12 metadata bytes, then 512 data + 13 BCH bytes per
// sector), the translation from block 5 on, and the report of blocks 1-4 all bad.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "bbm/codes/GaloisField.h"
#include "bbm/codes/codes_ref.h"
#include "platform/ose/ose_sim.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;
using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kBbt = 307;
constexpr std::uint32_t kMain = 2048;
constexpr std::uint32_t kSectors = kMain / 512;

Geometry Device(std::uint32_t blocks, std::uint32_t imageBlocks = 8) {
    Geometry g = bench::LargePage(blocks);
    g.pagesPerBlock = 4;
    g.imageBlocks = imageBlocks;
    g.maxBad = 8;
    return g;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Logical byte 512 i + j is page byte 12 + 525 i + j.
Bytes Gather(const Bytes& page) {
    Bytes out;
    for (unsigned i = 0; i < kSectors; ++i) {
        const Bytes d = Slice(page, 12 + 525 * i, 512);
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

// Bit-serial parity (bits LSB first, r103 first out, LSB first), 13 bytes.
Bytes ReferenceParity(const Bytes& data) {
    static const std::vector<std::uint8_t> g = codes::BchGenerator(13, 0x201B, 8);
    return coderef::LsbParity(data, g);
}

// Sector 0's parity covers bytes 0-523, sector i's its 512 data bytes.
void ExpectParity(const Bytes& page) {
    EXPECT_EQ(coderef::ToHex(Slice(page, 524, 13)), coderef::ToHex(ReferenceParity(Slice(page, 0, 524))));
    for (unsigned i = 1; i < kSectors; ++i)
        EXPECT_EQ(coderef::ToHex(Slice(page, 524 + 525 * i, 13)),
                  coderef::ToHex(ReferenceParity(Slice(page, 12 + 525 * i, 512))))
            << "sector " << i;
}

// The logical bytes of table page p: page 0 keeps 0-23, holds the count at 24-27 and the table
// from 28; page p >= 1 the table from p M - 28; the rest the image's.
Bytes TableLogical(Bytes logical, std::uint32_t blocks, const BlockList& bad, std::uint32_t p) {
    Bytes table(blocks, 0xFF);
    for (std::uint32_t b : bad) table[b] = 0xA5;
    std::uint32_t from = 0, at = 28;
    if (p == 0) {
        const std::uint32_t n = static_cast<std::uint32_t>(bad.size());
        for (unsigned k = 0; k < 4; ++k) logical[24 + k] = static_cast<std::uint8_t>(n >> (8 * k));
    } else {
        from = p * kMain - 28;
        at = 0;
    }
    for (std::uint32_t t = from; t < blocks && at < kMain; ++t, ++at) logical[at] = table[t];
    return logical;
}

// ---- table pages --------------------------------------------------------------------------------

struct TableCase {
    const char* label;
    std::uint32_t blocks;
    BlockList bad;  // DUT 0
    std::uint32_t pages;
    // (page, logical byte, value) the table case is about
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>> bytes;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.label; }

class Block0Table : public ::testing::TestWithParam<TableCase> {};

TEST_P(Block0Table, TablePagesCarryTheTableOfEachSocketWithItsParity) {
    const TableCase& c = GetParam();
    const Geometry g = Device(c.blocks);
    ose_sim::clearDebug();
    SchemeUnit u(kBbt, g);
    const std::vector<std::string> lines = ose_sim::debugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "m_BBTPages = " + std::to_string(c.pages) + "\n"),
              lines.end());
    ASSERT_FALSE(u.powerUp({c.bad}));
    const host::Image image = bench::MarkSafeImage(g, g.imageBlocks);
    for (std::uint32_t p = 0; p < g.pagesPerBlock; ++p) {
        SCOPED_TRACE(p);
        const Bytes src = image.bytes(std::uint64_t{p} * g.pageBytes(), g.pageBytes());
        const SchemeUnit::PageData d = u.pageData(0, p);
        if (p >= c.pages) {
            EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
            EXPECT_EQ(d.bytes[0], src);
            continue;
        }
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned dut = 0; dut < 4; ++dut) {
            SCOPED_TRACE(dut);
            const Bytes& got = d.bytes[dut];
            EXPECT_EQ(Slice(got, 0, 12), Slice(src, 0, 12));
            EXPECT_EQ(Gather(got), TableLogical(Gather(src), c.blocks, dut == 0 ? c.bad : BlockList{}, p));
            ExpectParity(got);
        }
        for (const auto& [page, at, v] : c.bytes)
            if (page == p) {
                EXPECT_EQ(Gather(d.bytes[0])[at], v) << "logical " << at;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Block0Table,
    ::testing::Values(
        // Table bytes 0-2019 on page 0, 2020-4067 on page 1, 4068-4095 on page 2.
        TableCase{"D4096", 4096, {2019, 2020, 4067, 4068, 4095}, 3,
                  {{0, 24, 5}, {0, 2046, 0xFF}, {0, 2047, 0xA5}, {1, 0, 0xA5}, {1, 1, 0xFF},
                   {1, 2047, 0xA5}, {2, 0, 0xA5}, {2, 26, 0xFF}, {2, 27, 0xA5}}},
        // All 1024 bytes at logical 28-1051 of page 0.
        TableCase{"D1024", 1024, {0x10, 0x200}, 1,
                  {{0, 24, 2}, {0, 25, 0}, {0, 26, 0}, {0, 27, 0}, {0, 28 + 0x0F, 0xFF},
                   {0, 28 + 0x10, 0xA5}, {0, 28 + 0x200, 0xA5}, {0, 1051, 0xFF}}},
        // A table that just fits page 0, and one byte more.
        TableCase{"D2020", 2020, {2019}, 1, {{0, 2047, 0xA5}}},
        TableCase{"D2021", 2021, {2020}, 2, {{1, 0, 0xA5}}}),
    [](const auto& i) { return std::string(i.param.label); });

// Each power-up rebuilds the tables from its own lists.
TEST(Block0Table, APowerUpRebuildsTheTable) {
    SchemeUnit u(kBbt, Device(64));
    ASSERT_FALSE(u.powerUp({{5, 9}}));
    ASSERT_FALSE(u.powerUp({{6}}));
    const Bytes logical = Gather(u.pageData(0, 0).bytes[0]);
    EXPECT_EQ(Slice(logical, 24, 4), (Bytes{1, 0, 0, 0}));
    Bytes table(64, 0xFF);
    table[6] = 0xA5;
    EXPECT_EQ(Slice(logical, 28, 64), table);
}

// An erased image without bad blocks: the table pages are all 0xFF, so each sector carries the
// parity of erased bytes.
TEST(Block0Table, ErasedPagesCarryTheErasedParity) {
    const Geometry g = Device(4096);
    SchemeUnit u(kBbt, g, {}, 0x0F, {}, [&](host::HarnessConfig& cfg) {
        cfg.image = host::Image::filled(std::uint64_t{g.imageBlocks} * g.blockBytes(), 0xFF);
    });
    ASSERT_FALSE(u.powerUp({}));
    const Bytes page = u.pageData(0, 1).bytes[2];
    EXPECT_EQ(Slice(page, 0, 12), Bytes(12, 0xFF));
    EXPECT_EQ(coderef::ToHex(Slice(page, 524, 13)), "9C D3 A4 F7 6B B6 CD C8 80 0E C8 FA 47");
    for (unsigned i = 1; i < kSectors; ++i)
        EXPECT_EQ(coderef::ToHex(Slice(page, 524 + 525 * i, 13)),
                  "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52")
            << i;
}

// ---- translation and power-up ---------------------------------------------------------------------

TEST(Block0Translate, LogicalOneLiesOnTheFirstGoodBlockFromFive) {
    ose_sim::clearDebug();
    SchemeUnit u(kBbt, Device(64));
    ASSERT_FALSE(u.powerUp({{}, {0, 5, 6}, {2, 3}, {1}}));
    EXPECT_EQ(u.translate(0), (std::array<std::uint32_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(u.translate(1), (std::array<std::uint32_t, 4>{5, 7, 5, 5}));
    EXPECT_EQ(u.translate(2), (std::array<std::uint32_t, 4>{6, 8, 6, 6}));
    const std::vector<std::string> lines = ose_sim::debugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Logic 1 => 0x5, 0x7, 0x5, 0x5\n"), lines.end());
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 0));
}

// Blocks 1-4 are skipped but not subtracted from the count: with B bad blocks past block 4 an
// image of D - B blocks runs past the device, on an inactive socket too.
TEST(Block0Translate, PastTheDeviceOnAnySocketThrows40) {
    Geometry g = Device(64, 64);
    SchemeUnit u(kBbt, g, {}, 0x07);
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {10}}));
    EXPECT_EQ(u->NumBlocksProgGet(), 56u);
    EXPECT_EQ(u.translate(58)[3], 63u);
    host::HostThrow t = bench::Caught([&] { u.translate(59); });
    EXPECT_EQ(t.code, 40u);
    EXPECT_TRUE(t.msg.empty()) << t.msg;
    EXPECT_EQ(t.file, "..\\BBMgr_Skip_With_Block0_BBT");
}

struct ReportCase {
    const char* label;
    bench::SocketLists bad;
    std::uint8_t mask;  // reported sockets, 0: none
    bool answer;        // the host's answer
    bool stop;          // BadBlocksReadNotify
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.label; }

class Block0Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Block0Report, SocketsWithBlocksOneToFourBadAreReportedOnce) {
    const ReportCase& c = GetParam();
    SchemeUnit u(kBbt, Device(64), {}, 0x0F, {host::FailRule::answerAt(1, c.answer)});
    const std::size_t posted = u.eventLog().size();
    EXPECT_EQ(u.powerUp(c.bad), c.stop);
    if (c.mask == 0) {
        EXPECT_TRUE(u.failReports().empty());
        return;
    }
    ASSERT_EQ(u.failReports().size(), 1u);
    const host::FailReport& r = u.failReports()[0];
    EXPECT_EQ(r.op, AlgorithmTypes::READ);
    EXPECT_EQ(r.mask, c.mask);
    EXPECT_EQ(r.address, 0u);
    EXPECT_EQ(r.value, 1u);
    // Only the lists are posted, no line of the scheme's own.
    for (std::size_t i = posted; i < u.eventLog().size(); ++i)
        EXPECT_NE(u.eventLog()[i].find(" bad blocks="), std::string::npos) << u.eventLog()[i];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Block0Report,
    ::testing::Values(ReportCase{"TwoSockets", {{}, {1, 2, 3, 4}, {1, 2, 3, 4, 9}, {}}, 0x06, true,
                                 false},
                      ReportCase{"HostStops", {{1, 2, 3, 4}}, 0x01, false, true},
                      ReportCase{"Block4Good", {{1, 2, 3}, {2, 3, 4, 5}}, 0, true, false}),
    [](const auto& i) { return std::string(i.param.label); });

// ---- refusals -------------------------------------------------------------------------------------

struct RefusalCase {
    const char* label;
    std::uint32_t main, spare;
    std::uint32_t failMalloc;  // 0: none
    std::uint32_t code;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class Block0Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Block0Refusal, InitializeThrows) {
    const RefusalCase& c = GetParam();
    Geometry g = Device(64);
    g.mainBytes = c.main;
    g.spareBytes = c.spare;
    host::HostThrow t = bench::Caught([&] {
        SchemeUnit u(kBbt, g, {}, 0x0F, {}, [&](host::HarnessConfig& cfg) {
            if (c.failMalloc) cfg.host.mallocFailCalls = {c.failMalloc};
        });
    });
    EXPECT_EQ(t.code, c.code);
    EXPECT_EQ(t.file, "..\\BBMgr_Skip_With_Block0_BBT");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Block0Refusal,
    ::testing::Values(
        // 12 + 525 S bytes needed: 2112 for 2048, 537 for 512; under 512 no sector fits.
        RefusalCase{"Page2048Spare63", 2048, 63, 0, 553},
        RefusalCase{"Page512Spare16", 512, 16, 0, 553},
        RefusalCase{"Page256", 256, 64, 0, 553},
        // Host calls 1-4 the tables, 5-8 the page buffers.
        RefusalCase{"NoTableMemory", 2048, 64, 1, 545},
        RefusalCase{"NoPageMemory", 2048, 64, 8, 545}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(Block0Refusal, FourSectorPagesAreAccepted) {
    Geometry g = Device(64);
    g.mainBytes = 4096;
    g.spareBytes = 116;  // 12 + 8 x 525 = 4212
    SchemeUnit u(kBbt, g);
    ASSERT_FALSE(u.powerUp({{7}}));
    const Bytes page = u.pageData(0, 0).bytes[0];
    ExpectParity(page);
    EXPECT_EQ(Gather(page)[28 + 7], 0xA5);
}

// ---- a job on the bench ---------------------------------------------------------------------------

// Each socket's first good block holds its own table page 0 (pages 1-3 the image's), blocks 1-4
// are never written, and image block k >= 1 lies on the k-th good block from block 5.
TEST(Block0Job, EachSocketHoldsItsTableInItsFirstGoodBlock) {
    bench::SchemeJob job;
    job.schemeId = kBbt;
    job.geometry = Device(64, 8);
    job.bad = {{}, {0, 6}, {1, 2, 3, 4}, {3, 9}};
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    bench::SchemeBench b(job);
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    const Geometry& g = job.geometry;
    ASSERT_EQ(b.failReports().size(), 2u);  // block 0 of DUT 1, blocks 1-4 of DUT 2
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const BlockList& bad = job.bad[dut];
        std::vector<std::uint32_t> placed = bench::GoodBlocks(bad, 1);
        for (std::uint32_t b5 : bench::GoodBlocks(bad, 7, 5)) placed.push_back(b5);
        std::vector<int> want = bench::ExpectedContents(g.blocks, bad, placed);
        want[placed[0]] = bench::kOther;
        EXPECT_EQ(b.contents(dut), want);
        const Bytes page0 = b.page(dut, placed[0], 0);
        EXPECT_EQ(Gather(page0), TableLogical(Gather(b.imagePage(0, 0)), g.blocks, bad, 0));
        ExpectParity(page0);
        for (std::uint32_t p = 1; p < g.pagesPerBlock; ++p)
            EXPECT_EQ(b.page(dut, placed[0], p), b.imagePage(0, p)) << p;
    }
}

}  // namespace
