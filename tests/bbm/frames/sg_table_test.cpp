// The first-generation SG table schemes (IDs 227 and 244) on the scheme object alone.
#include <gtest/gtest.h>

#include "bbm/frames/BBMgr_SG_Table.h"
#include "tests/bbm/skip/sg_support.h"

using bench::Caught;
using bench::SchemeUnit;
using sgtest::AllAre;
using sgtest::LE32;
using sgtest::Partitions;
using sgtest::TableGeometry;

namespace {

// DUT 0 clean, DUT 1 last block bad, DUT 2 two blocks low and the last two bad, DUT 3 one.
const bench::SocketLists kBad = sgtest::Bad({}, {63}, {5, 6, 62, 63}, {17});

std::map<std::string, std::uint32_t> Ecc(std::uint32_t v) { return {{"Hardware ECC", v}}; }

TEST(SgTable, RegistrationsNameTheirFilesAndClasses) {
    struct Case {
        std::uint32_t id;
        const char* name;
        const char* file;
    } cases[] = {
        {227, "Skip_SG_BBT", "..\\BBMgr_Skip_SG_BBT"},
        {244, "Skip_SG_BBT_MPF", "..\\BBMgr_Skip_SG_BBT_MPF"},
        {272, "Skip SG BBT MPF V2", "..\\BBMgr_Skip_SG_BBT_MPF_V2"},
        {303, "Skip SG BBT MPF V2 2PBBT", "..\\BBMgr_Skip_SG_BBT_MPF_V2_2PBBT"},
        {309, "Skip SG BBT MPF BCH4", "..\\BBMgr_Skip_SG_BBT_MPF_BCH4"},
        {314, "Skip SG BBT MPF BCH8", "..\\BBMgr_Skip_SG_BBT_MPF_BCH8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(bench::Registered(c.id, c.name, c.file));
    }
}

TEST(SgTable, DestructorsNameTheirClassAndReturnTheMaps) {
    struct Case {
        std::uint32_t id;
        const char* line;
    } cases[] = {
        {227, "BBMgr_SG_BBT: dtor\n"},
        {244, "BBMgr_SG_BBT_MPF: dtor\n"},
        {272, "BBMgr_Skip_SG_BBT_MPF_V2: dtor\n"},
        {303, "BBMgr_Skip_SG_BBT_MPF_V2_2PBBT: dtor\n"},
        {309, "BBMgr_Skip_SG_BBT_MPF_BCH4: dtor\n"},
        {314, "BBMgr_Skip_SG_BBT_MPF_BCH8: dtor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto settings = Partitions({{0, 31, 20}});
        settings["Hardware ECC"] = 0;
        SchemeUnit u(c.id, TableGeometry(), settings);
        const std::uint64_t live = u.host().heapLiveBytes();
        BadBlockMgr* m = sgtest::Build(u, c.id, TableGeometry());
        ASSERT_NE(m, nullptr);
        m->Initialize();
        EXPECT_GT(u.host().heapLiveBytes(), live);
        BadBlockMgr::DeleteObj(m);
        EXPECT_EQ(u.host().heapLiveBytes(), live);
        EXPECT_TRUE(u.harness().debugContains(c.line));
    }
}

TEST(SgTable, GeometryOtherThan2048WordsIsRefusedAndMarkMovesTo48) {
    struct Case {
        std::uint32_t id;
        std::uint16_t line;  // 0: constructed
        const char* file;
    } cases[] = {
        {227, 174, "..\\BBMgr_Skip_SG_BBT"},
        {244, 183, "..\\BBMgr_Skip_SG_BBT_MPF"},
        {272, 517, "..\\BBMgr_Skip_SG_BBT_MPF_V2"},
        {303, 516, "..\\BBMgr_Skip_SG_BBT_MPF_V2_2PBBT"},
        {309, 521, "..\\BBMgr_Skip_SG_BBT_MPF_BCH4"},
        {314, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        bench::Geometry small = TableGeometry();
        small.mainBytes = 512;
        small.spareBytes = 16;
        auto settings = Partitions({{0, 31, 20}});
        settings["Hardware ECC"] = 0;
        const host::HostThrow t = Caught([&] { SchemeUnit u(c.id, small, settings); });
        if (c.line == 0) {
            EXPECT_EQ(t.code, 0u) << t.msg;
            SchemeUnit u(c.id, TableGeometry(), settings);
            EXPECT_EQ(u->GetBadBlockMarkOffset(), 0u);
            continue;
        }
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Not supported NAND GEOMETRY ");
        EXPECT_EQ(t.line, c.line);
        EXPECT_EQ(t.file, c.file);
        SchemeUnit u(c.id, TableGeometry(), settings);
        EXPECT_EQ(u->GetBadBlockMarkOffset(), 48u);
    }
}

TEST(SgTable, NandEcc1CodeOfKnownChunks) {
    struct Case {
        unsigned byte;
        std::uint8_t value;
        std::uint8_t fill;
        std::uint16_t code;
    } cases[] = {
        {0, 0x01, 0x00, 0xB000},  // address 0: only the "bit clear" parities and bit 15
        {255, 0x80, 0x00, 0x07FF},  // address 2047: every address bit
        {1, 0x02, 0x00, 0x2009},  // address 9
        {0, 0xFF, 0xFF, 0x0000},  // all ones: every parity even
        {0, 0x00, 0x00, 0x0000},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> chunk(256, c.fill);
        chunk[c.byte] = c.value;
        std::uint16_t code = 0xAAAA;
        BBMgr_SG_Table::NAND_m_Ecc1Calculate(chunk.data(), &code, 256);
        EXPECT_EQ(code, c.code) << "byte " << c.byte;
    }
    // Two chunks in one call give one code each.
    std::vector<std::uint8_t> two(512, 0x00);
    two[256] = 0x01;
    std::uint16_t codes[2] = {};
    BBMgr_SG_Table::NAND_m_Ecc1Calculate(two.data(), codes, 512);
    EXPECT_EQ(codes[0], 0x0000);
    EXPECT_EQ(codes[1], 0xB000);
}

// The two copies of each socket are byte-exact: header, map, parity in spare bytes 0-15.
TEST(SgTable, Id227WritesBothCopiesOnEachSocketsTopGoodBlocks) {
    SchemeUnit u(227, TableGeometry(), Ecc(0));
    EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(), "ECC config for BBT 0 \n"),
              u.eventLog().end());
    ASSERT_FALSE(u.powerUp(kBad));

    // Logical 63 (BBT0) and 62 (BBT1) on the highest and second-highest good blocks.
    const std::array<std::uint32_t, 4> bbt0 = {63, 62, 61, 63}, bbt1 = {62, 61, 60, 62};
    EXPECT_EQ(u.translate(63), bbt0);
    EXPECT_EQ(u.translate(62), bbt1);

    const std::uint32_t counts[4] = {0, 1, 4, 1};
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        const std::uint32_t blk = 63 - copy;
        const auto header = u.pageData(blk, 0);
        const auto map = u.pageData(blk, 1);
        ASSERT_EQ(header.mode, BadBlockMgr::DATA_PER_DUT);
        ASSERT_EQ(map.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned s = 0; s < 4; ++s) {
            SCOPED_TRACE(testing::Message() << "copy " << copy << " DUT " << s);
            const std::vector<std::uint8_t>& h = header.bytes[s];
            ASSERT_EQ(h.size(), 2112u);
            const std::vector<std::uint8_t> head(h.begin(), h.begin() + 31);
            std::vector<std::uint8_t> want(31, 0x00);
            want[0] = 'B', want[1] = 'B', want[2] = 'T';
            want[8] = static_cast<std::uint8_t>(copy);
            want[13] = 0x02;
            want[16] = static_cast<std::uint8_t>(counts[s]);
            EXPECT_EQ(head, want);
            EXPECT_TRUE(AllAre(h, 31, 2048, 0xFF));
            EXPECT_TRUE(AllAre(h, 2048 + 16, 2112, 0xFF));
            for (unsigned l = 0; l < 8; ++l) {
                const std::uint16_t code = sgtest::ParityByDefinition(&h[256 * l]);
                EXPECT_EQ(h[2048 + 2 * l], code & 0xFF) << "chunk " << l;
                EXPECT_EQ(h[2049 + 2 * l], code >> 8) << "chunk " << l;
            }
            const std::vector<std::uint8_t>& m = map.bytes[s];
            EXPECT_TRUE(AllAre(m, 16, 2048, 0xFF));
            EXPECT_TRUE(AllAre(m, 2048 + 2, 2048 + 16, 0x00));  // chunks 1-7 all FF: code 0000
            EXPECT_TRUE(AllAre(m, 2048 + 16, 2112, 0xFF));
        }
        // Map bytes: DUT 1 block 63; DUT 2 blocks 5, 6 (byte 1 = 0xC3) and 62, 63 (byte 15 =
        // 0x0F); DUT 3 block 17 (byte 4 = 0xF3).
        EXPECT_TRUE(AllAre(map.bytes[0], 0, 16, 0xFF));
        EXPECT_EQ(map.bytes[1][15], 0x3F);
        EXPECT_EQ(map.bytes[2][1], 0xC3);
        EXPECT_EQ(map.bytes[2][15], 0x0F);
        EXPECT_EQ(map.bytes[3][4], 0xF3);
        for (unsigned s = 0; s < 4; ++s) {
            const std::uint16_t code = sgtest::ParityByDefinition(map.bytes[s].data());
            EXPECT_EQ(map.bytes[s][2048], code & 0xFF);
            EXPECT_EQ(map.bytes[s][2049], code >> 8);
        }
        EXPECT_EQ(map.bytes[0][2048], 0x00);
        EXPECT_EQ(map.bytes[0][2049], 0x00);
    }
    // Pages 2 and up of the table blocks are image pages.
    EXPECT_EQ(u.pageData(63, 2).mode, BadBlockMgr::DATA_COMMON);
}

void ExpectSpareErasedOnTablePages(SchemeUnit& u) {
    for (std::uint32_t blk : {63u, 62u})
        for (std::uint32_t page : {0u, 1u})
            for (unsigned s = 0; s < 4; ++s) {
                const auto d = u.pageData(blk, page);
                ASSERT_TRUE(d.present[s]) << blk << "/" << page << " DUT " << s;
                if (page == 0) {
                    EXPECT_EQ(d.bytes[s][0], 'B');  // a header page, not the image
                }
                EXPECT_TRUE(AllAre(d.bytes[s], 2048, 2112, 0xFF))
                    << blk << "/" << page << " DUT " << s;
            }
}

TEST(SgTable, Id227HardwareEccLeavesTheSpareErased) {
    SchemeUnit u(227, TableGeometry(), Ecc(1));
    ASSERT_FALSE(u.powerUp(kBad));
    ExpectSpareErasedOnTablePages(u);
}

TEST(SgTable, Id227SkipsOverTheDeviceAndLeavesTheReserveUnmapped) {
    SchemeUnit u(227, TableGeometry(), Ecc(0));
    ASSERT_FALSE(u.powerUp(kBad));
    EXPECT_EQ(u->NumBlocksProgGet(), 64u);
    const std::array<std::uint32_t, 4> l5 = {5, 5, 7, 5}, l17 = {17, 17, 19, 18};
    EXPECT_EQ(u.translate(5), l5);
    EXPECT_EQ(u.translate(17), l17);
    // Logical 56 .. 61 have no block (64 - 8 image blocks): no socket programs them.
    const std::array<std::uint32_t, 4> none = {~0u, ~0u, ~0u, ~0u};
    EXPECT_EQ(u.translate(56), none);
    const auto d = u.pageData(56, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    for (unsigned s = 0; s < 4; ++s) EXPECT_FALSE(d.present[s]);
}

// ---- ID 244: partitions --------------------------------------------------------------------

std::map<std::string, std::uint32_t> TwoPartitions() {
    // P1 blocks 0-19 for 16 image blocks, P2 blocks 20-39 for 18.
    auto s = Partitions({{0, 19, 16}, {20, 39, 18}});
    s["Hardware ECC"] = 0;
    return s;
}

TEST(SgTable, Id244MapsInsidePartitionsAndFailsOnlyTheOverflowingSocket) {
    SchemeUnit u(244, TableGeometry(), TwoPartitions());
    // DUT 1: one bad block in P1; DUT 2: three in P2 (2 spare blocks only); DUT 3: P1's last.
    const bench::SocketLists bad = sgtest::Bad({}, {3}, {21, 22, 23}, {19});
    ASSERT_FALSE(u.powerUp(bad));

    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(u.failReports()[0].mask, 0x04);
    EXPECT_EQ(u.failReports()[0].address, 0u);
    EXPECT_EQ(u.failReports()[0].value, 1u);
    EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(),
                        "Not enough blocks in partition 1 on DUT2 \n"),
              u.eventLog().end());

