// "Skip SNS" (ID 269): the regions its sixteen settings give, the BCH parity it writes into the
// sectors of non-blank region pages, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bbm/codes/GaloisField.h"
#include "bbm/codes/codes_ref.h"
#include "platform/ose/ose_sim.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kSns = 269;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kPage = 2048;  // main-area words per page
constexpr std::uint32_t kBlock = 64 * kPage;

// 2048 + 64 bytes, 64 pages a block.
Geometry Sns(std::uint32_t blocks = 64, std::uint32_t imageBlocks = 4) {
    Geometry g = bench::LargePage(blocks);
    g.pagesPerBlock = 64;
    g.imageBlocks = imageBlocks;
    g.maxBad = 4;
    return g;
}

// Region 1 as given, regions 2-8 inactive (start all ones).
Settings Regions(std::uint32_t start, std::uint32_t size) {
    Settings s;
    for (int n = 1; n <= 8; ++n) {
        s["SNS Partition " + std::to_string(n) + " Start"] = n == 1 ? start : kNone;
        s["SNS Partition " + std::to_string(n) + " Size"] = n == 1 ? size : 0;
    }
    return s;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Parity of a 1033-byte message by bit-serial division (bits LSB first, first bit x^8263),
// P[j] bit b = coefficient of x^(167 - 8j - b).
Bytes ReferenceParity(const Bytes& message) {
    static const std::vector<std::uint8_t> g = codes::BchGenerator(14, 0x4443, 12);
    return coderef::LsbParity(message, g);
}

// The sector as the scheme writes it: data kept, spare 0-8 FF, parity at 9-29, 30-31 FF.
void ExpectSectorParity(const Bytes& page, unsigned i, const Bytes& parity) {
    const std::size_t at = 1056u * i;
    EXPECT_EQ(Slice(page, at + 1024, 9), Bytes(9, 0xFF)) << "sector " << i;
    EXPECT_EQ(coderef::ToHex(Slice(page, at + 1033, 21)), coderef::ToHex(parity)) << "sector " << i;
    EXPECT_EQ(Slice(page, at + 1054, 2), Bytes(2, 0xFF)) << "sector " << i;
}

const Bytes kErasedParity = coderef::Hex("E5 70 D0 61 CE 39 8E 4F 90 F2 65 1C 92 78 B1 42 B3 54 9C B3 4B");
const Bytes kCountingParity = coderef::Hex("F4 05 AC 95 6D 59 43 03 B2 BC 99 49 80 19 54 3F 17 9E 6F D1 FD");

// ---- regions ------------------------------------------------------------------------------------

struct RegionCase {
    const char* label;
    std::uint32_t start, size;
    std::uint32_t startBlock, endBlock, startPage, endPage;  // the debug lines of region 0
    std::vector<std::pair<std::uint32_t, std::uint32_t>> in, out;  // (block, page)
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.label; }

class SnsRegion : public ::testing::TestWithParam<RegionCase> {};

TEST_P(SnsRegion, CoversThePagesFromStartToTheWordAfterTheEnd) {
    const RegionCase& c = GetParam();
    ose_sim::clearDebug();
    SchemeUnit u(kSns, Sns(), Regions(c.start, c.size));
    const std::vector<std::string> lines = ose_sim::debugLines();
    auto has = [&](const char* field, std::uint32_t v) {
        char l[80];
        std::snprintf(l, sizeof l, "SnUpdateinfo[0].%s = %X\n", field, v);
        return std::find(lines.begin(), lines.end(), l) != lines.end();
    };
    EXPECT_TRUE(has("StartBlock", c.startBlock));
    EXPECT_TRUE(has("EndBlock", c.endBlock));
    EXPECT_TRUE(has("StartPage", c.startPage));
    EXPECT_TRUE(has("EndPage", c.endPage));
    // A recomputed page has spare bytes 0-8 of sector 0 erased; the pattern image has none.
    for (auto [b, p] : c.in)
        EXPECT_EQ(Slice(u.pageData(b, p).bytes[0], 1024, 9), Bytes(9, 0xFF)) << b << "/" << p;
    for (auto [b, p] : c.out)
        EXPECT_NE(Slice(u.pageData(b, p).bytes[0], 1024, 9), Bytes(9, 0xFF)) << b << "/" << p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnsRegion,
    ::testing::Values(
        RegionCase{"OnePageEndsOnTheBoundary", kBlock + kPage, kPage, 1, 1, 1, 2,
                   {{1, 1}, {1, 2}}, {{1, 0}, {1, 3}, {0, 1}, {2, 1}}},
        RegionCase{"SizeZeroIsOnePage", 5 * kPage, 0, 0, 0, 5, 5, {{0, 5}}, {{0, 4}, {0, 6}}},
        RegionCase{"PartPage", 7 * kPage + 100, 1000, 0, 0, 7, 7, {{0, 7}}, {{0, 8}}},
        // The page after the last of a block is page 0 of the next block.
        RegionCase{"IntoTheNextBlock", 63 * kPage, kPage, 0, 1, 63, 0,
                   {{0, 63}, {1, 0}}, {{0, 62}, {1, 1}}},
        RegionCase{"StartAllOnes", kNone, kPage, kNone, kNone, kNone, kNone, {}, {{0, 0}, {3, 63}}},
        RegionCase{"MoreThanAPage", kBlock, 2 * kPage, kNone, kNone, kNone, kNone, {},
                   {{1, 0}, {1, 1}, {1, 2}}}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(SnsRegion, ALaterRegionCoversPagesTooAndBlocksOfActiveRegionsAreListed) {
    Settings s = Regions(kNone, 0);
    s["SNS Partition 8 Start"] = 2 * kBlock + 10 * kPage;
    s["SNS Partition 8 Size"] = kPage;
    ose_sim::clearDebug();
    SchemeUnit u(kSns, Sns(), s);
    const std::vector<std::string> lines = ose_sim::debugLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("PROGRAM_SECTOR_OP", 0) == 0; }),
              1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PROGRAM_SECTOR_OP = 2\n"), lines.end());
    EXPECT_EQ(Slice(u.pageData(2, 11).bytes[0], 1024, 9), Bytes(9, 0xFF));
    EXPECT_NE(Slice(u.pageData(2, 12).bytes[0], 1024, 9), Bytes(9, 0xFF));
}

// ---- parity -------------------------------------------------------------------------------------

TEST(SnsParity, EverySectorOfAPatternPageEqualsTheBitSerialDivision) {
    const Geometry g = Sns();
    SchemeUnit u(kSns, g, Regions(kBlock, kPage));
    const Bytes image = bench::MarkSafeImage(g, g.imageBlocks)
                            .bytes(std::uint64_t{g.pagesPerBlock + 1} * g.pageBytes(), g.pageBytes());
    const SchemeUnit::PageData d = u.pageData(1, 1);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
    const Bytes& page = d.bytes[0];
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(Slice(page, 1056u * i, 1024), Slice(image, 1056u * i, 1024)) << "data " << i;
        Bytes message = Slice(page, 1056u * i, 1024);
        message.insert(message.end(), 9, 0xFF);
        ExpectSectorParity(page, i, ReferenceParity(message));
    }
}

