// What the simulated host drives on the programmer besides the module's own bus traffic.
//
// host::Host talks to the board only through this interface, so the host can be tested on
// its own (with NullBoard) and the harness plugs the simulated programmer in behind it (SimBoard).
// None of these calls is a bus access: they cost no modelled bus time and leave no bus trace.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

class Board {
public:
    virtual ~Board() = default;

    // Socket selection as the FPGA holds it: reg 6 bits 12-15 = activeMask; single = control
    // bit 9 with reg 6 bits 8-9 = singleDut (0 when no socket is selected).
    virtual void selectSockets(std::uint8_t activeMask, bool single, unsigned singleDut) = 0;
    // Supply n (1..3) staged; apply commits the staged levels (supply 1 powers the sockets).
    virtual void supplySet(unsigned n, std::uint32_t level, bool apply) = 0;
    virtual void pinSet(std::uint32_t pin, bool high) = 0;
    virtual void ctrlPins(std::uint32_t we, std::uint32_t oe, std::uint32_t ale, std::uint32_t cle) = 0;
    virtual void dutAccess(bool on) = 0;

    // Virtual clock.
    virtual void advanceUs(std::uint64_t us) = 0;
    virtual std::uint64_t nowUs() = 0;

    // The Hyper-Feed image stream (1 state, 2 report, 3 seek to *b).
    virtual bool massStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b,
                                 std::uint64_t* c) = 0;
};

// A board that keeps the socket registers and the clock and nothing else; for host-only tests.
class NullBoard : public Board {
public:
    void selectSockets(std::uint8_t activeMask, bool single, unsigned singleDut) override {
        reg6 = static_cast<std::uint16_t>((reg6 & ~0xF300u) | (std::uint32_t{activeMask} << 12) |
                                          (single ? singleDut << 8 : 0u));
        reg5 = static_cast<std::uint16_t>(single ? (reg5 | 0x0200u) : (reg5 & ~0x0200u));
    }
    void supplySet(unsigned, std::uint32_t, bool) override {}
    void pinSet(std::uint32_t, bool) override {}
    void ctrlPins(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void dutAccess(bool on) override { connected = on; }
    void advanceUs(std::uint64_t us) override { now += us; }
    std::uint64_t nowUs() override { return now; }
    bool massStorageCtrl(std::uint32_t, std::uint64_t*, std::uint64_t*, std::uint64_t*) override {
        return false;
    }

    std::uint16_t reg5 = 0;
    std::uint16_t reg6 = 0;
    bool connected = false;
    std::uint64_t now = 0;
};

}  // namespace host
