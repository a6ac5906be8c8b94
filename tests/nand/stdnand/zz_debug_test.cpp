#include <gtest/gtest.h>
#include <iostream>
#include "tests/nand/stdnand/stdnand_devices.h"
namespace stdnand_test {
TEST(ZzDebug, HF) {
    FreshModuleState();
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF117, 2, 16);
    cfg.setting("Bad block handling type", 0);
    cfg.hyperFeedWindows = true;
    cfg.checkAtEnd = false;
    host::Harness h(cfg);
    h.initialize();
    h.powerUp();
    std::cout << "prog " << h.program(0, 16) << "\n" << Describe(h) << "\n";
    for (std::uint32_t b : {0u, 1u, 15u}) for (std::uint32_t p : {0u, 1u, 7u}) {
        auto d = h.page(0, b, p); auto im = h.imagePage(b, p);
        int firstDiff = -1; for (std::size_t i = 0; i < d.size(); ++i) if (d[i] != im[i]) { firstDiff = int(i); break; }
        std::cout << "b" << b << " p" << p << " diff@" << firstDiff << " dev " << int(d[0]) << " img " << int(im[0]) << "\n";
        // find where the device page appears in the image
        for (std::uint32_t bb = 0; bb < 16 && firstDiff >= 0; ++bb) for (std::uint32_t pp = 0; pp < 8; ++pp) if (h.imagePage(bb, pp) == d) std::cout << "   = image " << bb << "/" << pp << "\n";
    }
    for (auto& v : h.violations()) std::cout << "VIOL " << v.what << "\n";
}
}
