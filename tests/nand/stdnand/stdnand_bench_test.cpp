// Benchmark (not run by default): program and verify the whole image of the module's own device
// on four sockets through each bus path; prints the host-side throughput and the modelled time
// against the device's own minimum. Run with --gtest_also_run_disabled_tests in a build without
// sanitizers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "tests/nand/stdnand/stdnand_devices.h"

namespace stdnand_test {
namespace {

struct BenchPath {
    const char* name;
    std::uint16_t fpga;
    std::uint8_t revision;
    bool hyperFeed;
};

// The steady clock does not jump when the system time is adjusted.
double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

TEST(StdNandBenchmark, DISABLED_FullImageProgramAndVerifyOnFourSockets) {
    for (const BenchPath& path :
         {BenchPath{"plain", 0x0008, 0, false}, BenchPath{"engine", 0xF116, 6, false},
          BenchPath{"hyper-feed", 0xF117, 2, true}}) {
        // The module keeps static state that would carry over from the previous path into this
        // measurement.
        FreshModuleState();
        host::HarnessConfig cfg;  // the module's own device file
        cfg.sim.fpga.version = path.fpga;
        cfg.sim.fpga.revision = path.revision;
        cfg.image = host::Image::pattern(cfg.imageBytes(cfg.sim.device.blocks));
        // The image is a plain pattern that does not keep the bad-block marker bytes at FF, so
        // both marker settings are set to 0.
        cfg.setting("Bad block handling type", 0).setting("Check BB Marker In DataFile", 0);
        cfg.hyperFeedWindows = path.hyperFeed;
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u);
        ASSERT_EQ(h.powerUp().rc, 0u);

        const sim::DeviceConfig& d = cfg.sim.device;
        const double pages = double(d.blocks) * d.pagesPerBlock;
        const double bytes = pages * d.pageBytes();
        // Cycle times are in nanoseconds and the result in microseconds: 2112 words at 25 ns take
        // 52.8 us.
        const double transferUs = d.pageWords() * d.timing.tWC_ns / 1000.0;
        // The minimum counts array time and data transfer only. Command, address and status cycles
        // are left out and appear in the printed percentage.
        const double progMinUs = pages * (d.timing.tPROG_us + transferUs);
        const double readMinUs =
            pages * (d.timing.tR_us + d.pageWords() * d.timing.tRC_ns / 1000.0);

        auto t0 = std::chrono::steady_clock::now();
        // Program must come before verify, which compares the devices with what was stored here.
        // Only the call itself lies between the two clock readings.
        const host::OpResult p = h.program();
        const double progWall = Seconds(t0);
        ASSERT_EQ(p.rc, 0u) << p;
        t0 = std::chrono::steady_clock::now();
        const host::OpResult v = h.verify();
        const double verWall = Seconds(t0);
        ASSERT_EQ(v.rc, 0u) << v;

        // bytes is the data of one socket, and four are served at once, hence the second figure.
        // The percentage is the modelled time over the minimum: 1.05 s against 1.00 s prints +5.00
        // %.
        std::printf(
            "%-10s program: %7.1f MB/s host (x4 sockets %7.1f), modelled %.3f s = %+.2f %% "
            "of the minimum %.3f s\n",
            path.name, bytes / progWall / 1e6, 4 * bytes / progWall / 1e6, p.us / 1e6,
            100.0 * (p.us - progMinUs) / progMinUs, progMinUs / 1e6);
        std::printf(
            "%-10s verify:  %7.1f MB/s host (x4 sockets %7.1f), modelled %.3f s = %+.2f %% "
            "of the minimum %.3f s\n",
            path.name, bytes / verWall / 1e6, 4 * bytes / verWall / 1e6, v.us / 1e6,
            100.0 * (v.us - readMinUs) / readMinUs, readMinUs / 1e6);
        EXPECT_TRUE(h.failReports().empty());
    }
}

}  // namespace
}  // namespace stdnand_test
