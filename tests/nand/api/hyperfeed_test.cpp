// The Hyper-Feed driver against the model: control-register fields, page-RAM addressing and
// wrap, and a seek followed by loads that deliver the image in order into the page RAM, from
// where the engine programs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/nand/api/rig.h"

namespace nandtest {
namespace {

constexpr std::uint32_t kUnit = 512;

// The image covers 16 * 64 pages and is sized last, because pageBytes() follows the device
// geometry that the 16-bit branch changes.
RigConfig hfConfig(unsigned width = 8) {
    RigConfig cfg;
    cfg.sim.fpga = sim::FpgaConfig::hyperFeed();
    if (width == 16) {
        cfg.sim.device.dataWidth = 16;
        cfg.sim.device.mainWords = 1024;
        cfg.sim.device.spareWords = 32;
    }
    cfg.image = host::Image::pattern(std::uint64_t{16} * 64 * cfg.sim.device.pageBytes(), 77);
    return cfg;
}

struct HfRig {
    // A constructor cannot hold gtest's fatal assertions, so a throwing init() is recorded as a
    // failure and the test goes on.
    explicit HfRig(RigConfig cfg = hfConfig()) : rig(std::move(cfg)) {
        EXPECT_FALSE(rig.init().threw);
        rig.setUp();
    }
    std::uint32_t ctrl() { return rig.read32(sim::addr::kHfMsCtrl); }
    // Positions the stream at image byte `position` the way the algorithm does; returns the
    // page-RAM address the preload starts at.
    std::uint32_t seek(std::uint64_t position) {
        NANDHardwareAPI& nand = rig.nand();
        nand.SD_MassStorageWaitDone();
        std::uint64_t a = 1, b = position, c = 0;
        EXPECT_TRUE(rig.host().MassStorageCtrl(3, &a, &b, &c));
        // A nonzero current buffer puts the preload at 8192, zero puts it at 0. The next load
        // belongs directly behind those 8192 bytes, at 16384 or 8192, both below the RAM size of
        // 0x4800 (18432).
        const std::uint32_t read = nand.HF_MassStorageGetCurrentBRAMBuffer() ? 8192u : 0u;
        // The preload has to finish first: setting the page-RAM address during a load throws
        // "SM_BUSY", as the AddressWhileLoading case shows.
        nand.SD_MassStorageWaitDone();
        nand.HF_MassStorageSetAddrWrapMode(1);
        nand.HF_MassStorageSetBRAMAddr(read + 8192u);
        return read;
    }
    std::vector<std::uint8_t> pageRam(std::uint32_t at, std::uint32_t bytes) {
        std::vector<std::uint8_t> out(bytes);
        rig.nand().HF_CopyBRAMBuffer(out.data(), bytes, at, false);
        return out;
    }
    Rig rig;
};

// Bits 24 to 29 hold the page count minus one, so 64 pages fit in six bits as 63. The loop ends at
// 1 page, field 0, so the 15 (16 pages) read after HF_Reset cannot be a leftover. The reset also
// clears bit 23, which the wrap mode sets.
TEST(HyperFeedControl, PagesPerLoadField) {
    HfRig h;
    for (int n : {64, 16, 1}) {
        h.rig.nand().SD_MassStorageSetNumPages(n);
        EXPECT_EQ((h.ctrl() >> 24) & 0x3F, static_cast<std::uint32_t>(n - 1)) << n;
    }
    h.rig.nand().HF_MassStorageSetAddrWrapMode(1);
    EXPECT_NE(h.ctrl() & (1u << 23), 0u);
    h.rig.nand().HF_Reset();
    EXPECT_EQ(h.ctrl() & (1u << 23), 0u);
    EXPECT_EQ((h.ctrl() >> 24) & 0x3F, 15u);
}

TEST(HyperFeedControl, MultiplexerAndInputSelect) {
    HfRig h;
    NANDHardwareAPI& nand = h.rig.nand();
    nand.HF_SetBRAM_Mux(2);
    EXPECT_EQ(h.ctrl() >> 30, 2u);
    nand.HF_SetBRAM_Mux(0);
    EXPECT_EQ(h.ctrl() >> 30, 0u);
    nand.HF_DataInputSel(1);
    EXPECT_NE(h.rig.read32(sim::addr::kSmCmd) & (1u << 17), 0u);
    nand.HF_DataInputSel(0);
    EXPECT_EQ(h.rig.read32(sim::addr::kSmCmd) & (1u << 17), 0u);
    // Naming std::function gives the two lambdas one common type, which the braced list needs for
    // deduction.
    for (auto bad : {std::function<void()>([&] { nand.HF_SetBRAM_Mux(1); }),
                     std::function<void()>([&] { nand.HF_DataInputSel(2); })}) {
        const Outcome o = h.rig.run(bad);
        ASSERT_TRUE(o.threw);
        EXPECT_EQ(o.thrown.code, 32u);
        EXPECT_EQ(o.thrown.msg, "assert failed: false");
    }
    // A refused multiplexer setting still clears the field it was meant for.
    nand.HF_SetBRAM_Mux(2);
    // The field holds 2 before this call, so reading 0 afterwards shows that the refused call
    // changed the register.
    ASSERT_TRUE(h.rig.run([&] { nand.HF_SetBRAM_Mux(3); }).threw);
    EXPECT_EQ(h.ctrl() >> 30, 0u);
}

TEST(HyperFeedPageRam, CopyWrapsAtTheEndOfTheRam) {
    HfRig h;
    // Known words at both ends of the page RAM, through its read/write window.
    const std::uint32_t ram = sim::addr::kPageRam;
    const std::uint32_t words[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    // 0x47F8 lies 8 bytes before the end at 0x4800, so the 16-byte copy takes two words here and
    // the other two from offset 0.
    plat::wr<std::uint32_t>(ram + 0x47F8, words[0]);
    plat::wr<std::uint32_t>(ram + 0x47FC, words[1]);
    plat::wr<std::uint32_t>(ram + 0x0000, words[2]);
    plat::wr<std::uint32_t>(ram + 0x0004, words[3]);
    std::uint32_t out[4] = {};
    h.rig.nand().HF_CopyBRAMBuffer(reinterpret_cast<unsigned char*>(out), 16, 0x47F8, true);
    EXPECT_EQ(std::memcmp(out, words, 16), 0);
    EXPECT_EQ(h.rig.read32(sim::addr::kHfLen1), 16u);
    EXPECT_EQ(h.rig.read32(sim::addr::kHfLen2), 16u);

    // Each pair breaks one rule: 6 bytes is not a multiple of 4, and 0x12 is not a 4-byte aligned
    // address.
    for (auto bad : {std::make_pair(6ul, 0x10ul), std::make_pair(8ul, 0x12ul)}) {
        const Outcome o = h.rig.run([&] {
            h.rig.nand().HF_CopyBRAMBuffer(reinterpret_cast<unsigned char*>(out), bad.first,
                                           bad.second, false);
        });
        ASSERT_TRUE(o.threw);
        EXPECT_EQ(o.thrown.code, 32u);
    }
}

class StartOp : public ::testing::TestWithParam<unsigned> {};  // bus width

TEST_P(StartOp, RamStartIsTakenModuloTheRam) {
    HfRig h(hfConfig(GetParam()));
    h.rig.powerUp();
    NANDHardwareAPI& nand = h.rig.nand();
    nand.SM_SetSwitchMask(2, 0);
    // 0x4804 is 4 bytes past the end of the 0x4800-byte RAM, so the start wraps to byte 4. The
    // start register counts bus words, which makes that 2 on the 16-bit bus. The length of 100 is
    // in bus words too: kSmLength takes it unchanged, while kHfLen1 gets bytes, 200 on 16 bits.
    nand.HF_StartOp(AlgorithmTypes::PROGRAM, 100, 0x4804, true, true, false);
    EXPECT_EQ(h.rig.read32(sim::addr::kSmRamStart), GetParam() == 16 ? 2u : 4u);
    EXPECT_EQ(h.rig.read32(sim::addr::kSmLength), 100u);
    EXPECT_EQ(h.rig.read32(sim::addr::kHfLen1), GetParam() == 16 ? 200u : 100u);
    EXPECT_EQ(nand.SM_VerData_GetResult(), 0);
    nand.SM_ResetSwitchMask();
}

INSTANTIATE_TEST_SUITE_P(Widths, StartOp, ::testing::Values(8u, 16u));

TEST(HyperFeedStream, SeekAndLoadsDeliverTheImageInOrder) {
    HfRig h;
    NANDHardwareAPI& nand = h.rig.nand();
    const host::Image& image = h.rig.host().image();
    const std::uint64_t start = 3 * kUnit * 16;  // a position other than 0
    const std::uint32_t read = h.seek(start);

    // The preload: 8192 bytes from the seek position at the current half.
    EXPECT_EQ(h.pageRam(read, 8192), image.bytes(start, 8192));

    // Loads continue the stream behind the preload, wrapping at the end of the page RAM.
    std::uint64_t streamPos = start + 8192;
    // This position counts on without wrapping; the modulo is applied where the page RAM is read.
    // The loads total 36 units or 18432 bytes, exactly one lap. From a preload at 0 they start at
    // 8192, 10240, 0 and 6144, so the last two overwrite the preload, which is why it is compared
    // first.
    std::uint32_t fill = read + 8192;
    for (int units : {4, 16, 12, 4}) {
        nand.SD_MassStorageWaitDone();
        nand.SD_MassStorageLoad(units);
        nand.SD_MassStorageWaitDone();
        const std::uint32_t bytes = static_cast<std::uint32_t>(units) * kUnit;
        EXPECT_EQ(h.pageRam(fill % 0x4800, bytes), image.bytes(streamPos, bytes))
            << units << " units at page RAM " << fill % 0x4800;
        streamPos += bytes;
        fill += bytes;
    }
    EXPECT_TRUE(h.rig.sim().checker().clean()) << h.rig.sim().checker().summary();
}

TEST(HyperFeedStream, EngineProgramsPagesFromPageRam) {
    HfRig h;
    h.rig.powerUp();
    NANDHardwareAPI& nand = h.rig.nand();
    const host::Image& image = h.rig.host().image();
    const std::uint32_t pageBytes = h.rig.pageBytes();
    std::uint32_t read = h.seek(0);
    std::uint32_t fill = read + 8192;

    nand.SM_Clear();
    nand.SM_SetSwitchMask(2, 0);
    bool second = false;
    // Each pass prepares page p while page p - 1 may still be programming: it tops up the page
    // RAM, sets the address in the other buffer, then collects the previous result and only after
    // that starts the engine. In pass 0 there is no earlier program to report.
    for (std::uint32_t p = 0; p < 8; ++p) {
        // Keep the page RAM one page ahead of the engine.
        const std::uint32_t required = read + 2 * pageBytes;
        // With a 2112-byte page, counted from the preload's start, pass 2 needs data up to 4224 +
        // 4224 = 8448. The preload ends at 8192, 256 bytes short, and (256 + 511) / 512 rounds
        // that up to one unit.
        if (fill < required) {
            const std::uint32_t units = (required - fill + kUnit - 1) / kUnit;
            nand.SD_MassStorageWaitDone();
            nand.SD_MassStorageLoad(static_cast<int>(units));
            fill += units * kUnit;
        }
        unsigned long addr[5] = {0, 0, (6 * 64 + p) & 0xFF, (6 * 64 + p) >> 8, 0};
        // Row 6 * 64 = 384 was split into 0x80 and 0x01; the multiplication repeats each byte in
        // all four bytes of its word, so 0x80 becomes 0x80808080.
        for (unsigned long& w : addr) w *= 0x01010101ul;
        nand.SM_SetNandAddr(addr, second);
        EXPECT_EQ(nand.SM_VerData_GetResult(), 0) << "page " << p;
        nand.SD_MassStorageWaitDone();
        nand.HF_StartOp(AlgorithmTypes::PROGRAM, pageBytes, read, true, p == 0, second);
        // No wrap is applied here: HF_StartOp takes the address modulo the RAM, and the comparison
        // with fill needs both values to keep counting up.
        read += pageBytes;
        second = !second;
    }
    // The loop checks only the page before the one it starts, so the last page's result is still
    // to be collected.
    EXPECT_EQ(nand.SM_VerData_GetResult(), 0);
    nand.SD_MassStorageWaitDone();
    nand.SM_ResetSwitchMask();
    for (unsigned s = 0; s < 4; ++s)
        for (std::uint32_t p = 0; p < 8; ++p)
            EXPECT_EQ(h.rig.stored(s, 6, p), image.bytes(std::uint64_t{p} * pageBytes, pageBytes))
                << "DUT " << s << " page " << p;
    EXPECT_TRUE(h.rig.sim().checker().clean()) << h.rig.sim().checker().summary();
}

struct HfFault {
    const char* name;
    void (*inject)(sim::FaultPlan&);
    std::function<void(NANDHardwareAPI&)> call;
    const char* message;  // nullptr = NULL message
};

// For cases that fail through the order of calls alone; the test calls inject for every row, so
// the pointer must not be null.
void noFault(sim::FaultPlan&) {}

// Three rows inject a fault; the other two call the driver while a 64-unit load is still running.
// The 37 in hfAddrBadReadAt is reported as i=036, an index counted from 0.
const HfFault kHfFaults[] = {
    {"LoadNeverEnds", [](sim::FaultPlan& f) { f.hfLoadStuck = true; },
     [](NANDHardwareAPI& n) { n.SD_MassStorageWaitDone(); }, nullptr},
    {"LoadError", [](sim::FaultPlan& f) { f.hfErrorBits = 1u << 12; },
     [](NANDHardwareAPI& n) {
         n.SD_MassStorageLoad(1);
         n.SD_MassStorageWaitDone();
     },
     nullptr},
    {"LoadWhileLoading", noFault,
     [](NANDHardwareAPI& n) {
         n.SD_MassStorageLoad(64);
         n.SD_MassStorageLoad(1);
     },
     nullptr},
    {"AddressWhileLoading", noFault,
     [](NANDHardwareAPI& n) {
         n.SD_MassStorageLoad(64);
         n.HF_MassStorageSetBRAMAddr(0);
     },
     "SM_BUSY\n"},
    {"AddressReadBackWrong", [](sim::FaultPlan& f) { f.hfAddrBadReadAt = 37; },
     [](NANDHardwareAPI& n) { n.HF_MassStorageSetBRAMAddr(0x2000); }, "i=036\n"},
};

class HyperFeedFaults : public ::testing::TestWithParam<HfFault> {};

TEST_P(HyperFeedFaults, EndWithCode553) {
    HfRig h;
    std::uint64_t a = 1, b = 0, c = 0;
    // The seek runs before the fault is injected, so that only the call under test meets it.
    ASSERT_TRUE(h.rig.host().MassStorageCtrl(3, &a, &b, &c));
    GetParam().inject(h.rig.sim().faults());
    const Outcome o = h.rig.run([&] { GetParam().call(h.rig.nand()); });
    // The plan is reset before a fatal assertion can return, so the rig is not torn down with the
    // fault still active.
    h.rig.sim().faults() = sim::FaultPlan{};
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 553u);
    EXPECT_EQ(o.thrown.msg, GetParam().message == nullptr ? "" : GetParam().message);
}

// The row names become test names, so gtest needs them unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Faults, HyperFeedFaults, ::testing::ValuesIn(kHfFaults),
                         [](const ::testing::TestParamInfo<HfFault>& i) { return i.param.name; });

}  // namespace
}  // namespace nandtest

