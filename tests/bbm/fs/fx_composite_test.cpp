// The composite schemes: Monahans front with a FlashFX 4.1 area (ID 236) and QMP v2.1 front with
// a FlashFX 4.1 area (ID 279). Sub-scheme records, routing, the map pages' spare prefix, the
// program list and the scratch heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bbm/fs/FfxBlockMap.h"
#include "bbm/fs/FxComposite.h"
#include "framework/ScratchHeap.h"
#include "tests/bbm/fs/ffx_expect.h"
#include "tests/bbm/mpf/qmp_support.h"

namespace {

using namespace ffxtest;
using bench::SchemeUnit;

// Both arrays describe page 0 of a FlashFX map block: kSignature is compared at offset 0, kPrefix
// at offset 2048, where the spare area follows the 2048 main bytes.
const std::uint8_t kPrefix[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
const std::uint8_t kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

// The cast is unchecked, so pass only units built with ID 236 or 279. It gives the tests access to
// the two sub-schemes behind the composite.
BBMgr_FxComposite& Composite(const SchemeUnit& u) { return *static_cast<BBMgr_FxComposite*>(u.get()); }

// Whole lines are compared, so a line logged with a trailing newline must be passed with it.
bool Logged(const SchemeUnit& u, const std::string& line) {
    const auto& log = u.eventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

Bytes ImagePage(const bench::Geometry& g, std::uint32_t blk, std::uint32_t page) {
    // The page is cut out of a freshly made image at its linear byte offset. Widening blk first
    // keeps the whole offset calculation in 64 bits.
    return bench::MarkSafeImage(g, g.imageBlocks)
        .bytes((std::uint64_t{blk} * g.pagesPerBlock + page) * g.pageBytes(), g.pageBytes());
}

// D = 2048, A = 6 (default), T = 5: the FlashFX area is blocks 6 .. 2042 (2037 blocks, R 47,
// B 1990), its map blocks are the composite's 1996 and 1997.
TEST(MonahansFx41Mix, RecordsRoutingAndMapPages) {
    const bench::Geometry g = Large(2048);
    SchemeUnit u(236, g, {{"MON: Number of Reserved blocks", 5}});
    BBMgr_FxComposite& c = Composite(u);
    ASSERT_NE(c.m_pFXBBM, nullptr);
    ASSERT_NE(c.m_pFrontBBM, nullptr);
    // The front scheme keeps the whole device, while the FlashFX scheme is sized to its area
    // alone: 2048 - 6 - 5 = 2037. Its first map block is 6 + 1990 = 1996, and the programmed count
    // ends right behind the second one, at 1998.
    EXPECT_EQ(c.m_pFrontBBM->m_dev_blocks, 2048u);
    EXPECT_EQ(c.m_pFXBBM->m_dev_blocks, 2037u);
    EXPECT_EQ(c.m_pFXBBM->m_img_blocks, 2037u);
    EXPECT_EQ(static_cast<BBMgr_FfxBlockMap*>(c.m_pFXBBM)->m_RBABlocks, 47u);
    EXPECT_EQ(c.BmpBlock(), 1996u);
    EXPECT_EQ(u->NumBlocksProgGet(), 1998u);
    EXPECT_TRUE(Logged(u, "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #5 "
                          "blocks for BB(at the end of the chip)\n"));
    EXPECT_TRUE(Logged(u, "Bad blocking scheme = Monahans BBM"));
    EXPECT_TRUE(Logged(u, "Bad blocking scheme = Datalight FlashFX Pro 4.1"));

    // powerUp takes one bad-block list per socket, so block 10 is bad on socket 2 only.
    ASSERT_FALSE(u.powerUp({{}, {}, {10}, {}}));
    // Bad block 10 reaches the front scheme as 10 and the FlashFX scheme as 4.
    ASSERT_EQ(c.m_pFrontBBM->m_bad_blk_listed[2], 1u);
    EXPECT_EQ(c.m_pFrontBBM->m_bad_blk_list[2][0].block, 10u);
    ASSERT_EQ(c.m_pFXBBM->m_bad_blk_listed[2], 1u);
    EXPECT_EQ(c.m_pFXBBM->m_bad_blk_list[2][0].block, 4u);

    struct Row {
        std::uint32_t blk;
        std::array<std::uint32_t, 4> phys;
    } rows[] = {
        {3, {3, 3, 3, 3}},
        {10, {10, 10, 2040, 10}},  // area block 4 on the area's 2034
        {1996, {2041, 2041, 2041, 2041}},
        {1997, {2042, 2042, 2042, 2042}},
    };
    // The area's last two blocks, 2035 and 2036, hold the maps; adding the area's start of 6 gives
    // 2041 and 2042. Replacements begin just below them, which sends block 10 of socket 2 to 6 +
    // 2034 = 2040. Block 3 lies in front of the area and stays where it is.
    for (const Row& r : rows) EXPECT_EQ(u.translate(r.blk), r.phys) << r.blk;
    // 2043 is 6 + 2037, the first block behind the area: the limit is the area's end, not the
    // device's 2048 blocks.
    EXPECT_EQ(bench::Caught([&] { u.translate(2043); }).msg, "BlockNumTranslate() blk over range!");

    for (const std::uint32_t blk : {1996u, 1997u}) {
        SCOPED_TRACE(blk);
        const auto p0 = u.pageData(blk, 0);
        // Page 0 has to be delivered per socket, because each map records the bad blocks of its
        // own socket.
        ASSERT_EQ(p0.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned s = 0; s < 4; ++s) {
            const Bytes& b = p0.bytes[s];
            EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), Bytes(kSignature, kSignature + 8));
            EXPECT_EQ(Bytes(b.begin() + 2048, b.begin() + 2056), Bytes(kPrefix, kPrefix + 8));
        }
        // Socket 2's map names block 4 replaced (entry 2, in the area's numbers).
        EXPECT_EQ(EntryOf(p0.bytes[2], 2, false), 4u | kUser);
        // Later pages are the image's, through the front scheme.
        const auto p1 = u.pageData(blk, 1);
        EXPECT_EQ(p1.mode, BadBlockMgr::DATA_COMMON);
        EXPECT_EQ(p1.bytes[0], ImagePage(g, blk, 1));
    }
    // 1998 equals the programmed block count, so it is the first block past the second map block.
    EXPECT_EQ(bench::Caught([&] { u.pageData(1998, 0); }).code, 40u);
    // Blocks 5 and 6 sit on either side of the border between the front blocks and the FlashFX
    // area, where the answer changes.
    EXPECT_EQ(u->QueryExpOnChipECCState(5), 0);
    EXPECT_EQ(u->QueryExpOnChipECCState(6), 0xF);
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1996));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1997));
}

