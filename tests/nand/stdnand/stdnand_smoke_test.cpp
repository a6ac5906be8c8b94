// End-to-end jobs on four sockets: the main road through power-up, program, verify, read and
// power-down, on each bus path.
#include <gtest/gtest.h>

#include "tests/nand/stdnand/stdnand_devices.h"

namespace stdnand_test {
namespace {

struct PathCase {
    const char* name;
    std::uint16_t fpga;
    std::uint8_t revision;
};

class MainRoad : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override { StdNand::ResetModuleStateForTests(); }
};

TEST_P(MainRoad, ProgramsVerifiesAndReadsBackOnFourSockets) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(GetParam().fpga, GetParam().revision, 16);
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    ASSERT_EQ(h.powerUp().rc, 0u) << h.last();
    EXPECT_EQ(h.idCheck().rc, 1u) << h.last();
    EXPECT_EQ(h.erase().rc, 0u) << h.last();
    EXPECT_EQ(h.blankCheck().rc, 0u) << h.last();
    EXPECT_EQ(h.program().rc, 0u) << h.last();
    EXPECT_EQ(h.verify().rc, 0u) << h.last();
    for (unsigned dut = 0; dut < 4; ++dut)
        for (std::uint32_t b : {0u, 7u, 15u})
            for (std::uint32_t p = 0; p < 8; ++p)
                ASSERT_EQ(h.page(dut, b, p), h.imagePage(b, p)) << "dut " << dut << " blk " << b;
    EXPECT_EQ(h.read(0, 16).rc, 0u) << h.last();
    EXPECT_EQ(h.powerDown().rc, 0u) << h.last();
    EXPECT_TRUE(h.failReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, MainRoad,
                         ::testing::Values(PathCase{"Standard", 0x0008, 0},
                                           PathCase{"Engine", 0xF116, 6},
                                           PathCase{"HyperFeedFpga", 0xF117, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stdnand_test
