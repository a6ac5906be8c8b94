// "Motorola NAND" (ID 174): the five tagged table blocks on each socket's top good blocks, the
// replacement pool from dev - max - 5 up, the BBM and BBT tables with the 3-byte code per 512
// bytes, the special bad-block mark from the settings, and the sockets whose tables cannot hold
// their replacements.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "bbm/remap/BBMgr_Motorola_NAND.h"
#include "tests/bbm/remap/xsr_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;
using xsrtest::In;

// With the defaults L is 64 - 4 = 60, the tables are logical 55-59 and the replacement pool starts
// at physical 55. Later tests hard-code these numbers, so a changed default breaks them.
Geometry Dev(std::uint32_t blocks = 64, std::uint32_t maxBad = 4, std::uint32_t main = 2048,
             std::uint32_t spare = 64) {
    Geometry g = xsrtest::Device(blocks, main, spare, 8, 8);
    g.maxBad = maxBad;
    return g;
}

// The index also decides the content: FourSocketsByteExact expects replacement entries in tables 3
// and 4 and the two-bit marks in 0 to 2.
const char* const kMarkers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};  // L - 5 .. L - 1

TEST(Motorola, Registration) {
    EXPECT_TRUE(bench::Registered(174, "Motorola NAND", "..\\BBMgr_Motorola_NAND"));
}

TEST(Motorola, LargeDeviceTablePageCounts) {
    SchemeUnit u(174, Dev(4096, 20));
    auto* m = static_cast<BBMgr_Motorola_NAND*>(u.get());
    EXPECT_EQ(m->m_bbm_pages, 5u);
    EXPECT_EQ(m->m_bbt_pages, 1u);
}

TEST(Motorola, NoBadBlockTablesAtTheTopWithMarkersAndCodes) {
    SchemeUnit u(174, Dev());
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    // L = 60: logical 55 .. 59 on 63 .. 59.
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(u.translate(55 + i)[0], 63u - i);
    for (std::uint32_t i = 0; i < 5; ++i) {
        const Bytes p0 = u.pageData(55 + i, 0).bytes[2];
        EXPECT_EQ(std::string(p0.end() - 4, p0.end()), kMarkers[i]);
        EXPECT_EQ(p0[2048 + 1], 0x00);
        EXPECT_EQ(p0[100], 0xFF) << "BBM all FFFF, BBT all FF";
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::uint8_t code[3];
            codes::ECC_Hamming_3BYTE(p0.data() + 512 * k, code, false);
            EXPECT_EQ(Bytes(p0.begin() + 2048 + 40 + 3 * k, p0.begin() + 2048 + 43 + 3 * k),
                      Bytes(code, code + 3));
        }
        EXPECT_EQ(u.pageData(55 + i, 7).bytes[0][2048 + 1], 0xFF) << "no marker past page 0";
    }
    // Block 60 is L, the first number after the logical table blocks, so it is off the program
    // list; block 63 holds a table and must stay on the erase list.
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 60));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_ERASE, 63));
}

TEST(Motorola, PoolReplacementsAndTheirTableEntries) {
    SchemeUnit u(174, Dev());
    // DUT 0: P = 55 good, so 3 -> 55 (index 0), 9 -> 57 (56 bad); DUT 1: top block bad.
    ASSERT_FALSE(u.powerUp({{3, 9, 56}, {63}, {}, {}}));
    EXPECT_EQ(u.translate(3)[0], 55u);
    EXPECT_EQ(u.translate(9)[0], 57u);
    EXPECT_EQ(u.translate(55)[1], 62u) << "the highest good block";
    EXPECT_EQ(u.translate(59)[1], 58u);
    // BBM entries are two bytes at twice the block number and hold the distance from 55: block 9
    // at byte 18 has 57 - 55 = 2.
    const Bytes bbm = u.pageData(59, 0).bytes[0];
    EXPECT_EQ(Bytes(bbm.begin() + 6, bbm.begin() + 8), (Bytes{0, 0})) << "pool index 0";
    EXPECT_EQ(Bytes(bbm.begin() + 18, bbm.begin() + 20), (Bytes{2, 0}));
    EXPECT_EQ(Bytes(bbm.begin() + 112, bbm.begin() + 114), (Bytes{0xFF, 0xFF})) << "56 is in the pool";
    // Block b has two bits in byte b / 4 at bit 2 * (b % 4), cleared when it is bad: 9 gives byte
    // 2, bits 2-3, so 0xF3. Block 56 is marked here although it has no BBM entry.
    const Bytes bbt = u.pageData(57, 0).bytes[0];
    EXPECT_EQ(bbt[0], 0x3F) << "block 3: bits 6-7 clear";
    EXPECT_EQ(bbt[2], 0xF3) << "block 9";
    EXPECT_EQ(bbt[14], 0xFC) << "block 56";
}

