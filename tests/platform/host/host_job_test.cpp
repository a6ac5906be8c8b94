// Job-side answers of the simulated host: settings, parameters, the image window, the block
// lists, supplies, the throw, and the image sources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/host/Host.h"

namespace {

TEST(HostSettings, AnswerExactlyTheConfiguredNames) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.values["Disable Hyper-Feed"] = 1;
    cfg.values["Error bits allowed per sector"] = 0xFFFFFFFFu;
    cfg.strings["Bad Block Flag Type"] = "Specail";
    host::Host h(board, cfg);

    unsigned long v = 77;
    EXPECT_TRUE(h.SFValueGet("Disable Hyper-Feed", &v));
    EXPECT_EQ(v, 1u);
    EXPECT_TRUE(h.SFValueGet("Error bits allowed per sector", &v));
    EXPECT_EQ(v, 0xFFFFFFFFul);  // zero-extended, never sign-extended
    v = 77;
    EXPECT_FALSE(h.SFValueGet("disable hyper-feed", &v));  // names are exact
    EXPECT_FALSE(h.SFValueGet("Bad Block Flag Type", &v));  // a text is not a number
    EXPECT_EQ(v, 77u);
    char* t = nullptr;
    EXPECT_FALSE(h.SFStringGet("Disable Hyper-Feed", &t));
    EXPECT_EQ(t, nullptr);

    EXPECT_EQ(h.settingsAsked().count("disable hyper-feed"), 1u);
    EXPECT_EQ(h.settingsAsked().count("Special BB flag"), 0u);
}

TEST(HostSettings, SystemParametersAndJobType) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.image = host::Image::filled(135168 * 3, 0xFF);
    host::Host h(board, cfg);
    EXPECT_STREQ(h.SysParamStrGet(18), "405504");
    EXPECT_STREQ(h.SysParamStrGet(19), "");
    EXPECT_NE(h.SysParamStrGet(1234), nullptr);
    EXPECT_EQ(h.SysParamGet(8), 1u);
    EXPECT_EQ(h.SysParamGet(7), 0u);
    EXPECT_EQ(h.JobTypeGet(), 1u);
    EXPECT_FALSE(h.PinValidGet(static_cast<PIN_NAME_E>(0)));
    EXPECT_TRUE(h.PinValidGet(PIN_A9));

    host::NullBoard board2;
    host::HostConfig swapped;
    swapped.sysParams[8] = 0;
    swapped.jobType = 2;
    host::Host h2(board2, swapped);
    EXPECT_EQ(h2.SysParamGet(8), 0u);
    EXPECT_EQ(h2.JobTypeGet(), 2u);
}

TEST(HostImage, CopiesWindowsAndShortensAtTheEndAndOnRequest) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.image = host::Image::pattern(10000, 7);
    cfg.imageShortCalls[3] = 100;
    host::Host h(board, cfg);
    std::vector<std::uint8_t> buf(4096, 0xEE);
    std::uint8_t* p = buf.data();

    EXPECT_EQ(h.ImageBufGet(1000, &p, 4096), 4096u);
    EXPECT_EQ(buf, cfg.image.bytes(1000, 4096));

    std::fill(buf.begin(), buf.end(), 0xEE);
    EXPECT_EQ(h.ImageBufGet(8000, &p, 4096), 2000u);  // the image ends
    EXPECT_EQ(buf[1999], cfg.image.at(9999));
    EXPECT_EQ(buf[2000], 0xEE);

    EXPECT_EQ(h.ImageBufGet(0, &p, 4096), 100u);      // injected short read
    EXPECT_EQ(h.ImageBufGet(0, &p, 4096), 4096u);     // only that call
    EXPECT_EQ(h.imageCalls(), 4u);

    std::uint8_t* none = nullptr;
    EXPECT_EQ(h.ImageBufGet(0, &none, 16), 0u);
    EXPECT_EQ(h.errors().size(), 1u);
}

TEST(HostBlockLists, EditsShowAtOnceAndListsAreIndependent) {
    host::NullBoard board;
    host::Host h(board);
    EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_ERASE, 4095));
    EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 100000));
    h.BlockEnableSet(BLOCK_LIST_PROGRAM, 17, false);
    h.BlockEnableSet(BLOCK_LIST_ERASE, 3, false);
    EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 17));
    EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_ERASE, 17));
    EXPECT_FALSE(h.BlockEnableGet(BLOCK_LIST_ERASE, 3));
    EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 3));
    h.BlockEnableSet(BLOCK_LIST_PROGRAM, 17, true);
    EXPECT_TRUE(h.BlockEnableGet(BLOCK_LIST_PROGRAM, 17));
    EXPECT_EQ(h.blockUpdates(), 0u);
    h.BlockEnableUpdate();
    EXPECT_EQ(h.blockUpdates(), 1u);
    EXPECT_FALSE(h.BlockEnableGet(static_cast<BLOCK_LIST_E>(2), 0));
    EXPECT_EQ(h.errors().size(), 1u);
}

TEST(HostSupplies, StagedLevelsAreCommittedTogetherOnApply) {
    host::NullBoard board;
    host::Host h(board);
    h.Supply1Set(180, false);
    h.Supply3Set(175, false);
    EXPECT_EQ(h.supplyCommitted(1), 0u);
    h.Supply2Set(800, true);
    EXPECT_EQ(h.supplyCommitted(1), 180u);
    EXPECT_EQ(h.supplyCommitted(2), 800u);
    EXPECT_EQ(h.supplyCommitted(3), 175u);
    h.Supply1Set(0, false);
    h.Supply2Set(0, false);
    EXPECT_EQ(h.supplyCommitted(1), 180u);
    h.Supply3Set(0, true);
    EXPECT_EQ(h.supplyCommitted(1), 0u);
    EXPECT_EQ(h.callsNamed("Supply3Set"),
              (std::vector<std::string>{"Supply3Set(175,0)", "Supply3Set(0,1)"}));
}

