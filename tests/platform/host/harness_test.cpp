// The bench end to end with a small stand-in algorithm: the handshake, the operation boundary
// (gang mode restored, CurOp word, throws caught, modelled time), image windows and teardown.
#include <gtest/gtest.h>

#include <cstring>

#include "FlashAlg64.h"
#include "framework/FDX_FMN4ED2DBK-A_FBGA_130.h"
#include "framework/lm_alg.h"
#include "tests/support/Harness.h"

namespace {

DEVPARMS g_parms{};
DEVPINS g_pins[1]{};

// Records what the host showed it; each operation exercises one host promise.
class StubAlg : public FlashAlg64 {
public:
    StubAlg() : FlashAlg64(&g_parms, g_pins, nullptr, nullptr, nullptr) {}
    ~StubAlg() override {
        if (buffer_ != nullptr) flashApi()->Free(buffer_);
    }

    void PowerUp() override {
        seenCurOp = *flashApi()->CurOpPtrGet();
        buffer_ = flashApi()->Malloc(1024);
        if (leakOnPowerUp) flashApi()->Malloc(48);
        flashApi()->DelayUS(1500);
        flashApi()->SktModeSet(2);  // left in single mode, as a read leaves it
    }

    int Program(ImagePageInfo& ipi) override {
        seenCurOp = *flashApi()->CurOpPtrGet();
        windows++;
        std::uint32_t bytes = static_cast<std::uint32_t>(ipi.data_end_p - ipi.data_begin_p + 1);
        std::vector<std::uint8_t> copy(bytes);
        std::uint8_t* dst = copy.data();
        std::uint32_t got = flashApi()->ImageBufGet(ipi.image_offset, &dst, bytes);
        if (got != bytes || std::memcmp(copy.data(), ipi.data_begin_p, bytes) != 0) return 99;
        if (ipi.start_blk == throwAtBlock)
            flashApi()->ExceptionThrow(552, 321, "stub.cpp", "ImageBufGet Failed");
        return 0;
    }

    int Verify(ImagePageInfo&) override {
        seenCurOp = *flashApi()->CurOpPtrGet();
        return flashApi()->SktFailReport(AlgorithmTypes::VERIFY, 0x02, 7, 0) ? 0 : 11;
    }

    int Read(ImagePageInfo& ipi) override {
        std::memset(ipi.data_begin_p, 0x5A, static_cast<std::size_t>(ipi.data_end_p - ipi.data_begin_p + 1));
        return 0;
    }