namespace nandtest {
namespace {

// Modelled time of one page program through each bus path on a Hyper-Feed FPGA: the register
// path moves every byte through the controller, the engine takes a page the controller copied
// into page RAM, Hyper-Feed takes a page the FPGA loaded itself.
TEST(PathTime, OnePageThroughEachPath) {
    HfRig h;
    h.rig.powerUp();
    NANDHardwareAPI& nand = h.rig.nand();
    const std::uint32_t pageBytes = h.rig.pageBytes();
    const host::Image& image = h.rig.host().image();
    sim::VirtualClock& clock = h.rig.sim().clock();
    // Row 7 * 64 + 1 = 449 becomes 0xC1, 0x01 and 0 behind two zero column words, each byte
    // repeated across its word.
    auto engineAddr = [](std::uint32_t row, unsigned long addr[5]) {
        const unsigned long words[5] = {0, 0, row & 0xFF, (row >> 8) & 0xFF, row >> 16};
        for (int k = 0; k < 5; ++k) addr[k] = words[k] * 0x01010101ul;
    };

    std::uint64_t t = clock.ns();
    // The three paths program the same image bytes into pages 0, 1 and 2 of block 7, so one
    // comparison at the end serves them all.
    h.rig.programPage(7, 0, image.bytes(0, pageBytes));
    const std::uint64_t registerNs = clock.ns() - t;

    unsigned long addr[5];
    nand.SM_Clear();
    nand.SM_SetSwitchMask(2, 1);
    // The clock is read before the copy into page RAM, so the engine's time includes the
    // controller's share of the work.
    t = clock.ns();
    engineAddr(7 * 64 + 1, addr);
    nand.SM_SetNandAddr(addr, false);
    std::vector<std::uint8_t> page = image.bytes(0, pageBytes);
    nand.CopyData2BRAM(page.data(), false, page.size());
    nand.SM_DataWriteBuff8(pageBytes, false);
    EXPECT_EQ(nand.SM_ProgData_GetResult(), 0);
    const std::uint64_t engineNs = clock.ns() - t;
    nand.SM_ResetSwitchMask();

    // The seek and its preload run before the clock is read: the Hyper-Feed time covers addressing
    // and programming, not the loading of the image.
    const std::uint32_t read = h.seek(0);
    nand.SM_SetSwitchMask(2, 0);
    t = clock.ns();
    engineAddr(7 * 64 + 2, addr);
    nand.SM_SetNandAddr(addr, false);
    nand.HF_StartOp(AlgorithmTypes::PROGRAM, pageBytes, read, true, false, false);
    EXPECT_EQ(nand.SM_VerData_GetResult(), 0);
    const std::uint64_t hyperFeedNs = clock.ns() - t;
    nand.SM_ResetSwitchMask();

    for (unsigned s = 0; s < 4; ++s)
        for (std::uint32_t p = 0; p < 3; ++p)
            EXPECT_EQ(h.rig.stored(s, 7, p), image.bytes(0, pageBytes))
                << "DUT " << s << " page " << p;
    EXPECT_LT(engineNs, registerNs);
    EXPECT_LT(hyperFeedNs, engineNs);
    std::printf(
        "modelled page program (%u bytes): register path %.1f us, engine %.1f us, "
        "Hyper-Feed %.1f us\n",
        pageBytes, static_cast<double>(registerNs) / 1000.0, static_cast<double>(engineNs) / 1000.0,
        static_cast<double>(hyperFeedNs) / 1000.0);
}

}  // namespace
}  // namespace nandtest