TEST(HostAddresses, MapAndUnknownIndexes) {
    host::NullBoard board;
    host::Host h(board);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.FPGARegPtrGet(4)), 0xFA800000u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.FPGARegPtrGet(6)), 0xFA400118u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.FPGARegPtrGet(26)), 0xFA400168u);
    for (unsigned i : {10u, 11u, 17u, 20u, 22u, 25u, 27u})
        EXPECT_EQ(h.FPGARegPtrGet(i), nullptr) << i;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.GangSktBaseAddrGet()), 0xFA400040u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.SingleSktBaseAddrGet()), 0xFA400044u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.CompareDataRegGet()), 0xFA400048u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.CompareMaskRegGet()), 0xFA40004Cu);
    // Fetch order stays observable.
    auto got = h.callsNamed("FPGARegPtrGet");
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], "FPGARegPtrGet(4)");
    EXPECT_EQ(got[1], "FPGARegPtrGet(6)");
}

TEST(HostThrowing, ExceptionThrowRaisesHostThrowWithEveryField) {
    host::NullBoard board;
    host::Host h(board);
    try {
        h.ExceptionThrow(552, 1234, "SW\\SRC\\StdNand.cpp", "ImageBufGet Failed");
        FAIL() << "ExceptionThrow returned";
    } catch (const host::HostThrow& t) {
        EXPECT_EQ(t.code, 552u);
        EXPECT_EQ(t.line, 1234u);
        EXPECT_EQ(t.file, "SW\\SRC\\StdNand.cpp");
        EXPECT_EQ(t.msg, "ImageBufGet Failed");
    }
    EXPECT_THROW(h.ExceptionThrow(33, 60, "FlashAlg64", nullptr), host::HostThrow);
    ASSERT_EQ(h.throws().size(), 2u);
    EXPECT_EQ(h.throws()[1].msg, "");
}

TEST(HostStopRequests, StopFromTheChosenCallOn) {
    host::NullBoard board;
    host::HostConfig cfg;
    cfg.sysEvtStopCall = 3;
    host::Host h(board, cfg);
    EXPECT_EQ(h.SysEvtChk(), 0u);
    EXPECT_EQ(h.SysEvtChk(), 0u);
    EXPECT_NE(h.SysEvtChk(), 0u);
    EXPECT_NE(h.SysEvtChk(), 0u);
}

TEST(HostEventLog, CapturesLinesAsPosted) {
    host::NullBoard board;
    host::Host h(board);
    h.EvtLogPost("Skt2: block 17 bad\n");
    h.EvtLogPost("second");
    ASSERT_EQ(h.eventLog().size(), 2u);
    EXPECT_EQ(h.eventLog()[0], "Skt2: block 17 bad\n");
    EXPECT_EQ(h.eventLogText(), "Skt2: block 17 bad\nsecond");
    EXPECT_TRUE(h.eventLogContains("block 17"));
    EXPECT_FALSE(h.eventLogContains("block 18"));
}

TEST(HostImageSources, FileMemoryAndPatternAgree) {
    host::Image pat = host::Image::pattern(5000, 3);
    std::vector<std::uint8_t> all = pat.bytes(0, 5000);
    EXPECT_EQ(all.size(), 5000u);
    // Unaligned reads see the same bytes as the whole.
    EXPECT_EQ(pat.bytes(13, 77), std::vector<std::uint8_t>(all.begin() + 13, all.begin() + 90));
    EXPECT_NE(host::Image::pattern(5000, 4).bytes(0, 64), pat.bytes(0, 64));

    // A name of this process's own: suites running side by side never share the file.
    const std::string path = ::testing::TempDir() + "host_image_test." +
                             std::to_string(static_cast<long>(::getpid())) + ".bin";
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
    }
    host::Image file = host::Image::fromFile(path);
    host::Image mem = host::Image::fromBytes(all);
    EXPECT_EQ(file.size(), 5000u);
    EXPECT_EQ(file.bytes(4990, 100), mem.bytes(4990, 100));
    EXPECT_EQ(file.bytes(4990, 100).size(), 10u);
    EXPECT_EQ(file.mapped(), nullptr);
    // Mapped once: the same bytes through reads and in place.
    host::Image mapped = host::Image::mapFile(path);
    ASSERT_NE(mapped.mapped(), nullptr);
    EXPECT_EQ(mapped.bytes(0, 5000), all);
    EXPECT_EQ(std::vector<std::uint8_t>(mapped.mapped(), mapped.mapped() + 5000), all);
    EXPECT_EQ(mapped.bytes(4990, 100).size(), 10u);
    std::remove(path.c_str());
    EXPECT_THROW(host::Image::fromFile(path), std::runtime_error);

    host::Image p = pat.patched({{0, 0xAA}, {4999, 0xBB}, {9000, 0xCC}});
    std::vector<std::uint8_t> want = all;
    want[0] = 0xAA;
    want[4999] = 0xBB;
    EXPECT_EQ(p.bytes(0, 5000), want);
    EXPECT_EQ(p.bytes(4999, 1), std::vector<std::uint8_t>{0xBB});
    EXPECT_EQ(pat.at(0), all[0]);  // the original is unchanged
}

}  // namespace
