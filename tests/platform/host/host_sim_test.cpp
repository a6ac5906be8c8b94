// The host over the simulated programmer: what its calls leave in the FPGA, and the Hyper-Feed
// mass-storage stream served from the job's image.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/Host.h"
#include "platform/host/SimBoard.h"
#include "platform/sim/sim.h"

namespace {

struct SimHost {
    explicit SimHost(sim::ProgrammerConfig pc = {}, host::HostConfig hc = {})
        : prog(pc), board(prog, hc.image), h(board, hc) {}
    sim::Programmer prog;
    host::SimBoard board;
    host::Host h;
};

TEST(HostOnSim, SocketCallsReachTheFpgaRegisters) {
    SimHost s;
    sim::Fpga& f = s.prog.fpga();
    EXPECT_EQ((f.reg(6) >> 12) & 0xF, 0xFu);  // the job's sockets from the start

    s.h.SktModeSet(2);
    EXPECT_EQ((f.reg(6) >> 12) & 0xF, 0x8u);
    EXPECT_EQ((f.reg(6) >> 8) & 0x3, 3u);
    EXPECT_EQ((f.reg(5) >> 9) & 1, 1u);

    s.h.SktModeSet(1);
    s.h.SktFailReport(AlgorithmTypes::ERASE, 0x04, 0, 0);
    s.h.SktStateSet(SKT_DISABLE, 4);  // DUT 0
    EXPECT_EQ(s.prog.activeMask(), 0x0A);
    EXPECT_EQ((f.reg(5) >> 9) & 1, 0u);
    EXPECT_EQ((f.reg(6) >> 8) & 0x3, 0u);
}

TEST(HostOnSim, SuppliesPinsAndAccessReachTheBoard) {
    SimHost s;
    s.h.Supply1Set(180, false);
    s.h.Supply3Set(175, false);
    EXPECT_FALSE(s.prog.powered());
    s.h.Supply2Set(800, true);
    EXPECT_TRUE(s.prog.powered());
    s.h.PinSet(static_cast<PIN_NAME_E>(12), PIN_HIGH, 0, 0);
    EXPECT_TRUE(s.prog.fpga().pin(12));
    s.h.EnableDUTAccess(true);
    EXPECT_TRUE(s.prog.fpga().dutAccess());
    s.h.DelayMS(5);
    s.h.DelayUS(7);
    EXPECT_EQ(s.prog.clock().us(), 5007u);
    s.h.Supply1Set(0, false);
    s.h.Supply2Set(0, false);
    s.h.Supply3Set(0, true);
    EXPECT_FALSE(s.prog.powered());
}

struct StreamFixture : ::testing::Test {
    static sim::ProgrammerConfig hf() {
        sim::ProgrammerConfig pc;
        pc.fpga = sim::FpgaConfig::hyperFeed();
        return pc;
    }
    static host::HostConfig job() {
        host::HostConfig hc;
        hc.image = host::Image::pattern(200000, 5);
        return hc;
    }
    std::vector<std::uint8_t> pageRam(std::uint32_t at, std::size_t n) {
        std::vector<std::uint8_t> out(n);
        for (std::size_t i = 0; i < n; i += 4) {
            std::uint32_t w = s.prog.fpga().read(sim::addr::kPageRamRead + at + static_cast<std::uint32_t>(i), 4);
            std::memcpy(&out[i], &w, 4);  // the window is in host memory order
        }
        return out;
    }
    SimHost s{hf(), job()};
};

TEST_F(StreamFixture, SeekPreloadsThePageRamAndStateReportsThePosition) {
    std::uint64_t a = 1, b = 135168, c = 0;
    ASSERT_TRUE(s.h.MassStorageCtrl(3, &a, &b, &c));
    a = b = c = 77;
    ASSERT_TRUE(s.h.MassStorageCtrl(1, &a, &b, &c));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 135168u);
    EXPECT_EQ(pageRam(0, 8192), s.h.image().bytes(135168, 8192));

    // A position report means the module moved on: the next state asks for a seek.
    a = 1;
    b = 140000;
    c = 0;
    ASSERT_TRUE(s.h.MassStorageCtrl(2, &a, &b, &c));
    ASSERT_TRUE(s.h.MassStorageCtrl(1, &a, &b, &c));
    EXPECT_EQ(b, ~std::uint64_t{0});
    EXPECT_EQ(s.h.callsNamed("MassStorageCtrl"),
              (std::vector<std::string>{"MassStorageCtrl(3,1,135168,0)",
                                        "MassStorageCtrl(2,1,140000,0)"}));
}

TEST_F(StreamFixture, StreamRefusalsComeFromTheFaultPlan) {
    s.prog.faults().hfSeekFails = true;
    s.prog.faults().hfStateBad = true;
    std::uint64_t a = 1, b = 0, c = 0;
    EXPECT_FALSE(s.h.MassStorageCtrl(3, &a, &b, &c));
    ASSERT_TRUE(s.h.MassStorageCtrl(1, &a, &b, &c));
    EXPECT_NE(a, 1u);
    EXPECT_FALSE(s.h.MassStorageCtrl(4, &a, &b, &c));
    EXPECT_FALSE(s.h.MassStorageCtrl(1, nullptr, &b, &c));
    EXPECT_EQ(s.h.errors().size(), 2u);
}

}  // namespace
