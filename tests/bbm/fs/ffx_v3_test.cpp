// FlashFX Pro 3.0 (ID 76) and its Marvell-ECC variant (ID 142): registrations, reserve sizes,
// the map page byte by byte per socket through the algorithm on both buses, the two walks'
// cases, the 6-byte spare code, the descriptor, and the refusals and reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bbm/codes/Hamming.h"
#include "tests/bbm/fs/ffx_expect.h"

namespace {

using namespace ffxtest;
using bench::SchemeUnit;

TEST(FfxRegistration, NamesAndFiles) {
    struct Row {
        std::uint32_t id;
        const char* name;
        const char* file;
    };
    const Row rows[] = {
        {76, "Datalight FlashFX Pro 3.0", "..\\BBMgr_Datalight_v3"},
        {142, "FlashFX Pro 3.0 with MarvelECC", "..\\BBMgr_Datalight_v3_MVECC"},
        {141, "TI X-Loader and FFX3.0", "..\\BBMgr_TI_XL_FFX3"},
        {210, "Datalight FlashFX Pro 4.1", "..\\BBMgr_Datalight_v41"},
        {212, "FlashFX Pro 4.1 with OMAP", "..\\BBMgr_Datalight_v41_OMAP"},
    };
    for (const Row& r : rows) EXPECT_TRUE(bench::Registered(r.id, r.name, r.file));
}

TEST(FfxV3, ReserveIs24Per1024AndTheHeaderCountsFollow) {
    struct Case {
        std::uint32_t blocks, r;
        std::uint16_t rbaField;
        std::uint32_t ubaField;
    };
    // 1000 = six ones, 4000 six, 2000 six; 24 two ones, 96 two, 47 five.
    const Case cases[] = {{1024, 24, 0x8018, 0x800003E8},
                          {4096, 96, 0x8060, 0x80000FA0},
                          {2047, 47, 0x002F, 0x800007D0}};
    for (const std::uint32_t id : {76u, 142u, 210u, 212u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " / " + std::to_string(c.blocks));
            SchemeUnit u(id, Large(c.blocks));
            EXPECT_EQ(Ffx(u)->m_RBABlocks, c.r);
            EXPECT_EQ(u->NumBlocksProgGet(), c.blocks - c.r + 2);
            EXPECT_EQ(u->NumBlocksReadGet(), c.blocks - c.r);
            ASSERT_FALSE(u.powerUp({}));
            const auto h = Ffx(u)->DeviceHeader();
            EXPECT_EQ(h.rba, c.rbaField);
            EXPECT_EQ(h.uba, c.ubaField);
        }
}

TEST(FfxV3, BlockSizeFieldCodesAndParity) {
    struct Case {
        std::uint32_t mainBytes, pages;
        std::uint8_t bus;
        std::uint8_t b12, b13;  // page bytes 12, 13 as buffered
    };
    const Case cases[] = {
        {2048, 64, 8, 0x11, 0x80},   // 128 KiB: code 17 with parity
        {2048, 64, 16, 0x80, 0x11},  // the same words on a 16-bit bus
        {512, 32, 8, 0x00, 0x40},    // 16 KiB: the byte count 0x4000, no parity bit
        {2048, 128, 8, 0x12, 0x80},  // 256 KiB: code 18 with parity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mainBytes) + "/" + std::to_string(c.pages) + "/" +
                     std::to_string(c.bus));
        bench::Geometry g = Large(1024, c.bus, c.pages);
        if (c.mainBytes == 512) {
            g.mainBytes = 512;
            g.spareBytes = 16;
        }
        SchemeUnit u(76, g);
        ASSERT_FALSE(u.powerUp({}));
        const auto p = u.pageData(u->NumBlocksProgGet() - 2, 0);
        EXPECT_EQ(p.bytes[0][12], c.b12);
        EXPECT_EQ(p.bytes[0][13], c.b13);
    }
}

