// "Skip ECC BL" (ID 261): the boot page of logical block 0 with each socket's block map and the
// SmartMedia ECC of its pieces; block numbers the map's bytes cannot hold; refused geometries.
#include <gtest/gtest.h>

#include "bbm/codes/SmartMedia.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::Partitions;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kEccBl = 261;

// The range is not checked, so at + n must stay within b; the tests assert the page size or that
// the socket has a page first.
Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// Bytes 8 .. 39 of a boot page.
Bytes MapBytes(std::uint32_t first, std::uint32_t shiftFrom = 0) {
    Bytes m;
    // The byte for logical block l is l + first - 1, plus one from shiftFrom on, as if one bad
    // block had been skipped there. With first 1 and shiftFrom 5 the bytes run 1, 2, 3, 4, 6 up to
    // 33; shiftFrom 0 means no shift.
    for (std::uint32_t l = 1; l <= 32; ++l) m.push_back(static_cast<std::uint8_t>(l + (shiftFrom != 0 && l >= shiftFrom ? 1 : 0) + first - 1));
    return m;
}

TEST(SkipEccBl, Registration) { EXPECT_TRUE(bench::Registered(kEccBl, "Skip ECC BL", "..\\BBMgr_Skip_ECC_BL")); }

TEST(SkipEccBl, BenchWritesEachSocketsBootPage) {
    bench::SchemeJob job;
    job.schemeId = kEccBl;
    job.geometry = bench::LargePage();
    job.bad = {{}, {5}, {}, {40}};
    job.settings = Partitions({{0, 499, 480}, {500, 1023, 500}});
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const Bytes image = b.imagePage(0, 0);
    for (unsigned d = 0; d < 4; ++d) {
        const Bytes p = b.page(d, 0, 0);
        ASSERT_EQ(p.size(), 2112u);
        EXPECT_EQ(Sub(p, 0, 8), Sub(image, 0, 8)) << d;
        // DUT 1 skips bad block 5, so its map shifts from logical 5 on. DUT 3's bad block 40 lies
        // past the 32 mapped blocks and leaves its map like that of a socket without bad blocks.
        EXPECT_EQ(Sub(p, 8, 32), d == 1 ? MapBytes(1, 5) : MapBytes(1)) << d;
        EXPECT_EQ(Sub(p, 40, 2008), Sub(image, 40, 2008)) << d;
        // The codes are computed over the page as programmed, map included, so piece 0's code
        // depends on the socket. Each piece takes four spare bytes: piece 1 covers bytes 256 to
        // 511 and its code starts at 2052, with the first two code bytes exchanged and FF as
        // filler.
        for (std::size_t j = 0; j < 8; ++j) {
            std::uint8_t e[3];
            codes::SmartMediaEcc21(&p[256 * j], e);
            EXPECT_EQ(Sub(p, 2048 + 4 * j, 4), Bytes({e[1], e[0], e[2], 0xFF})) << d << " piece " << j;
        }
        EXPECT_EQ(Sub(p, 2080, 32), Bytes(32, 0xFF)) << d;
        // Only page 0 carries the map; page 1 is the image's on every socket.
        EXPECT_EQ(b.page(d, 0, 1), b.imagePage(0, 1)) << d;
    }
    EXPECT_EQ(Sub(b.page(1, 0, 0), 8, 5), Bytes({1, 2, 3, 4, 6}));
    EXPECT_EQ(b.holds(1, 6), 5);
    EXPECT_FALSE(b.scheme()->HasSpecialBBmark());
}

TEST(SkipEccBl, MapBytesOfUnmappedAndHighBlocks) {
    struct Case {
        const char* what;
        std::vector<qmptest::Part> parts;
        bench::BlockList bad;  // DUT 2
        Bytes map;             // bytes 8 .. 12 of DUT 2's page
        bool fails;
    };
    bench::BlockList lowBlocks;
    // With blocks 1 to 255 bad, logical 1 lands on block 256, whose low byte is 00, and logical 2
    // on 257, which gives 01.
    for (std::uint32_t b = 1; b <= 255; ++b) lowBlocks.push_back(b);
    const Case cases[] = {
        {"logical 1 on block 256", {{0, 1023, 700}}, lowBlocks, {0x00, 0x01, 0x02, 0x03, 0x04}, true},
        {"logical 1 .. 32 in no partition", {{0, 0, 1}, {100, 199, 50}}, {}, Bytes(5, 0xFF), false},
        {"a short partition's unmapped tail", {{0, 3, 4}, {300, 399, 10}}, {2}, {0x01, 0x03, 0xFF, 0xFF, 0xFF}, false},
    };
    for (const Case& c : cases) {
        bench::Geometry g = bench::LargePage();
        // The first case needs room for 255 bad blocks on one socket.
        g.maxBad = 300;
        SchemeUnit u(kEccBl, g, Partitions(c.parts), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        u.powerUp({{}, {}, c.bad, {}});
        const SchemeUnit::PageData d = u.pageData(0, 0);
        ASSERT_TRUE(d.present[2]) << c.what;
        EXPECT_EQ(Sub(d.bytes[2], 8, 5), c.map) << c.what;
        bool failed = false;
        for (const host::FailReport& r : u.failReports()) failed = failed || r.mask == 0x04;
        EXPECT_EQ(u.harness().eventLogContains("Block 256 of logical block 1 does not fit the boot page on SKT 2 \n"),
                  c.fails) << c.what;
        // One direction only: the short partition of the last case may bring a report of its own,
        // so a report without the map message is accepted.
        EXPECT_TRUE(failed || !c.fails) << c.what;
    }
}

TEST(SkipEccBl, RefusesOtherGeometries) {
    bench::Geometry wide = bench::LargePage();
    wide.busWidth = 16;
    wide.mainBytes = 1024;
    wide.spareBytes = 32;
    // The last geometry is the accepted one and shows that the refusal depends on the page layout;
    // the 16-bit one is refused although its page also holds 2112 bytes.
    for (const bench::Geometry& g : {bench::Geometry{}, wide, bench::LargePage(1024)}) {
        const host::HostThrow t = Caught([&] { SchemeUnit u(kEccBl, g, Partitions({{0, 99, 90}})); });
        if (g.mainBytes == 2048) {
            EXPECT_EQ(t.code, 0u) << t.msg;
            continue;
        }
        EXPECT_EQ(t.code, 553u) << g.mainBytes;
        EXPECT_EQ(t.msg, "Bad block manager supports only 2048 + 64 byte pages on an 8-bit bus.") << g.mainBytes;
    }
}

}  // namespace
