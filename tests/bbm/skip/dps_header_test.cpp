// The DPS header schemes: "Skip_MX31" (ID 134) and "Skip_MX51" (ID 177) on the bench with four
// sockets, their refusals, ID 177's bad-block list page and mark descriptor, and "Skip with DPS"
// (ID 84) on its own: translation, the page-0 patch and its run rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bbm/codes/Bch.h"
#include "bbm/codes/Hamming.h"
#include "tests/bbm/codes/codes_ref.h"
#include "tests/bbm/skip/dps_support.h"

namespace {

using namespace dpstest;
using bench::BlockList;
using bench::SchemeUnit;

constexpr std::uint32_t kD = 64, kB = 8;
constexpr std::uint32_t kHeaderBlock = kD - 4;
constexpr std::uint32_t kTableBlock = 45;  // StandardRecords' record 5

const bench::SocketLists kBad = {{}, {3}, {7, 50, 62}, {12, 13, 58, 59, 60, 63}};

// The stored code of each sealed unit must be the code of the unit's data as programmed; the
// code bytes are then copied into want, so that want == got checks every other byte.
void CheckSectorCodes(const Bytes& got, Bytes& want, std::uint32_t sectors, bool spareCode) {
    for (std::uint32_t k = 0; k < sectors; ++k) {
        const std::size_t at = std::size_t{k} * 528;
        const int code = codes::make_ecc_512byte(&got[at]);
        EXPECT_EQ(Le32(&got[at + 518]) & 0xFFFFFFu, static_cast<std::uint32_t>(code) & 0xFFFFFFu)
            << "sector " << k;
        std::size_t n = 3;
        if (spareCode) {
            const int spare = codes::make_ecc_3byte(&got[at + 512]);
            EXPECT_EQ(got[at + 521] | (got[at + 522] << 8), spare) << "sector " << k;
            n = 5;
        }
        std::copy_n(&got[at + 518], n, &want[at + 518]);
    }
}

void CheckChunkCode(const std::uint8_t* got, std::uint8_t* want) {
    Bytes code(14);
    codes::BchEncoder::NarrowSense(13, 0x201B, 8)
        .Encode(got, 524, codes::kInvertedLe16Words, code.data(), code.size());
    EXPECT_EQ(Bytes(got + 524, got + 538), code);
    std::copy_n(got + 524, 14, want + 524);
}

std::vector<std::uint32_t> TopGood(const BlockList& bad) {
    std::vector<std::uint32_t> top;
    for (std::uint32_t b = kD; b-- > 0 && top.size() < 4;)
        if (std::find(bad.begin(), bad.end(), b) == bad.end()) top.push_back(b);
    return top;
}

// ---- IDs 134 and 177 on the bench ---------------------------------------------------------------

struct HeaderCase {
    std::uint32_t id;
    bench::Geometry geometry;
    std::uint32_t shift;
    bool bootFields;
    std::uint32_t lastProgrammed;  // highest logical block below the header blocks programmed
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << "Id" << c.id; }

class DpsHeaderJob : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DpsHeaderJob, EachSocketsTopFourGoodBlocksCarryItsOwnRewrittenCopy) {
    const HeaderCase& c = GetParam();
    const bench::Geometry& g = c.geometry;
    const std::vector<Record> recs = StandardRecords();
    Bytes img = HeaderImage(g, kHeaderBlock, c.shift, recs);
    std::memcpy(&img[std::size_t{kTableBlock} * g.blockBytes()], "BADT", 4);
    // A sector without fields, all zero: its codes are known (134's 2112-byte pages only).
    const std::size_t zeroSector = std::size_t{kHeaderBlock} * g.blockBytes() + 1056;
    if (c.id == 134) std::fill_n(&img[zeroSector], 528, 0x00);