// Four sockets with different bad blocks: each socket's two map blocks hold the page byte for
// byte, the image blocks sit on their replacements, and the copies differ in bytes 14-15 only.
// The 8-bit bus through the algorithm; on the 16-bit bus the descriptor asks for marks in two
// spare words, which the bench's devices do not carry, so the pages come from the scheme alone.
TEST(FfxV3, MapPagesPerSocketThroughTheAlgorithm) {
    struct Socket {
        bench::BlockList bad;
        std::uint32_t copy0;  // physical block of map copy 0
        Entries entries;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;  // image block -> physical
    };
    const Socket sockets[4] = {
        {{5, 1023}, 1021, {{0, kBad}, {1, kMap}, {2, kMap}, {3, 5 | kUser}}, {{5, 1020}}},
        {{}, 1022, {{0, kMap}, {1, kMap}}, {}},
        {{7, 1000, 1022}, 1020, {{0, 7 | kUser}, {1, kBad}, {2, kMap}, {3, kMap}, {23, kBad}}, {{7, 1023}}},
        {{3, 1001, 1002}, 1022, {{0, kMap}, {1, kMap}, {2, 3 | kUser}, {21, kBad}, {22, kBad}}, {{3, 1021}}},
    };
    {
        const std::uint8_t bus = 8;
        bench::SchemeJob job;
        job.schemeId = 76;
        job.geometry = Large(1024, bus);
        for (const Socket& s : sockets) job.bad.push_back(s.bad);
        bench::SchemeBench b(job);
        ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
        const bool wide = bus == 16;
        const std::uint32_t main = 2048, spare = 64;
        const Fields f = {0x800003E8, 0x1000, 0x8018};  // 2 pages: 4096 bytes, one bit
        for (unsigned dut = 0; dut < 4; ++dut) {
            SCOPED_TRACE("dut " + std::to_string(dut));
            const Socket& s = sockets[dut];
            for (std::uint32_t copy = 0; copy < 2; ++copy) {
                const Bytes got = b.page(dut, s.copy0 + copy, 0);
                EXPECT_EQ(got, Page(f, s.entries, copy, main, spare, wide));
                EXPECT_EQ(b.map(dut)[1000 + copy], s.copy0 + copy);
            }
            Bytes c0 = b.page(dut, s.copy0, 0), c1 = b.page(dut, s.copy0 + 1, 0);
            for (std::uint32_t i = 0; i < c0.size(); ++i) {
                if (i == 14 || i == 15) continue;
                ASSERT_EQ(c0[i], c1[i]) << i;
            }
            EXPECT_NE(c0[14], c1[14]);
            for (const auto& [blk, phys] : s.moved) {
                EXPECT_EQ(b.holds(dut, phys), static_cast<int>(blk));
                EXPECT_EQ(b.map(dut)[blk], phys);
            }
        }
        // A replaced block moves on its own socket only.
        EXPECT_EQ(b.map(1)[5], 5u);
    }
    SchemeUnit u(76, Large(1024, 16));
    bench::SocketLists lists;
    for (const Socket& s : sockets) lists.push_back(s.bad);
    ASSERT_FALSE(u.powerUp(lists));
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        const auto p = u.pageData(1000 + copy, 0);
        for (unsigned dut = 0; dut < 4; ++dut) {
            SCOPED_TRACE("16-bit dut " + std::to_string(dut));
            EXPECT_EQ(p.bytes[dut], Page({0x800003E8, 0x1000, 0x8018}, sockets[dut].entries, copy, 2048, 64, true));
            EXPECT_EQ(u.translate(1000 + copy)[dut], sockets[dut].copy0 + copy);
            const Bytes sig = {0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7};
            EXPECT_TRUE(std::equal(sig.begin(), sig.end(), p.bytes[dut].begin()));
        }
    }
}

struct WalkCase {
    const char* name;
    bench::BlockList bad;
    std::uint32_t copy0;
    Entries entries;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;
};

void CheckWalk(std::uint32_t id, const WalkCase& c) {
    SCOPED_TRACE(c.name);
    SchemeUnit u(id, Large(1024));
    ASSERT_FALSE(u.powerUp({c.bad, {}, {}, {}}));
    EXPECT_EQ(Ffx(u)->m_BMPPhyBlockBase[0], c.copy0);
    const auto p = u.pageData(1000, 0);
    ASSERT_EQ(p.mode, BadBlockMgr::DATA_PER_DUT);
    for (std::uint32_t k = 0; k < 504; ++k) {
        const auto it = c.entries.find(k);
        ASSERT_EQ(EntryOf(p.bytes[0], k, false), it == c.entries.end() ? 0xFFFFFFFFu : it->second)
            << "entry " << k;
    }
    for (const auto& [blk, phys] : c.moved) EXPECT_EQ(u.translate(blk)[0], phys);
    EXPECT_TRUE(u.failReports().empty());
}