    const std::uint32_t N = ~0u;
    struct Case {
        std::uint32_t logical;
        std::array<std::uint32_t, 4> phys;
    } cases[] = {
        {0, {0, 0, 0, 0}},       {3, {3, 4, 3, 3}},       {18, {18, 19, 18, 18}},
        {19, {19, N, 19, N}},    {20, {20, 20, 20, 20}},  {21, {21, 21, 24, 21}},
        {36, {36, 36, 39, 36}},  {37, {37, 37, N, 37}},   {39, {39, 39, N, 39}},
        {40, {N, N, N, N}},      {63, {63, 63, 63, 63}},  {62, {62, 62, 62, 62}},
    };
    for (const Case& c : cases) EXPECT_EQ(u.translate(c.logical), c.phys) << c.logical;
}

TEST(SgTable, Id244HardwareEccLeavesTheSpareErased) {
    auto settings = TwoPartitions();
    settings["Hardware ECC"] = 1;
    SchemeUnit u(244, TableGeometry(), settings);
    ASSERT_FALSE(u.powerUp(sgtest::Bad({}, {3}, {21}, {19})));
    ExpectSpareErasedOnTablePages(u);
}

TEST(SgTable, Id244ProgramsOnlyPartitionDataAndTheTableBlocks) {
    SchemeUnit u(244, TableGeometry(), TwoPartitions());
    for (std::uint32_t b = 0; b < 64; ++b) {
        const bool want = b < 16 || (b >= 20 && b < 38) || b >= 62;
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), want) << b;
    }
}