// The known vectors, through the reference as well.
TEST(SnsParity, ReferenceGivesTheKnownVectors) {
    Bytes ff(1033, 0xFF);
    EXPECT_EQ(ReferenceParity(ff), kErasedParity);
    Bytes counting(1033, 0xFF);
    for (unsigned i = 0; i < 1024; ++i) counting[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(ReferenceParity(counting), kCountingParity);
}

// ---- a job on the bench ---------------------------------------------------------------------------

// Block 1, pages 1-2 are the region. Page 1 is erased (programmed as it is), page 2 has an erased
// sector beside a counting one; pages 0 and 3 keep the image's spare bytes.
TEST(SnsJob, RegionPagesGetTheirParityAndOthersStayTheImage) {
    bench::SchemeJob job;
    job.schemeId = kSns;
    job.geometry = Sns(64, 4);
    job.settings = Regions(kBlock + kPage, kPage);
    job.bad = {{}, {1}, {0, 2}, {}};
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    const Geometry& g = job.geometry;
    const host::Image base = bench::MarkSafeImage(g, g.imageBlocks);
    std::map<std::uint64_t, std::uint8_t> patch;
    const std::uint64_t page1 = std::uint64_t{g.pagesPerBlock + 1} * g.pageBytes();
    const std::uint64_t page2 = page1 + g.pageBytes();
    for (std::uint32_t k = 0; k < g.pageBytes(); ++k) patch[page1 + k] = 0xFF;
    for (std::uint32_t k = 0; k < 1024; ++k) {
        patch[page2 + k] = 0xFF;
        patch[page2 + 1056 + k] = static_cast<std::uint8_t>(k);
    }
    job.image = base.patched(patch);
    bench::SchemeBench b(job);
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const std::uint32_t phys = bench::GoodBlocks(job.bad[dut], 2)[1];
        EXPECT_EQ(b.page(dut, phys, 0), b.imagePage(1, 0));
        EXPECT_EQ(b.page(dut, phys, 1), Bytes(g.pageBytes(), 0xFF));
        const Bytes got = b.page(dut, phys, 2);
        const Bytes want = b.imagePage(1, 2);
        EXPECT_EQ(Slice(got, 0, 1024), Slice(want, 0, 1024));
        EXPECT_EQ(Slice(got, 1056, 1024), Slice(want, 1056, 1024));
        ExpectSectorParity(got, 0, kErasedParity);
        ExpectSectorParity(got, 1, kCountingParity);
        EXPECT_EQ(b.page(dut, phys, 3), b.imagePage(1, 3));
        EXPECT_EQ(b.page(dut, bench::GoodBlocks(job.bad[dut], 3)[2], 1), b.imagePage(2, 1));
    }
}

