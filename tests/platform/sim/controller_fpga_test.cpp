// Controller board and FPGA identity as the module reads them.
#include <gtest/gtest.h>

#include "nand_bus.h"

using namespace simtest;

namespace {

// Reads the controller's chip-select, timer and version registers and the FPGA's address windows
// directly through the plat accessors, without NAND cycles. What a test expects follows from the
// configuration handed to Rig, which is built with false as its second argument throughout. Two
// model behaviours carry the checks: reads advance the virtual clock, and a read of an unmapped
// address leaves a violation in the checker.
TEST(Controller, BoardTypeFromChipSelects) {
    struct Case {
        sim::Mpc850Config::Board board;
        bool cs3, cs0;
    } cases[] = {{sim::Mpc850Config::Board::One, true, false},
                 {sim::Mpc850Config::Board::Two, false, true},
                 {sim::Mpc850Config::Board::None, false, false}};
    for (const Case& c : cases) {
        sim::ProgrammerConfig cfg;
        cfg.controller.board = c.board;
        Rig r(cfg, false);
        // SPR 638 is the MPC8xx IMMR; its upper half is the base of the internal registers.
        // Offsets 0x100 and 0x118 from there are the base registers of chip selects 0 and 3.
        const std::uint32_t immr = plat::spr(638) & 0xFFFF0000u;
        ASSERT_EQ(immr, sim::addr::kImmr);
        // Masking to the top 12 bits compares the 1 MB region only, so the flag bits in the low
        // part of the base register do not matter.
        EXPECT_EQ((plat::rd<std::uint32_t>(immr + 0x118) & 0xFFF00000u) == 0xFA400000u, c.cs3);
        EXPECT_EQ((plat::rd<std::uint32_t>(immr + 0x100) & 0xFFF00000u) == 0xFA400000u, c.cs0);
    }
    sim::ProgrammerConfig cfg;
    Rig r(cfg, false);
    EXPECT_EQ((plat::rd<std::uint32_t>(sim::addr::kOR3) >> 4) & 0xF, 2u);  // two wait states
    // Only bits 4 to 7, the wait-state field, are replaced; the other option bits are written back
    // as read. The new value 8 must then be visible in the controller model itself.
    plat::wr<std::uint32_t>(sim::addr::kOR3, (plat::rd<std::uint32_t>(sim::addr::kOR3) & ~0xF0u) | 0x80u);
    EXPECT_EQ((r.prog.controller().or3() >> 4) & 0xF, 8u);
    // SPR 287 is the processor version register, whose upper half is 80 (0x0050) here.
    EXPECT_EQ(plat::spr(287) >> 16, 80u);
}

TEST(Controller, TimerFollowsTheVirtualClockAndWraps) {
    Rig r(sim::ProgrammerConfig{}, false);
    // This puts the 16-bit microsecond timer just below its top value, so a few more ticks take it
    // past 0xFFFF.
    r.prog.clock().advanceUs(0xFFFE);
    const std::uint16_t t0 = plat::rd<std::uint16_t>(sim::addr::kTimer);
    unsigned reads = 0;
    while (plat::rd<std::uint16_t>(sim::addr::kTimer) == t0) ++reads;
    EXPECT_LT(reads, 20u);  // every read advances the clock
    r.prog.clock().advanceUs(5);
    // From 0xFFFE, one tick in the loop and five more give 0x10004, which reads as 4 in 16 bits
    // and so falls below t0.
    EXPECT_LT(plat::rd<std::uint16_t>(sim::addr::kTimer), t0);
}

TEST(Fpga, IdentityAndWindowsPerKind) {
    // The first pair is version and revision, which register 12 returns in bits 0-15 and 24-31.
    // The flags say which windows that version must map.
    struct Case {
        sim::FpgaConfig fpga;
        bool engine, secondBuffer, records, pageRam;
    } cases[] = {
        {{0x0008, 0}, false, false, false, false},  {{0x0007, 0}, false, false, false, false},
        {{0x1234, 0}, false, false, false, false},  {{0xF110, 3}, true, false, false, false},
        {{0xF116, 1}, true, false, true, false},    {{0xF111, 6}, true, true, false, false},
        {{0xF112, 2}, true, false, false, true},    {{0xF117, 1}, true, false, true, true},
    };
    for (const Case& c : cases) {
        sim::ProgrammerConfig cfg;
        cfg.fpga = c.fpga;
        Rig r(cfg, false);
        const std::uint32_t v = plat::rd<std::uint32_t>(sim::addr::fpgaReg(12));
        EXPECT_EQ(v & 0xFFFF, c.fpga.version);
        EXPECT_EQ(v >> 24, c.fpga.revision);
        // The checker is cleared first so that a violation from an earlier probe cannot be taken
        // for this one. An empty list after the read means the address is mapped.
        auto mapped = [&](std::uint32_t a) {
            r.prog.checker().clear();
            plat::rd<std::uint32_t>(a);
            return r.prog.checker().violations().empty();
        };
        const char* what = "version";
        EXPECT_EQ(mapped(sim::addr::kSmCmd), c.engine) << what << std::hex << c.fpga.version;
        EXPECT_EQ(mapped(sim::addr::kAddrSets + 60), c.engine) << std::hex << c.fpga.version;
        // The probes use the last word of a window, here 8188 = 8192 - 4, so a window that is too
        // short fails as well. Kinds with page RAM do not map this buffer.
        EXPECT_EQ(mapped(sim::addr::kBram1 + 8188), c.engine && !c.pageRam) << std::hex << c.fpga.version;
        EXPECT_EQ(mapped(sim::addr::kBram2 + 8188), c.secondBuffer) << std::hex << c.fpga.version;
        EXPECT_EQ(mapped(sim::addr::kRecords + 254 * 4), c.records) << std::hex << c.fpga.version;
        EXPECT_EQ(mapped(sim::addr::kPageRam + 0x47FC), c.pageRam) << std::hex << c.fpga.version;
        EXPECT_EQ(mapped(sim::addr::kPageRamRead + 0x47FC), c.pageRam) << std::hex << c.fpga.version;
        EXPECT_EQ(mapped(sim::addr::kHfMsCtrl), c.engine) << std::hex << c.fpga.version;
    }
}

TEST(Fpga, RegisterWidthsAndResetValues) {
    Rig r(sim::ProgrammerConfig{}, false);
    // Register 21: one 32-bit register, a 16-bit access reaches bits 0-15.
    plat::wr<std::uint32_t>(sim::addr::fpgaReg(21), 0x00AB1234);
    EXPECT_EQ(plat::rd<std::uint16_t>(sim::addr::fpgaReg(21)), 0x1234);
    plat::wr<std::uint16_t>(sim::addr::fpgaReg(21), 0x0800);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::fpgaReg(21)), 0x00AB0800u);
    EXPECT_EQ(plat::rd<std::uint16_t>(sim::addr::fpgaReg(7)), 0);  // DATA_OVERRIDE resets to 0
    EXPECT_EQ(plat::rd<std::uint16_t>(sim::addr::fpgaReg(6)) >> 12, 0xF);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kHfMsCtrl), 0x0F000000u);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
    // fpgaReg gives address 0 for these indexes, so its result is not usable as a register address
    // for every number.
    for (unsigned i : {10u, 11u, 17u, 20u, 22u, 25u}) EXPECT_EQ(sim::addr::fpgaReg(i), 0u) << i;
}

TEST(Fpga, BlockRamHoldsFullWordsThroughBulkAndSingleAccess) {
    Rig r(sim::ProgrammerConfig{}, false);
    std::vector<std::uint32_t> w(2048), back(2048);
    // The multiplier is odd, so the 2048 words are all different and a word stored at the wrong
    // index would show in the comparison.
    for (std::uint32_t i = 0; i < 2048; ++i) w[i] = i * 0x9E3779B9u;
    plat::wrBlock32(sim::addr::kBram1, w.data(), w.size());
    plat::rdBlock32(sim::addr::kBram1, back.data(), back.size());
    EXPECT_EQ(back, w);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kBram1 + 4 * 77), w[77]);
    plat::wr<std::uint32_t>(sim::addr::kAddrSets + 4 * 15, 0xCAFEF00D);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kAddrSets + 4 * 15), 0xCAFEF00Du);
}

}  // namespace
