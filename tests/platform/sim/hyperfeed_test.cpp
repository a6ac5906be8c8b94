// Hyper-Feed: page RAM windows, mass-storage preload, loads with wrap, the stream state the
// host answers, engine operations on page-RAM data and the ring-overrun rule.
#include <gtest/gtest.h>

#include <cstring>

#include "nand_bus.h"

using namespace simtest;

namespace {

// Drives the Hyper-Feed path of the simulated programmer, in which an in-memory image is streamed
// into page RAM and the engine programs or compares from that RAM. HfRig attaches a VecStream to a
// Rig, and its helpers start a load through the control register, poll it and fetch the RAM or
// image bytes to compare. Once attached, the stream stands at byte 8192, so the first load
// continues from there, and a seek moves it. massStorageCtrl gives the host's side: code 1 asks
// for state and offset, code 3 seeks.
struct VecStream : sim::MassStream {
    std::vector<std::uint8_t> img;
    std::uint64_t size() const override { return img.size(); }
    std::size_t read(std::uint64_t off, void* dst, std::size_t n) override {
        // Must come before the subtraction below, which is unsigned and would wrap for an offset
        // past the end. A read that crosses the end is cut short: 8192 bytes asked at 65000 of
        // 65536 return 536.
        if (off >= img.size()) return 0;
        const std::size_t k = std::min<std::size_t>(n, img.size() - off);
        std::memcpy(dst, img.data() + off, k);
        return k;
    }
};

// stream is declared before rig so that it is destroyed after it; the programmer is given a
// pointer to it.
struct HfRig {
    VecStream stream;
    std::unique_ptr<Rig> rig;
    HfRig() {
        sim::ProgrammerConfig cfg;
        cfg.fpga = sim::FpgaConfig::hyperFeed();
        stream.img.resize(64 * 2112 * 4);
        // The i >> 9 term makes neighbouring sectors differ: byte 0 is 0 and byte 512 is 1, so
        // data from the wrong sector cannot pass as the right one.
        for (std::size_t i = 0; i < stream.img.size(); ++i) stream.img[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
        rig = std::make_unique<Rig>(cfg);
        rig->prog.attachStream(&stream);
    }
    // n must be a multiple of 4, because the window is read in 32-bit words.
    std::vector<std::uint8_t> ram(std::uint32_t off, std::size_t n) {
        std::vector<std::uint8_t> v(n);
        plat::rdBlock32(sim::addr::kPageRamRead + off, v.data(), n / 4);
        return v;
    }
    std::vector<std::uint8_t> img(std::size_t off, std::size_t n) {
        return std::vector<std::uint8_t>(stream.img.begin() + static_cast<long>(off), stream.img.begin() + static_cast<long>(off + n));
    }
    std::uint32_t ctrl() { return plat::rd<std::uint32_t>(sim::addr::kHfMsCtrl); }
    // Units are 512 bytes and the field holds the count less one, so load(8) writes 7 and moves
    // 4096 bytes. The six-bit field allows 1 to 64 units; 0 would underflow. Other control bits,
    // such as wrap mode, are carried over.
    void load(unsigned units) {
        const std::uint32_t c = ctrl() & ~0x3F000000u;
        plat::wr<std::uint32_t>(sim::addr::kHfMsCtrl, c | ((units - 1) << 24) | (1u << 17));
    }
    // Bit 0x400 stays set while a load runs. The poll limit turns a load that hangs into false
    // instead of an endless loop.
    bool waitLoad() {
        for (int i = 0; i < 750001; ++i)
            if (!(ctrl() & 0x400)) return true;
        return false;
    }
};

TEST(HyperFeed, PreloadThenLoadsFollowTheStream) {
    HfRig h;
    std::uint64_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(h.rig->prog.massStorageCtrl(1, &a, &b, &c));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(h.ram(0, 8192), h.img(0, 8192));
    // The address register counts in half bytes, so offset 8192 is written as 16384. Its low three
    // bits are masked off in the comparison.
    plat::wr<std::uint32_t>(sim::addr::kHfMsAddr, 2 * 8192);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kHfMsAddr) & ~7u, 2u * 8192);
    h.load(8);
    EXPECT_TRUE(h.ctrl() & 0x400);  // loading
    EXPECT_EQ(h.ctrl() & (1u << 17), 0u);  // start bit clears itself
    EXPECT_TRUE(h.waitLoad());
    EXPECT_EQ(h.ctrl() & 0x3800, 0u);
    EXPECT_EQ(h.ram(8192, 4096), h.img(8192, 4096));
    // The address advances with the load: 8192 + 4096 = 12288, doubled to 24576.
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kHfMsAddr), 2u * (8192 + 4096));
    ASSERT_TRUE(h.rig->prog.massStorageCtrl(1, &a, &b, &c));
    EXPECT_EQ(b, ~std::uint64_t{0});  // the preload is gone: the module seeks
    a = 1;
    b = 2112 * 64;
    ASSERT_TRUE(h.rig->prog.massStorageCtrl(3, &a, &b, &c));
    // A seek also refills page RAM from offset 0 with the image at the new position, here byte
    // 135168.
    EXPECT_EQ(h.ram(0, 8192), h.img(2112 * 64, 8192));
    ASSERT_TRUE(h.rig->prog.massStorageCtrl(1, &a, &b, &c));
    EXPECT_EQ(b, 2112u * 64);
}