TEST(Motorola, SixteenBitEntriesHighByteFirst) {
    // Main and spare sizes count 16-bit words here, so the page still has 2048 data bytes and its
    // codes start at byte 2048 + 40.
    Geometry g = xsrtest::Device(64, 1024, 32, 16, 8);
    g.maxBad = 4;
    SchemeUnit u(174, g);
    ASSERT_FALSE(u.powerUp({{2, 3}, {}, {}, {}}));
    const Bytes bbm = u.pageData(59, 0).bytes[0];
    EXPECT_EQ(Bytes(bbm.begin() + 4, bbm.begin() + 8), (Bytes{0, 0, 0, 1}));
    // Blocks 0-7 in the word at byte 0, high byte first: blocks 2 and 3 at bits 4-7.
    const Bytes bbt = u.pageData(57, 0).bytes[0];
    EXPECT_EQ(Bytes(bbt.begin(), bbt.begin() + 2), (Bytes{0xFF, 0x0F}));
    // Chunks 0 and 1: e1 e0 f0 e2 f2 f1.
    std::uint8_t e[3], f[3];
    codes::ECC_Hamming_3BYTE(bbm.data(), e, true);
    codes::ECC_Hamming_3BYTE(bbm.data() + 512, f, true);
    // This is e0 e1 e2 f0 f1 f2 with the bytes of each 16-bit word exchanged, so the middle word
    // mixes the end of e with the start of f.
    EXPECT_EQ(Bytes(bbm.begin() + 2048 + 40, bbm.begin() + 2048 + 46), (Bytes{e[1], e[0], f[0], e[2], f[2], f[1]}));
}

// codes maps a spare offset to its expected code; other offsets up to 62 must be 0, and entry 63
// holds 15. The offset setting adds a position to the default ones, and the mask setting changes
// the code at all of them.
TEST(Motorola, SpecialMarkFromTheSettings) {
    struct Case {
        const char* label;
        Geometry g;
        Settings s;
        std::map<unsigned, std::uint16_t> codes;
    };
    Geometry w16 = xsrtest::Device(64, 256, 8, 16, 8);
    w16.maxBad = 4;
    const Case cases[] = {
        {"Byte", Dev(), {}, {{0, 3}}},
        {"SmallPage", Dev(64, 4, 512, 64), {}, {{0, 3}, {5, 3}}},
        {"ByteOffset", Dev(), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}}, {{0, 3}, {7, 3}}},
        {"Word", w16, {}, {{0, 1}, {5, 1}}},
        {"WordMask1", w16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {2, 3}, {5, 3}}},
        {"WordMask2", w16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {2, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SchemeUnit u(174, c.g, c.s);
        ASSERT_TRUE(u->HasSpecialBBmark());
        const std::uint16_t* d = u->GetSpecialBBmark();
        for (unsigned i = 0; i < 63; ++i) EXPECT_EQ(d[i], c.codes.count(i) ? c.codes.at(i) : 0u) << i;
        EXPECT_EQ(d[63], 15u);
    }
}

// Block 800 needs its entry at byte 1600, past the 3 * 512 = 1536 bytes of the table pages. Socket
// 0 is called DUT4 in the message but has mask 0x01.
TEST(Motorola, SocketsWhoseTablesCannotHoldTheirReplacementsFail) {
    struct Case {
        const char* label;
        Geometry g;
        bench::BlockList bad;
        const char* msg;
    };
    // 1000 blocks of 512 bytes: 3 BBM pages hold the entries of blocks 0-767.
    const Case cases[] = {
        {"EntryPastTheTablePages", Dev(1000, 20, 512, 64), {800}, "BBM entry lies past the table pages on DUT4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SchemeUnit u(174, c.g, {}, 0x0F, {host::FailRule::answerAt(1, false)});
        EXPECT_TRUE(u.powerUp({c.bad, {}, {}, {}}));
        EXPECT_TRUE(u.harness().eventLogContains(c.msg));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x01);
    }
}

// L follows the image and not the device: 50 - 4 = 46, so the first table is logical 41, still on
// the top block 63. Logical 47 lies past L and gets no page on any socket.
TEST(Motorola, ShortImageBlocksFromLGetNoPages) {
    Geometry g = Dev();
    g.imageBlocks = 50;  // L = 46, NumBlocksProgGet 50
    SchemeUnit u(174, g);
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    EXPECT_EQ(u->NumBlocksProgGet(), 50u);
    EXPECT_EQ(u.translate(41)[0], 63u);
    const SchemeUnit::PageData p = u.pageData(47, 0);
    EXPECT_EQ(p.present, (std::array<bool, 4>{false, false, false, false}));
}

