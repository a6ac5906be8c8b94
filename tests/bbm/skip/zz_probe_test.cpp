#include <gtest/gtest.h>
#include <chrono>
#include "tests/support/SchemeBench.h"
namespace {
TEST(Probe, Run) {
    for (std::uint32_t id : {1u, 53u}) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.bad = {{}, {0}, {3, 7}, {5, 6, 1000}};
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    auto t0 = std::chrono::steady_clock::now();
    bench::SchemeBench b(job);
    auto r = b.run();
    auto t1 = std::chrono::steady_clock::now();
    std::cerr << r << " wall ms " << std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count() << "\n";
    for (auto& l : b.eventLog()) std::cerr << l << "\n";
    auto c = b.contents(3);
    std::cerr << c[0] << " " << c[1] << " " << c[5] << " " << c[7] << " " << c[1002] << " " << c[1003] << "\n";
    }
}
}