namespace nandtest {
namespace {

// On a Hyper-Feed FPGA the engine's second buffer is the second half of the page RAM.
class SecondHalf : public ::testing::TestWithParam<unsigned> {};  // bus width

TEST_P(SecondHalf, EngineProgramsFromTheSecondHalf) {
    HfRig h(hfConfig(GetParam()));
    h.rig.powerUp();
    NANDHardwareAPI& nand = h.rig.nand();
    const std::uint32_t words = h.rig.device().pageWords();
    std::vector<std::uint8_t> first = patternPage(h.rig.pageBytes(), 41);
    std::vector<std::uint8_t> second = patternPage(h.rig.pageBytes(), 42);
    nand.SM_Clear();
    nand.SM_SetSwitchMask(2, 1);
    // The first half gets different data as a decoy. An engine that read from the wrong half would
    // store pattern 41, and the final comparison would fail.
    nand.CopyData2BRAM(first.data(), false, first.size());
    nand.CopyData2BRAM(second.data(), true, second.size());
    EXPECT_EQ(h.pageRam(0x2400, 64),
              std::vector<std::uint8_t>(second.begin(), second.begin() + 64));

    unsigned long addr[5] = {0, 0, (5 * 64) & 0xFF, (5 * 64) >> 8, 0};  // block 5, page 0
    for (unsigned long& w : addr) w *= 0x01010101ul;
    // The flag selects the second buffer and has to match the one given to SM_DataWriteBuff8.
    nand.SM_SetNandAddr(addr, true);
    nand.SM_DataWriteBuff8(words, true);
    // 0x2400 is half of the 0x4800-byte RAM; the register counts bus words, so the 16-bit bus
    // shows 0x1200.
    EXPECT_EQ(h.rig.read32(sim::addr::kSmRamStart), GetParam() == 16 ? 0x1200u : 0x2400u);
    EXPECT_EQ(nand.SM_ProgData_GetResult(), 0);
    nand.SM_ResetSwitchMask();
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(h.rig.stored(s, 5, 0), second) << "DUT " << s;
}

INSTANTIATE_TEST_SUITE_P(Widths, SecondHalf, ::testing::Values(8u, 16u));

}  // namespace
}  // namespace nandtest