TEST(MonahansFx41Mix, SubSchemesLeaveTheScratchHeapNewestFirst) {
    SchemeUnit u(236, Large(2048), {{"MON: Number of Reserved blocks", 5}});
    // The baseline is taken with u already built, so the difference below belongs to the second
    // scheme alone. That scheme is built by hand so that the test decides when it is deleted, and
    // it borrows u's host.
    const int before = pQXCurPtrNum;
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blks = p.img_blks = 2048;
    p.pages_per_blk = 2;
    p.blk_bad_max = 20;
    p.page_size = 2048;
    p.spare_size = 64;
    p.flashapi_p = &u.host();
    p.dev_width = 8;
    BB_QUERY_FUNC q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(236, &q));
    BadBlockMgr* m = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &p, &m));
    m->Initialize();
    // Three more pointers match the three destructor lines checked below: the composite and its
    // two sub-schemes.
    EXPECT_EQ(pQXCurPtrNum, before + 3);
    // Remember how much was logged before the deletion, so that only lines written by it are
    // searched.
    const std::size_t from = u.harness().debugLines().size();
    BadBlockMgr::DeleteObj(m);
    EXPECT_EQ(pQXCurPtrNum, before);
    const auto lines = u.harness().debugLines();
    // A line that is not found yields lines.size(). The last of the three comparisons therefore
    // proves that the front scheme's line exists, and the strict order before it then proves the
    // other two.
    auto at = [&](const std::string& l) {
        return std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), l) - lines.begin();
    };
    EXPECT_LT(at("BBMgr_Monahans_FX41_MIX: dtor\n"), at("BBMgrDatalight_v41 Destruct()\n"));
    EXPECT_LT(at("BBMgrDatalight_v41 Destruct()\n"), at("BBMgr_Monahans: dtor\n"));
    EXPECT_LT(at("BBMgr_Monahans: dtor\n"), static_cast<std::ptrdiff_t>(lines.size()));
}

// D = 2048, the last QMP partition from 200, one block of data offset: the area is 200 .. 2047
// (1848 blocks, R 43, B 1805), its map blocks are the composite's 2005 and 2006.
Settings Qmp() {
    // The offset is two pages of 2048 + 64 bytes, which is one block here.
    return qmptest::V21({{0, 199, 100}, {200, 2047, 1000}}, 2 * 2112);
}