// Initialize again on a built unit with other settings.
host::HostThrow ReInitialize(SchemeUnit& u, std::map<std::string, std::uint32_t> settings) {
    settings["Bad block handling type"] = u.host().config().values["Bad block handling type"];
    u.host().config().values = settings;
    return Caught([&] { u->Initialize(); });
}

TEST(SgTable, Id244PartitionSettingChecks) {
    struct Case {
        const char* what;
        std::vector<sgtest::Part> parts;
        std::uint16_t line;
        const char* msg;
    } cases[] = {
        {"end past device", {{0, 65, 10}}, 425, "Partition End Address exceeds device size."},
        {"start past device", {{65, 63, 1}}, 448, "Partition Start Address is invalid value."},
        {"negative start", {{0xFFFFFFFEu, 10, 1}}, 448, "Partition Start Address is invalid value."},
        {"length past device", {{10, 63, 55}}, 450, "Partition Length is invalid value."},
    };
    SchemeUnit u(244, TableGeometry(), TwoPartitions());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = Partitions(c.parts);
        s["Hardware ECC"] = 0;
        const host::HostThrow t = ReInitialize(u, s);
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.line, c.line);
        EXPECT_EQ(t.msg, c.msg);
        EXPECT_EQ(t.file, "..\\BBMgr_Skip_SG_BBT_MPF");
    }
    auto s = TwoPartitions();
    s.erase("QMP Partition 3 Attribute");
    const host::HostThrow t = ReInitialize(u, s);
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "Missing parameter: QMP Partition 3 Attribute");
    const host::HostThrow e = ReInitialize(u, Partitions({}));
    EXPECT_EQ(e.msg, "Missing parameter: Hardware ECC");
    EXPECT_EQ(e.line, 404u);
}

