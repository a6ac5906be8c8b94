// "ST Skip Bad Blocks" on its own: where the two table blocks land, the bytes of the map and
// signature pages, the top-four rejection, the pre-programmed main block and the read-back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bbm/skip/BBMgr_ST_SKIP_BBT.h"
#include "framework/LM_Phapi.h"
#include "tests/bbm/skip/st_bch_check.h"
#include "tests/bbm/skip/table_readback.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Phys = std::array<std::uint32_t, 4>;

constexpr std::uint32_t kSt = 285;

// 4096 blocks of 64 pages of 2048 + 64 bytes, 80 bad blocks allowed; a short image.
Geometry Big(std::uint32_t imageBlocks = 16) {
    Geometry g;
    g.blocks = 4096;
    g.pagesPerBlock = 64;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.maxBad = 80;
    g.imageBlocks = imageBlocks;
    return g;
}

BBMgr_ST_SKIP_BBT* St(SchemeUnit& u) { return static_cast<BBMgr_ST_SKIP_BBT*>(u.get()); }

// The ECC of a 1024-byte chunk of 0xFF.
const Bytes kFfEcc = {0x4E, 0x58, 0x0C, 0x7D, 0x69, 0x8F, 0x04, 0x46, 0x3C, 0x7C, 0xC2,
                      0x8E, 0x2A, 0x3E, 0xE1, 0xBA, 0xEF, 0x92, 0xDD, 0xEC, 0xE5, 0x65,
                      0x8C, 0xC8, 0x8E, 0xF1, 0x65, 0xC0, 0x03, 0x33, 0xD9, 0x00};

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Chunk 0 and its ECC form a codeword; chunk 1 is 0xFF with the known ECC (high nibble of the
// last byte as given); the spare area after 2112 is 0xFF.
void ExpectLaidOut(const Bytes& p, std::uint8_t chunk1Last) {
    ASSERT_EQ(p.size(), 2112u);
    EXPECT_TRUE(stcheck::IsCodeword(p.data(), p.data() + 1024)) << "chunk 0 ECC";
    EXPECT_EQ(Slice(p, 1056, 1024), Bytes(1024, 0xFF));
    Bytes ecc1 = kFfEcc;
    ecc1[31] = chunk1Last;
    EXPECT_EQ(Slice(p, 2080, 32), ecc1);
}

// ---- placement ------------------------------------------------------------------------------

struct PlaceCase {
    const char* name;
    bench::BlockList bad;
    std::uint32_t main, mirror;
};

class StPlacementCaseTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(StPlacementCaseTest, TablesGoToTheHighestGoodBlocksOfEachSocket) {
    const PlaceCase& c = GetParam();
    SchemeUnit u(kSt, Big());
    ASSERT_FALSE(u.powerUp({{}, c.bad, {}, {}}));
    EXPECT_EQ(St(u)->MirrorLogicalBlock(), 4016u);
    EXPECT_EQ(St(u)->MainLogicalBlock(), 4017u);
    EXPECT_EQ(u.translate(4017), (Phys{4095, c.main, 4095, 4095}));
    EXPECT_EQ(u.translate(4016), (Phys{4094, c.mirror, 4094, 4094}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StPlacementCaseTest,
    ::testing::Values(PlaceCase{"NoBadBlocks", {}, 4095, 4094},
                      PlaceCase{"Bad4093And4095", {4093, 4095}, 4094, 4092},
                      PlaceCase{"LastBad", {4095}, 4094, 4093},
                      PlaceCase{"SecondLastBad", {12, 4094}, 4095, 4093},
                      PlaceCase{"TwoTopBad", {4094, 4095}, 4093, 4092}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(StCount, ImageAndBothTableBlocksAreCounted) {
    {
        SchemeUnit u(kSt, Big(16));
        EXPECT_EQ(u->NumBlocksProgGet(), 16u);
        EXPECT_EQ(u->NumBlocksReadGet(), 16u);
    }
    Geometry g;  // 1024 blocks of 2 pages, 24 bad allowed: image of the whole device
    g.imageBlocks = 1024;
    SchemeUnit u(kSt, g);
    EXPECT_EQ(u->NumBlocksProgGet(), 1024u - 24u + 2u);
}

TEST(StTranslate, ImageBlocksSkipBadBlocksAndNeverLandPastTheDevice) {
    Geometry g;
    g.blocks = 64;
    g.maxBad = 8;
    g.imageBlocks = 64;
    SchemeUnit u(kSt, g);
    ASSERT_FALSE(u.powerUp({{}, {0 + 3, 4}, {}, {10, 11, 12, 13, 14, 15, 16, 17}}));
    EXPECT_EQ(u.translate(3), (Phys{3, 5, 3, 3}));
    EXPECT_EQ(u.translate(55), (Phys{55, 57, 55, 63}));
    // Logical 58 would be block 66 on DUT 3.
    host::HostThrow t = bench::Caught([&] { u.translate(58); });
    EXPECT_EQ(t.code, 40u);
}

// ---- pages ----------------------------------------------------------------------------------

// Signature page of the ST U-Boot form before the ECC layout.
Bytes SignatureHead(const char* sig) {
    Bytes p(59, 0xFF);  // bytes 5-7 stay FF, byte 58 is 00
    const std::string text = "STMicroelectronics U-Boot (stm24_0120)";
    for (std::size_t i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(sig[i]);
    p[4] = 0x01;
    for (std::size_t i = 8; i < 16; ++i) p[i] = 0x10;
    for (std::size_t i = 16; i < 20; ++i) p[i] = 0x20;
    for (std::size_t i = 0; i < text.size(); ++i) p[20 + i] = static_cast<std::uint8_t>(text[i]);
    p[58] = 0x00;
    return p;
}

TEST(StPages, SignaturePagesCarryTheFixedBytesAndTheirEcc) {
    SchemeUnit u(kSt, Big());
    ASSERT_FALSE(u.powerUp({}));
    for (bool main : {true, false}) {
        SCOPED_TRACE(main ? "main" : "mirror");
        SchemeUnit::PageData d = u.pageData(main ? 4017 : 4016, 63);
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned s = 0; s < 4; ++s) {
            ASSERT_TRUE(d.present[s]);
            EXPECT_EQ(d.bytes[s], d.bytes[0]);
        }
        const Bytes& p = d.bytes[0];
        const Bytes head = SignatureHead(main ? "Bbt0" : "1tbB");
        EXPECT_EQ(Slice(p, 0, head.size()), head);
        EXPECT_EQ(Slice(p, head.size(), 1024 - head.size()), Bytes(1024 - head.size(), 0xFF));
        EXPECT_EQ(p[1055], main ? 0x59 : 0x05);
        EXPECT_EQ(p[2111], 0x30);
        ExpectLaidOut(p, 0x30);
    }
}

TEST(StPages, MapPageIsEachSocketsTwoBitMapWithEcc) {
    SchemeUnit u(kSt, Big());
    ASSERT_FALSE(u.powerUp({{}, {4, 5, 7}, {4093, 4095}, {1, 2048, 4094}}));
    SchemeUnit::PageData d = u.pageData(4017, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    // Expected map bytes per DUT: index -> value, every other map byte 0xFF.
    const std::vector<std::vector<std::pair<std::size_t, std::uint8_t>>> want = {
        {}, {{1, 0x30}}, {{1023, 0x33}}, {{0, 0xF3}, {512, 0xFC}, {1023, 0xCF}}};
    for (unsigned s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(d.present[s]);
        Bytes map(1024, 0xFF);
        for (auto [i, v] : want[s]) map[i] = v;
        EXPECT_EQ(Slice(d.bytes[s], 0, 1024), map);
        ExpectLaidOut(d.bytes[s], 0x00);
    }
    // The mirror carries the same map.
    EXPECT_EQ(u.pageData(4016, 0).bytes, d.bytes);
}

TEST(StPages, MiddlePagesAreNotProgrammedAndImageBlocksComeFromTheImage) {
    SchemeUnit u(kSt, Big());
    ASSERT_FALSE(u.powerUp({}));
    for (std::uint32_t blk : {4016u, 4017u})
        for (std::uint32_t page : {1u, 30u, 62u}) {
            SchemeUnit::PageData d = u.pageData(blk, page);
            EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
            EXPECT_EQ(d.present, (std::array<bool, 4>{}));
        }
    SchemeUnit::PageData d = u.pageData(5, 63);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(d.bytes[2], u.harness().imagePage(5, 63));
}

TEST(StPreProgram, MainTableBlockIsProgrammedAhead) {
    SchemeUnit u(kSt, Big());
    ASSERT_FALSE(u.powerUp({{4095}, {}, {4093, 4095}, {}}));
    EXPECT_EQ(u->GetNumBlocksPreProg(), 1u);
    std::uint32_t chip[4] = {};
    EXPECT_EQ(u->GetPreProgBlock(0, chip), 4017u);
    EXPECT_EQ((Phys{chip[0], chip[1], chip[2], chip[3]}), (Phys{4094, 4095, 4094, 4095}));
    EXPECT_TRUE(u.harness().eventLogContains("PreProgram (BB-table) Block # 4095 "));
}

// ---- top-four rejection ---------------------------------------------------------------------

TEST(StReject, ThreeBadAmongTheLastFourFailsThatSocketOnly) {
    {
        SchemeUnit u(kSt, Big());
        EXPECT_FALSE(u.powerUp({{4093, 4095}, {4092, 4093, 4095}, {}, {}}));
        EXPECT_TRUE(u.harness().eventLogContains(
            "Can't find the block for bad block table in the last 4 blocks on SKT 3. \n"));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
        EXPECT_EQ(u.failReports()[0].mask, 0x02);
        EXPECT_EQ(u.failReports()[0].address, 0u);
        EXPECT_EQ(u.failReports()[0].value, 1u);
        EXPECT_EQ(u.translate(4017)[0], 4094u);  // two of four bad: accepted
    }
    // The host answering 0 stops the power-up.
    SchemeUnit u(kSt, Big(), {}, 0x0F, {host::FailRule::answerAt(1, false)});
    EXPECT_TRUE(u.powerUp({{}, {}, {}, {4092, 4093, 4094}}));
}

// ---- errors ---------------------------------------------------------------------------------

// Host Malloc calls of Initialize: 1 the per-block table, 2-5 the read buffers.
TEST(StErrors, HostMemoryFailuresNameTheirLine) {
    for (auto [call, line] : {std::pair<std::uint32_t, std::uint16_t>{1, 394}, {2, 408}, {5, 408}}) {
        SCOPED_TRACE(call);
        host::HostThrow t = bench::Caught([&, c = call] {
            SchemeUnit u(kSt, Big(), {}, 0x0F, {},
                         [c](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {c}; });
        });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Malloc is not successful.");
        EXPECT_EQ(t.line, line);
        EXPECT_EQ(t.file, "..\\BBMgr_ST_SKIP_BBT");
    }
}

TEST(StErrors, FlexmemcpyTakesOnlyEightOrSixteenBits) {
    SchemeUnit u(kSt, Big());
    std::vector<std::uint16_t> entries = {0x1234, 0xABCD};
    Bytes out(4, 0xEE);
    EXPECT_EQ(St(u)->Flexmemcpy(out.data(), entries.data(), 2, 8), 2u);
    EXPECT_EQ(out, (Bytes{0x34, 0xCD, 0xEE, 0xEE}));
    host::HostThrow t = bench::Caught([&] { St(u)->Flexmemcpy(out.data(), entries.data(), 2, 32); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "Flexmemcpy Error\n");
    EXPECT_EQ(t.line, 1248u);
}

// ---- read-back ------------------------------------------------------------------------------

using tablerb::Device;
using tablerb::ReadBack;

// A device re-programmed by this scheme with these bad blocks: its table pages as written.
Device Reprogrammed(const bench::BlockList& bad) {
    SchemeUnit w(kSt, Big());
    EXPECT_FALSE(w.powerUp({bad}));
    Device d;
    for (std::uint32_t blk : {4016u, 4017u}) {
        const std::uint32_t phys = w.translate(blk)[0];
        d.pages[{phys, 0}] = w.pageData(blk, 0).bytes[0];
        d.pages[{phys, 63}] = w.pageData(blk, 63).bytes[0];
    }
    for (std::uint32_t b : bad) d.pages[{b, 0}] = Bytes(2112, 0x00);  // bad blocks read as 00
    return d;
}

Bytes TableOf(const std::array<bench::BlockList, 4>& bad) {
    Bytes t(4096, 0);
    for (unsigned s = 0; s < 4; ++s)
        for (std::uint32_t b : bad[s]) t[b] = static_cast<std::uint8_t>(t[b] | 1u << s);
    return t;
}

TEST(StReadBack, ReprogrammedGangTakesItsBadBlocksFromTheTables) {
    const std::array<bench::BlockList, 4> bad = {
        bench::BlockList{}, {7, 300}, {4095}, {4093, 4095, 12}};
    std::array<Device, 4> devs;
    for (unsigned s = 0; s < 4; ++s) devs[s] = Reprogrammed(bad[s]);
    SchemeUnit u(kSt, Big());
    auto [ok, table] = ReadBack(u, devs);
    EXPECT_TRUE(ok);
    EXPECT_EQ(table, TableOf(bad));
    EXPECT_TRUE(u.failReports().empty());
}

TEST(StReadBack, OnlyABlockWhoseLastPageIsAMainSignatureCounts) {
    // DUT 0: the top block holds a map of zeros under a mirror signature, the next one a map
    // of zeros with no signature at all; its real table is the main copy in block 4093.
    // DUT 1: the main copy in the top block. DUT 2, 3: main copies with a 01-version mirror.
    std::array<Device, 4> devs;
    Device real = Reprogrammed({9});
    devs[0].pages[{4095, 0}] = Bytes(2112, 0x00);
    devs[0].pages[{4095, 63}] = Reprogrammed({}).pages.at({4094, 63});  // "1tbB" page
    devs[0].pages[{4094, 0}] = Bytes(2112, 0x00);
    devs[0].pages[{4093, 0}] = real.pages.at({4095, 0});
    devs[0].pages[{4093, 63}] = real.pages.at({4095, 63});
    for (unsigned s = 1; s < 4; ++s) devs[s] = real;
    SchemeUnit u(kSt, Big());
    auto [ok, table] = ReadBack(u, devs);
    EXPECT_TRUE(ok);
    EXPECT_EQ(table, TableOf({bench::BlockList{9}, {9}, {9}, {9}}));
}

TEST(StReadBack, MixedGangFailsTheReprogrammedSocketsWithTheProgramCode) {
    std::array<Device, 4> devs;
    devs[0] = Reprogrammed({5});
    devs[2] = Reprogrammed({});
    SchemeUnit u(kSt, Big());
    auto [ok, table] = ReadBack(u, devs);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(u.harness().eventLogContains("BYTE 5 will to disable re-program ones\n"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(u.failReports()[0].mask, 0x05);
    EXPECT_EQ(u.failReports()[0].value, 1u);
    EXPECT_EQ(table, Bytes(4096, 0));  // not handed over
}

TEST(StReadBack, AllFreshAnswersFalseWithoutAReport) {
    SchemeUnit u(kSt, Big());
    auto [ok, table] = ReadBack(u, {});
    EXPECT_FALSE(ok);
    EXPECT_TRUE(u.failReports().empty());
}

TEST(StReadBack, SocketsOutOfTheJobAreNotAsked) {
    std::array<Device, 4> devs;
    for (unsigned s = 0; s < 3; ++s) devs[s] = Reprogrammed({100u + s});
    SchemeUnit u(kSt, Big(), {}, 0x07);  // DUT 3 (fresh) is not in the job
    auto [ok, table] = ReadBack(u, devs);
    EXPECT_TRUE(ok);
    EXPECT_EQ(table, TableOf({bench::BlockList{100}, {101}, {102}, {}}));
}

// Small pages: a 4096-block map would need 1024 bytes, the page read has 528. Only the map
// bytes inside the page count (the read never runs past it).
TEST(StReadBack, MapIsParsedOnlyWithinThePageRead) {
    Geometry g = Big();
    g.mainBytes = 512;
    g.spareBytes = 16;
    SchemeUnit u(kSt, g);
    std::array<Device, 4> devs;
    Bytes sig = SignatureHead("Bbt0");
    sig.resize(528, 0xFF);
    for (Device& d : devs) {
        d.pages[{4095, 0}] = Bytes(528, 0x00);
        d.pages[{4095, 63}] = sig;
    }
    auto [ok, table] = ReadBack(u, devs);
    ASSERT_TRUE(ok);
    for (std::uint32_t b = 0; b < 4096; ++b)
        ASSERT_EQ(table[b], b < 4u * 528u ? 0x0F : 0x00) << "block " << b;
}

// ---- 16-bit bus -----------------------------------------------------------------------------

Bytes SwapPairs(Bytes b) {
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

TEST(StWide, PagesAreByteSwappedAndReadBackUndoesTheSwap) {
    Bytes narrowMain, narrowMirror;
    {  // one unit at a time: each builds a fresh module
        SchemeUnit narrow(kSt, Big());
        ASSERT_FALSE(narrow.powerUp({}));
        narrowMain = narrow.pageData(4017, 63).bytes[0];
        narrowMirror = narrow.pageData(4016, 63).bytes[0];
    }

    Geometry g = Big();
    g.busWidth = 16;
    g.mainBytes = 1024;  // words
    g.spareBytes = 32;
    SchemeUnit u(kSt, g);
    ASSERT_FALSE(u.powerUp({{}, {77}, {}, {}}));
    EXPECT_EQ(u.pageData(4017, 63).bytes[0], SwapPairs(narrowMain));
    EXPECT_EQ(u.pageData(4016, 63).bytes[3], SwapPairs(narrowMirror));
    const Bytes plain = SwapPairs(u.pageData(4017, 0).bytes[1]);
    EXPECT_EQ(plain[19], 0xF3);  // block 77: byte 19, bits 2-3
    EXPECT_EQ(Slice(plain, 0, 19), Bytes(19, 0xFF));
    EXPECT_TRUE(stcheck::IsCodeword(plain.data(), plain.data() + 1024));

    // Read back what was written, as the program path puts page bytes into bus words.
    auto entries = [](const Bytes& b) {
        std::vector<std::uint16_t> e(b.size() / 2);
        std::memcpy(e.data(), b.data(), b.size());
        return e;
    };
    u->BB_InitialHandleBBMark();
    for (int i = 0; i < 2; ++i) {  // block 4095: map page, then the last page
        int blk = 0, pg = 0;
        ASSERT_TRUE(u->BB_TableQueryPage(i, blk, pg));
        ASSERT_EQ(blk, 4095);
        const SchemeUnit::PageData d = u.pageData(4017, static_cast<std::uint32_t>(pg));
        std::array<std::vector<std::uint16_t>, 4> e;
        std::uint16_t* ptrs[4];
        for (unsigned s = 0; s < 4; ++s) {
            e[s] = entries(d.bytes[s]);
            ptrs[s] = e[s].data();
        }
        u->BB_TableAnalyzeResult(i, ptrs);
    }
    Bytes table(4096, 0);
    ASSERT_TRUE(u->BB_GetBadBlockInfo(table.data()));
    Bytes want(4096, 0);
    want[77] = 0x02;
    EXPECT_EQ(table, want);
}

}  // namespace