TEST(FfxV3, PairSearchCases) {
    const WalkCase cases[] = {
        {"no bad blocks", {}, 1022, {{0, kMap}, {1, kMap}}, {}},
        {"top bad", {10, 1023}, 1021, {{0, kBad}, {1, kMap}, {2, kMap}, {3, 10 | kUser}}, {{10, 1020}}},
        {"two user blocks take the highest free blocks in order",
         {4, 9, 1021},
         1022,
         {{0, kMap}, {1, kMap}, {2, kBad}, {3, 4 | kUser}, {4, 9 | kUser}},
         {{4, 1020}, {9, 1019}}},
        // The top block stays free (and is the first replacement); the first free pair is 2, 3.
        {"top - 1 bad", {1, 1022}, 1020, {{0, 1 | kUser}, {1, kBad}, {2, kMap}, {3, kMap}}, {{1, 1023}}},
    };
    for (const WalkCase& c : cases) CheckWalk(76, c);
}

TEST(FfxV3MVECC, SequentialWalkCases) {
    const WalkCase cases[] = {
        {"no bad blocks", {}, 1022, {{0, kMap}, {1, kMap}}, {}},
        {"top good, top - 1 bad: both passed", {1022}, 1020, {{0, kBad}, {1, kBad}, {2, kMap}, {3, kMap}}, {}},
        {"top bad only", {1023}, 1021, {{0, kBad}, {1, kMap}, {2, kMap}}, {}},
        {"a bad candidate is recorded and skipped",
         {5, 1021},
         1022,
         {{0, kMap}, {1, kMap}, {2, kBad}, {3, 5 | kUser}},
         {{5, 1020}}},
        {"replacements in list order below the map blocks",
         {2, 8, 1023},
         1021,
         {{0, kBad}, {1, kMap}, {2, kMap}, {3, 2 | kUser}, {4, 8 | kUser}},
         {{2, 1020}, {8, 1019}}},
    };
    for (const WalkCase& c : cases) CheckWalk(142, c);
}

// The six code bytes of every sector at spare 40 + 6j, computed over the page as programmed.
TEST(FfxV3MVECC, SixByteCodeOfEverySector) {
    for (const std::uint8_t bus : {8, 16}) {
        SCOPED_TRACE("bus " + std::to_string(bus));
        SchemeUnit u(142, Large(1024, bus));
        ASSERT_FALSE(u.powerUp({{6}, {}, {}, {}}));
        const bool wide = bus == 16;
        for (std::uint32_t copy = 0; copy < 2; ++copy) {
            const Bytes got = u.pageData(1000 + copy, 0).bytes[0];
            Bytes want = Page({0x800003E8, 0x1000, 0x8018}, {{0, kMap}, {1, kMap}, {2, 6 | kUser}},
                              copy, 2048, 64, wide);
            for (unsigned j = 0; j < 4; ++j) {
                std::uint8_t ecc[6];
                codes::ECC_Monahans_6BYTE(want.data() + 512 * j, ecc, wide ? 2 : 1);
                for (unsigned k = 0; k < 6; ++k) want[2048 + 40 + 6 * j + (wide ? k ^ 1u : k)] = ecc[k];
            }
            EXPECT_EQ(got, want);
        }
    }
}

TEST(FfxV3, ServedPagesAndTranslation) {
    SchemeUnit u(76, Large(1024));
    ASSERT_FALSE(u.powerUp({{5}, {}, {}, {}}));
    const auto other = u.pageData(1001, 1);
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(other.bytes[0], Bytes(2112, 0xFF));
    EXPECT_EQ(u->NumWordsProgPerPageGet(1000, 0), 2112u);
    const auto t = bench::Caught([&] { u.pageData(1002, 0); });
    EXPECT_EQ(t.code, 32u);
    EXPECT_EQ(t.msg, "assert failed: bmp_copy<2 && bmp_copy>=0");
    EXPECT_EQ(u.translate(5), (std::array<std::uint32_t, 4>{1021, 5, 5, 5}));
}

TEST(FfxV3, SpecialMarkOnTheWideBusOnly) {
    {
        SchemeUnit u(76, Large(1024, 8));
        EXPECT_FALSE(u->HasSpecialBBmark());
    }
    {
        SchemeUnit u(76, Large(1024, 16));
        ASSERT_TRUE(u->HasSpecialBBmark());
        const std::uint16_t* d = u->GetSpecialBBmark();
        const std::uint16_t want[7] = {3, 0, 3, 0, 0, 0, 15};
        for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(d[i], want[i]) << i;
    }
}