    bench::SchemeJob job;
    job.schemeId = c.id;
    job.geometry = g;
    job.bad = kBad;
    job.image = host::Image::fromBytes(img);
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), kD);
    EXPECT_EQ(b.scheme()->NumBlocksReadGet(), kD);

    const std::uint32_t pages = g.pagesPerBlock;
    const std::size_t pageBytes = g.pageBytes();
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const BlockList& bad = kBad[dut];
        const std::vector<std::uint32_t> skip = bench::GoodBlocks(bad, kD - kB);

        // The expected copy: the image's header area with the socket's fields.
        Bytes want(img.begin() + static_cast<long>(std::size_t{kHeaderBlock} * g.blockBytes()),
                   img.begin() + static_cast<long>(std::size_t{kHeaderBlock + 1} * g.blockBytes()));
        PutLe32(&want[52], skip[kD - kB - 4]);
        PutLe32(&want[68], static_cast<std::uint32_t>(bad.size()));
        for (std::uint32_t j = 0; j < 16; ++j)
            if (recs[j].tag != 255 && recs[j].block != 0xFFFFFFFFu)
                PutLe32(&want[At(c.shift, RecordBlock(j))], skip[recs[j].block]);
        if (c.bootFields) {
            PutLe32(&want[40], 0xCB000002u);
            PutLe32(&want[56], 1);
            PutLe32(&want[60], 1);
        }
        for (std::uint32_t phys : TopGood(bad)) {
            SCOPED_TRACE("block " + std::to_string(phys));
            Bytes got;
            for (std::uint32_t p = 0; p < pages; ++p) {
                const Bytes page = b.page(dut, phys, p);
                got.insert(got.end(), page.begin(), page.end());
            }
            Bytes w = want;
            if (c.id == 134) {
                CheckSectorCodes(got, w, 12, true);
                EXPECT_EQ(coderef::ToHex(&got[1056 + 518], 5), "FF FF FF FF 03");
            } else {
                CheckChunkCode(&got[0], &w[0]);
                CheckChunkCode(&got[538], &w[538]);
            }
            EXPECT_TRUE(got == w) << "copy differs";
            EXPECT_EQ(got.size(), pages * pageBytes);
        }

        // Below the reserve the skip map; the reserve and the rest of the top erased.
        std::vector<std::uint32_t> placed(skip.begin(), skip.begin() + c.lastProgrammed + 1);
        std::vector<int> expected = bench::ExpectedContents(kD, bad, placed);
        for (std::uint32_t phys : TopGood(bad)) expected[phys] = bench::kOther;
        if (c.id == 177 && !bad.empty()) expected[skip[kTableBlock]] = bench::kOther;
        EXPECT_EQ(b.contents(dut), expected);
        const std::vector<std::uint32_t> map = b.map(dut);
        for (std::uint32_t k = 0; k < kD - kB; ++k) EXPECT_EQ(map[k], skip[k]) << k;
        for (std::uint32_t k = kD - kB; k < kD - 4; ++k) EXPECT_EQ(map[k], 0xFFFFFFFFu) << k;
        const std::vector<std::uint32_t> top = TopGood(bad);
        for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(map[kD - 1 - k], top[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, DpsHeaderJob,
                         ::testing::Values(HeaderCase{134, Geometry2112(), 16, false, kD - kB - 5},
                                           HeaderCase{177, Geometry4320(), 26, true, kD - kB - 4}),
                         [](const auto& i) { return "Id" + std::to_string(i.param.id); });


// ---- program list ---------------------------------------------------------------------------

// 134 programs below D - B - 4 and the header blocks only; 177 disables only the blocks strictly
// between D - B - 4 and D - 4 and leaves those two as the host has them.
TEST(DpsProgramList, TheReserveIsLeftOutAndTheEdgesFollowEachScheme) {
    struct Case {
        std::uint32_t id;
        std::vector<std::uint32_t> disabled;  // after Initialize, the host's list all enabled
        std::vector<std::uint32_t> disabledAfterHostOff;  // host cleared 52 and 60, Initialize again
    };
    const Case cases[] = {{134, {52, 53, 54, 55, 56, 57, 58, 59}, {52, 53, 54, 55, 56, 57, 58, 59}},
                          {177, {53, 54, 55, 56, 57, 58, 59}, {52, 53, 54, 55, 56, 57, 58, 59, 60}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const bench::Geometry g = c.id == 177 ? Geometry4320() : Geometry2112();
        SchemeUnit u(c.id, g, {}, 0x0F, {},
                     WithImage(HeaderImage(g, kHeaderBlock, c.id == 177 ? 26 : 16, StandardRecords())));
        auto disabled = [&] {
            std::vector<std::uint32_t> off;
            for (std::uint32_t blk = 0; blk < kD; ++blk)
                if (!u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, blk)) off.push_back(blk);
            return off;
        };
        EXPECT_EQ(disabled(), c.disabled);
        u.host().BlockEnableSet(BLOCK_LIST_PROGRAM, kD - kB - 4, false);
        u.host().BlockEnableSet(BLOCK_LIST_PROGRAM, kD - 4, false);
        u->Initialize();
        EXPECT_EQ(disabled(), c.disabledAfterHostOff);
    }
}

// ---- refusals ------------------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::uint32_t id;
    std::uint32_t code;
    const char* msgPart;  // "" = no message
    const char* eventLine = nullptr;
    std::function<void(bench::SchemeJob&)> edit = {};
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

bench::SchemeJob HeaderJob(std::uint32_t id, std::vector<Record> recs = StandardRecords(),
                           std::uint32_t sig = 0x400DB1B1u) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.geometry = id == 177 ? Geometry4320() : Geometry2112();
    job.image = host::Image::fromBytes(
        HeaderImage(job.geometry, kHeaderBlock, id == 177 ? 26 : 16, recs, 10, sig));
    return job;
}

