// The two skip schemes that put a CRC-protected bad-block table page in each socket's first good
// block: "Skip PalmOne" (page 15) and "Skip HCC EFFS" (the last page). Whole jobs on four sockets
// check the pages on the devices; the scheme alone checks the refusals and the early-block
// reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;
using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t FirstGood(const BlockList& bad) { return bench::GoodBlocks(bad, 1)[0]; }

Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

int Count(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

// ---- PalmOne ----------------------------------------------------------------------------------

// The target's own CRC, bit by bit: the register preloaded with the complement of the first four
// bytes (big-endian), each further byte shifted in through the 0x04C11DB7 table, complemented.
std::uint32_t PalmOneCrc(const Bytes& page, std::uint32_t m) {
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    std::uint32_t reg = ~((std::uint32_t{page[0]} << 24) | (std::uint32_t{page[1]} << 16) |
                          (std::uint32_t{page[2]} << 8) | page[3]);
    for (std::uint32_t i = 4; i < m; ++i) reg = table[reg >> 24] ^ ((reg << 8) | page[i]);
    return ~reg;
}

// The table page of a socket: markers, count, entries, 0xFF, the CRC at crcAt.
Bytes PalmOnePage(const BlockList& bad, const Geometry& g, std::uint32_t crcAt) {
    Bytes p(g.pageBytes(), 0xFF);
    auto le32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    le32(0, 0xBAADFACEu);
    le32(4, static_cast<std::uint32_t>(bad.size()));
    for (std::size_t j = 0; j < bad.size(); ++j) le32(8 + 4 * j, bad[j]);
    le32(8 + 4 * bad.size(), 0xCAFEDEAFu);
    le32(crcAt, PalmOneCrc(p, g.mainBytes));
    return p;
}

Geometry PalmOneGeometry(std::uint32_t mainBytes, std::uint32_t spareBytes) {
    Geometry g;
    g.blocks = 512;
    g.pagesPerBlock = 16;
    g.mainBytes = mainBytes;
    g.spareBytes = spareBytes;
    g.maxBad = 20;
    g.imageBlocks = 4;
    return g;
}

struct PalmOneCase {
    const char* name;
    std::uint32_t mainBytes, spareBytes;
    std::uint32_t crcAt;  // page offset of the CRC
};

void PrintTo(const PalmOneCase& c, std::ostream* os) { *os << c.name; }

class PalmOneJobTest : public ::testing::TestWithParam<PalmOneCase> {};

TEST_P(PalmOneJobTest, Page15OfEachFirstGoodBlockHoldsThatSocketsTable) {
    const PalmOneCase& c = GetParam();
    bench::SchemeJob job;
    job.schemeId = 39;
    job.geometry = PalmOneGeometry(c.mainBytes, c.spareBytes);
    // DUTs 2 and 3 are reported at power-up (all four, or three, of blocks 0-3 bad) and kept in
    // the job, so that their devices show where their tables went.
    job.bad = {{7, 300}, {}, {0, 1, 2, 3}, {1, 2, 3}};
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    bench::SchemeBench b(job);
    const host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    EXPECT_EQ(Count(b.eventLog(), "Too many early bad blocks on Skt2"), 2);
    EXPECT_EQ(Count(b.eventLog(), "Too many early bad blocks on Skt3"), 1);
    EXPECT_EQ(Count(b.eventLog(), "Block 0 is bad on Skt2"), 1);
    std::vector<int> reportsPerDut(4, 0);
    for (const host::FailReport& f : b.failReports()) {
        EXPECT_EQ(f.op, AlgorithmTypes::READ);
        for (unsigned dut = 0; dut < 4; ++dut)
            if (f.mask == (1u << dut)) ++reportsPerDut[dut];
    }
    EXPECT_EQ(reportsPerDut, (std::vector<int>{0, 0, 3, 1}));
    EXPECT_EQ(b.failReports().size(), 4u);

    const Geometry& g = job.geometry;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const BlockList& bad = job.bad[dut];
        const std::uint32_t first = FirstGood(bad);
        EXPECT_EQ(b.page(dut, first, 15), PalmOnePage(bad, g, c.crcAt));
        for (std::uint32_t p = 0; p < 15; ++p)
            EXPECT_EQ(b.page(dut, first, p), b.imagePage(0, p)) << "page " << p;
        const std::uint32_t second = bench::GoodBlocks(bad, 2)[1];
        EXPECT_EQ(b.page(dut, second, 15), b.imagePage(1, 15));
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PalmOneJobTest,
                         ::testing::Values(PalmOneCase{"Main2048", 2048, 64, 2049},
                                           PalmOneCase{"Main512", 512, 16, 512}),
                         [](const auto& i) { return std::string(i.param.name); });

// The bytes of one worked page, written out: bad blocks 7 and 300 on 2048 + 64.
TEST(PalmOneTable, WorkedPageBytes) {
    const Geometry g = PalmOneGeometry(2048, 64);
    SchemeUnit u(39, g);
    ASSERT_FALSE(u.powerUp({{7, 300}, {}, {}, {}}));
    const SchemeUnit::PageData d = u.pageData(0, 15);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    const Bytes& p = d.bytes[0];
    EXPECT_EQ(Slice(p, 0, 20), (Bytes{0xCE, 0xFA, 0xAD, 0xBA, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00,
                                      0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0xAF, 0xDE, 0xFE, 0xCA}));
    EXPECT_EQ(Slice(p, 20, 2028), Bytes(2028, 0xFF));
    EXPECT_EQ(Slice(p, 2048, 5), (Bytes{0xFF, 0x15, 0xDC, 0xA9, 0x1B}));
    EXPECT_EQ(Slice(p, 2053, 59), Bytes(59, 0xFF));
    // No bad blocks: the closing marker at 8.
    EXPECT_EQ(Slice(d.bytes[1], 0, 12),
              (Bytes{0xCE, 0xFA, 0xAD, 0xBA, 0x00, 0x00, 0x00, 0x00, 0xAF, 0xDE, 0xFE, 0xCA}));
    // Image data around the table page.
    EXPECT_EQ(u.pageData(0, 14).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(u.pageData(1, 15).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(u->NumBlocksReadGet(), u->NumBlocksProgGet());
}

struct EarlyCase {
    const char* name;
    BlockList bad;
    int lines;              // "Too many early bad blocks on Skt0"
    int blockZeroReports;   // the base's own report
};

void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

class PalmOneEarlyTest : public ::testing::TestWithParam<EarlyCase> {};

TEST_P(PalmOneEarlyTest, ThreeOrFourBadAmongTheFirstFourAreReported) {
    const EarlyCase& c = GetParam();
    SchemeUnit u(39, PalmOneGeometry(2048, 64));
    u.powerUp({c.bad, {}, {}, {}});
    EXPECT_EQ(Count(u.eventLog(), "Too many early bad blocks on Skt0"), c.lines);
    EXPECT_EQ(Count(u.eventLog(), "Block 0 is bad on Skt4"), c.blockZeroReports);
    ASSERT_EQ(u.failReports().size(), static_cast<std::size_t>(c.lines + c.blockZeroReports));
    for (const host::FailReport& f : u.failReports()) {
        EXPECT_EQ(f.op, AlgorithmTypes::READ);
        EXPECT_EQ(f.mask, 0x01);
        EXPECT_EQ(f.address, 0u);
        EXPECT_EQ(f.value, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PalmOneEarlyTest,
    ::testing::Values(EarlyCase{"TwoEarly", {1, 3, 4, 9}, 0, 0},
                      EarlyCase{"ThreeEarly", {1, 2, 3}, 1, 0},
                      EarlyCase{"FourEarly", {0, 1, 2, 3}, 2, 1}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- geometry refusals of both schemes ---------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::uint32_t id;
    Geometry geometry;
    bool refused;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class TablePageRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TablePageRefusalTest, InitializeRefusesWhatThePageCannotHold) {
    const RefusalCase& c = GetParam();
    const host::HostThrow t = bench::Caught([&] { SchemeUnit u(c.id, c.geometry); });
    if (c.refused) {
        EXPECT_EQ(t.code, 553u) << t.msg;
        EXPECT_FALSE(t.msg.empty());
    } else {
        EXPECT_EQ(t.code, 0u) << t.msg;
    }
}

Geometry With(Geometry g, std::uint32_t pages, std::uint32_t maxBad, std::uint8_t bus) {
    g.pagesPerBlock = pages;
    g.maxBad = maxBad;
    g.busWidth = bus;
    return g;
}

Geometry Hcc(std::uint32_t mainBytes, std::uint32_t spareBytes, std::uint32_t maxBad) {
    Geometry g = bench::LargePage(2048);
    g.mainBytes = mainBytes;
    g.spareBytes = spareBytes;
    g.maxBad = maxBad;
    g.imageBlocks = 4;
    return g;
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, TablePageRefusalTest,
    ::testing::Values(
        RefusalCase{"PalmOne16Pages", 39, With(PalmOneGeometry(512, 16), 16, 125, 8), false},
        RefusalCase{"PalmOne8Pages", 39, With(PalmOneGeometry(512, 16), 8, 20, 8), true},
        // 12 + 4 B against M = 512: 125 bad blocks fill it, 126 do not fit.
        RefusalCase{"PalmOneTableTooLong", 39, With(PalmOneGeometry(512, 16), 16, 126, 8), true},
        RefusalCase{"PalmOne16BitBus", 39, With(PalmOneGeometry(1024, 32), 16, 20, 16), true},
        RefusalCase{"PalmOneNoSpareForCrc", 39, With(PalmOneGeometry(2048, 4), 16, 20, 8), true},
        RefusalCase{"Hcc2048", 166, Hcc(2048, 64, 1019), false},
        RefusalCase{"Hcc12Spare", 166, Hcc(2048, 12, 20), false},
        RefusalCase{"Hcc512", 166, Hcc(512, 16, 20), true},
        RefusalCase{"Hcc8Spare", 166, Hcc(2048, 8, 20), true},
        RefusalCase{"Hcc1020Bad", 166, Hcc(2048, 64, 1020), true}),
    [](const auto& i) { return std::string(i.param.name); });

// A refused table-page buffer ends Initialize with 545 instead of a page built in no memory.
TEST(TablePageBuffers, ARefusedBufferEndsInitialize) {
    for (const auto& [id, g] : {std::pair<std::uint32_t, Geometry>{39, PalmOneGeometry(2048, 64)},
                                {166, Hcc(2048, 64, 20)}}) {
        SCOPED_TRACE(id);
        const host::HostThrow t = bench::Caught([&, g = g, id = id] {
            SchemeUnit u(id, g, {}, 0x0F, {},
                         [](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {3}; });
        });
        EXPECT_EQ(t.code, 545u) << t.msg;
    }
}

// ---- HCC EFFS ---------------------------------------------------------------------------------

// Bit by bit: least significant bit first, register 1, 0x84088000, no final XOR.
std::uint32_t HccChecksum(const Bytes& p, std::size_t from, std::size_t to) {
    std::uint32_t r = 1;
    for (std::size_t i = from; i < to; ++i)
        for (int b = 0; b < 8; ++b)
            r = ((r ^ (p[i] >> b)) & 1u) ? (r >> 1) ^ 0x84088000u : r >> 1;
    return r;
}

// XOR of 0xFFFF (k + 1) over the set bits k of bytes 0-2047.
std::uint32_t HccSpareCode(const Bytes& p) {
    std::uint32_t code = 0;
    for (std::uint32_t k = 0; k < 2048 * 8; ++k)
        if ((p[k / 8] >> (k % 8)) & 1u) code ^= 0xFFFFu * (k + 1u);
    return code;
}

Bytes HccPage(const BlockList& bad, std::uint32_t pageBytes) {
    Bytes p(pageBytes, 0xFF);
    const Bytes head = {0x42, 0x23, 0x1A, 0xBB}, tail = {0x53, 0x74, 0x98, 0x78};
    std::copy(head.begin(), head.end(), p.begin());
    std::copy(tail.begin(), tail.end(), p.begin() + 2056);
    p[8] = static_cast<std::uint8_t>(bad.size());
    p[9] = static_cast<std::uint8_t>(bad.size() >> 8);
    for (std::size_t j = 0; j < bad.size(); ++j) {
        p[10 + 2 * j] = static_cast<std::uint8_t>(bad[j]);
        p[11 + 2 * j] = static_cast<std::uint8_t>(bad[j] >> 8);
    }
    const std::uint32_t sum = HccChecksum(p, 8, 2048);
    for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    const std::uint32_t code = HccSpareCode(p);
    for (int i = 0; i < 4; ++i) p[2052 + i] = static_cast<std::uint8_t>(code >> (8 * i));
    return p;
}

TEST(HccEffsJob, LastPageOfEachFirstGoodBlockHoldsThatSocketsTable) {
    bench::SchemeJob job;
    job.schemeId = 166;
    job.geometry = Hcc(2048, 64, 20);
    job.geometry.blocks = 512;
    job.geometry.pagesPerBlock = 64;
    job.bad = {{5, 0x0123}, {}, {0}, {1, 2, 3}};
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};  // DUT 2's block 0
    bench::SchemeBench b(job);
    const host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;

    const Bytes table = b.page(0, 0, 63);
    EXPECT_EQ(Slice(table, 8, 6), (Bytes{0x02, 0x00, 0x05, 0x00, 0x23, 0x01}));
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const BlockList& bad = job.bad[dut];
        const std::uint32_t first = FirstGood(bad);
        EXPECT_EQ(b.page(dut, first, 63), HccPage(bad, job.geometry.pageBytes()));
        for (std::uint32_t p = 0; p < 63; ++p)
            ASSERT_EQ(b.page(dut, first, p), b.imagePage(0, p)) << "page " << p;
        EXPECT_EQ(b.holds(dut, bench::GoodBlocks(bad, 2)[1]), 1);
    }
    // No bad blocks: a zero count and 0xFF up to the main area's end.
    const Bytes empty = b.page(1, 0, 63);
    EXPECT_EQ(Slice(empty, 8, 2), (Bytes{0x00, 0x00}));
    EXPECT_EQ(Slice(empty, 10, 2038), Bytes(2038, 0xFF));
}

}  // namespace