// ---- refusals -------------------------------------------------------------------------------------

struct RefusalCase {
    const char* label;
    Geometry geometry;
    const char* missing;  // setting left out, or null
    std::uint32_t code;
    const char* msg;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class SnsRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SnsRefusal, InitializeThrows) {
    const RefusalCase& c = GetParam();
    Settings s = Regions(kBlock, kPage);
    if (c.missing != nullptr) s.erase(c.missing);
    host::HostThrow t = bench::Caught([&] { SchemeUnit u(kSns, c.geometry, s); });
    EXPECT_EQ(t.code, c.code);
    EXPECT_EQ(t.msg, c.msg);
    EXPECT_EQ(t.file, "..\\BBMgr_Skip_SNS");
}

Geometry WithPage(std::uint32_t main, std::uint32_t spare) {
    Geometry g = Sns();
    g.mainBytes = main;
    g.spareBytes = spare;
    return g;
}

const char* const kWholeSectors = "Page must hold whole sectors of 1024 + 32 bytes.";

INSTANTIATE_TEST_SUITE_P(
    Cases, SnsRefusal,
    ::testing::Values(
        RefusalCase{"MissingStart", Sns(), "SNS Partition 1 Start", 553,
                    "Missing parameter: SNS Partition 1 Start"},
        RefusalCase{"MissingSize", Sns(), "SNS Partition 7 Size", 553,
                    "Missing parameter: SNS Partition 7 Size"},
        // Each of these would have its sectors run past the page.
        RefusalCase{"SmallPage", WithPage(512, 16), nullptr, 553, kWholeSectors},
        RefusalCase{"HalfSector", WithPage(1536, 64), nullptr, 553, kWholeSectors},
        RefusalCase{"Spare31PerKilobyte", WithPage(2048, 62), nullptr, 553, kWholeSectors}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(SnsRefusal, NoHostMemoryThrows545) {
    host::HostThrow t = bench::Caught([&] {
        SchemeUnit u(kSns, Sns(), Regions(kBlock, kPage), 0x0F, {},
                     [](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {1}; });
    });
    EXPECT_EQ(t.code, 545u);
}

TEST(SnsGeometry, FourSectorPagesAreAccepted) {
    SchemeUnit u(kSns, WithPage(4096, 128), Regions(0, 0));
    const Bytes page = u.pageData(0, 0).bytes[0];
    for (unsigned i = 0; i < 4; ++i) {
        Bytes message = Slice(page, 1056u * i, 1024);
        message.insert(message.end(), 9, 0xFF);
        ExpectSectorParity(page, i, ReferenceParity(message));
    }
}

}  // namespace