TEST(QualcommFx4, RoutingWithADataOffset) {
    SchemeUnit u(279, Large(2048), Qmp());
    BBMgr_FxComposite& c = Composite(u);
    EXPECT_EQ(c.m_pFXBBM->m_dev_blocks, 1848u);
    // The map block is 200 + 1805 = 2005, without the one-block data offset that user blocks get.
    EXPECT_EQ(c.BmpBlock(), 2005u);
    EXPECT_EQ(u->NumBlocksProgGet(), 2007u);
    EXPECT_TRUE(Logged(u, "m_FXstartBlock= #200 \n"));
    // The FlashFX scheme's own edits land on 2005 and 2006; its 1805 and 1806 stay off.
    for (const std::uint32_t b : {2005u, 2006u, 1200u}) EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b)) << b;
    // Block 1200 is the last one with data: 200 + 1 block of offset + 1000 blocks - 1. Block 1201
    // is the first one behind it.
    for (const std::uint32_t b : {1805u, 1806u, 1201u}) EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b)) << b;

    ASSERT_FALSE(u.powerUp({{}, {201}, {}, {}}));
    std::uint32_t front[4];
    // Logical 200 lies before the shifted data and is still the front scheme's, so its answer is
    // compared with that scheme's own translation.
    c.m_pFrontBBM->BlockNumTranslate(200, front);
    EXPECT_EQ(u.translate(200), (std::array<std::uint32_t, 4>{front[0], front[1], front[2], front[3]}));
    // Logical 201 is the area's block 0, 202 its block 1 (bad on socket 1: the area's 1845).
    EXPECT_EQ(u.translate(201), (std::array<std::uint32_t, 4>{200, 200, 200, 200}));
    EXPECT_EQ(u.translate(202), (std::array<std::uint32_t, 4>{201, 2045, 201, 201}));
    // Taking the offset off 2005 would give the area's 1804, a user block. The map block is
    // matched by its unshifted number and goes to the area's 1846, which is 2046 on the device.
    EXPECT_EQ(u.translate(2005), (std::array<std::uint32_t, 4>{2046, 2046, 2046, 2046}));
    // Unlike ID 236, the front scheme is not told about a bad block inside the area; block 201
    // reaches the FlashFX scheme alone, as 1.
    EXPECT_EQ(c.m_pFrontBBM->m_bad_blk_listed[1], 0u);
    EXPECT_EQ(c.m_pFXBBM->m_bad_blk_list[1][0].block, 1u);
    // Block 300 is inside the area, yet the answer is 0, where ID 236 gives 0xF for its area.
    EXPECT_EQ(u->QueryExpOnChipECCState(300), 0);
    // Block 1792 (the area's 1591, one block of offset) gets its debug translation; 2048 is not
    // on the device.
    EXPECT_TRUE(u.harness().debugContains("blk 1792, translated_block_nums[3] 1791\n"));
    EXPECT_FALSE(u.harness().debugContains("blk 2048"));
    const auto p0 = u.pageData(2005, 0);
    EXPECT_EQ(Bytes(p0.bytes[1].begin() + 2048, p0.bytes[1].begin() + 2056), Bytes(kPrefix, kPrefix + 8));
}

TEST(FxComposites, Refusals) {
    bench::Geometry big = Large(1024);
    big.mainBytes = 4096;
    big.spareBytes = 128;
    struct Case {
        const char* name;
        std::uint32_t id;
        bench::Geometry g;
        Settings settings;
        const char* msg;
    };
    // In the third case 2040 front blocks and 8 reserved ones use up all 2048, so the area would
    // end at 2039, before its start. The partitions of Qmp() reach past the 1024 blocks of the
    // large-page device, but the page size is the refusal expected there.
    const Case cases[] = {
        {"236, 4096-byte pages", 236, big, {{"MON: Number of Reserved blocks", 5}},
         "Only 2048 page devices supportted by this BBM now"},
        {"279, 4096-byte pages", 279, big, Qmp(), "Only 2048 page devices supportted by this BBM now"},
        {"236, no area left", 236, Large(2048),
         {{"MONFX41_MIX: Monahans blocks", 2040}, {"MON: Number of Reserved blocks", 8}},
         "FlashFX area #2040 .. #2039 out of the device or the image"},
        {"279, no partitions", 279, Large(2048), {{"QMP Max Partitions", 0}},
         "Image Error: Number of Partitions set to 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal comes while the unit is being built, so the construction itself has to run
        // inside Caught.
        const auto t = bench::Caught([&] { SchemeUnit u(c.id, c.g, c.settings); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
    }
}

TEST(FxComposites, Registrations) {
    EXPECT_TRUE(bench::Registered(236, "Monahans_FX41_MIX", "..\\BBMgr_Monahans_FX41_MIX"));
    EXPECT_TRUE(bench::Registered(279, "Qualcomm V2.1 FlashFXPro 4", "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4"));
}

}  // namespace
