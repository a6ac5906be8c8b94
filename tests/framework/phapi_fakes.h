// Small stand-ins for the wrapper's tests: the shared register-file bus and recording host, and
// an environment that puts the wrapper back to its start-up state.
#pragma once

#include "framework/LM_Phapi.h"
#include "tests/support/FakeHost.h"

namespace phapi_test {

using fakes::BR0;
using fakes::BR3;
using fakes::FakeHost;
using fakes::HostThrow;
using fakes::IMMR;
using fakes::OR0;
using fakes::OR3;
using fakes::RegFileBus;

// Puts the wrapper, its callbacks and ClockMS's neighbours back to the start-up state and
// installs the bus for the test's lifetime.
class PhapiEnv {
public:
    PhapiEnv();
    ~PhapiEnv();
    PhapiEnv(const PhapiEnv&) = delete;
    PhapiEnv& operator=(const PhapiEnv&) = delete;

    // Board type 1 (chip select 3 maps the FPGA, OR3 wait states 2) unless a test changes it.
    void boardType1(std::uint32_t or3 = 0xFFFF0020);
    void boardType2(std::uint32_t or0 = 0xFFFF0050);
    void noBoard();
    // Registers the host, which runs Initialize.
    void registerHost() { LM_Phapi::LMRegisterAPI(&host); }

    RegFileBus bus;
    FakeHost host;

private:
    plat::BusPort* prevBus_;
    void (*savedCallbacks_[MAX_INIT_CALLBACKS])();
    int savedCount_;
};

}  // namespace phapi_test
