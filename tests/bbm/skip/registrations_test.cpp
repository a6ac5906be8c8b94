// The plain skip registrations and the table-page schemes as the registry knows them: names, file
// names, destructor chains, block counts, the range check of the translation and SwapBuff.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bbm/skip/BBMgr_Skip_With_ReedSolomonECC.h"
#include "platform/ose/ose_sim.h"
#include "tests/bbm/skip/dps_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;

// One row of the registry table. The trailing members have defaults, so a row for a scheme that
// accepts the default device stops after dtors.
struct Registration {
    std::uint32_t id;
    // Compared character for character with the registry, the creation log and the listing, so a
    // row keeps the registered spelling even where it looks odd.
    const char* name;
    const char* file;
    // Most derived class first, as C++ runs destructors. The whole list is compared, so a missing,
    // extra or reordered line fails. A scheme can have its own file name and still show just the
    // lines of BBMgr_Skip, as ID 181 does.
    std::vector<std::string> dtors;  // destructor debug lines, in order
    Geometry geometry = {};          // a device the scheme accepts
    std::map<std::string, std::uint32_t> settings = {};
    // Passed on to SchemeUnit to adjust the harness configuration; left empty when the scheme
    // needs nothing beyond geometry and settings.
    std::function<void(host::HarnessConfig&)> tweak = {};  // e.g. an image the scheme needs
};

// Shared by the rows whose scheme adds no destructor line of its own. It must stay above
// kRegistrations: objects in one source file are initialized in order of definition, and the table
// copies this vector.
const std::vector<std::string> kSkipDtors = {"BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"};

// Schemes of their own class directly on BadBlockMgr.
std::vector<std::string> OwnDtors(const char* cls) {
    // The explicit std::string makes the + a concatenation; two plain C strings cannot be added.
    return {std::string(cls) + ": dtor\n", "BadBlockMgr: dtor\n"};
}

// 2048 + 64 bytes per page, 8-bit bus.
const Geometry kLargePage = {1024, 2, 2048, 64, 24, 1024, 8};
// 512 + 64 bytes per page.
const Geometry kSpare64 = {1024, 2, 512, 64, 24, 1024, 8};

// The sixteen region settings of ID 269, every region inactive.
std::map<std::string, std::uint32_t> SnsRegions() {
    std::map<std::string, std::uint32_t> s;
    // The setting names count from 1. Each pass adds a Start and a Size entry, so eight passes
    // give the sixteen keys.
    for (int n = 1; n <= 8; ++n) {
        s["SNS Partition " + std::to_string(n) + " Start"] = 0xFFFFFFFFu;
        s["SNS Partition " + std::to_string(n) + " Size"] = 0;
    }
    return s;
}

// An image with a DPS header in block D - 4 (IDs 134 and 177 read it at Initialize).
std::function<void(host::HarnessConfig&)> DpsImage(const Geometry& g, std::uint32_t shift) {
    // g is captured by value because the table stores this function and calls it long after the
    // temporary Geometry passed by its row is gone.
    return [g, shift](host::HarnessConfig& cfg) {
        cfg.image = host::Image::fromBytes(
            dpstest::HeaderImage(g, g.blocks - 4, shift, dpstest::StandardRecords()));
    };
}