// The descriptor's Malloc is the last of Initialize's; refused, the scheme has no descriptor.
TEST(FfxV3, RefusedDescriptorIsNotClaimed) {
    for (std::uint32_t call = 1; call < 40; ++call) {
        bool built = false;
        const auto t = bench::Caught([&] {
            SchemeUnit u(76, Large(1024, 16), {}, 0x0F, {},
                         [call](host::HarnessConfig& c) { c.host.mallocFailCalls = {call}; });
            built = true;
            EXPECT_EQ(u->HasSpecialBBmark(), u->GetSpecialBBmark() != nullptr);
        });
        if (built) continue;
        EXPECT_EQ(t.code, 553u);
    }
}

TEST(FfxV3, ImageRefusals) {
    struct Case {
        std::uint32_t imageBlocks;
        const char* msg;
    };
    const Case cases[] = {{1025, "Image blks exceed device blks"}, {23, "Image blks below reserved blks"}};
    for (const Case& c : cases) {
        bench::Geometry g = Large(1024);
        g.imageBlocks = c.imageBlocks;
        const auto t = bench::Caught([&] { SchemeUnit u(76, g); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
        EXPECT_EQ(t.file, "..\\BBMgr_Datalight_v3");
    }
}

// More listed blocks than the reserve minus the map blocks: the socket is reported; when no
// free reserved block is left the operation ends.
TEST(FfxV3, TooManyBadBlocks) {
    bench::BlockList bad;
    for (std::uint32_t b = 1; b <= 23; ++b) bad.push_back(b * 3);
    SchemeUnit u(76, Large(1024));
    const auto t = bench::Caught([&] { u.powerUp({bad, {}, {}, {}}); });
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x1);
    EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(),
                        "Reserved block array too small, need:23 blocks on DUT1 \n"),
              u.eventLog().end());
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "BlockMapGenerate found too many blocks!\n");
}

// No free pair: the socket is reported and no bad block carries the map.
TEST(FfxV3, NoFreePairReportsTheSocket) {
    bench::BlockList bad;
    for (std::uint32_t i = 0; i < 24; i += 2) bad.push_back(1023 - i);  // every other reserved block
    std::sort(bad.begin(), bad.end());
    SchemeUnit u(76, Large(1024));
    EXPECT_FALSE(u.powerUp({{}, bad, {}, {}}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x2);
    EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(),
                        "Reserved block array too small, need:12 blocks on DUT2 \n"),
              u.eventLog().end());
}

// A reserve larger than the map (2048-byte pages, 32768 blocks: R = 768, N = 504): the page holds
// entries 0 .. 503 only, and a socket whose map blocks would need a later entry is reported.
TEST(FfxV3, ReserveLargerThanTheMap) {
    for (const std::uint32_t id : {76u, 142u}) {
        SCOPED_TRACE(id);
        SchemeUnit u(id, Large(32768));
        ASSERT_EQ(Ffx(u)->m_RBABlocks, 768u);
        // Every other block from the top is bad: the first free pair lies at entries 503, 504.
        bench::BlockList comb;
        for (std::uint32_t i = 0; i <= 502; i += 2) comb.push_back(32767 - i);
        std::sort(comb.begin(), comb.end());
        const bench::BlockList deep = {100, 32000};  // a bad reserved block beyond the map
        EXPECT_FALSE(u.powerUp({{}, comb, deep, {}}));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x2);
        const auto p = u.pageData(32000, 0);
        const Bytes& d2 = p.bytes[2];
        EXPECT_EQ(EntryOf(d2, 0, false), kMap);
        EXPECT_EQ(EntryOf(d2, 1, false), kMap);
        EXPECT_EQ(EntryOf(d2, 2, false), 100 | kUser);
        for (std::uint32_t k = 3; k < 504; ++k) ASSERT_EQ(EntryOf(d2, k, false), 0xFFFFFFFFu) << k;
    }
}

}  // namespace

namespace {

// More user-area bad blocks than free reserved blocks on 142: the socket is reported once and
// no replacement is taken from below the reserve.
TEST(FfxV3MVECC, NoReplacementBelowTheReserve) {
    bench::BlockList bad;
    for (std::uint32_t b = 1; b <= 23; ++b) bad.push_back(b * 2);
    SchemeUnit u(142, Large(1024));
    EXPECT_FALSE(u.powerUp({{}, {}, {}, bad}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x8);
    for (std::uint32_t i = 0; i < 22; ++i) EXPECT_EQ(u.translate(bad[i])[3], 1021 - i) << i;
    EXPECT_NE(u.translate(bad[22])[3], 999u);
}

}  // namespace