TEST(HyperFeed, LoadWrapsAtTheRingEndOnlyInWrapMode) {
    for (bool wrap : {true, false}) {
        HfRig h;
        plat::wr<std::uint32_t>(sim::addr::kHfMsCtrl, wrap ? (1u << 23) : 0);
        // The load starts 512 bytes before the ring end and is 1024 long, so its second half
        // either lands at offset 0 or, without wrap mode, raises bit 0x800.
        plat::wr<std::uint32_t>(sim::addr::kHfMsAddr, 2 * (0x4800 - 512));
        h.load(2);
        h.waitLoad();
        EXPECT_EQ(h.ram(0x4800 - 512, 512), h.img(8192, 512));
        if (wrap) {
            EXPECT_EQ(h.ram(0, 512), h.img(8192 + 512, 512));
            EXPECT_EQ(h.ctrl() & 0x800, 0u);
        } else {
            EXPECT_EQ(h.ctrl() & 0x800, 0x800u);
        }
    }
}

TEST(HyperFeed, EngineProgramsFromPageRamAtStartAddress) {
    HfRig h;
    plat::wr<std::uint32_t>(sim::addr::kSmControl, 0x0315);
    plat::wr<std::uint32_t>(sim::addr::kSmLength, 2112);
    plat::wr<std::uint32_t>(sim::addr::kSmDataMask, 0xFF);
    // Evaluates to 4 + 2112 = 2116, the offset the final check reads.
    plat::wr<std::uint32_t>(sim::addr::kSmRamStart, 0x4804 % 0x4800 + 2112);  // any start, wraps below
    // One word per address cycle with one byte per socket: two column cycles, then three row
    // cycles. The third word gives row 5 to all four sockets, which is block 0, page 5.
    const std::uint32_t set[5] = {0, 0, 0x05050505, 0, 0};
    plat::wrBlock32(sim::addr::kAddrSets, set, 5);
    plat::wr<std::uint32_t>(sim::addr::kSmCmd, 0x100);
    for (int i = 0; i < 1000000 && (plat::rd<std::uint32_t>(sim::addr::kSmCmd) & 0xFF); ++i) {
    }
    std::vector<std::uint8_t> page(2112);
    h.rig->prog.die(3).readPage(0, 5, page.data());
    EXPECT_EQ(page, h.ram(4 + 2112, 2112));
    EXPECT_TRUE(h.rig->prog.checker().clean()) << h.rig->violations();
}

