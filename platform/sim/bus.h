// The bus model behind platform/hw: a flat decode on the top address bits, access costs on the
// virtual clock, the trace hook, SPR reads and interrupt-mask bookkeeping.
#pragma once

#include <cstdint>

#include "platform/hw/plat_hw.h"
#include "platform/sim/clock.h"

namespace sim {

class Fpga;
class Mpc850;
class ProtocolChecker;
class Trace;

class Bus final : public plat::BusPort {
public:
    Bus(Fpga& fpga, Mpc850& mpc, VirtualClock& clock, const TimingConfig& timing,
        ProtocolChecker& checker, Trace& trace);

    std::uint32_t read(plat::addr_t a, unsigned bytes) override;
    void write(plat::addr_t a, unsigned bytes, std::uint32_t v) override;
    void writeBlock(plat::addr_t a, const void* src, std::size_t bytes) override;
    void readBlock(plat::addr_t a, void* dst, std::size_t bytes) override;
    void writePort16(plat::addr_t port, const std::uint16_t* v, std::size_t n) override;
    std::uint32_t spr(unsigned n) override;
    void irq(bool masked) override;
    // A poll reads for real until the model knows the reads that follow return the same value;
    // those are charged and counted at once (a trace wait stands for them). The register-path
    // compare runs over the dies' page registers while nothing is traced.
    std::uint32_t poll(plat::addr_t a, unsigned bytes, std::uint32_t mask, std::uint32_t want,
                       unsigned long maxReads, unsigned long* reads) override;
    std::size_t compareRun(plat::addr_t cmp, plat::addr_t port, const void* words, unsigned wordBytes,
                           std::size_t n, std::uint16_t* mask) override;

    int irqDepth() const { return irqDepth_; }
    // The OS stand-in calls this (plat::osCall) on every OS call: one with interrupts masked is an error.
    void osCall(const char* what) override;
    std::uint64_t accesses() const { return accesses_; }

private:
    Fpga& fpga_;
    Mpc850& mpc_;
    VirtualClock& clock_;
    const TimingConfig& timing_;
    ProtocolChecker& checker_;
    Trace& trace_;
    void watchdog(std::uint32_t a, std::uint32_t v) {
        if (a != wdAddr_ || v != wdValue_) {
            wdAddr_ = a;
            wdValue_ = v;
            wdCount_ = 0;
        } else if (++wdCount_ >= timing_.watchdogReads) {
            watchdogFired(a, v);
        }
    }
    void watchdogFired(std::uint32_t a, std::uint32_t v);
    int irqDepth_ = 0;
    std::uint64_t accesses_ = 0;
    std::uint32_t wdAddr_ = 0, wdValue_ = 0;
    std::uint64_t wdCount_ = 0;
};

}  // namespace sim
