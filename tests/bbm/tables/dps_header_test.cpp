// The DPS header: field places on both page formats, the rewrite and its codes, the downward walk
// and the block map of the schemes that keep the header in the last four blocks.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/codes/Bch.h"
#include "bbm/codes/Hamming.h"
#include "bbm/tables/DpsHeader.h"
#include "tests/bbm/codes/codes_ref.h"

using namespace codes;
using namespace codes::dps;
using coderef::Bytes;

namespace {

const Format k2112 = {16, 8, false, Seal::HammingWithSpare, 12};
const Format k4320 = {26, 4, true, Seal::Bch14, 2};

std::vector<BAD_BLK_ENTRY> List(const std::vector<std::uint32_t>& blocks) {
    std::vector<BAD_BLK_ENTRY> l;
    for (std::uint32_t b : blocks) l.push_back({b, 0});
    return l;
}

TEST(DpsFields, LogicalOffsetsAbove512MovePastTheFirstSectorsTail) {
    struct Case {
        const Format* f;
        std::uint32_t logical;
        std::size_t page;
    };
    const Case cases[] = {
        {&k2112, 52, 52},   {&k2112, 512, 512},  {&k2112, 513, 529},
        {&k2112, RecordBlockOffset(8), 488},      {&k2112, RecordBlockOffset(9), 552},
        {&k2112, RecordBlockOffset(15), 840},     {&k4320, RecordTagOffset(9), 558},
        {&k4320, RecordBlockOffset(15), 850},
    };
    for (const Case& c : cases) EXPECT_EQ(PageByte(*c.f, c.logical), c.page) << c.logical;
}

TEST(DpsRewrite, WritesTheSocketsFieldsAndOnlyTheMarkedRecords) {
    Bytes area = coderef::Random(8 * 2112, 3);
    const Bytes before = area;
    SocketFields f = {};
    f.block = 0x01020304;
    f.badCount = 7;
    f.records[2] = 0xAABBCCDD;
    f.records[15] = 99;
    f.records[3] = 5;  // not marked: left alone
    f.recordMask = (1u << 2) | (1u << 15);
    Rewrite(k2112, area.data(), f);

    EXPECT_EQ(BadBlockMgr::GetLE32(&area[52]), 0x01020304u);
    EXPECT_EQ(BadBlockMgr::GetLE32(&area[68]), 7u);
    EXPECT_EQ(BadBlockMgr::GetLE32(&area[96 + 96 + 8]), 0xAABBCCDDu);
    EXPECT_EQ(BadBlockMgr::GetLE32(&area[840]), 99u);
    EXPECT_EQ(Bytes(area.begin() + 96 + 144 + 8, area.begin() + 96 + 144 + 12),
              Bytes(before.begin() + 96 + 144 + 8, before.begin() + 96 + 144 + 12));
    // No boot fields on this format.
    EXPECT_EQ(Bytes(area.begin() + 40, area.begin() + 44), Bytes(before.begin() + 40, before.begin() + 44));
    // Twelve sectors sealed: code of the data at 518..520, of spare bytes 0..2 at 521..522; the
    // thirteenth keeps its bytes.
    for (std::size_t sec = 0; sec < 13; ++sec) {
        const std::uint8_t* p = &area[sec * 528];
        const int data = make_ecc_512byte(p);
        const int spare = make_ecc_3byte(p + 512);
        const bool sealed = sec < 12;
        EXPECT_EQ(p[518] == static_cast<std::uint8_t>(data) &&
                      p[519] == static_cast<std::uint8_t>(data >> 8) &&
                      p[520] == static_cast<std::uint8_t>(data >> 16) &&
                      p[521] == static_cast<std::uint8_t>(spare) &&
                      p[522] == static_cast<std::uint8_t>(spare >> 8),
                  sealed)
            << "sector " << sec;
    }
}

TEST(DpsRewrite, AllZeroSectorsGiveTheInvertedCodes) {
    Bytes area(8 * 2112, 0x00);
    Rewrite(k2112, area.data(), SocketFields{});
    EXPECT_EQ(coderef::ToHex(&area[528 + 518], 5), coderef::ToHex(coderef::Hex("FF FF FF FF 03")));
}

TEST(DpsRewrite, The4320FormatSetsTheBootFieldsAndSealsTwoChunks) {
    Bytes area(4 * 4320, 0xFF);
    SocketFields f = {};
    f.block = 3;
    f.badCount = 2;
    Rewrite(k4320, area.data(), f);
    EXPECT_EQ(coderef::ToHex(&area[40], 4), "02 00 00 CB");
    EXPECT_EQ(BadBlockMgr::GetLE32(&area[56]), 1u);
    EXPECT_EQ(BadBlockMgr::GetLE32(&area[60]), 1u);
    for (std::size_t c = 0; c < 3; ++c) {
        Bytes want(14, 0xFF);
        if (c < 2)
            BchEncoder::NarrowSense(13, 0x201B, 8)
                .Encode(&area[538 * c], 524, kInvertedLe16Words, want.data(), want.size());
        EXPECT_EQ(coderef::ToHex(&area[538 * c + 524], 14), coderef::ToHex(want)) << "chunk " << c;
    }
    // Chunk 1 is untouched erased data: its code reads erased too.
    EXPECT_EQ(coderef::ToHex(&area[538 + 524], 14), coderef::ToHex(Bytes(14, 0xFF)));
}

TEST(DpsTopWalk, EachBadBlockAtOrAboveTheCandidateMovesItDown) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> bad;
        std::uint32_t start, want;
    };
    const Case cases[] = {
        {"none", {}, 1023, 1023},
        {"topBad", {1023}, 1023, 1022},
        {"twoAtTop", {1022, 1023}, 1023, 1021},
        {"belowStops", {1020, 1023}, 1022, 1021},
        {"reachesALowerOne", {1020, 1023}, 1021, 1019},
        {"belowTheStartIgnored", {5, 10}, 1020, 1020},
        {"leavesTheDevice", {0, 1, 2}, 2, kNoBlock},
    };
    for (const Case& c : cases) {
        const auto l = List(c.bad);
        EXPECT_EQ(TopWalk(c.start, l.data(), static_cast<std::uint32_t>(l.size())), c.want) << c.name;
    }
}

