// A simulated programmer with a host and one NAND bus object on it, plus the few register-path
// sequences the tests need to put a device into a known state. The bus object is driven
// directly, without an algorithm around it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nand/NANDAPI.h"
#include "platform/host/Host.h"
#include "platform/host/SimBoard.h"
#include "platform/sim/sim.h"

namespace nandtest {

struct RigConfig {
    sim::ProgrammerConfig sim;
    host::HostConfig host;
    host::Image image;
};

// What a call through the bus object ended with.
struct Outcome {
    bool threw = false;
    host::HostThrow thrown;
};

class Rig {
public:
    explicit Rig(RigConfig cfg = {});
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    sim::Programmer& sim() { return *prog_; }
    host::Host& host() { return *host_; }
    NANDHardwareAPI& nand() { return *nand_; }
    // The test destroyed the bus object itself.
    void forget() { nand_ = nullptr; }
    sim::NandDie& die(unsigned dut) { return prog_->die(dut); }
    const sim::DeviceConfig& device() const { return cfg_.sim.device; }
    std::uint32_t pageBytes() const { return cfg_.sim.device.pageBytes(); }

    // Runs f and catches the host's throw.
    Outcome run(const std::function<void()>& f);
    // NANDHardwareAPI::Initialize on this host (common wiring unless perDut).
    Outcome init(bool perDut = false);
    // What the algorithm does after Initialize: engine parameters, defaults and the pins of the
    // reference device (CE 8, WE 10, OE 187, ALE 188, CLE 189).
    void setUp(std::uint32_t busyPollUs = 0);
    NAND_API_PARMS params(std::uint32_t busyPollUs = 0) const;
    // Supplies on, sockets connected, CE low, every die reset.
    void powerUp();

    // Register-path cycles on every active socket.
    void command(std::uint8_t c);
    // Full address of (block, page) on every socket, or of a different block per socket.
    void address(std::uint32_t block, std::uint32_t page);
    void address(const std::uint32_t blocks[4], std::uint32_t page);
    // Status polls until every active socket is ready; false when one stays busy.
    bool waitReady(unsigned polls = 100000);
    // Page read set-up: after it, gang reads return the page from column 0.
    void readSetup(std::uint32_t block, std::uint32_t page);
    // Page program of the same data on every active socket.
    void programPage(std::uint32_t block, std::uint32_t page,
                     const std::vector<std::uint8_t>& data);

    plat::Reg16 compareMask() const;
    void setActive(std::uint8_t dutMask);

    // The device page as stored (main + spare), no bus.
    std::vector<std::uint8_t> stored(unsigned dut, std::uint32_t block, std::uint32_t page);
    // Writes cells directly (AND), no bus.
    void storeDirect(unsigned dut, std::uint32_t block, std::uint32_t page,
                     const std::vector<std::uint8_t>& data);

    // Debug output written since the rig was built.
    std::vector<std::string> debugLines() const;
    bool debugContains(const std::string& part) const;
    std::uint32_t read32(std::uint32_t addr) const;

private:
    RigConfig cfg_;
    std::unique_ptr<sim::Programmer> prog_;
    std::unique_ptr<host::SimBoard> board_;
    std::unique_ptr<host::Host> host_;
    NANDHardwareAPI* nand_ = nullptr;
    std::size_t debugStart_ = 0;
};

// Bytes of a deterministic page pattern (never all 0xFF).
std::vector<std::uint8_t> patternPage(std::uint32_t bytes, std::uint32_t seed);

}  // namespace nandtest