    static inline bool leakOnPowerUp = false;
    static inline std::uint32_t throwAtBlock = 0xFFFFFFFF;
    static inline std::uint32_t seenCurOp = 0;
    static inline unsigned windows = 0;

private:
    void* buffer_ = nullptr;
};

ZVAlgorithm* createStub() { return new StubAlg(); }
void stubMain() { LmAlgRun(&createStub); }

host::HarnessConfig stubConfig() {
    StubAlg::leakOnPowerUp = false;
    StubAlg::throwAtBlock = 0xFFFFFFFF;
    StubAlg::windows = 0;
    host::HarnessConfig cfg;
    cfg.moduleEntry = &stubMain;
    cfg.image = host::Image::pattern(cfg.imageBytes(10), 9);
    cfg.windowBlocks = 4;
    return cfg;
}

TEST(Harness, HandshakeGivesTheAlgorithmAndOperationsRunAtTheBoundary) {
    host::Harness h(stubConfig());
    ASSERT_NE(h.algorithm(), nullptr);
    ASSERT_NE(h.paging(), nullptr);
    EXPECT_TRUE(h.debugContains("Sent ptr to ZVAlgorithm"));

    host::OpResult up = h.powerUp();
    EXPECT_EQ(up, 0u);
    EXPECT_EQ(up.us, 1500u);
    EXPECT_EQ(h.host().socketMode(), 2u);

    // Every call starts in gang mode with the operation's CurOp word.
    EXPECT_EQ(h.program(), 0u);
    EXPECT_EQ(h.host().socketMode(), 1u);
    EXPECT_EQ(h.sim().activeMask(), 0x0F);
    EXPECT_EQ(StubAlg::seenCurOp, 3u);
    EXPECT_EQ(StubAlg::windows, 3u);  // 10 blocks in windows of 4

    EXPECT_EQ(h.verify(0, 4), 0u);    // one window: DUT 1 reported, others go on
    EXPECT_EQ(StubAlg::seenCurOp, 10u);
    EXPECT_EQ(h.failReports().size(), 1u);
    EXPECT_EQ(h.sim().activeMask(), 0x0D);
}

TEST(Harness, ThrowEndsTheOperationWithItsCode) {
    host::HarnessConfig cfg = stubConfig();
    host::Harness h(cfg);
    StubAlg::throwAtBlock = 4;
    host::OpResult r = h.program();
    EXPECT_TRUE(r.threw);
    EXPECT_EQ(r.rc, 552u);
    EXPECT_EQ(r.thrown.msg, "ImageBufGet Failed");
    EXPECT_EQ(r.thrown.line, 321u);
    EXPECT_EQ(StubAlg::windows, 2u);  // stopped in the second window
    ASSERT_EQ(h.history().size(), 2u);
    EXPECT_EQ(h.history()[1].name, "Program");
    EXPECT_TRUE(h.history()[1].result.threw);
    StubAlg::throwAtBlock = 0xFFFFFFFF;
    EXPECT_EQ(h.program(8, 2), 0u);   // the next call runs normally
}

TEST(Harness, ReadBackCollectsTheWindows) {
    host::Harness h(stubConfig());
    EXPECT_EQ(h.read(2, 5), 0u);
    ASSERT_EQ(h.readBack().size(), 5u * h.blockBytes());
    EXPECT_EQ(h.readBack().front(), 0x5A);
    EXPECT_EQ(h.readBack().back(), 0x5A);
}

TEST(Harness, LeaksAreListedAfterTheAlgorithmIsDestroyed) {
    host::HarnessConfig cfg = stubConfig();
    cfg.checkLeaks = false;
    host::Harness h(cfg);
    StubAlg::leakOnPowerUp = true;
    h.powerUp();
    EXPECT_EQ(h.host().leaks().size(), 2u);  // still alive while the object lives
    h.stop();
    ASSERT_EQ(h.host().leaks().size(), 1u);  // the destructor freed its buffer
    EXPECT_EQ(h.host().leaks()[0].bytes, 48u);
}

TEST(Harness, FactoryGivenByTheTestIsUsed) {
    host::HarnessConfig cfg = stubConfig();
    cfg.moduleEntry = nullptr;
    int made = 0;
    cfg.create = [&made]() -> ZVAlgorithm* {
        ++made;
        return new StubAlg();
    };
    host::Harness h(cfg);
    EXPECT_EQ(made, 1);
    ASSERT_NE(h.paging(), nullptr);
    EXPECT_EQ(h.program(0, 1), 0u);
}

TEST(Harness, CompiledInRecordMatchesTheModelsReferenceDevice) {
    host::HarnessConfig cfg = host::HarnessConfig::fromRecord(_parms, alg_params);
    const sim::DeviceConfig& got = cfg.sim.device;
    const sim::DeviceConfig ref = sim::DeviceConfig::reference();
    EXPECT_EQ(got.dataWidth, ref.dataWidth);
    EXPECT_EQ(got.blocks, ref.blocks);
    EXPECT_EQ(got.pagesPerBlock, ref.pagesPerBlock);
    EXPECT_EQ(got.pageBytes(), ref.pageBytes());
    EXPECT_EQ(got.dies.at(0).makerId, ref.dies.at(0).makerId);
    EXPECT_EQ(got.dies.at(0).deviceId, ref.dies.at(0).deviceId);
    EXPECT_EQ(got.dies.at(0).cePin, ref.dies.at(0).cePin);
    EXPECT_EQ(got.aleStyle, ref.aleStyle);
    EXPECT_EQ(got.cmdFlags, ref.cmdFlags);
    EXPECT_EQ(got.ctrlFlags, ref.ctrlFlags);
    EXPECT_EQ(got.layoutFlags, ref.layoutFlags);
    EXPECT_EQ(got.bbmarkPos, ref.bbmarkPos);
    EXPECT_EQ(cfg.polls.erase, 3000u);
    cfg.handshake = false;
    host::Harness h(cfg);
    EXPECT_TRUE(h.warnings().empty());  // the default busy times fit the record's counts
}

TEST(Harness, WarnsWhenABusyTimeCannotFitThePollCount) {
    host::HarnessConfig cfg = stubConfig();
    cfg.handshake = false;
    cfg.sim.device.timing.tPROG_us = 600;  // 600 polls of 1 us against 500
    cfg.polls.reset = 0;
    host::Harness h(cfg);
    ASSERT_EQ(h.warnings().size(), 2u);
    EXPECT_NE(h.warnings()[0].find("reset"), std::string::npos);
    EXPECT_NE(h.warnings()[1].find("program"), std::string::npos);
}

TEST(Harness, MarkSafePatternKeepsOnlyTheMarkBytesErased) {
    host::HarnessConfig cfg;
    host::Image im = cfg.markSafePattern(3, 4);
    host::Image raw = host::Image::pattern(cfg.imageBytes(3), 4);
    const std::uint64_t page = 2112, block = page * 64;
    std::size_t differ = 0;
    for (std::uint64_t b = 0; b < 3; ++b)
        for (std::uint64_t p : {0u, 1u}) EXPECT_EQ(im.at(b * block + p * page + 2048), 0xFF);
    std::vector<std::uint8_t> a = im.bytes(0, cfg.imageBytes(3)), r = raw.bytes(0, cfg.imageBytes(3));
    for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != r[i];
    EXPECT_LE(differ, 6u);
    EXPECT_GT(differ, 0u);
}

TEST(Harness, ImagePagesAndDeviceDumpsUseTheDeviceGeometry) {
    host::HarnessConfig cfg = stubConfig();
    cfg.handshake = false;
    host::Harness h(cfg);
    EXPECT_EQ(h.pageBytes(), 2112u);
    EXPECT_EQ(h.blockBytes(), 2112u * 64u);
    EXPECT_EQ(h.imagePage(1, 2), cfg.image.bytes(h.blockBytes() + 2 * 2112u, 2112));
    EXPECT_TRUE(h.blockErased(0, 1));
    std::vector<std::uint8_t> data = h.imagePage(1, 2);
    h.die(3).programPage(1, 2, data.data());
    EXPECT_EQ(h.page(3, 1, 2), data);
    EXPECT_FALSE(h.blockErased(3, 1));
    EXPECT_TRUE(h.pageErased(3, 1, 3));
}

}  // namespace