struct Refusal {
    const char* label;
    Geometry g;
    Settings s;
    const char* msg;
};
// GoogleTest finds this by name and prints the label for a case in place of the raw bytes of the
// struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.label; }

class MotorolaRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(MotorolaRefusal, Initialize) {
    const host::HostThrow t = bench::Caught([&] { SchemeUnit u(174, GetParam().g, GetParam().s); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, GetParam().msg);
}

// Offset 63 is the entry that must hold 15. A 16-byte spare ends before the codes' start at 40.
// With 8 image blocks L is 4, too low for five tables below it. The labels become test names, so
// they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, MotorolaRefusal,
    ::testing::Values(
        Refusal{"MarkerOffsetAtTheEnd", Dev(), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
                "Bad Block Marker Offset out of range."},
        Refusal{"SpareWithoutRoomForTheCodes", Dev(64, 4, 512, 16), {}, "Spare area too small for the table page codes."},
        Refusal{"ImageBelowTheTables", [] { Geometry g = Dev(); g.imageBlocks = 8; return g; }(), {},
                "Image blks do not reach the table blocks."}),
    [](const auto& i) { return std::string(i.param.label); });

// Without Special BB Mark Valid the offset is ignored, even at 200.
TEST(Motorola, UnusedMarkerOffsetIsNotRefused) {
    SchemeUnit u(174, Dev(), {{"Bad Block Marker Offset", 200}});
    EXPECT_EQ(u->GetSpecialBBmark()[0], 3u);
}

TEST(Motorola, FourSocketsByteExact) {
    bench::SchemeJob job;
    job.schemeId = 174;
    job.geometry = Dev();
    // The lists cover no bad block, a bad first pool block, bad blocks at the top, and two
    // replacements beside a bad pool block that is not needed.
    job.bad = {{}, {3, 55}, {10, 61, 63}, {20, 21, 57}};
    bench::SchemeBench b(job);
    const host::OpResult r = b.run();
    ASSERT_EQ(r.rc, 0u) << r;
    EXPECT_TRUE(b.failReports().empty());
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const bench::BlockList& bad = job.bad[dut];
        std::vector<std::uint32_t> tables;
        for (std::uint32_t blk = 63; tables.size() < 5; --blk)
            if (!In(bad, blk)) tables.push_back(blk);
        std::map<std::uint32_t, std::uint32_t> repl;
        std::uint32_t pool = 55;
        // The lists must ascend, since pool blocks are handed out in that order. Bad blocks from
        // 55 up get no replacement; on socket 1, block 3 skips bad block 55 and takes 56.
        for (std::uint32_t blk : bad) {
            if (blk >= 55) continue;
            while (In(bad, pool)) ++pool;
            repl[blk] = pool++;
        }
        // Good blocks from 55 up that serve neither as replacement nor as table stay erased.
        // Tables count as kOther here because their pages are compared separately below.
        std::vector<int> want(64, bench::kErased);
        for (std::uint32_t blk : bad) want[blk] = bench::kOther;
        for (std::uint32_t blk = 0; blk < 55; ++blk)
            want[repl.count(blk) ? repl[blk] : blk] = static_cast<int>(blk);
        for (std::uint32_t t : tables) want[t] = bench::kOther;
        xsrtest::ExpectContents(b, dut, want);
        for (std::uint32_t i = 0; i < 5; ++i) {
            const std::uint32_t t = tables[i];
            Bytes page0(2048 + 64, 0xFF);
            if (i >= 3) {
                for (const auto& [blk, rp] : repl) {
                    page0[2 * blk] = static_cast<std::uint8_t>(rp - 55);
                    page0[2 * blk + 1] = 0;
                }
            } else {
                for (std::uint32_t blk : bad)
                    page0[blk / 4] = static_cast<std::uint8_t>(page0[blk / 4] & ~(3u << (2 * (blk % 4))));
            }
            // Runs after the entries are written because the codes cover them; the marker and
            // spare byte 1 lie outside the 2048 coded bytes and can follow.
            for (std::uint32_t k = 0; k < 4; ++k)
                codes::ECC_Hamming_3BYTE(page0.data() + 512 * k, page0.data() + 2048 + 40 + 3 * k, false);
            std::memcpy(page0.data() + 2108, kMarkers[i], 4);
            page0[2049] = 0;
            EXPECT_EQ(b.page(dut, t, 0), page0) << "table block " << i;
            Bytes blank(2112, 0xFF);
            // Four chunks of 0xFF share one code, so the first chunk serves for all four.
            for (std::uint32_t k = 0; k < 4; ++k) codes::ECC_Hamming_3BYTE(blank.data(), blank.data() + 2088 + 3 * k, false);
            EXPECT_EQ(b.page(dut, t, 7), blank);
        }
    }
}

}  // namespace
