// Test helpers: NAND cycles made through the register handles exactly as the module's bus
// object makes them (strobe bits in NAND_CTRL, gang port, per-socket address registers).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/hw/plat_hw.h"
#include "platform/sim/programmer.h"

namespace simtest {

namespace a = sim::addr;

struct NandBus {
    std::uint32_t cle = 1u << 29, ale = 1u << 28;  // reference device pins 189 / 188
    std::uint32_t cePin = 8;
    sim::Programmer* prog = nullptr;

    void ctrlSet(std::uint32_t bits) { plat::wr<std::uint32_t>(a::kNandPage, plat::rd<std::uint32_t>(a::kNandPage) | bits); }
    void ctrlClr(std::uint32_t bits) { plat::wr<std::uint32_t>(a::kNandPage, plat::rd<std::uint32_t>(a::kNandPage) & ~bits); }
    void cmd(std::uint8_t c) {
        ctrlSet(cle);
        plat::wr<std::uint16_t>(a::kGangPort, c);
        ctrlClr(cle);
    }
    void addr(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) {
            ctrlSet(ale);
            plat::wr<std::uint16_t>(a::kGangPort, b);
            ctrlClr(ale);
        }
    }
    // One address cycle with each socket's own byte (SKT_ADDR + DATA_OVERRIDE).
    void addrPerSocket(const std::uint8_t b[4]) {
        for (unsigned n = 0; n < 4; ++n) plat::wr<std::uint16_t>(a::fpgaReg(n), b[n]);
        const std::uint16_t ovr = plat::rd<std::uint16_t>(a::fpgaReg(7));
        plat::wr<std::uint16_t>(a::fpgaReg(7), 0xFFFF);
        ctrlSet(ale);
        plat::wr<std::uint16_t>(a::kGangPort, 0);
        ctrlClr(ale);
        plat::wr<std::uint16_t>(a::fpgaReg(7), ovr);
        for (unsigned n = 0; n < 4; ++n) plat::wr<std::uint16_t>(a::fpgaReg(n), 0);
    }
    // Full address of the reference device (style 5): C0 C1 R0 R1 R2.
    void fullAddr(std::uint32_t col, std::uint32_t row) {
        addr({static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(col >> 8), static_cast<std::uint8_t>(row),
              static_cast<std::uint8_t>(row >> 8), static_cast<std::uint8_t>(row >> 16)});
    }
    void rowAddr(std::uint32_t row) {
        addr({static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row >> 8), static_cast<std::uint8_t>(row >> 16)});
    }
    void data(const std::vector<std::uint16_t>& w) { plat::wrPort16(a::kGangPort, w.data(), w.size()); }
    void dataBytes(const std::vector<std::uint8_t>& bytes) {
        for (std::uint8_t b : bytes) plat::wr<std::uint16_t>(a::kGangPort, b);
    }
    std::uint16_t gangRead() { return plat::rd<std::uint16_t>(a::kGangPort); }
    std::uint16_t singleRead() { return plat::rd<std::uint16_t>(a::kSinglePort); }
    void compare(std::uint16_t data, std::uint16_t mask) {
        plat::wr<std::uint16_t>(a::kCmpData, data);
        plat::wr<std::uint16_t>(a::kCmpMask, mask);
    }
    std::uint16_t dutData(unsigned n) { return plat::rd<std::uint16_t>(a::fpgaReg(13 + n)); }
    void ce(bool high) { prog->pinSet(cePin, high); }

    // Status polls until every active DUT is ready; returns the mask still busy after n polls.
    std::uint16_t busyWait(unsigned n = 5000, std::uint8_t ready = 0x40) {
        compare(ready, static_cast<std::uint16_t>(~ready));
        cmd(0x70);
        std::uint16_t m = 0;
        for (unsigned i = 0; i < n; ++i)
            if ((m = gangRead()) == 0) return 0;
        return m;
    }
    // Program / erase result: ready 1, WP 1, FAIL 0; returns the failing DUT mask.
    std::uint16_t result(std::uint8_t ready = 0x40) {
        busyWait(5000, ready);
        compare(static_cast<std::uint16_t>(ready | 0x80), static_cast<std::uint16_t>(~(ready | 0x81)));
        return gangRead();
    }
    void reset() {
        cmd(0xFF);
        busyWait();
    }
    void program(std::uint32_t row, const std::vector<std::uint16_t>& w, std::uint32_t col = 0) {
        cmd(0x80);
        fullAddr(col, row);
        data(w);
        cmd(0x10);
    }
    // Two-byte read up to the data output (sequence of the plain path).
    void readPage(std::uint32_t row, std::uint32_t col = 0) {
        cmd(0x00);
        fullAddr(col, row);
        cmd(0x30);
        busyWait();
        cmd(0x00);
    }
    void erase(std::uint32_t row) {
        cmd(0x60);
        rowAddr(row);
        cmd(0xD0);
    }
};

// A programmer installed as the bus, powered, CE low, all four sockets active.
struct Rig {
    sim::Programmer prog;
    NandBus bus;
    explicit Rig(const sim::ProgrammerConfig& cfg = sim::ProgrammerConfig{}, bool powerAndReset = true)
        : prog(cfg) {
        prog.checker().setQuiet(true);
        prog.install();
        bus.prog = &prog;
        if (cfg.device.dies.size() == 1) bus.cePin = cfg.device.dies[0].cePin;
        if (powerAndReset) {
            prog.powerUp();
            bus.ce(false);
            bus.reset();
        }
    }
    std::string violations() const { return const_cast<sim::Programmer&>(prog).checker().summary(); }
};

inline std::vector<std::uint16_t> pattern(std::size_t n, std::uint32_t seed, bool bytes = true) {
    std::vector<std::uint16_t> v(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& w : v) {
        x = x * 1103515245u + 12345u;
        w = static_cast<std::uint16_t>(bytes ? (x >> 16) & 0xFF : x >> 16);
    }
    return v;
}

}  // namespace simtest
