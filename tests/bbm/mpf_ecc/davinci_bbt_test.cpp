// "MPF DavinCi with Bbt" (ID 318): each socket's copy of the image's own table page with its bad
// pairs cleared and the Reed-Solomon check bytes of the four rows recomputed, on both buses; the
// tables posted only with debug lines on.
#include <gtest/gtest.h>

#include "bbm/codes/Rs10.h"
#include "tests/bbm/mpf_ecc/table_support.h"

namespace {

using bench::SchemeUnit;
using namespace tabletest;

constexpr std::uint32_t kDaVinci = 318;

// The image page with the pairs of `bad` cleared (byte b / 4) and the four rows' check bytes.
Bytes Expected(Bytes page, const bench::BlockList& bad) {
    for (std::uint32_t b : bad) page[b / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (b % 4))));
    for (std::size_t r = 0; r < 4; ++r) codes::Compute512_ReedSolomon(page.data() + 512 * r, page.data() + 2054 + 16 * r);
    return page;
}

TEST(DaVinciBbt, EachSocketsCopyOfTheImagePage) {
    const bench::Geometry g = bench::LargePage();
    SchemeUnit u(kDaVinci, g, TableJob(1024), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    EXPECT_EQ(u->GetNumBlocksPreProg(), 0u);
    u.powerUp({{}, {0, 1023}, {}, {5}});
    for (std::uint32_t blk : {1023u, 1022u}) {
        const SchemeUnit::PageData d = u.pageData(blk, 0);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        const Bytes image = ImagePage(g, blk, 0);
        EXPECT_EQ(d.bytes[0], Expected(image, {})) << blk;
        EXPECT_EQ(d.bytes[3], Expected(image, {5})) << blk;
        // Only the 40 check bytes differ from the image on a socket without bad blocks.
        for (std::size_t i = 0; i < 2112; ++i)
            if (i < 2054 || (i - 2054) % 16 >= 10) {
                ASSERT_EQ(d.bytes[0][i], image[i]) << blk << " " << i;
            }
        EXPECT_EQ(d.bytes[3][1], image[1] & 0xF3) << blk;
    }
    // DUT 1's main table moved below its bad block 1023; its copy still names 1023.
    EXPECT_EQ(u.translate(1023)[1], 1022u);
    EXPECT_EQ(u.pageData(1023, 0).bytes[1], Expected(ImagePage(g, 1023, 0), {0, 1023}));
    EXPECT_TRUE(Posted(u.eventLog(), "Dut: 1 Tbl:1: Adding B.Blk#    5 loc:   1"));
}

TEST(DaVinciBbt, ErasedRowsCarryTheErasedCode) {
    // An image whose top blocks are erased: the code of 512 x FF in every row.
    bench::Geometry g = bench::LargePage();
    SchemeUnit u(kDaVinci, g, TableJob(1024), 0x0F, {}, [&](host::HarnessConfig& cfg) {
        cfg.image = host::Image::filled(std::uint64_t{g.blocks} * g.blockBytes(), 0xFF);
    });
    u.powerUp({{}, {}, {}, {}});
    const Bytes p = u.pageData(1023, 0).bytes[2];
    for (std::size_t r = 0; r < 4; ++r)
        EXPECT_EQ(Sub(p, 2054 + 16 * r, 10), Hex({0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14})) << r;
}

TEST(DaVinciBbt, SixteenBitPageIsSwappedBeforeTheCode) {
    bench::Geometry g = bench::LargePage();
    g.busWidth = 16;
    g.mainBytes = 1024;
    g.spareBytes = 32;
    SchemeUnit u(kDaVinci, g, TableJob(1024));
    u.powerUp({{}, {}, {}, {1}});
    const Bytes image = ImagePage(g, 1023, 0);
    Bytes want = image;
    want[0] &= 0xF3;
    for (std::size_t i = 0; i + 1 < want.size(); i += 2) std::swap(want[i], want[i + 1]);
    for (std::size_t r = 0; r < 4; ++r) codes::Compute512_ReedSolomon(want.data() + 512 * r, want.data() + 2054 + 16 * r);
    EXPECT_EQ(u.pageData(1023, 0).bytes[3], want);
}

TEST(DaVinciBbt, DebugLevelAndBbtEnabled) {
    struct Case {
        std::uint32_t bbt, debug;
        bool tables;  // partition table and moved blocks posted
    };
    for (const Case c : {Case{0, 0, false}, Case{0, 1, true}, Case{1, 1, true}}) {
        SchemeUnit u(kDaVinci, bench::LargePage(), TableJob(1024, c.bbt, c.debug));
        u.powerUp({{3}, {}, {}, {}});
        EXPECT_EQ(Posted(u.eventLog(), "Skt P StartB EndB Size BB"), c.tables) << c.debug;
        EXPECT_EQ(Posted(u.eventLog(), "SKT:4, Blocks mapped 3 --> 4"), c.tables) << c.debug;
        const SchemeUnit::PageData d = u.pageData(1022, 0);
        EXPECT_TRUE(Posted(u.eventLog(), "PageDataGet Blk:1022 P:0 S:2112 BBT-enabled? " + std::to_string(c.bbt)));
        EXPECT_EQ(d.mode, c.bbt == 0 ? BadBlockMgr::DATA_PER_DUT : BadBlockMgr::DATA_COMMON);
        if (c.bbt != 0) {
            EXPECT_EQ(d.bytes[0], ImagePage(bench::LargePage(), 1022, 0));
        }
        EXPECT_EQ(Posted(u.eventLog(), "Added BB-TABLE in image.bin 1022 0"), c.bbt == 0 && c.debug != 0);
    }
}

}  // namespace