// Each ID may appear once, because the test instance is named after it and GoogleTest rejects
// duplicate names. Display names may repeat, as the two Voicemate2 rows do. The geometry is
// positional: blocks, pages per block, main bytes, spare bytes, maximum bad blocks, image blocks
// and bus width.
const Registration kRegistrations[] = {
    {1, "Skip Bad Blocks", "..\\BBMgr_Skip", kSkipDtors},
    {181, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip_Atmel_Largepage", kSkipDtors},
    {278, "Skip With 3 ByteECC", "..\\BBMgr_Skip_With_3ByteECC", kSkipDtors},
    {299, "Skip Bad Blocks with ECC", "..\\BBMgr_SkipWithECC", kSkipDtors},
    {315, "Skip BB With Hamming Ecc", "..\\BBMgr_Skip_BB_With_Hamming_Ecc", kSkipDtors},
    {251, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC",
     {"BBMgr_Skip_BCH24EC: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {23, "Thales Navigation Skip", "..\\BBMgr_Thales_Nav_Skip",
     {"BBMgr_Thales_Nav_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {192, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC",
     {"BBMgr_Skip_Monahans_ECC: dtor\n", "BadBlockMgr: dtor\n"}},
    {242, "Skip With ReedSolomonECC", "..\\BBMgr_Skip_With_ReedSolomonECC",
     {"BBMgr_Skip_With_ReedSolomonECC: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {53, "Techsonic Mode4 style", "..\\BBMgr_MODE4",
     {"BBMgr_MODE4: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {72, "Techsonic Mode5 style", "..\\BBMgr_MODE5",
     {"BBMgr_MODE5: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {98, "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC", OwnDtors("BBMgr_Skip_MLC")},
    {138, "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2", OwnDtors("BBMgr_Skip_MLC2")},
    {176, "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4", OwnDtors("BBMgr_Skip_MLC4")},
    {186, "Skip bad blocks MLC5", "..\\BBMgr_Skip_MLC5", OwnDtors("BBMgr_Skip_MLC5")},
    {139, "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3", OwnDtors("BBMgr_Skip_MLC3")},
    {21, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip",
     OwnDtors("BBMgr_1000_Logical_Block_Skip")},
    {54, "1000 Logical Block Skip 2.0", "..\\BBMgr_1000_Logical_Block_Skip_2",
     OwnDtors("BBMgr_2_1000_LogBlock_Skip")},
    {88, "Skip_Inventec", "..\\BBMgr_Skip_Inventec", OwnDtors("BBMgr_Skip_Inventec"), kLargePage},
    {94, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB", OwnDtors("BBMgr_Skip_RGB"),
     kLargePage,
     {{"Required good block area: Start block", 1},
      {"Required good block area: Number of blocks", 2}}},
    {146, "EMP File System for SDKR2A", "..\\BBMgr_EMP_SDKR2A", OwnDtors("BBMgr_EMP_SDKR2A")},
    {60, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark", OwnDtors("BBMgr_Skip_BBMark"),
     {}, {{"Bad Block Marker Offset", 2}}},
    {150, "Magellan Navigation large blocks", "..\\BBMgr_Magellan_Nav_Skip",
     OwnDtors("BBMgr_Magellan_Nav_Skip")},
    {290, "Skip MTK8636", "..\\BBMgr_Skip_MTK8636",
     {"BBMgr_Skip_MTK8636: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}, kLargePage},
    {254, "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC",
     {"BBMgr_Skip_with_Check_image_ECC: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {228, "SKIP OMAP4FX7500", "..\\BBMgr_SKIP_OMAP4FX7500",
     {"BBMgr_SKIP_OMAP4FX7500: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {107, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PrivateArea",
     {"BBMgr_Skip_PRA: dtor\n", "BadBlockMgr: dtor\n"}, kSpare64, {{"Blocks of Private Area", 100}}},
    {203, "Mixed style Multiple Partition", "..\\BBMgr_PhoenixSkipType",
     {"BBMgr_PhoenixSkipType: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {273, "None_IgnoreBB", "..\\BBMgr_None_IgnoreBB",
     {"BBMgr_None_IgnoreBB: dtor\n", "BadBlockMgr: dtor\n"}},
    {140, "BBM_ReadBack", "..\\BBMgr_ReadBack", {"BBMgr_ReadBack: dtor\n", "BadBlockMgr: dtor\n"}},
    // The scheme's own destructor writes its base's line before the base writes it again.
    {247, "Skip BBT", "..\\BBMgr_Skip_BBT",
     {"BBMgr_Skip: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {209, "Block 0 Only", "..\\BBMgr_Block0Only",
     {"BBMgr_Block0OnlyType: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {269, "Skip SNS", "..\\BBMgr_Skip_SNS",
     {"BBMgr_Skip: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}, kLargePage, SnsRegions()},
    {310, "Skip with Segger StorageLayer", "..\\BBMgr_Segger_StorageLayer",
     {"BBMgr_Segger_StorageLayer: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"},
     kLargePage},
    {307, "Skip With Block0 BBT", "..\\BBMgr_Skip_With_Block0_BBT",
     {"BBMgr_Skip: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}, kLargePage},
    {305, "Skip BBT With 7ByteECC", "..\\BBMgr_Skip_BBT_with_7ByteECC",
     {"BBMgr_SkipWithBBT7ByteECC: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"},
     kLargePage},
    {152, "BBM ICERA", "..\\BBMgr_ICERA", OwnDtors("BBMgr_ICERA")},
    {240, "BBM ICERA 4bit ECC", "..\\BBMgr_ICERA_4bitECC", OwnDtors("BBMgr_ICERA_4bitECC")},
    {183, "Skip in Partitions with Table", "..\\BBMgr_Skip_Partition_Table",
     OwnDtors("BBMgr_Skip_Partition_Table"), {4096, 64, 4096, 128, 24, 80, 8}},
    // The scheme's own destructor writes its base's line before the base writes it again.
    {267, "Skip Avaya", "..\\BBMgr_Skip_Avaya",
     {"BBMgr_Skip: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}, kLargePage},
    {84, "Skip with DPS", "..\\BBMgr_Skip_DPS", OwnDtors("BBMgr_Skip_DPS"), kLargePage},
    {134, "Skip_MX31", "..\\BBMgr_Skip_MX31",
     {"BBMgr_Skip_MX31: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"},
     dpstest::Geometry2112(), {}, DpsImage(dpstest::Geometry2112(), 16)},
    {177, "Skip_MX51", "..\\BBMgr_Skip_MX51",
     {"BBMgr_Skip_MX51: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"},
     dpstest::Geometry4320(), {}, DpsImage(dpstest::Geometry4320(), 26)},
    {197, "Skip_iMX51_2Kpage", "..\\BBMgr_Skip_iMX51_2Kpage",
     {"BBMgr_Skip_iMX51_2Kpage: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"},
     kLargePage, {{"SMP Partition Number", 0}}},
    {39, "Skip PalmOne", "..\\BBMgr_Skip_PalmOne", OwnDtors("BBMgr_Skip_PalmOne"),
     {1024, 16, 2048, 64, 20, 1024, 8}},
    {166, "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS",
     {"BBMgr_Skip_HCC_EFFS: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}, kLargePage},
    // One display name for two layouts; the registry tells them apart by ID.
    {51, "Voicemate2", "..\\BBMgr_Voicemate2",
     {"BBMgr_Voicemate2: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"},
     {2048, 2, 512, 16, 24, 2048, 8}},
    {65, "Voicemate2", "..\\BBMgr_Voicemate2_1_27",
     {"BBMgr_Voicemate2_1: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"},
     {2048, 2, 512, 16, 24, 2048, 8}, {{"Voicemate2 - language cnt", 4}}},
};

void PrintTo(const Registration& c, std::ostream* os) { *os << "Id" << c.id; }

class RegistrationTest : public ::testing::TestWithParam<Registration> {};

TEST_P(RegistrationTest, AnswersItsNameAndFileAndDestroysThroughItsOwnChain) {
    const Registration& r = GetParam();
    ASSERT_TRUE(bench::Registered(r.id, r.name, r.file));

    {
        // The unit lives in its own scope so that its destructor runs before the debug lines are
        // examined. The mask 0x0F puts all four sockets in the job.
        SchemeUnit u(r.id, r.geometry, r.settings, 0x0F, {}, r.tweak);
        ASSERT_NE(u.get(), nullptr);
        std::vector<std::string> names;
        for (const std::string& l : u.eventLog())
            if (l.rfind("Bad blocking scheme = ", 0) == 0) names.push_back(l);
        // Comparing the whole list also checks the number of lines: a scheme that logs its name
        // twice, or not at all, fails as surely as one with a wrong name.
        EXPECT_EQ(names, std::vector<std::string>{std::string("Bad blocking scheme = ") + r.name});
        // Cleared as the last step before the scope closes, so lines written during creation
        // cannot be taken for those of this destruction.
        ose_sim::clearDebug();
    }
    std::vector<std::string> dtors;
    for (const std::string& l : ose_sim::debugLines())
        if (l.find(": dtor") != std::string::npos) dtors.push_back(l);
    EXPECT_EQ(dtors, r.dtors);
}

TEST_P(RegistrationTest, IsListedWithItsIdAndFile) {
    const Registration& r = GetParam();
    // The listing goes to the debug output, which the tests share, so old lines are dropped first;
    // otherwise text from an earlier test could satisfy the search.
    ose_sim::clearDebug();
    BadBlockMgr::GetAllBBSchemes();
    std::string text;
    // Joined into one text so that an entry is found even if the listing writes it in several
    // pieces.
    for (const std::string& l : ose_sim::debugLines()) text += l;
    char line[160];
    // Must repeat the listing's format exactly, padding included. The ID is upper-case hexadecimal
    // padded with a space to two digits: 1 prints as "0x 1", 140 as "0x8C" and 278 as "0x116".
    std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n", r.name,
                  static_cast<unsigned>(r.id), r.file);
    EXPECT_NE(text.find(line), std::string::npos)
        << "not listed: " << r.name;
}

INSTANTIATE_TEST_SUITE_P(Ids, RegistrationTest, ::testing::ValuesIn(kRegistrations),
                         [](const auto& i) { return "Id" + std::to_string(i.param.id); });

// ---- block counts -----------------------------------------------------------------------------

struct CountCase {
    std::uint32_t id;
    std::uint32_t dev, img, maxBad, offset;
    // Kept apart because the two can differ. At offset 0, ID 53 with a 10-block image programs 11
    // blocks and reads 10. ID 273 with a 2000-block image programs the 1024 that fit the device
    // and reads all 2000.
    std::uint32_t prog, read;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << "Id" << c.id << " I" << c.img << " offset " << c.offset;
}

class CountTest : public ::testing::TestWithParam<CountCase> {};

// Example for the table-page rows: D = 124 and B = 24 leave a cap of 124 - 0 - 24 = 100. ID 72
// programs 10 blocks for a 10-block image, but 101 once the image reaches the cap. At offset 3 the
// cap is 97 and the extra block is gone.
TEST_P(CountTest, ProgramsAndReadsTheSchemesNumberOfBlocks) {
    const CountCase& c = GetParam();
    Geometry g;
    g.blocks = c.dev;
    g.imageBlocks = c.img;
    g.maxBad = c.maxBad;
    SchemeUnit u(c.id, g, {{"device blocks offset", c.offset}});
    EXPECT_EQ(u->NumBlocksProgGet(), c.prog);
    EXPECT_EQ(u->NumBlocksReadGet(), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, CountTest,
    ::testing::Values(
        // Skip family: min(I, D - B); ID 242 one more, for programming and reading.
        CountCase{1, 1024, 1000, 24, 0, 1000, 1000}, CountCase{181, 1024, 2000, 24, 0, 1000, 1000},
        CountCase{251, 1024, 1000, 24, 0, 1000, 1000}, CountCase{23, 1024, 2000, 24, 0, 1000, 1000},
        CountCase{192, 1024, 990, 24, 0, 990, 990}, CountCase{242, 1024, 1000, 24, 0, 1001, 1001},
        CountCase{242, 1024, 2000, 24, 0, 1001, 1001},
        CountCase{98, 1024, 2000, 24, 0, 1000, 1000}, CountCase{139, 1024, 990, 24, 0, 990, 990},
        CountCase{146, 1024, 2000, 30, 0, 994, 994}, CountCase{150, 1024, 2000, 24, 0, 1000, 1000},
        // Table-page schemes, cap = D - offset - B = 100 at offset 0, 97 at offset 3.
        CountCase{53, 124, 10, 24, 0, 11, 10}, CountCase{72, 124, 10, 24, 0, 10, 10},
        CountCase{53, 124, 100, 24, 0, 101, 100}, CountCase{72, 124, 100, 24, 0, 101, 100},
        CountCase{53, 124, 200, 24, 0, 101, 100}, CountCase{72, 124, 200, 24, 0, 101, 100},
        CountCase{53, 124, 10, 24, 3, 10, 10}, CountCase{72, 124, 10, 24, 3, 10, 10},
        CountCase{53, 124, 200, 24, 3, 97, 97}, CountCase{72, 124, 200, 24, 3, 97, 97},
        // Fixed block 0 and the block-0 map: min(I, D - B).
        CountCase{254, 1024, 2000, 24, 0, 1000, 1000}, CountCase{228, 1024, 990, 24, 0, 990, 990},
        CountCase{247, 1024, 2000, 24, 0, 1000, 1000},
        // Not reduced by B: min(D, I); None_IgnoreBB reads the whole image.
        CountCase{203, 1024, 2000, 24, 0, 1024, 1024},
        CountCase{209, 1024, 2000, 24, 0, 1024, 1024},
        CountCase{209, 1024, 16, 24, 0, 16, 16}, CountCase{273, 1024, 2000, 24, 0, 1024, 2000},
        CountCase{273, 1024, 16, 24, 0, 16, 16}, CountCase{140, 1024, 2000, 24, 0, 1024, 1024}),
    [](const auto& i) {
        const CountCase& c = i.param;
        // Instance names must be unique and made of letters, digits and underscores. D and B are
        // not part of the name, so two rows that differ in those alone would collide.
        return "Id" + std::to_string(c.id) + "_I" + std::to_string(c.img) + "_Off" +
               std::to_string(c.offset);
    });

// ---- range check of the translation ------------------------------------------------------------

struct RangeCase {
    std::uint32_t id;
    // Names the class whose translation throws, which need not be the scheme's own: IDs 315 and
    // 251 report the file of BBMgr_Skip.
    const char* file;  // the source file the throw names, as the host shows it
    std::map<std::string, std::uint32_t> settings = {};
    // Raised to 64 for ID 107, just as ID 39 raises pagesPerBlock to 16; the other rows use the
    // default small page.
    std::uint32_t spareBytes = 16;
    std::uint32_t pagesPerBlock = 2;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << "Id" << c.id; }

class RangeTest : public ::testing::TestWithParam<RangeCase> {};

// DUT 3 (not in the job) has the maximum of 4 bad blocks: logical D - B lands on block D.
TEST_P(RangeTest, BlockPastTheDeviceOnAnInactiveSocketThrows40NamingTheScheme) {
    Geometry g;
    g.blocks = 64;
    g.imageBlocks = 64;
    g.maxBad = 4;
    g.spareBytes = GetParam().spareBytes;
    g.pagesPerBlock = GetParam().pagesPerBlock;
    // Mask 0x07 selects DUTs 0 to 2, leaving DUT 3 out of the job although its bad blocks are
    // still given to power-up.
    SchemeUnit u(GetParam().id, g, GetParam().settings, 0x07);
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {10, 11, 12, 13}}));
    // The four bad blocks 10 to 13 shift everything behind them by four, so logical 59 lands on
    // 63, the last block of the device. This is the largest logical block that still translates on
    // DUT 3.
    EXPECT_EQ(u.translate(59)[3], 63u);
    // Logical 60 would land on 60 + 4 = 64, one past the end. The other sockets have no bad blocks
    // and could take block 60, so the throw shows that the check covers an inactive socket too.
    host::HostThrow t = bench::Caught([&] { u.translate(60); });
    EXPECT_EQ(t.code, 40u);
    EXPECT_TRUE(t.msg.empty()) << t.msg;
    // The message is empty, so the file name is what identifies the scheme in this throw.
    EXPECT_EQ(t.file, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Ids, RangeTest,
                         ::testing::Values(RangeCase{1, "..\\BBMgr_Skip"},
                                           RangeCase{315, "..\\BBMgr_Skip"},
                                           RangeCase{251, "..\\BBMgr_Skip"},
                                           RangeCase{23, "..\\BBMgr_Thales_Nav_Skip"},
                                           RangeCase{98, "..\\BBMgr_Skip_MLC"},
                                           RangeCase{146, "..\\BBMgr_EMP_SDKR2A"},
                                           RangeCase{192, "..\\BBMgr_Skip_Monahans_ECC"},
                                           RangeCase{242, "..\\BBMgr_Skip_With_ReedSolomonECC"},
                                           RangeCase{254, "..\\BBMgr_Skip_with_Check_image_ECC"},
                                           RangeCase{228, "..\\BBMgr_SKIP_OMAP4FX7500"},
                                           RangeCase{107, "..\\BBMgr_Skip_PrivateArea",
                                                     {{"Blocks of Private Area", 60}}, 64},
                                           RangeCase{39, "..\\BBMgr_Skip_PalmOne", {}, 16, 16}),
                         [](const auto& i) { return "Id" + std::to_string(i.param.id); });

// The start-block form of the two classes that offer it: blocks below the start map to
// themselves and bad blocks below it do not count.
TEST(SkipFromStart, MonahansAndReedSolomonTranslateFromTheStartBlock) {
    Geometry g;
    g.blocks = 64;
    g.imageBlocks = 64;
    g.maxBad = 4;
    for (std::uint32_t id : {192u, 242u}) {
        SCOPED_TRACE(id);
        SchemeUnit u(id, g);
        // DUT 0 gets one bad block on each side of start block 3: block 2 must be ignored by the
        // start-block form and block 9 must be skipped.
        ASSERT_FALSE(u.powerUp({{2, 9}}));
        // Translates with start block 3 and returns the answer for DUT 0, the one socket with bad
        // blocks here.
        auto at = [&](std::uint32_t logical) {
            std::uint32_t phys[4] = {};
            if (id == 192)
                static_cast<BBMgr_Skip*>(u.get())->BlockNumTranslate(logical, phys, 3);
            else
                static_cast<BBMgr_Skip_With_ReedSolomonECC*>(u.get())->BlockNumTranslate(logical,
                                                                                         phys, 3);
            return phys[0];
        };
        // Block 2 is bad, but it lies below the start and so maps to itself.
        EXPECT_EQ(at(2), 2u);
        // The start block itself is not shifted. Had bad block 2 been counted, the answer would be
        // 4.
        EXPECT_EQ(at(3), 3u);
        EXPECT_EQ(at(8), 8u);
        // The shift begins at the first bad block at or above the start: 9 is bad, so the answer
        // is 10. Counting block 2 as well would give 11.
        EXPECT_EQ(at(9), 10u);
        EXPECT_EQ(u.translate(2)[0], 3u);  // the two-argument form starts at block 0
    }
}

TEST(SwapBuff, ExchangesEveryWholePairAndLeavesAnOddLastByte) {
    Geometry g;
    g.blocks = 64;
    g.imageBlocks = 64;
    g.maxBad = 4;
    SchemeUnit u(242, g);
    auto* rs = static_cast<BBMgr_Skip_With_ReedSolomonECC*>(u.get());
    // The sixth byte is a guard outside the given length; a swap that paired the odd fifth byte
    // with its neighbour would change it.
    std::uint8_t buf[] = {1, 2, 3, 4, 5, 0xAA};
    // Length 5 holds two whole pairs, (1, 2) and (3, 4), which are exchanged; the 5 has no partner
    // and stays.
    rs->SwapBuff(buf, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 6),
              (std::vector<std::uint8_t>{2, 1, 4, 3, 5, 0xAA}));
    // Swapping the same pairs again restores the original order, and an even length leaves no byte
    // over.
    rs->SwapBuff(buf, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 6),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 0xAA}));
}

}  // namespace
