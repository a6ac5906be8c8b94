// The base class: derived sizes, Initialize's settings and checks, and the image window of
// PageDataGet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImagePageInfo.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm_fakes.h"
#include "framework/LM_Phapi.h"
#include "platform/ose/ose_sim.h"

namespace bbm_test {
namespace {

class BaseTest : public ::testing::Test {
protected:
    BbmEnv env;
};

TEST_F(BaseTest, DerivedSizesOfSixteenBitDevice) {
    auto p = Params(&env.host, 4096, 4096, 80, 64, 2048, 64, 16);
    Owned mgr(BBMgr_Skip::Construct(&p));
    EXPECT_EQ(mgr->m_mainarea_sz_words, 2048u);
    EXPECT_EQ(mgr->m_page_sz_words, 2112u);
    EXPECT_EQ(mgr->m_mainarea_sz_bytes, 4096u);
    EXPECT_EQ(mgr->m_spare_sz_bytes, 128u);
    EXPECT_EQ(mgr->m_page_sz_bytes, 4224u);
    EXPECT_EQ(mgr->m_page_buf_sz_bytes, 4224u);
    EXPECT_EQ(mgr->m_dev_word_size, 2u);
    EXPECT_EQ(mgr->m_dev_width, 16u);
    // Before Initialize the spare area is not counted; after it, always.
    EXPECT_EQ(mgr->NumWordsProgPerPageGet(0, 0), 2048u);
    mgr->Initialize();
    EXPECT_EQ(mgr->NumWordsProgPerPageGet(0, 0), 2112u);
    EXPECT_EQ(mgr->NumWordsReadPerPageGet(0, 0), 2112u);
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, mgr.get());
}

TEST_F(BaseTest, TheWrapperForgetsTheSchemeWhenItIsDestroyed) {
    auto p = Params(&env.host, 64, 64, 4);
    BadBlockMgr* first = BBMgr_Skip::Construct(&p);
    first->Initialize();
    {
        Owned second(BBMgr_Skip::Construct(&p));  // destroyed without being the active one
    }
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, first);
    BadBlockMgr::DeleteObj(first);
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, nullptr);
}

struct SpareAreaCase {
    const char* name;
    bool present;
    unsigned long value;
    const char* line;  // nullptr: no line posted
};

class SpareAreaTest : public BaseTest, public ::testing::WithParamInterface<SpareAreaCase> {};

TEST_P(SpareAreaTest, PostsOptionText) {
    const SpareAreaCase& c = GetParam();
    if (c.present) env.host.settings["Spare area"] = c.value;
    auto p = Params(&env.host, 64, 64, 4);
    Owned mgr(BBMgr_Skip::Construct(&p));
    mgr->Initialize();
    if (c.line == nullptr) {
        EXPECT_TRUE(env.host.evtLog.empty());
    } else {
        ASSERT_EQ(env.host.evtLog.size(), 1u);
        EXPECT_EQ(env.host.evtLog[0], c.line);
    }
    EXPECT_EQ(mgr->m_prog_spare, 1u);  // whatever the setting says
}

INSTANTIATE_TEST_SUITE_P(
    Options, SpareAreaTest,
    ::testing::Values(SpareAreaCase{"Missing", false, 0, nullptr},
                      SpareAreaCase{"Unused", true, 0, "Spare Area settings = unused"},
                      SpareAreaCase{"Enabled", true, 1, "Spare Area settings = enabled"},
                      SpareAreaCase{"EccImx31", true, 5, "Spare Area settings = ecc imx31"},
                      SpareAreaCase{"Unknown", true, 7, "Spare Area settings = unkonw option"}),
    [](const ::testing::TestParamInfo<SpareAreaCase>& i) { return std::string(i.param.name); });

TEST_F(BaseTest, InitializeDebugLinesFollowTheSpareAreaSetting) {
    const std::string note =
        "Please note spare area will normally programmed even set as DISABLED unless BBM has "
        "other handling\n";
    const std::string checks = "BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n";
    struct Row {
        bool present;
        std::vector<std::string> lines;
    } rows[] = {{true, {note, checks}}, {false, {checks}}};
    for (const Row& r : rows) {
        env.host.settings.clear();
        if (r.present) env.host.settings["Spare area"] = 0;
        auto p = Params(&env.host, 64, 64, 4);
        Owned mgr(BBMgr_Skip::Construct(&p));
        ose_sim::clearDebug();
        mgr->Initialize();
        EXPECT_EQ(ose_sim::debugLines(), r.lines) << "present " << r.present;
    }
}

struct RequiredAreaCase {
    const char* name;
    unsigned long start, size;
    bool throws;
};

class RequiredAreaTest : public BaseTest, public ::testing::WithParamInterface<RequiredAreaCase> {};

