// The Hamming-family table members, IDs 289 (Xilinx), 291 (MPC8313) and 304 (no code): the
// unsectored table page with its signature in the spare area and the per-512-byte codes, on both
// buses and both host word orders, and the image page where "BBT Enabled" is not 0.
#include <gtest/gtest.h>

#include "bbm/codes/Hamming.h"
#include "tests/bbm/mpf_ecc/table_support.h"

namespace {

using bench::SchemeUnit;
using namespace tabletest;

constexpr std::uint32_t kXilinx = 289;
constexpr std::uint32_t kMpc8313 = 291;
constexpr std::uint32_t kNoCode = 304;

void Put(Bytes& page, std::size_t at, const char* sig, std::uint8_t version) {
    std::memcpy(&page[at], sig, 4);
    page[at + 4] = version;
}

Bytes Xil(const std::uint8_t* d) {
    Bytes e(3);
    codes::Compute512_Xil(d, e.data());
    return e;
}

TEST(PlainTables, PagesOfTheThreeLayouts) {
    struct Case {
        const char* what;
        std::uint32_t id;
        bench::Geometry g;
        bench::BlockList bad;  // DUT 1
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // besides the signature
        std::size_t sig;
    };
    const auto ecc = [](std::size_t at, Bytes v) {
        std::vector<std::pair<std::size_t, std::uint8_t>> out;
        for (std::size_t i = 0; i < v.size(); ++i) out.push_back({at + i, v[i]});
        return out;
    };
    auto join = [](std::vector<std::pair<std::size_t, std::uint8_t>> a,
                   const std::vector<std::pair<std::size_t, std::uint8_t>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Bad blocks 0 and 5: the first 512 bytes still code to FF FF FF (an even count of flips
    // in each parity).
    const Case cases[] = {
        {"289, blocks 0 and 5", kXilinx, bench::LargePage(), {0, 5}, {{0, 0xFC}, {1, 0xF3}}, 2056},
        {"289, block 0", kXilinx, bench::LargePage(), {0}, join({{0, 0xFC}}, ecc(2100, {0xFE, 0xEF, 0xFF})), 2056},
        {"291, block 0", kMpc8313, bench::Geometry{}, {0}, join({{0, 0xFC}}, ecc(518, {0xFF, 0xFF, 0xF3})), 523},
        {"304, block 2", kNoCode, bench::LargePage(), {2}, {{0, 0xCF}}, 2059},
        {"304, 4k and 4k+3 share a byte", kNoCode, bench::LargePage(), {8, 11}, {{2, 0x3C}}, 2059},
    };
    for (const Case& c : cases) {
        SchemeUnit u(c.id, c.g, TableJob(c.g.blocks), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        u.powerUp({{}, c.bad, {}, {}});
        const std::uint32_t bytes = c.g.pageBytes();
        for (std::uint32_t blk : {c.g.blocks - 1, c.g.blocks - 2}) {
            const SchemeUnit::PageData d = u.pageData(blk, 0);
            ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT) << c.what;
            Bytes want(bytes, 0xFF);
            Put(want, c.sig, blk == c.g.blocks - 1 ? "Bbt0" : "1tbB", 1);
            for (const auto& [at, v] : c.bytes) want[at] = v;
            EXPECT_EQ(d.bytes[1], want) << c.what << " " << blk;
            // A socket without bad blocks: the erased codes.
            Bytes blank(bytes, 0xFF);
            Put(blank, c.sig, blk == c.g.blocks - 1 ? "Bbt0" : "1tbB", 1);
            EXPECT_EQ(d.bytes[0], blank) << c.what << " " << blk;
        }
        EXPECT_TRUE(Posted(u.eventLog(), "PageDataGet Blk:" + std::to_string(c.g.blocks - 1) + " P:0 S:" +
                                             std::to_string(bytes) + " BBT-enabled? 0"))
            << c.what;
        // Other pages of the top blocks and every page below are the image's.
        EXPECT_EQ(u.pageData(c.g.blocks - 1, 1).mode, BadBlockMgr::DATA_COMMON) << c.what;
        EXPECT_EQ(u.pageData(c.g.blocks - 3, 0).mode, BadBlockMgr::DATA_COMMON) << c.what;
    }
}

TEST(PlainTables, SixteenBitPages) {
    bench::Geometry g = bench::LargePage();
    g.busWidth = 16;
    g.mainBytes = 1024;
    g.spareBytes = 32;
    struct Case {
        const char* what;
        std::uint32_t id;
        std::uint32_t sysParam8;  // 0: the host swaps the bytes of each word
        std::size_t at;
        Bytes bytes;
    };
    const Case cases[] = {
        // Swapped on any 16-bit bus: the version moves to 2061.
        {"289", kXilinx, 1, 2056, {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01}},
        {"304, swapping host", kNoCode, 0, 2058, {0x42, 0xFF, 0x74, 0x62, 0x01, 0x30}},
        {"304, host passes words as stored", kNoCode, 1, 2058, {0xFF, 0x42, 0x62, 0x74, 0x30, 0x01}},
    };
    for (const Case& c : cases) {
        SchemeUnit u(c.id, g, TableJob(1024), 0x0F, {},
                     [&](host::HarnessConfig& cfg) { cfg.host.sysParams[8] = c.sysParam8; });
        u.powerUp({{1}, {}, {}, {}});
        const Bytes p = u.pageData(1023, 0).bytes[0];
        ASSERT_EQ(p.size(), 2112u) << c.what;
        EXPECT_EQ(Sub(p, c.at, 6), c.bytes) << c.what;
        if (c.id != kXilinx) continue;
        // Block 1's byte 0 moved to byte 1; the codes are those of the swapped sectors.
        EXPECT_EQ(p[1], 0xF3);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(Sub(p, 2100 + 3 * k, 3), Xil(p.data() + 512 * k)) << k;
    }
}

TEST(PlainTables, ImagePageWithoutATablePartition) {
    for (std::uint32_t id : {kXilinx, kNoCode}) {
        SchemeUnit u(id, bench::LargePage(), TableJob(1024, 1));
        u.powerUp({{3}, {}, {}, {}});
        const SchemeUnit::PageData table = u.pageData(1023, 0);
        EXPECT_EQ(table.mode, BadBlockMgr::DATA_COMMON) << id;
        EXPECT_EQ(table.bytes[0], ImagePage(bench::LargePage(), 1023, 0)) << id;
        EXPECT_TRUE(Posted(u.eventLog(), "PageDataGet Blk:1023 P:0 S:2112 BBT-enabled? 1")) << id;
    }
}

TEST(PlainTables, SocketOutsideTheJobKeepsTheImagePage) {
    SchemeUnit u(kXilinx, bench::LargePage(), TableJob(1024), 0x07);
    u.powerUp({{}, {}, {}, {}});
    const SchemeUnit::PageData d = u.pageData(1023, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    EXPECT_EQ(Sub(d.bytes[0], 2056, 4), Bytes({'B', 'b', 't', '0'}));
    EXPECT_EQ(d.bytes[3], ImagePage(bench::LargePage(), 1023, 0));
}

}  // namespace
