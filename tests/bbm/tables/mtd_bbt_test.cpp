// The MTD-style table page: map bytes, sector gaps, reading back, signatures and placement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/tables/MtdBbt.h"
#include "tests/bbm/codes/codes_ref.h"

using namespace codes;
using namespace codes::mtd;
using coderef::Bytes;

namespace {

TEST(MtdMapTest, BadBlocksClearTheirPairOnly) {
    struct Case {
        const char* name;
        MapLayout layout;
        std::vector<uint32_t> bad;
        std::vector<std::pair<size_t, uint8_t>> bytes;  // page byte -> value; the rest 0xFF
    };
    const Case cases[] = {
        {"firstMiddleLast", kUnbroken, {0, 5, 1023}, {{0, 0xFC}, {1, 0xF3}, {255, 0x3F}}},
        {"threeInOneByte", kUnbroken, {4, 5, 7}, {{1, 0x30}}},
        {"upperPairOnly", kUnbroken, {4 * 9 + 3}, {{9, 0x3F}}},
        {"sectorGap", kSectored, {2048, 2047}, {{528, 0xFC}, {511, 0x3F}}},
        {"offset", MapLayout{8, 0, 528}, {1}, {{8, 0xF3}}},
    };
    for (const auto& c : cases) {
        Bytes page(2112, 0xFF);
        MarkBadList(page.data(), c.layout, c.bad.data(), c.bad.size(), 4096);
        Bytes want(2112, 0xFF);
        for (auto [at, v] : c.bytes) want[at] = v;
        EXPECT_EQ(page, want) << c.name;
        for (uint32_t b : c.bad) EXPECT_TRUE(IsBad(page.data(), c.layout, b)) << c.name << " " << b;
    }
}

TEST(MtdMapTest, BlocksPastTheMapAreIgnored) {
    Bytes page(64, 0xFF);
    const uint32_t bad[] = {3, 200, 4096};
    MarkBadList(page.data(), kUnbroken, bad, 3, 64 * 4);
    EXPECT_EQ(page[0], 0x3F);
    EXPECT_EQ(page[50], 0xFC);
    EXPECT_EQ(std::count(page.begin(), page.end(), 0xFF), 62);
}

TEST(MtdMapTest, LowBitMarkLeavesTenThatReadersTakeAsGood) {
    Bytes page(16, 0xFF);
    MarkBadLowBit(page.data(), kUnbroken, 6);
    EXPECT_EQ(page[1], 0xEF);
    EXPECT_EQ(Entry(page.data(), kUnbroken, 6), 2u);
    EXPECT_FALSE(IsBad(page.data(), kUnbroken, 6));
    std::vector<uint32_t> found;
    ForEachBad(page.data(), kUnbroken, 64, 64, [&](uint32_t b) { found.push_back(b); });
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(LowBitMask(0), 0xFE);
    EXPECT_EQ(LowBitMask(3), 0xBF);
}

TEST(MtdMapTest, ReadingBackSkipsTheTablesOwnBlock) {
    Bytes page(2112, 0xFF);
    const uint32_t bad[] = {2, 3, 1023, 2050, 4095};
    MarkBadList(page.data(), kSectored, bad, 5, 4096);
    std::vector<uint32_t> found;
    ForEachBad(page.data(), kSectored, 4096, 4095, [&](uint32_t b) { found.push_back(b); });
    EXPECT_EQ(found, (std::vector<uint32_t>{2, 3, 1023, 2050}));

    std::vector<uint8_t> perBlock(4096, 0x01);
    MarkBadSockets(page.data(), kSectored, 4096, 4095, 0x04, perBlock.data());
    EXPECT_EQ(perBlock[2], 0x05);
    EXPECT_EQ(perBlock[2050], 0x05);
    EXPECT_EQ(perBlock[4095], 0x01);
    EXPECT_EQ(perBlock[4], 0x01);
    // Bytes beyond the device's blocks are not read: a 10-block device reads 3 bytes.
    Bytes small(8, 0x00);
    found.clear();
    ForEachBad(small.data(), kUnbroken, 10, 99, [&](uint32_t b) { found.push_back(b); });
    EXPECT_EQ(found.size(), 10u);
}

TEST(MtdTopTableTest, ReadBackStopsAtTheMapLimitAndAtThePageRead) {
    Bytes page(16, 0x00);  // every pair 00: every block bad
    struct Row {
        const char* what;
        size_t readBytes, mapBytesMax;
        size_t found;
    } rows[] = {
        {"whole map", 16, 16, 40},      // 40 blocks in 10 bytes
        {"map limit", 16, 3, 12},       // three map bytes read
        {"page read ends", 5, 16, 20},  // bytes from 5 on were not read
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint32_t> found;
        ForEachBadRead([&](size_t at) { return page.at(at); }, r.readBytes, kUnbroken, 40,
                       r.mapBytesMax, 40, [&](uint32_t b) { found.push_back(b); });
        EXPECT_EQ(found.size(), r.found);
    }
}

TEST(MtdTopTableTest, EntriesGiveBytesAsTheBusCarriedThem) {
    const uint16_t narrow[] = {0x1142, 0x2262};  // 8-bit bus: the low byte of each entry
    EXPECT_EQ(EntryByte(narrow, 0, 1), 0x42);
    EXPECT_EQ(EntryByte(narrow, 1, 1), 0x62);
    uint16_t wide[1];
    const uint8_t bytes[2] = {0x42, 0x62};
    std::memcpy(wide, bytes, 2);  // 16-bit bus: the word as it lies in memory
    EXPECT_EQ(EntryByte(wide, 0, 2), 0x42);
    EXPECT_EQ(EntryByte(wide, 1, 2), 0x62);
}

TEST(MtdTopTableTest, WalkGoesDownTwoPagesPerBlock) {
    struct Row {
        int index;
        uint32_t walkPages, devBlocks;
        bool ok;
        int blk, page;
    } rows[] = {
        {0, 8, 64, true, 63, 7}, {1, 8, 64, true, 63, 0}, {7, 8, 64, true, 60, 0},
        {8, 8, 64, false, -1, -1}, {-1, 8, 64, false, -1, -1}, {4, 100, 2, false, -1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        int blk = -1, page = -1;
        EXPECT_EQ(TopWalkPage(r.index, r.walkPages, r.devBlocks, 7, 0, blk, page), r.ok);
        EXPECT_EQ(blk, r.blk);
        EXPECT_EQ(page, r.page);
    }
}

TEST(MtdMapTest, SetMarkerWritesOneEntryAtTheOffset) {
    Bytes area(32, 0xFF);
    SetMarkerInPrimBBT(area.data(), 0, 6, 16);
    EXPECT_EQ(area[17], 0xCF);
    SetMarkerInPrimBBT(area.data(), 2, 7, 16);
    EXPECT_EQ(area[17], 0x8F);
    SetMarkerInPrimBBT(area.data(), 3, 6, 16);
    EXPECT_EQ(area[17], 0xBF);
    EXPECT_EQ(std::count(area.begin(), area.end(), 0xFF), 31);
}

TEST(MtdSignatureTest, BytesAndRecognition) {
    uint8_t sig[6] = {0, 0, 0, 0, 0, 0xFF};
    WriteSignature(sig, Copy::Main);
    EXPECT_EQ(coderef::ToHex(sig, 6), "42 62 74 30 01 FF");
    EXPECT_EQ(SignatureAt(sig), Copy::Main);
    EXPECT_TRUE(IsMainTable(sig));
    sig[5] = 0x00;
    EXPECT_FALSE(IsMainTable(sig));
    sig[5] = 0xFF;
    sig[4] = 0x02;
    EXPECT_FALSE(IsMainTable(sig));
    EXPECT_EQ(SignatureAt(sig), Copy::Main);  // the version is not part of the signature

    WriteSignature(sig, Copy::Mirror);
    EXPECT_EQ(coderef::ToHex(sig, 5), "31 74 62 42 01");
    EXPECT_EQ(SignatureAt(sig), Copy::Mirror);
    EXPECT_FALSE(IsMainTable(sig));
    const uint8_t other[4] = {0x42, 0x62, 0x74, 0x31};
    EXPECT_EQ(SignatureAt(other), Copy::None);
}

TEST(MtdSignatureTest, SignaturePageForms) {
    Bytes page(2112, 0x00);
    BuildSignaturePage(page.data(), page.size(), Copy::Main, SignatureForm::StUboot);
    EXPECT_EQ(coderef::ToHex(page.data(), 20),
              "42 62 74 30 01 FF FF FF 10 10 10 10 10 10 10 10 20 20 20 20");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&page[20]), 38),
              "STMicroelectronics U-Boot (stm24_0120)");
    EXPECT_EQ(page[58], 0x00);
    for (size_t i = 59; i < page.size(); ++i) ASSERT_EQ(page[i], 0xFF) << i;

    BuildSignaturePage(page.data(), page.size(), Copy::Mirror, SignatureForm::StmTools);
    EXPECT_EQ(coderef::ToHex(page.data(), 8), "31 74 62 42 01 00 00 00");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&page[20]), 22), "STM NAND Tools (0.6.0)");
    for (size_t i = 42; i < 84; ++i) ASSERT_EQ(page[i], 0x00) << i;
    for (size_t i = 84; i < page.size(); ++i) ASSERT_EQ(page[i], 0xFF) << i;
}

