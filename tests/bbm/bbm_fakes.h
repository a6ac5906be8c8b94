// Small stand-ins for the bad-block core's tests: the shared register-file bus and recording
// host (board detection, socket-control reads, scripted settings), and scheme helpers.
#pragma once

#include <cstdint>

#include "FlashProgAPI.h"
#include "bbm/BadBlockMgr.h"
#include "tests/support/FakeHost.h"

namespace bbm_test {

using fakes::FailReport;
using fakes::FakeHost;
using fakes::HostThrow;
using fakes::RegFileBus;

// Puts the wrapper and the scratch heap in a known state, installs the bus, and registers the
// host (board type 1); the active DUT mask is all four unless a test changes it.
class BbmEnv {
public:
    BbmEnv();
    ~BbmEnv();
    BbmEnv(const BbmEnv&) = delete;
    BbmEnv& operator=(const BbmEnv&) = delete;

    void setActive(std::uint8_t dutMask);

    RegFileBus bus;
    FakeHost host;

private:
    plat::BusPort* prevBus_;
};

// A construction record for a device of the given geometry, all extra values 0.
BadBlockMgr::BB_SCHEME_PARAMS Params(FlashProgAPI* api, std::uint32_t devBlocks,
                                     std::uint32_t imgBlocks, std::uint32_t maxBad,
                                     std::uint32_t pagesPerBlock = 4, std::uint32_t mainWords = 16,
                                     std::uint32_t spareWords = 4, std::uint8_t width = 8);

// Owns a scheme object for a test and releases it with DeleteObj (newest first).
class Owned {
public:
    explicit Owned(BadBlockMgr* obj) : obj_(obj) {}
    ~Owned() { BadBlockMgr::DeleteObj(obj_); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    BadBlockMgr* operator->() const { return obj_; }
    BadBlockMgr* get() const { return obj_; }

private:
    BadBlockMgr* obj_;
};

// Runs f and returns the host throw it raised; fails the test when nothing was thrown.
template <class F>
HostThrow Caught(F&& f) {
    try {
        f();
    } catch (const HostThrow& t) {
        return t;
    }
    return HostThrow{0, 0, "", false, "<nothing thrown>"};
}

}  // namespace bbm_test
