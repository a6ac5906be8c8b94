// The module's own register code against the model: a program and verify job per FPGA kind on
// the reference device, with the model's checks strict.
#include <gtest/gtest.h>

#include "support/Harness.h"

namespace {

// Runs the module's program and verify operations through the host harness once per FPGA kind and
// checks that all four dies end up with the image. Each Kind supplies the simulated FPGA and
// whether the hyperfeed windows are enabled, and these two have to fit together. The steps depend
// on each other in order: initialize, power up, program, verify, power down.
struct Kind {
    const char* name;
    sim::FpgaConfig fpga;
    bool hyperFeed;
};

class EndToEnd : public ::testing::TestWithParam<Kind> {};

TEST_P(EndToEnd, ProgramThenVerifyWritesTheImageOnEverySocket) {
    host::HarnessConfig cfg;
    cfg.sim.fpga = GetParam().fpga;
    cfg.hyperFeedWindows = GetParam().hyperFeed;
    cfg.image = cfg.markSafePattern(8);
    cfg.setting("Bad block handling type", 1);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize(), 0u);
    ASSERT_EQ(h.powerUp(), 0u);
    const auto prog = h.program();
    // This check is not fatal, so a failed program still goes on to verify and its failure reports
    // are printed below.
    EXPECT_EQ(prog, 0u);
    const auto ver = h.verify();
    EXPECT_EQ(ver, 0u);
    for (const auto& f : h.failReports())
        ADD_FAILURE() << "report op " << f.op << " mask " << unsigned(f.mask) << " addr 0x" << std::hex << f.address;
    // Page 63, the last of its block, is compared in the first and last of the eight image blocks,
    // read from the dies rather than taken from verify's result.
    for (unsigned dut = 0; dut < 4; ++dut)
        for (std::uint32_t b : {0u, 7u})
            EXPECT_EQ(h.page(dut, b, 63), h.imagePage(b, 63)) << "dut " << dut << " block " << b;
    EXPECT_GT(prog.us, 0u);
    EXPECT_EQ(h.powerDown(), 0u);
}

// The final argument builds the test name from Kind::name, so names must be unique and limited to
// characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Kinds, EndToEnd,
                         ::testing::Values(Kind{"standard", sim::FpgaConfig::standard(), false},
                                           Kind{"accelerated", sim::FpgaConfig::accelerated(), false},
                                           Kind{"hyperfeed", sim::FpgaConfig::hyperFeed(), true}),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.name); });

}  // namespace
