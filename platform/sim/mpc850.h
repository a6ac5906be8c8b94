// The controller resources the module touches: IMMR, the memory-controller chip selects that
// tell the board type and FPGA wait states, the free-running timer and the PVR.
#pragma once

#include <cstdint>

#include "platform/sim/addr_map.h"
#include "platform/sim/clock.h"

namespace sim {

struct Mpc850Config {
    // One: BR3 maps the FPGA; Two: BR0 maps it (BR3 elsewhere); None: neither.
    enum class Board : std::uint8_t { One, Two, None } board = Board::One;
    bool or3Bit15 = false;           // the option bit the module clears ("patching")
    std::uint32_t pvr = 0x00500000;  // upper half 80: 16-byte cache lines
};

class Mpc850 {
public:
    Mpc850(const Mpc850Config& cfg, VirtualClock& clock);
    std::uint32_t immr() const { return addr::kImmr; }
    std::uint32_t pvr() const { return cfg_.pvr; }
    // Register access at IMMR + off; false when nothing is there.
    bool read(std::uint32_t off, unsigned bytes, std::uint32_t& v);
    bool write(std::uint32_t off, unsigned bytes, std::uint32_t v);
    std::uint32_t br0() const { return br0_; }
    std::uint32_t or0() const { return or0_; }
    std::uint32_t br3() const { return br3_; }
    std::uint32_t or3() const { return or3_; }
    // Timer fault: slow = one tick per 16 µs; stopped = never advances.
    enum class Timer : std::uint8_t { Normal, Slow, Stopped };
    void setTimer(Timer t) { timer_ = t; }

private:
    Mpc850Config cfg_;
    VirtualClock& clock_;
    std::uint32_t br0_ = 0, or0_ = 0, br3_ = 0, or3_ = 0;
    Timer timer_ = Timer::Normal;
    std::uint16_t stoppedAt_ = 0;
};

}  // namespace sim
