// Virtual time of one simulated programmer. Nothing in the model sleeps; every modelled event
// advances this clock, so a run has a reproducible duration.
#pragma once

#include <cstdint>

namespace sim {

class VirtualClock {
public:
    std::uint64_t ns() const { return ns_; }
    std::uint64_t us() const { return ns_ / 1000u; }
    // What the module can read: microseconds wrapping at 2^32 (runtime clock) and 2^16 (timer).
    std::uint32_t us32() const { return static_cast<std::uint32_t>(us()); }
    std::uint16_t us16() const { return static_cast<std::uint16_t>(us()); }

    void advanceNs(std::uint64_t d) { ns_ += d; }
    void advanceUs(std::uint64_t d) { ns_ += d * 1000u; }
    // Moves forward to t; never backwards.
    void advanceTo(std::uint64_t tNs) {
        if (tNs > ns_) ns_ = tNs;
    }
    void reset(std::uint64_t tNs = 0) { ns_ = tNs; }

private:
    std::uint64_t ns_ = 0;
};

// Costs of the events the model times (nanoseconds unless named otherwise).
struct TimingConfig {
    std::uint32_t accessNs = 100;        // FPGA register, block RAM or controller register access
    std::uint32_t pollNs = 1000;         // status poll: a gang read while an addressed die shows status
    std::uint32_t blockWordNs = 100;     // one 32-bit word of a bulk block-RAM transfer
    std::uint32_t streamByteNs = 10;     // Hyper-Feed load, per byte
    std::uint32_t engineDutTimeoutUs = 2000;  // the engine gives up on a die busy longer than this
    std::uint64_t watchdogReads = 10000000;   // identical reads of one register with no change
};

}  // namespace sim
