// Simulation side of the register layer: the installed bus model.
#include "plat_hw.h"

#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {
BusPort* g_bus = nullptr;
}

BusPort* installBus(BusPort* b) {
    BusPort* old = g_bus;
    g_bus = b;
    return old;
}

BusPort* bus() { return g_bus; }

void noBus(addr_t a) {
    std::fprintf(stderr, "plat: hardware access at 0x%08lx with no bus model installed\n",
                 static_cast<unsigned long>(a));
    std::abort();
}

}  // namespace plat