TEST(SgTable, Id244PartitionEndingAtTheDeviceSizeStopsAtMapping) {
    auto s = Partitions({{0, 64, 10}});
    s["Hardware ECC"] = 0;
    SchemeUnit u(244, TableGeometry(), s);  // End = device blocks passes Initialize
    const host::HostThrow t = Caught([&] { u.powerUp({}); });
    EXPECT_EQ(t.code, 32u);
    EXPECT_EQ(t.msg, "assert failed: endPart<m_dev_blocks");
    EXPECT_EQ(t.line, 626u);
}

// ---- work area and host memory --------------------------------------------------------------

TEST(SgTable, WorkAreaMinimumFollowsTheRealPageSize) {
    struct Case {
        std::uint32_t id;
        std::uint32_t spare;
        std::uint32_t bytes;
        bool ok;
        std::uint16_t line;
    } cases[] = {
        {227, 64, 0x8400, true, 427},  {227, 64, 0x83FF, false, 427},
        {227, 128, 0x8400, false, 427},  // 16 pages of 2176 bytes need 0x8800
        {227, 128, 0x8800, true, 427},   {244, 64, 0x83FF, false, 469},
        {272, 64, 0x83FF, false, 766},   {303, 64, 0x83FF, false, 765},
        {309, 64, 0x83FF, false, 747},   {314, 64, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " spare " << c.spare << " area " << c.bytes);
        bench::Geometry g = TableGeometry();
        g.spareBytes = c.spare;
        auto s = TwoPartitions();
        SchemeUnit u(c.id, g, s);
        u.host().config().workspaceBytes = c.bytes;
        const host::HostThrow t = Caught([&] { u->Initialize(); });
        if (c.ok) {
            EXPECT_EQ(t.code, 0u) << t.msg;
            continue;
        }
        EXPECT_EQ(t.code, 545u);
        EXPECT_EQ(t.msg, "Work Space not large enough, check Database !!!");
        EXPECT_EQ(t.line, c.line);
    }
}

