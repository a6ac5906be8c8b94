/*
 * Models a small register window at fixed offsets from IMMR: four chip-select registers and one
 * 16-bit timer. The constructor picks their start values from the board type; after that write()
 * changes them and read() returns them, while the timer follows the shared clock.
 */
#include "platform/sim/mpc850.h"

namespace sim {

Mpc850::Mpc850(const Mpc850Config& cfg, VirtualClock& clock) : cfg_(cfg), clock_(clock) {
    switch (cfg_.board) {
    case Mpc850Config::Board::One:
        br0_ = 0xFE000001;  // boot flash
        or0_ = 0xFE000020;
        br3_ = 0xFA400001;
        or3_ = 0xFFFF0020 | (cfg_.or3Bit15 ? 0x8000u : 0u);
        break;
    case Mpc850Config::Board::Two:
        br0_ = 0xFA400001;
        or0_ = 0xFFFF0020;
        br3_ = 0xF0000001;
        or3_ = 0xFFFF0000 | (cfg_.or3Bit15 ? 0x8000u : 0u);
        break;
    case Mpc850Config::Board::None:
        br0_ = 0xFE000001;
        or0_ = 0xFE000020;
        br3_ = 0xF0000001;
        or3_ = 0xFFFF0000;
        break;
    }
}

bool Mpc850::read(std::uint32_t off, unsigned bytes, std::uint32_t& v) {
    if (off == 0x99C && bytes == 2) {
        switch (timer_) {
        case Timer::Normal: v = clock_.us16(); break;
        // Divides before the cut to 16 bits, so the slow timer still wraps at 65536 ticks: 1048576
        // us gives 0.
        case Timer::Slow: v = static_cast<std::uint16_t>(clock_.us() / 16u); break;
        case Timer::Stopped: v = stoppedAt_; break;
        }
        return true;
    }
    // Only whole 32-bit accesses reach the chip selects.
    if (bytes != 4) return false;
    switch (off) {
    case 0x100: v = br0_; return true;
    case 0x104: v = or0_; return true;
    case 0x118: v = br3_; return true;
    case 0x11C: v = or3_; return true;
    default: return false;
    }
}

bool Mpc850::write(std::uint32_t off, unsigned bytes, std::uint32_t v) {
    if (bytes != 4) return false;
    switch (off) {
    case 0x100: br0_ = v; return true;
    case 0x104: or0_ = v; return true;
    case 0x118: br3_ = v; return true;
    case 0x11C: or3_ = v; return true;
    default: return false;
    }
}

}  // namespace sim
