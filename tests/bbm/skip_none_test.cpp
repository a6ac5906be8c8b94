// Schemes "None" and "Skip Bad Blocks", and the skip translation they share with every scheme.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm_fakes.h"
#include "framework/ScratchHeap.h"
#include "platform/ose/ose_sim.h"

namespace bbm_test {
namespace {

using Blocks = std::vector<std::uint32_t>;

class SchemeTest : public ::testing::Test {
protected:
    // A scheme after Initialize with each socket's bad blocks reported as at power-up.
    template <class Scheme>
    BadBlockMgr* make(std::uint32_t devBlocks, std::uint32_t maxBad,
                      const std::vector<Blocks>& perSocket, std::uint32_t imgBlocks = 0) {
        params = Params(&env.host, devBlocks, imgBlocks != 0 ? imgBlocks : devBlocks, maxBad);
        BadBlockMgr* mgr = Scheme::Construct(&params);
        mgr->Initialize();
        mgr->NewDevicesNotify();
        for (std::uint32_t blk = 0; blk < devBlocks; ++blk) {
            std::uint16_t mask = 0;
            for (std::size_t s = 0; s < perSocket.size(); ++s)
                for (std::uint32_t b : perSocket[s])
                    if (b == blk) mask = static_cast<std::uint16_t>(mask | (1u << s));
            if (mask != 0) mgr->ReportBadBlock(mask, blk);
        }
        env.host.evtLog.clear();
        return mgr;
    }
    BbmEnv env;
    BadBlockMgr::BB_SCHEME_PARAMS params{};
};

struct TranslateCase {
    const char* name;
    Blocks bad;                  // socket index 0's list
    std::uint32_t start;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> map;  // logical -> physical
};

class SkipTranslateTest : public SchemeTest, public ::testing::WithParamInterface<TranslateCase> {};

TEST_P(SkipTranslateTest, LogicalBlockLandsOnTheNthGoodBlock) {
    const TranslateCase& c = GetParam();
    Owned mgr(make<BBMgr_Skip>(64, 8, {c.bad}));
    auto* skip = static_cast<BBMgr_Skip*>(mgr.get());
    for (const auto& [logical, physical] : c.map) {
        std::uint32_t viaSkip[4] = {}, viaBase[4] = {};
        skip->BlockNumTranslate(logical, viaSkip, c.start);
        mgr->BlockNumTranslate_Skip(logical, viaBase, c.start);
        EXPECT_EQ(viaSkip[0], physical) << "logical " << logical;
        EXPECT_EQ(viaBase[0], physical) << "logical " << logical;
        for (int s = 1; s < 4; ++s) EXPECT_EQ(viaSkip[s], logical);  // no bad blocks there
        if (c.start == 0) {
            std::uint32_t viaSlot1[4] = {};
            mgr->BlockNumTranslate(logical, viaSlot1);
            EXPECT_EQ(viaSlot1[0], physical);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SkipTranslateTest,
    ::testing::Values(
        TranslateCase{"Block0Bad", {0}, 0, {{0, 1}, {1, 2}, {62, 63}}},
        TranslateCase{"TwoConsecutive", {2, 3}, 0, {{1, 1}, {2, 4}, {3, 5}}},
        // Block 3 is met only after skipping 2: a second round of the count.
        TranslateCase{"ChainOfRounds", {2, 4, 5}, 0, {{1, 1}, {2, 3}, {3, 6}, {4, 7}}},
        TranslateCase{"BelowStartIsNotCounted", {5}, 6, {{5, 5}, {6, 6}, {2, 2}}},
        TranslateCase{"FromStart", {6, 9}, 6, {{5, 5}, {6, 7}, {8, 10}}},
        TranslateCase{"LastBlocksBad", {61, 62, 63}, 0, {{60, 60}}}),
    [](const ::testing::TestParamInfo<TranslateCase>& i) { return std::string(i.param.name); });

TEST_F(SchemeTest, EachSocketIsTranslatedOnItsOwnList) {
    Owned mgr(make<BBMgr_Skip>(64, 8, {{1}, {}, {0, 3}, {2}}));
    std::uint32_t phys[4] = {};
    mgr->BlockNumTranslate(2, phys);
    EXPECT_EQ(std::vector<std::uint32_t>(phys, phys + 4), (Blocks{3, 2, 4, 3}));
}

TEST_F(SchemeTest, PastTheDeviceThrowsOnAnySocketThroughSkipButOnlyActiveThroughBase) {
    // Socket index 3 has lost its last two blocks; logical 14 lands on 16 of 16 there.
    Owned mgr(make<BBMgr_Skip>(16, 4, {{}, {}, {}, {14, 15}}));
    auto* skip = static_cast<BBMgr_Skip*>(mgr.get());
    std::uint32_t phys[4] = {};
    for (std::uint8_t active : {0x0F, 0x07}) {
        env.setActive(active);
        HostThrow t = Caught([&] { skip->BlockNumTranslate(14, phys, 0); });
        EXPECT_EQ(t.code, 40u) << "active " << int(active);
        EXPECT_FALSE(t.hasMessage);
        EXPECT_EQ(Caught([&] { mgr->BlockNumTranslate(14, phys); }).code, 40u);
    }
    env.setActive(0x0F);
    EXPECT_EQ(Caught([&] { mgr->BlockNumTranslate_Skip(14, phys, 0); }).code, 40u);
    env.setActive(0x07);
    HostThrow none = Caught([&] { mgr->BlockNumTranslate_Skip(14, phys, 0); });
    EXPECT_EQ(none.code, 0u) << none.message;
    EXPECT_EQ(phys[3], 16u);  // handed back without complaint for the inactive socket
    EXPECT_EQ(phys[0], 14u);
}

TEST_F(SchemeTest, SkipBlockCounts) {
    struct Row {
        std::uint32_t dev, img, maxBad, prog;
    } rows[] = {
        {1024, 1024, 20, 1004},
        {1024, 900, 20, 900},
        // The maximum beyond the device wraps the subtraction; the image decides.
        {16, 10, 20, 10},
    };
    for (const Row& r : rows) {
        Owned mgr(make<BBMgr_Skip>(r.dev, r.maxBad, {}, r.img));
        EXPECT_EQ(mgr->NumBlocksProgGet(), r.prog) << r.dev << "/" << r.img << "/" << r.maxBad;
        EXPECT_EQ(mgr->NumBlocksReadGet(), r.prog);
    }
}

TEST_F(SchemeTest, SkipJudgesEverySocket) {
    env.host.settings["Required good block area: Start block"] = 4;
    env.host.settings["Required good block area: Number of blocks"] = 2;
    Owned mgr(make<BBMgr_Skip>(64, 2, {{0}, {7, 8, 9}, {5}, {3, 6}}));
    EXPECT_FALSE(mgr->BadBlocksReadNotify());
    EXPECT_EQ(env.host.evtLog,
              (std::vector<std::string>{"Block 0 is bad on Skt4",
                                        "To many bad blocks on Skt3, need:4 blocks",
                                        "Bad block in Required good block area on Skt2"}));
    ASSERT_EQ(env.host.reports.size(), 3u);
    EXPECT_EQ(env.host.reports[0].mask, 0x1);
    EXPECT_EQ(env.host.reports[1].mask, 0x2);
    EXPECT_EQ(env.host.reports[2].mask, 0x4);
    // The cut list is what the translation uses from now on.
    std::uint32_t phys[4] = {};
    mgr->BlockNumTranslate(7, phys);
    EXPECT_EQ(phys[1], 9u);
}

TEST_F(SchemeTest, NoneAcceptsAnythingButStillListsAndPosts) {
    Owned mgr(make<BBMgr_None>(64, 2, {{0, 1, 2, 3, 4}}, 40));
    EXPECT_EQ(mgr->m_bad_blk_found[0], 5u);
    mgr->PostBadBlockInfo();
    ASSERT_EQ(env.host.evtLog.size(), 4u);
    EXPECT_EQ(env.host.evtLog[0], "Skt4 bad blocks= < 5> found(only  3 listed) 0, 1, 2,");
    env.host.evtLog.clear();
    EXPECT_FALSE(mgr->BadBlocksReadNotify());
    EXPECT_TRUE(env.host.evtLog.empty());
    EXPECT_TRUE(env.host.reports.empty());
    for (std::uint32_t blk : {0u, 3u, 63u}) {
        std::uint32_t phys[4] = {};
        mgr->BlockNumTranslate(blk, phys);
        EXPECT_EQ(std::vector<std::uint32_t>(phys, phys + 4), (Blocks{blk, blk, blk, blk}));
    }
    EXPECT_EQ(mgr->NumBlocksProgGet(), 40u);
    EXPECT_EQ(mgr->NumBlocksReadGet(), 40u);
}

TEST_F(SchemeTest, NoneProgramsNoMoreThanTheDevice) {
    Owned mgr(make<BBMgr_None>(64, 2, {}, 100));
    EXPECT_EQ(mgr->NumBlocksProgGet(), 64u);
    EXPECT_EQ(mgr->NumBlocksReadGet(), 100u);
}

struct MarkerCase {
    const char* name;
    bool present;
    unsigned long value;
    std::uint32_t mainWords;
    std::uint32_t offset;  // expected; ~0u: construction throws
};

class NoneMarkerTest : public SchemeTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(NoneMarkerTest, MarkerOffsetSetting) {
    const MarkerCase& c = GetParam();
    if (c.present) env.host.settings["Bad Block Marker Offset"] = c.value;
    auto p = Params(&env.host, 64, 64, 2, 4, c.mainWords, 64, 8);
    const int liveBefore = pQXCurPtrNum;
    BadBlockMgr* mgr = nullptr;
    HostThrow t = Caught([&] { mgr = BBMgr_None::Construct(&p); });
    if (c.offset == ~0u) {
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.message, "Invalid setting for \"BB Marker Offset\"");
        EXPECT_EQ(pQXCurPtrNum, liveBefore);  // the storage went back to the scratch heap
        return;
    }
    Owned owned(mgr);
    EXPECT_EQ(mgr->GetBadBlockMarkOffset(), c.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, NoneMarkerTest,
    ::testing::Values(MarkerCase{"Missing", false, 0, 2048, 0},
                      MarkerCase{"OneOn2048Words", true, 1, 2048, 48},
                      MarkerCase{"OneOn512Words", true, 1, 512, ~0u},
                      MarkerCase{"OtherValue", true, 2, 512, 0}),
    [](const ::testing::TestParamInfo<MarkerCase>& i) { return std::string(i.param.name); });

TEST_F(SchemeTest, DeleteObjReleasesTheNewestScratchElement) {
    const int liveBefore = pQXCurPtrNum;
    auto p = Params(&env.host, 64, 64, 2);
    BadBlockMgr* mgr = BBMgr_Skip::Construct(&p);
    mgr->Initialize();
    EXPECT_EQ(pQXCurPtrNum, liveBefore + 1);
    ose_sim::clearDebug();
    BadBlockMgr::DeleteObj(mgr);
    EXPECT_EQ(pQXCurPtrNum, liveBefore);
    EXPECT_EQ(ose_sim::debugLines(),
              (std::vector<std::string>{"BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}));
}

TEST_F(SchemeTest, NoneWritesItsDestructorLineBeforeTheBase) {
    auto p = Params(&env.host, 64, 64, 2);
    BadBlockMgr* mgr = BBMgr_None::Construct(&p);
    mgr->Initialize();
    ose_sim::clearDebug();
    BadBlockMgr::DeleteObj(mgr);
    EXPECT_EQ(ose_sim::debugLines(),
              (std::vector<std::string>{"BBMgr_None: dtor\n", "BadBlockMgr: dtor\n"}));
}

}  // namespace
}  // namespace bbm_test