TEST_P(RequiredAreaTest, MustFitTheDevice) {
    const RequiredAreaCase& c = GetParam();
    env.host.settings["Required good block area: Start block"] = c.start;
    env.host.settings["Required good block area: Number of blocks"] = c.size;
    auto p = Params(&env.host, 4096, 4096, 80);
    Owned mgr(BBMgr_Skip::Construct(&p));
    HostThrow t = Caught([&] { mgr->Initialize(); });
    if (c.throws) {
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.message, "NeededGoodBlock area exceeds device size.");
        EXPECT_EQ(t.file, "..\\BadBlockMgr");  // the host's form, no build path
    } else {
        EXPECT_EQ(t.code, 0u) << t.message;
        EXPECT_EQ(mgr->m_needed_good_blk_start, c.start);
        EXPECT_EQ(mgr->m_needed_good_blk_size, c.size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Areas, RequiredAreaTest,
    ::testing::Values(RequiredAreaCase{"EmptyArea", 10, 0, false},
                      RequiredAreaCase{"EndsAtDeviceEnd", 4000, 96, false},
                      RequiredAreaCase{"PastDeviceEnd", 4000, 100, true}),
    [](const ::testing::TestParamInfo<RequiredAreaCase>& i) { return std::string(i.param.name); });

// PageDataGet over a window: 8 image blocks of 4 pages of 20 bytes (16 main + 4 spare);
// Skip with 2 allowed bad blocks bounds the blocks at 6.
class PageDataTest : public BaseTest {
protected:
    static constexpr std::uint32_t kPage = 20, kPpb = 4;
    void SetUp() override {
        p = Params(&env.host, 8, 8, 2, kPpb, 16, 4, 8);
        mgr = BBMgr_Skip::Construct(&p);
        mgr->Initialize();
        image.resize(8 * kPpb * kPage);
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
        window(0, image.size());
    }
    void TearDown() override { BadBlockMgr::DeleteObj(mgr); }
    // The window holds image bytes [first, first + bytes).
    void window(std::size_t first, std::size_t bytes) {
        ipi = ImagePageInfo{};
        ipi.data_begin_p = image.data() + first;
        ipi.data_end_p = image.data() + first + bytes - 1;
        ipi.image_offset = static_cast<std::uint32_t>(first);
    }
    // Image offset of the page handed out, or -1 when refused with 40.
    long long offsetOf(std::uint32_t blk, std::uint32_t page) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_PER_DUT;
        std::uint8_t* data[4] = {};
        try {
            mgr->PageDataGet(blk, page, mode, data, ipi);
        } catch (const HostThrow& t) {
            EXPECT_EQ(t.code, 40u);
            EXPECT_FALSE(t.hasMessage);
            return -1;
        }
        EXPECT_EQ(mode, BadBlockMgr::DATA_COMMON);
        for (int s = 1; s < 4; ++s) EXPECT_EQ(data[s], data[0]);
        return data[0] - image.data();
    }
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    BadBlockMgr* mgr = nullptr;
    std::vector<std::uint8_t> image;
    ImagePageInfo ipi{};
};

TEST_F(PageDataTest, BoundsOfBlockPageAndImage) {
    struct Row {
        std::uint32_t blk, page;
        long long offset;
    } rows[] = {
        {0, 0, 0},
        {1, 3, (1 * kPpb + 3) * kPage},
        // The page bound admits page == pages per block: the next block's first page.
        {1, kPpb, (2 * kPpb) * kPage},
        // Block equal to NumBlocksProgGet (6) passes; 7 does not.
        {6, 0, (6 * kPpb) * kPage},
        {7, 0, -1},
        {2, kPpb + 1, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(offsetOf(r.blk, r.page), r.offset) << "blk " << r.blk << " page " << r.page;
}

TEST_F(PageDataTest, PagePastTheLastImageBlockIsRefusedByTheOffset) {
    // With no bad blocks allowed the block bound is the whole image, so only the offset stops
    // page == pages per block of the last block.
    BadBlockMgr::DeleteObj(mgr);
    p.blk_bad_max = 0;
    mgr = BBMgr_Skip::Construct(&p);
    mgr->Initialize();
    EXPECT_EQ(offsetOf(7, kPpb - 1), (7 * kPpb + kPpb - 1) * kPage);
    EXPECT_EQ(offsetOf(7, kPpb), -1);
}

TEST_F(PageDataTest, PageMustLieInsideTheWindow) {
    // Window on image bytes [80, 200): pages 4..9 of the image.
    window(80, 120);
    EXPECT_EQ(offsetOf(1, 0), 80);
    EXPECT_EQ(offsetOf(2, 1), 180);  // ends exactly at the window's last byte
    EXPECT_EQ(offsetOf(0, 3), -1);   // before the window
    window(80, 119);
    EXPECT_EQ(offsetOf(2, 1), -1);   // ends one byte past the window
}

TEST_F(PageDataTest, ReadFormHandsOutTheSamePage) {
    std::uint8_t* dst = nullptr;
    mgr->PageDataGetRead(1, 2, dst, ipi);
    EXPECT_EQ(dst - image.data(), (1 * kPpb + 2) * kPage);
}

TEST_F(BaseTest, DefaultAnswersOfOptionalOperations) {
    auto p = Params(&env.host, 64, 64, 4);
    Owned mgr(BBMgr_Skip::Construct(&p));
    mgr->Initialize();
    int counts[4] = {};
    std::uint32_t* lists[4] = {};
    int pages = 0;
    std::uint32_t aux = 0;
    EXPECT_EQ(mgr->GetBlocksToMarkBad(counts, lists, nullptr, &pages), 2);
    EXPECT_EQ(mgr->GetPreProgBlock(0, &aux), 0xFFFFFFFFu);
    EXPECT_EQ(mgr->GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(mgr->BB_QueryStyle(), BBMARK_DEFAULT);
    EXPECT_EQ(mgr->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(mgr->BB_MarkAnalyzePageResult(0, 0, nullptr), 0xFF00);
    EXPECT_EQ(mgr->ErrorBitsAllowedPerPage(0), -1);
    EXPECT_EQ(mgr->ErrorBitsAllowedPerSector(0), -1);
    EXPECT_EQ(mgr->TotallyErrorBitsAllowedInBlock(0), -1);
    EXPECT_EQ(mgr->GetSpecialBBmark(), nullptr);
    EXPECT_FALSE(mgr->HasSpecialBBmark());
    EXPECT_FALSE(mgr->NeedBBMStyleErase());
    EXPECT_FALSE(mgr->BBMDisturbBlankCheck());
    EXPECT_EQ(mgr->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(mgr->GetBadBlockMarkOffset(), 0u);
}

}  // namespace
}  // namespace bbm_test