TEST(HyperFeed, LoadOverPageRamTheEngineStillReadsIsAnOverrun) {
    HfRig h;
    plat::wr<std::uint32_t>(sim::addr::kHfMsCtrl, 1u << 23);
    plat::wr<std::uint32_t>(sim::addr::kSmControl, 0x0315);
    plat::wr<std::uint32_t>(sim::addr::kSmLength, 2112);
    plat::wr<std::uint32_t>(sim::addr::kSmDataMask, 0xFF);
    plat::wr<std::uint32_t>(sim::addr::kSmRamStart, 0);
    plat::wr<std::uint32_t>(sim::addr::kSmCmd, 0x200);  // compare reads page RAM 0..2111
    plat::wr<std::uint32_t>(sim::addr::kHfMsAddr, 2 * 1024);
    // Started with no wait after the compare command, so the engine is still busy. One unit at
    // offset 1024 covers 1024..1535, inside the 2112 bytes being read.
    h.load(1);
    const auto& v = h.rig->prog.checker().violations();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.back().rule, sim::Rule::PageRamOverrun);
}

TEST(HyperFeed, StreamFaultsReachTheHostAnswers) {
    sim::ProgrammerConfig cfg;
    cfg.fpga = sim::FpgaConfig::hyperFeed();
    cfg.faults.hfStateBad = true;
    cfg.faults.hfSeekFails = true;
    cfg.faults.hfErrorBits = 1u << 12;
    Rig r(cfg);
    VecStream s;
    s.img.assign(65536, 0);
    r.prog.attachStream(&s);
    std::uint64_t a = 0, b = 0, c = 0;
    r.prog.massStorageCtrl(1, &a, &b, &c);
    EXPECT_NE(a, 1u);
    b = 0;
    EXPECT_FALSE(r.prog.massStorageCtrl(3, &a, &b, &c));
    // Only the start bit is written, so the count field is 0 and one unit is loaded. The injected
    // bit 12 must then be the only one set in the 0x3800 error field.
    plat::wr<std::uint32_t>(sim::addr::kHfMsCtrl, 1u << 17);
    for (int i = 0; i < 100000 && (plat::rd<std::uint32_t>(sim::addr::kHfMsCtrl) & 0x400); ++i) {
    }
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kHfMsCtrl) & 0x3800, 1u << 12);
}

TEST(HyperFeed, ControllerWritesToPageRamEndThePreload) {
    HfRig h;
    std::uint64_t a = 0, b = 0, c = 0;
    const std::uint32_t zero[4] = {};
    plat::wrBlock32(sim::addr::kPageRam, zero, 4);  // e.g. the block-RAM self test
    ASSERT_TRUE(h.rig->prog.massStorageCtrl(1, &a, &b, &c));
    // Once the controller has written to page RAM, it no longer holds the image start, so the host
    // must get the no-preload offset.
    EXPECT_EQ(b, ~std::uint64_t{0});
}

TEST(HyperFeed, PageRamIsOneRamWithTwoWindows) {
    HfRig h;
    const std::uint32_t v[4] = {1, 2, 3, 4};
    // Fills the last 16 bytes before the ring end at 0x4800. Word 3 is read through the other
    // window and word 4 through the one used for writing.
    plat::wrBlock32(sim::addr::kPageRam + 0x47F0, v, 4);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kPageRamRead + 0x47F8), 3u);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kPageRam + 0x47FC), 4u);
    EXPECT_TRUE(h.rig->prog.checker().clean());
}

}  // namespace

namespace {

TEST(HyperFeed, LoadStuckAndAddressReadBackFaults) {
    sim::ProgrammerConfig cfg;
    cfg.fpga = sim::FpgaConfig::hyperFeed();
    cfg.faults.hfLoadStuck = true;
    cfg.faults.hfAddrBadReadAt = 3;
    Rig r(cfg);
    EXPECT_TRUE(plat::rd<std::uint32_t>(sim::addr::kHfMsCtrl) & 0x400);  // never done
    plat::wr<std::uint32_t>(sim::addr::kHfMsAddr, 0x4000);
    std::vector<std::uint32_t> reads;
    // The third read alone is off by 8, just above the masked low bits, and the fourth is right
    // again.
    for (int i = 0; i < 4; ++i) reads.push_back(plat::rd<std::uint32_t>(sim::addr::kHfMsAddr) & ~7u);
    EXPECT_EQ(reads, (std::vector<std::uint32_t>{0x4000, 0x4000, 0x4008, 0x4000}));
}

}  // namespace
