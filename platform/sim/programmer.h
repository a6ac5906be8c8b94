// The whole simulated programmer: controller, FPGA, four socket slots with their devices,
// virtual clock, faults, protocol checker and trace. install() makes it the bus behind
// platform/hw, so the module's register code talks to it unchanged.
//
//   sim::ProgrammerConfig cfg;                 // reference device, 0xF116 rev 6, four sockets
//   cfg.faults.factoryBadBlock(1, 17);         // DUT 1, block 17 factory bad
//   sim::Programmer prog(cfg);
//   prog.install();                            // plat::rd / plat::wr now reach the model
//   ... prog.die(1).readPage(17, 0, buf); prog.clock().us(); prog.checker().clean();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/addr_map.h"
#include "platform/sim/bus.h"
#include "platform/sim/checker.h"
#include "platform/sim/clock.h"
#include "platform/sim/faults.h"
#include "platform/sim/fpga.h"
#include "platform/sim/mass_storage.h"
#include "platform/sim/mpc850.h"
#include "platform/sim/nand.h"
#include "platform/sim/trace.h"

namespace sim {

struct ProgrammerConfig {
    DeviceConfig device = DeviceConfig::reference();
    FpgaConfig fpga;
    Mpc850Config controller;
    TimingConfig timing;
    std::uint8_t present = 0x0F;  // DUT mask of sockets holding a device
    FaultPlan faults;
    bool strict = true;           // every protocol rule at its default; false = all off
};

class Programmer {
public:
    explicit Programmer(const ProgrammerConfig& cfg = ProgrammerConfig{});
    ~Programmer();  // uninstalls itself when installed
    Programmer(const Programmer&) = delete;
    Programmer& operator=(const Programmer&) = delete;

    void install();
    void uninstall();
    bool installed() const;

    const ProgrammerConfig& config() const { return cfg_; }
    VirtualClock& clock() { return clock_; }
    Trace& trace() { return trace_; }
    ProtocolChecker& checker() { return checker_; }
    FaultPlan& faults() { return cfg_.faults; }  // rules are read live by the models
    Fpga& fpga() { return *fpga_; }
    Mpc850& controller() { return *mpc_; }
    Bus& bus() { return *bus_; }

    bool present(unsigned dut) const { return (cfg_.present >> dut) & 1u; }
    NandPackage* device(unsigned dut);              // null for an empty socket
    NandDie& die(unsigned dut, unsigned die = 0);   // the socket must hold a device

    // Host-side hardware controls.
    void supplySet(unsigned n, std::uint32_t level, bool apply) { fpga_->setSupply(n, level, apply); }
    bool powered() const { return fpga_->powered(); }
    void pinSet(std::uint32_t pin, bool high) { fpga_->setPin(pin, high); }
    void ctrlPinsSet(std::uint32_t we, std::uint32_t oe, std::uint32_t ale, std::uint32_t cle) {
        fpga_->setCtrlPins(we, oe, ale, cle);
    }
    void enableDutAccess(bool on) { fpga_->setDutAccess(on); }
    void setActiveMask(std::uint8_t m) { fpga_->setActiveMask(m); }
    std::uint8_t activeMask() const { return fpga_->activeMask(); }
    void setSingleSocket(int dut) { fpga_->setSingleSocket(dut); }  // -1 = gang
    void delayUs(std::uint64_t us) { clock_.advanceUs(us); }
    void attachStream(MassStream* s) { fpga_->attachStream(s); }
    bool massStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b, std::uint64_t* c) {
        return fpga_->massStorageCtrl(cmd, a, b, c);
    }
    // Convenience: power up as the module's host does (supplies on, pin 12 high, access on).
    void powerUp();
    void powerDown();

    // Factory bad block written now (also recorded in the plan).
    void injectFactoryBad(unsigned dut, std::uint32_t block, const MarkSpec& m = {}, unsigned die = 0);

    // Configuration warnings found at build (busy times beyond the record's poll counts, ...).
    const std::vector<std::string>& warnings() const { return warnings_; }

    // Storage accounting over all sockets.
    std::size_t storedPages() const;   // page slots holding data (shared pages counted per slot)
    std::size_t storageBytes() const;  // bytes of distinct page data held

private:
    void applyFactoryBad(const FaultPlan::FactoryBad& fb);
    void checkPollCounts();

    ProgrammerConfig cfg_;
    VirtualClock clock_;
    Trace trace_;
    ProtocolChecker checker_;
    std::unique_ptr<PagePool> pool_;
    std::unique_ptr<Mpc850> mpc_;
    std::unique_ptr<Fpga> fpga_;
    std::unique_ptr<Bus> bus_;
    std::vector<std::string> warnings_;
    plat::BusPort* previous_ = nullptr;
    bool installed_ = false;
};

}  // namespace sim