std::vector<Record> RecordBeyondDevice() {
    std::vector<Record> r = StandardRecords();
    r[3] = {1, kD};
    return r;
}

class DpsRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DpsRefusal, InitializeEndsWithTheSchemesError) {
    const RefusalCase& c = GetParam();
    bench::SchemeJob job = HeaderJob(c.id);
    if (c.edit) c.edit(job);
    bench::SchemeBench b(job);
    const host::OpResult r = b.initialize();
    ASSERT_TRUE(r.threw) << r;
    EXPECT_EQ(r.rc, c.code);
    EXPECT_EQ(r.thrown.file, c.id == 177 ? "..\\BBMgr_Skip_MX51" : "..\\BBMgr_Skip_MX31");
    if (*c.msgPart == '\0') EXPECT_EQ(r.thrown.msg, "");
    else EXPECT_NE(r.thrown.msg.find(c.msgPart), std::string::npos) << r.thrown.msg;
    if (c.eventLine != nullptr) {
        EXPECT_TRUE(b.eventLogContains(c.eventLine));
    }
}

void SetWorkArea(bench::SchemeJob& job, std::uint32_t bytes) {
    job.tweak = [bytes](host::HarnessConfig& cfg) { cfg.host.workspaceBytes = bytes; };
}

const RefusalCase kRefusals[] = {
    {"Mx31WrongSignature", 134, 40, "", nullptr,
     [](bench::SchemeJob& j) { j = HeaderJob(134, StandardRecords(), 0x400DB1B0u); }},
    {"Mx51WrongSignature", 177, 40, "", "Wrong DPS Signature in data file",
     [](bench::SchemeJob& j) { j = HeaderJob(177, StandardRecords(), 0x410DB1B1u); }},
    {"Mx31SmallWorkArea", 134, 545, "Work area", nullptr,
     [](bench::SchemeJob& j) { SetWorkArea(j, 5 * 16896 - 1); }},
    {"Mx51SmallWorkArea", 177, 545, "Work area", nullptr,
     [](bench::SchemeJob& j) { SetWorkArea(j, 5 * 17280 - 1); }},
    {"Mx31RecordBeyondDevice", 134, 553, "record 3", nullptr,
     [](bench::SchemeJob& j) { j = HeaderJob(134, RecordBeyondDevice()); }},
    {"Mx51RecordBeyondDevice", 177, 553, "record 3", nullptr,
     [](bench::SchemeJob& j) { j = HeaderJob(177, RecordBeyondDevice()); }},
    {"Mx31ShortImageRead", 134, 553, "not in the image", nullptr,
     [](bench::SchemeJob& j) {
         j.tweak = [](host::HarnessConfig& cfg) { cfg.host.imageShortCalls = {{1, 16895}}; };
     }},
    {"Mx31MarkOffsetOnAnotherPageSize", 134, 553, "Invalid setting for \"BB Marker Offset\"",
     nullptr,
     [](bench::SchemeJob& j) {
         j.geometry.mainBytes = 4096;
         j.settings["Bad Block Marker Offset"] = 1;
     }},
    {"Mx51MarkOffsetOnAnotherPageSize", 177, 553, "Invalid setting for \"BB Marker Offset\"",
     nullptr,
     [](bench::SchemeJob& j) {
         j.geometry.mainBytes = 2048;
         j.settings["Bad Block Marker Offset"] = 2;
     }},
    // Records and codes would run past a copy of eight small pages.
    {"Mx31SmallPage", 134, 553, "does not fit the page layout", nullptr,
     [](bench::SchemeJob& j) {
         j.geometry.mainBytes = 512;
         j.geometry.spareBytes = 16;
         j.image = host::Image::fromBytes(HeaderImage(j.geometry, kHeaderBlock, 16, StandardRecords()));
     }},
    // No room below the reserve for the header blocks and their walk.
    {"Mx31ReserveFillsTheDevice", 134, 553, "Device too small", nullptr,
     [](bench::SchemeJob& j) { j.geometry.maxBad = kD - 3; }},
    {"Mx51OtherPageLayout", 177, 40, "", nullptr,
     [](bench::SchemeJob& j) { j.geometry.spareBytes = 128; }},
    {"Mx51MarkAtTheEndCode", 177, 553, "Invalid setting for \"BB Marker Offset\"", nullptr,
     [](bench::SchemeJob& j) {
         j.settings["Special BB Mark Valid"] = 1;
         j.settings["Bad Block Marker Offset"] = 199;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, DpsRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DpsMarkOffset, TheSettingPicksTheSchemesMarkOffset) {
    struct Case {
        std::uint32_t id, setting, offset;
    };
    const Case cases[] = {{134, 1, 48}, {134, 2, 0}, {177, 0, 0},
                          {177, 2, 96}, {177, 3, 183}, {177, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.setting));
        const bench::Geometry g = c.id == 177 ? Geometry4320() : Geometry2112();
        SchemeUnit u(c.id, g, {{"Bad Block Marker Offset", c.setting}}, 0x0F, {},
                     WithImage(HeaderImage(g, kHeaderBlock, c.id == 177 ? 26 : 16, StandardRecords())));
        EXPECT_EQ(u->GetBadBlockMarkOffset(), c.offset);
    }
}

// A descriptor or page buffer the host cannot give ends Initialize with the scheme's own error;
// a block map refused ends it with 545.
TEST(Mx51Memory, RefusedBuffersEndInitializeWithTheirCodes) {
    struct Case {
        std::uint32_t bytes;  // the allocation refused
        std::uint32_t code;
        const char* msg;
    };
    const Case cases[] = {{2 * 200, 553, "No Enough memory allocated\n"},
                          {4320, 553, "No Enough memory allocated\n"},
                          {4 * kD, 545, "No memory for the DPS block maps"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::uint32_t call = 0;
        {
            bench::SchemeBench b(HeaderJob(177));
            ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
            for (const host::Allocation& a : b.harness().host().leaks())
                if (a.bytes == c.bytes && call == 0) call = a.call;
        }
        ASSERT_NE(call, 0u);
        bench::SchemeJob job = HeaderJob(177);
        job.tweak = [call](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {call}; };
        bench::SchemeBench b(job);
        const host::OpResult r = b.initialize();
        ASSERT_TRUE(r.threw) << r;
        EXPECT_EQ(r.rc, c.code);
        EXPECT_EQ(r.thrown.msg, c.msg);
    }
}

// ---- ID 177: the bad-block list page and the mark descriptor ------------------------------------

Bytes ListImage(const std::vector<Record>& recs = StandardRecords()) {
    Bytes img = HeaderImage(Geometry4320(), kHeaderBlock, 26, recs);
    std::memcpy(&img[std::size_t{kTableBlock} * Geometry4320().blockBytes()], "BADT", 4);
    return img;
}

Bytes ImagePage(const Bytes& img, std::uint32_t block) {
    const std::size_t at = std::size_t{block} * Geometry4320().blockBytes();
    return Bytes(img.begin() + static_cast<long>(at), img.begin() + static_cast<long>(at + 4320));
}

// What a socket with these bad blocks gets: count, the list as far as it fits below 524, the
// image's bytes up to 523 and the chunk's code.
Bytes ListPage(Bytes page, const BlockList& bad) {
    PutLe32(&page[4], static_cast<std::uint32_t>(bad.size()));
    for (std::size_t i = 0; i < bad.size() && 8 + 4 * (i + 1) <= 524; ++i)
        PutLe32(&page[8 + 4 * i], bad[i]);
    codes::BchEncoder::NarrowSense(13, 0x201B, 8)
        .Encode(page.data(), 524, codes::kInvertedLe16Words, &page[524], 14);
    return page;
}

TEST(Mx51ListPage, SocketsWithBadBlocksGetTheirListAndTheOthersTheImagePage) {
    bench::Geometry g = Geometry4320();
    g.blocks = 512;
    g.imageBlocks = 512;
    g.maxBad = 140;
    Bytes img = HeaderImage(g, g.blocks - 4, 26, StandardRecords());
    std::memcpy(&img[std::size_t{kTableBlock} * g.blockBytes()], "BADT", 4);
    BlockList many;
    for (std::uint32_t b = 100; b < 100 + 135; ++b) many.push_back(b);
    const bench::SocketLists bad = {{}, {3, 70}, many, {9}};
    SchemeUnit u(177, g, {}, 0x0F, {}, WithImage(img));
    ASSERT_FALSE(u.powerUp(bad));
    const SchemeUnit::PageData pd = u.pageData(kTableBlock, 0);
    EXPECT_EQ(pd.mode, BadBlockMgr::DATA_PER_DUT);
    const std::size_t at = std::size_t{kTableBlock} * g.blockBytes();
    const Bytes image(img.begin() + static_cast<long>(at), img.begin() + static_cast<long>(at + 4320));
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        ASSERT_TRUE(pd.present[dut]);
        EXPECT_TRUE(pd.bytes[dut] == (bad[dut].empty() ? image : ListPage(image, bad[dut])));
    }
    // 129 of the 135 fit: the last at bytes 520..523, right before the code.
    EXPECT_EQ(Le32(&pd.bytes[2][8 + 4 * 128]), 228u);
    EXPECT_EQ(Le32(&pd.bytes[2][4]), 135u);
    // Page 1 of the table block is the image's.
    EXPECT_EQ(u.pageData(kTableBlock, 1).mode, BadBlockMgr::DATA_COMMON);
}

TEST(Mx51ListPage, AWrongSignatureReportsPerByteAndWithholdsOnlyThatSocketsPage) {
    Bytes img = ListImage();
    std::memcpy(&img[std::size_t{kTableBlock} * Geometry4320().blockBytes()], "BxDx", 4);
    const bench::SocketLists bad = {{}, {3}, {7}, {12, 13}};
    // DUT 1 goes on, DUT 2 is reported but the host goes on too.
    SchemeUnit u(177, Geometry4320(), {}, 0x0F, {}, WithImage(img));
    ASSERT_FALSE(u.powerUp(bad));
    const SchemeUnit::PageData pd = u.pageData(kTableBlock, 0);
    EXPECT_EQ(pd.mode, BadBlockMgr::DATA_PER_DUT);
    // Every socket with bad blocks reads the same wrong bytes: two reports each.
    std::vector<std::pair<std::uint8_t, std::uint16_t>> reports;
    for (const host::FailReport& f : u.failReports()) {
        EXPECT_EQ(f.op, AlgorithmTypes::READ);
        EXPECT_EQ(f.address, 0u);
        reports.push_back({f.mask, f.value});
    }
    EXPECT_EQ(reports, (std::vector<std::pair<std::uint8_t, std::uint16_t>>{
                           {0x02, 1}, {0x02, 1}, {0x04, 1}, {0x04, 1}, {0x08, 1}, {0x08, 1}}));
    std::size_t lines = 0;
    for (const std::string& l : u.eventLog())
        if (l == "BBT Signature is not correct in SKT3") ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_TRUE(pd.present[0]);
    for (unsigned dut = 1; dut < 4; ++dut) EXPECT_FALSE(pd.present[dut]) << dut;
}

// Only the sockets with bad blocks read the signature: one failing socket gets no page, every
// other socket the page it would get without the failure.
TEST(Mx51ListPage, OneFailingSocketLeavesTheOthersTheirPages) {
    Bytes img = ListImage();
    img[std::size_t{kTableBlock} * Geometry4320().blockBytes() + 1] = 'a';
    SchemeUnit u(177, Geometry4320(), {}, 0x0F, {}, WithImage(img));
    ASSERT_FALSE(u.powerUp({{}, {}, {7, 30}, {}}));
    const SchemeUnit::PageData pd = u.pageData(kTableBlock, 0);
    const Bytes image = ImagePage(img, kTableBlock);
    for (unsigned dut : {0u, 1u, 3u}) {
        ASSERT_TRUE(pd.present[dut]) << dut;
        EXPECT_TRUE(pd.bytes[dut] == image) << dut;
    }
    EXPECT_FALSE(pd.present[2]);
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x04);
    EXPECT_EQ(std::count(u.eventLog().begin(), u.eventLog().end(),
                         std::string("BBT Signature is not correct in SKT2")),
              1);
}

