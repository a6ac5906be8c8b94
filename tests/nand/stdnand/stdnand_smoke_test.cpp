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

TEST_F(MainRoad, ASmallPageDeviceWithOneByteReadsAndSpareMarks) {
    TestDevice dev(Kind::Small8);
    dev.params.main_bytes = 512;
    dev.params.spare_bytes = 16;
    dev.params.ale_style = 1;
    dev.parms.cmd_flags = 0;   // one-byte read command; marks read with 0x50
    dev.parms.bbmark_pos = 0;  // the default mark byte 5 of the spare area
    for (std::uint16_t fpga : {std::uint16_t{0x0008}, std::uint16_t{0xF116}}) {
        StdNand::ResetModuleStateForTests();
        host::HarnessConfig cfg = dev.config(fpga, fpga == 0x0008 ? 0 : 6, 8);
        cfg.setting("Bad block handling type", 1);
        cfg.sim.faults.factoryBadBlock(2, 3);
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u) << h.last();
        ASSERT_EQ(h.powerUp().rc, 0u) << h.last();
        EXPECT_EQ(AsStdNand(h)->PrimaryBadBlockInfo()[3], 0x4);
        EXPECT_EQ(h.blankCheck().rc, 0u) << h.last();
        ASSERT_EQ(h.program().rc, 0u) << h.last();
        EXPECT_EQ(h.verify().rc, 0u) << h.last();
        EXPECT_EQ(h.page(2, 4, 6), h.imagePage(3, 6));  // skipped past the bad block
        EXPECT_EQ(h.page(1, 3, 6), h.imagePage(3, 6));
        h.host().config().singleDut = 2;
        EXPECT_EQ(h.read(0, 8).rc, 0u) << h.last();
        EXPECT_TRUE(h.readBack() == h.config().image.bytes(0, 8 * dev.blockBytes()));
        EXPECT_EQ(h.powerDown().rc, 0u);
        EXPECT_TRUE(h.failReports().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MainRoad,
                         ::testing::Values(PathCase{"Standard", 0x0008, 0},
                                           PathCase{"Engine", 0xF116, 6},
                                           PathCase{"HyperFeedFpga", 0xF117, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stdnand_test