TEST(SgTable, SixteenBitDeviceNeedsTwiceTheWorkArea) {
    SchemeUnit u(227, TableGeometry(), Ecc(0));
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blks = 64;
    p.img_blks = 64;
    p.pages_per_blk = 4;
    p.blk_bad_max = 8;
    p.page_size = 2048;  // words
    p.spare_size = 64;
    p.flashapi_p = &u.host();
    p.dev_width = 16;
    u.host().config().workspaceBytes = 0x8400;
    BadBlockMgr* wide = BadBlockMgr::Construct(&p, nullptr);
    ASSERT_NE(wide, nullptr);
    const host::HostThrow t = Caught([&] { wide->Initialize(); });
    EXPECT_EQ(t.code, 545u);
    u.host().config().workspaceBytes = 16 * 4224;
    EXPECT_EQ(Caught([&] { wide->Initialize(); }).code, 0u);
    BadBlockMgr::DeleteObj(wide);
}

TEST(SgTable, MapAllocationFailureIsReported) {
    struct Case {
        std::uint32_t id;
        std::uint32_t failingCall;  // Malloc calls of Initialize, counted from 1
    } cases[] = {{227, 1}, {244, 4}, {272, 2}, {314, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeUnit u(c.id, TableGeometry(), TwoPartitions());
        BadBlockMgr::BB_SCHEME_PARAMS p{};
        p.dev_blks = 64;
        p.img_blks = 64;
        p.pages_per_blk = 4;
        p.blk_bad_max = 8;
        p.page_size = 2048;
        p.spare_size = 64;
        p.flashapi_p = &u.host();
        p.dev_width = 8;
        BadBlockMgr* fresh = BadBlockMgr::Construct(&p, nullptr);
        ASSERT_NE(fresh, nullptr);
        u.host().config().mallocFailCalls = {u.host().mallocCalls() + c.failingCall};
        const host::HostThrow t = Caught([&] { fresh->Initialize(); });
        EXPECT_EQ(t.code, 545u);
        EXPECT_EQ(t.msg, "No engoht memory for m_dwBlockMap\n");
        BadBlockMgr::DeleteObj(fresh);
    }
}

// The V2 schemes allocate their per-block socket-mask table (one byte per block, 64 here) first;
// refused, Initialize stops there, and a later Initialize allocates it and the maps.
TEST(SgTable, BadBlockTableAllocationFailureIsReported) {
    struct Case {
        std::uint32_t id;
        const char* file;
    } cases[] = {{272, "..\\BBMgr_Skip_SG_BBT_MPF_V2"},
                 {303, "..\\BBMgr_Skip_SG_BBT_MPF_V2_2PBBT"},
                 {309, "..\\BBMgr_Skip_SG_BBT_MPF_BCH4"},
                 {314, "..\\BBMgr_Skip_SG_BBT_MPF_BCH8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeUnit u(c.id, TableGeometry(), TwoPartitions());
        BadBlockMgr* fresh = sgtest::Build(u, c.id, TableGeometry());
        ASSERT_NE(fresh, nullptr);
        const std::uint32_t before = u.host().mallocCalls();
        u.host().config().mallocFailCalls = {before + 1};
        const host::HostThrow t = Caught([&] { fresh->Initialize(); });
        EXPECT_EQ(t.code, 545u);
        EXPECT_EQ(t.msg, "No enough memory for the bad block table\n");
        EXPECT_EQ(t.file, c.file);
        EXPECT_EQ(u.host().mallocCalls(), before + 1);  // no map asked for after the refusal
        EXPECT_EQ(u.host().calls().back(), "ExceptionThrow(545)");
        EXPECT_EQ(u.host().calls()[u.host().calls().size() - 2], "Malloc(64)=NULL");

        EXPECT_EQ(Caught([&] { fresh->Initialize(); }).code, 0u);
        EXPECT_EQ(u.host().mallocCalls(), before + 1 + 1 + 4);  // the table, then four maps
        BadBlockMgr::DeleteObj(fresh);
    }
}

}  // namespace