struct WalkCase {
    const char* name;
    std::vector<uint32_t> bad;  // ascending
    uint32_t main, mirror;
};

class MtdPlacementTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(MtdPlacementTest, MainOnTheTopGoodBlockMirrorOnTheNextBelow) {
    const auto& c = GetParam();
    const TableBlocks t = FindTableBlocks(1024, c.bad.data(), c.bad.size());
    EXPECT_EQ(t.main, c.main);
    EXPECT_EQ(t.mirror, c.mirror);
}

const WalkCase kWalks[] = {
    {"noBadBlocks", {}, 1023, 1022},
    {"lowBadBlocksOnly", {3, 500}, 1023, 1022},
    {"topBlockBad", {7, 1023}, 1022, 1021},
    {"secondBlockBad", {7, 1022}, 1023, 1021},
    {"bothTopBlocksBad", {1022, 1023}, 1021, 1020},
    {"topAndThirdBad", {1021, 1023}, 1022, 1020},
    {"threeOfTheTopFour", {1020, 1022, 1023}, 1021, 1019},
    {"secondAndThirdBad", {1020, 1021, 1022}, 1023, 1019},
};

INSTANTIATE_TEST_SUITE_P(Walks, MtdPlacementTest, ::testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A sectored writer with the signature after sector 0's data, as the NFC table schemes place it.
TEST(MtdTablePageTest, BuildsAndRecognisesOneWritersPage) {
    TablePageFormat format;
    format.map = kSectored;
    format.signatureOffset = 512;
    format.fillAfterVersion = 2;
    Bytes page(2112, 0x00);
    const uint32_t bad[] = {0, 5, 2048, 5000};
    BuildTablePage(format, Copy::Main, page.data(), page.size(), bad, 4, 4096);
    Bytes want(2112, 0xFF);
    want[0] = 0xFC;
    want[1] = 0xF3;
    want[528] = 0xFC;  // table byte 512 lies after sector 0's spare bytes
    const uint8_t sig[] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
    std::copy(sig, sig + 7, want.begin() + 512);
    EXPECT_EQ(page, want);
    EXPECT_EQ(RecognizeTablePage(format, page.data(), page.size(), true), Copy::Main);

    BuildTablePage(format, Copy::Mirror, page.data(), page.size(), bad, 4, 4096);
    EXPECT_EQ(RecognizeTablePage(format, page.data(), page.size(), false), Copy::Mirror);
    EXPECT_EQ(RecognizeTablePage(format, page.data(), page.size(), true), Copy::None);
}

TEST(MtdTablePageTest, ImagePageLowBitMarksAndPairSwap) {
    TablePageFormat format;  // unbroken map, no signature, the image's own page
    format.startBlank = false;
    format.lowBitOnly = true;
    format.swapPairs = true;
    Bytes page(16, 0xFF);
    page[15] = 0xF1;
    const uint32_t bad[] = {1, 63, 64};  // 64 lies past the 16-byte page's map
    BuildTablePage(format, Copy::Main, page.data(), page.size(), bad, 3, 1024);
    EXPECT_EQ(coderef::ToHex(page), "FF FB FF FF FF FF FF FF FF FF FF FF FF FF B1 FF");
    EXPECT_EQ(RecognizeTablePage(format, page.data(), page.size(), false), Copy::None);
}

}  // namespace