TEST(DpsMap, SkipsBelowTheReserveWalksTheTopFourAndLeavesTheRestUnmapped) {
    const std::uint32_t d = 32, skipped = 24;  // B = 8
    struct Case {
        const char* name;
        std::vector<std::uint32_t> bad;
        std::uint32_t top;
        std::vector<std::uint32_t> want;  // entries 0..31
    };
    const std::uint32_t N = kNoBlock;
    const Case cases[] = {
        {"noBad", {}, 4, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                          16, 17, 18, 19, 20, 21, 22, 23, N,  N,  N,  N,  28, 29, 30, 31}},
        {"badLowAndTop", {0, 3, 4, 29, 31}, 4,
         {1,  2,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
          19, 20, 21, 22, 23, 24, 25, 26, N,  N,  N,  N,  26, 27, 28, 30}},
        {"noTopBlocks", {2}, 0, {0,  1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, N,  N,  N,  N,  N,  N,  N,  N}},
    };
    for (const Case& c : cases) {
        const auto l = List(c.bad);
        std::vector<std::uint32_t> map(d, 0x12345678);
        BuildMap(map.data(), d, skipped, c.top, l.data(), static_cast<std::uint32_t>(l.size()));
        EXPECT_EQ(map, c.want) << c.name;
    }
}

TEST(DpsSpan, CoversTheSealedUnitsAndTheLastRecord) {
    EXPECT_EQ(SpanBytes(k2112), 12u * 528u);
    EXPECT_EQ(SpanBytes(Format{16, 1, false, Seal::Hamming, 4}), 2112u);
    EXPECT_EQ(SpanBytes(k4320), 1076u);
}

}  // namespace