TEST(Mx51ListPage, AHostAnswerOfZeroEndsTheCallWith553AndTheLine) {
    Bytes img = ListImage();
    img[std::size_t{kTableBlock} * Geometry4320().blockBytes() + 2] = 'X';
    SchemeUnit u(177, Geometry4320(), {}, 0x0F, {host::FailRule::answerAt(1, false)},
                 WithImage(img));
    ASSERT_FALSE(u.powerUp({{}, {}, {7}, {}}));
    const host::HostThrow t = bench::Caught([&] { u.pageData(kTableBlock, 0); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "BBT Signature is not correct in SKT2");
    EXPECT_EQ(u.failReports().size(), 1u);
}

TEST(Mx51ListPage, WithoutATableRecordNoPageIsBuiltAndALineIsPosted) {
    std::vector<Record> recs = StandardRecords();
    for (Record& r : recs) r.block = r.block == 0 ? 0xFFFFFFFFu : r.block;
    Bytes img = ListImage(recs);
    SchemeUnit u(177, Geometry4320(), {}, 0x0F, {}, WithImage(img));
    bool posted = false;
    for (const std::string& l : u.eventLog()) posted |= l.find("No BADT block") != std::string::npos;
    EXPECT_TRUE(posted);
    ASSERT_FALSE(u.powerUp({{}, {3}, {}, {}}));
    for (std::uint32_t blk : {0u, kTableBlock}) EXPECT_EQ(u.pageData(blk, 0).mode, BadBlockMgr::DATA_COMMON);
}

TEST(Mx51Mark, DescriptorCodesTheFirstSpareWordAndTheSettingsOffsetWhenValid) {
    struct Case {
        std::uint8_t width;
        std::uint32_t valid, offset;
        std::vector<std::pair<std::uint32_t, std::uint16_t>> codes;  // besides 199 = 15
    };
    const Case cases[] = {{8, 0, 5, {{0, 3}}},
                          {8, 1, 5, {{0, 3}, {5, 3}}},
                          {8, 1, 198, {{0, 3}, {198, 3}}},
                          {16, 1, 7, {{0, 1}, {7, 1}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.offset));
        bench::Geometry g = Geometry4320();
        g.busWidth = c.width;
        if (c.width == 16) {
            g.mainBytes = 2048;
            g.spareBytes = 112;
        }
        // The page check looks at bytes: a 16-bit device has 4096 + 224 bytes too.
        const Bytes img = HeaderImage(g, kHeaderBlock, 26, StandardRecords());
        SchemeUnit u(177, g, {{"Special BB Mark Valid", c.valid}, {"Bad Block Marker Offset", c.offset}},
                     0x0F, {}, WithImage(img));
        ASSERT_TRUE(u->HasSpecialBBmark());
        const std::uint16_t* d = u->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        std::vector<std::uint16_t> want(200, 0);
        for (const auto& [at, code] : c.codes) want[at] = code;
        want[199] = 15;
        EXPECT_EQ(std::vector<std::uint16_t>(d, d + 200), want);
    }
}

}  // namespace
