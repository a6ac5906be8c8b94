// The FPGA between the controller and the four sockets: register file, data ports, compare
// unit, strobe decoder, the state-machine engine with its block RAM and the Hyper-Feed engine
// with its page RAM. It also holds the socket slots, the host-driven pins, supplies and DUT
// access, since all of them decide which dies a bus cycle reaches.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sim/addr_map.h"
#include "platform/sim/clock.h"
#include "platform/sim/faults.h"
#include "platform/sim/mass_storage.h"
#include "platform/sim/nand.h"

namespace sim {

class ProtocolChecker;
class Trace;

struct FpgaConfig {
    std::uint16_t version = 0xF116;
    // Register 12 bits 24-31: the revision, or the Hyper-Feed revision on 0xF112 / 0xF117.
    std::uint8_t revision = 6;
    enum class Wiring : std::uint8_t { Common, PerDut } wiring = Wiring::Common;
    std::uint16_t floating = 0xFFFF;  // what an active DUT that gets no strobe returns
    bool foldProgramFail = true;      // engine program: a die's FAIL sets its time-out bit
    bool singleReadUpdatesDutData = false;

    static FpgaConfig standard() { return FpgaConfig{0x0008, 0}; }
    static FpgaConfig accelerated(std::uint8_t rev = 6) { return FpgaConfig{0xF116, rev}; }
    static FpgaConfig hyperFeed(std::uint8_t hfRev = 2) { return FpgaConfig{0xF117, hfRev}; }

    bool hasEngine() const {
        return version == 0xF110 || version == 0xF111 || version == 0xF112 || version == 0xF116 ||
               version == 0xF117;
    }
    bool isHyperFeed() const { return version == 0xF112 || version == 0xF117; }
    bool hasRecords() const { return version == 0xF116 || version == 0xF117; }
    bool hasSecondBuffer() const { return hasEngine() && !isHyperFeed() && revision >= 4; }
    std::uint32_t versionReg() const { return version | (std::uint32_t{revision} << 24); }
};

// One socket slot. DUT index n = bit n of every mask; host socket number 4 - n.
struct Socket {
    unsigned index = 0;
    bool present = false;
    std::unique_ptr<NandPackage> device;  // null when empty
};

class Fpga {
public:
    Fpga(const FpgaConfig& cfg, const DeviceConfig& dev, std::uint8_t presentMask, const DieEnv& env,
         FaultPlan& faults);
    ~Fpga();
    Fpga(const Fpga&) = delete;
    Fpga& operator=(const Fpga&) = delete;

    const FpgaConfig& config() const { return cfg_; }
    Socket& socket(unsigned dut) { return sockets_[dut]; }

    // Host side (FlashProgAPI stand-in).
    void setActiveMask(std::uint8_t m);          // reg 6 bits 12-15
    std::uint8_t activeMask() const { return static_cast<std::uint8_t>((regs_[6] >> 12) & 0xF); }
    void setSingleSocket(int dut);               // -1 = gang mode; else control bit 9 + reg 6 8-9
    void setPin(std::uint32_t pin, bool high);   // CE pins of the dies, pin 12 = WP#; others recorded
    bool pin(std::uint32_t pin) const { return pin < kPins ? pinHigh_[pin] : false; }
    void setCtrlPins(std::uint32_t we, std::uint32_t oe, std::uint32_t ale, std::uint32_t cle);
    void setSupply(unsigned n, std::uint32_t level, bool apply);  // n = 1..3; power from supply 1
    bool powered() const { return powered_; }
    void setDutAccess(bool on);
    bool dutAccess() const { return access_; }
    void attachStream(MassStream* s);  // a Hyper-Feed FPGA preloads from position 0
    // MassStorageCtrl: 1 state (*a = 1, *b = position), 2 report (*b = the module's position),
    // 3 seek to *b. Answers as the host call does.
    bool massStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b, std::uint64_t* c);

    // Register peek / poke without bus cost or checks (tests, harness). Index 27 = CMPDATA,
    // 28 = CMPMASK.
    std::uint32_t reg(unsigned index) const;
    void setReg(unsigned index, std::uint32_t v);
    // SM_CMD bits 0-7 as a read would see them now.
    std::uint32_t smStatus() const {
        std::uint32_t st = smStatusAfter_;
        if ((smRunning_ && env_.clock->ns() < smEndNs_) || faults_.engineNeverIdle) st |= 1u;
        return st;
    }
    bool engineRunning() const;

    // Bus side (sim::Bus).
    std::uint32_t read(std::uint32_t a, unsigned bytes);
    void write(std::uint32_t a, unsigned bytes, std::uint32_t v);
    void readBlock(std::uint32_t a, void* dst, std::size_t bytes);
    void writeBlock(std::uint32_t a, const void* src, std::size_t bytes);
    void writePort16(std::uint32_t port, const std::uint16_t* v, std::size_t n);
    static bool owns(std::uint32_t a) { return (a >> 16) == 0xFA40 || (a >> 20) == 0xFA8; }
    void gangWrite(std::uint16_t v);
    std::uint16_t gangRead();
    void setCmpData(std::uint16_t v) { cmpData_ = v; }
    // Reads of `a` from time `now` on, each costing *costNs, that must return what the read that
    // just ended returned, with no other effect (0 = none known; ~0 = every one): the status of
    // busy dies on the gang port, the engine's SM_CMD, HF_MS_CTRL during a load.
    std::uint64_t sameReads(std::uint32_t a, unsigned bytes, std::uint64_t now, std::uint64_t* costNs);
    // The register-path compare of up to n words (wordBytes 1 or 2) against the dies' page
    // registers, as CMPDATA writes and gang reads would make it: the words done (after the first
    // mismatch, or all), *mask the last mismatch mask, *ns their time; 0 when the case is not one
    // it takes (the caller makes the accesses).
    std::size_t compareRun(const void* words, unsigned wordBytes, std::size_t n, std::uint16_t* mask,
                           std::uint64_t* ns);
    // SM_CMD as a poll reads it (engine FPGAs, no stuck-bit faults): the engine's busy loop.
    bool fastSmCmd() const { return hasEngine_ && faults_.regStuck.empty(); }
    std::uint32_t readSmCmd() {
        if (smRunning_ && env_.clock->ns() >= smEndNs_) smRunning_ = false;
        return (smCmd_ & 0x30000u) | smStatus();
    }

private:
    static constexpr unsigned kPins = 256;
    static constexpr unsigned kRegs = 27;
    // Which dies a cycle reaches; rebuilt when the mask, CE lines, power or access change.
    struct Rx {
        std::uint8_t active = 0;  // reg 6 bits 12-15
        std::uint8_t recv = 0;    // active DUTs with at least one selected die on a live bus
        std::uint8_t dead = 0;    // active, holding a device, but unpowered or disconnected
        std::uint8_t ceHigh = 0;  // active, live, every CE high
        NandDie* dies[4][8] = {};
        unsigned count[4] = {};
        NandDie* flat[32] = {};  // every receiving die, in DUT order
        std::uint8_t flatDut[32] = {};
        unsigned flatN = 0;
        bool simple = false;     // every active DUT receives, through exactly one die
    };

    // Data ports and compare unit.
    std::uint16_t singleRead();
    std::uint16_t gangReadSimple();
    void cycleChecks(bool isRead);
    void refreshRx();
    std::uint8_t cycleKind() const;  // 0 data, 1 command, 2 address, 3 both
    // Register file.
    std::uint32_t readIndex(unsigned i, unsigned bytes, std::uint32_t a);
    void writeIndex(unsigned i, unsigned bytes, std::uint32_t v, std::uint32_t a);
    std::uint32_t stuck(unsigned i, std::uint32_t v) const;
    // Engine page.
    std::uint32_t readNandPage(std::uint32_t off, unsigned bytes, std::uint32_t a);
    void writeNandPage(std::uint32_t off, unsigned bytes, std::uint32_t v, std::uint32_t a);
    std::uint8_t* window(std::uint32_t a, std::size_t bytes, bool write, std::uint32_t* winBase);
    void bramStuckApply(std::uint32_t winBase, std::uint32_t off, std::uint8_t* p, std::size_t n);
    void smWriteCmd(std::uint32_t v);
    void smStart(unsigned kind);  // 8 program, 9/10 compare
    void hfWriteCtrl(std::uint32_t v);
    void hfLoad(unsigned units);
    void hfPreload(std::uint64_t pos);
    void unmapped(std::uint32_t a, unsigned bytes, bool write);
    void violate(int rule, std::uint32_t a, const char* what, int socket = -1);

    FpgaConfig cfg_;
    bool hasEngine_ = false;
    DeviceConfig dev_;
    DieEnv env_;
    FaultPlan& faults_;
    std::array<Socket, 4> sockets_;

    std::uint32_t regs_[kRegs] = {};
    std::uint16_t cmpData_ = 0, cmpMask_ = 0, scope_ = 0;
    std::uint32_t stuck0_[kRegs + 2] = {}, stuck1_[kRegs + 2] = {};
    bool pinHigh_[kPins] = {};
    std::uint32_t aleBit_ = 0, cleBit_ = 0;
    bool powered_ = false, access_ = false;
    std::uint32_t staged_[4] = {}, committed_[4] = {};

    std::unique_ptr<Rx> rx_;
    bool rxDirty_ = true;
    std::uint32_t cycleNs_ = 100;

    // State-machine engine.
    std::uint32_t smCmd_ = 0, smControl_ = 0, smLength_ = 0, smCompQ_ = 0;
    std::uint32_t smMask_[3] = {}, smRouting_ = 0, smBitErr_ = 0, smExt_ = 0, smBusyWait_ = 0,
                  smRamStart_ = 0;
    std::uint64_t smEndNs_ = 0;
    std::uint8_t smStatusAfter_ = 0;  // status bits 4-7 once the operation has ended
    bool smRunning_ = false;
    std::uint32_t smRamLo_ = 0, smRamLen_ = 0;  // page-RAM bytes the running op still reads
    std::vector<std::uint8_t> bram1_, bram2_, sets_, records_, pageRam_;
    std::vector<std::uint16_t> smWords_, smOut_;
    std::vector<std::uint8_t> hfBuf_;
    std::vector<std::uint32_t> smErrs_;

    // Hyper-Feed.
    std::uint32_t hfCtrl_ = 0x0F000000, hfMsAddr_ = 0, hfErr_ = 0;
    std::uint32_t hfRegs_[14] = {};
    std::uint64_t hfBusyUntil_ = 0;
    std::uint64_t hfAddrReads_ = 0;
    MassStream* stream_ = nullptr;
    std::uint64_t msPreload_ = 0, msNext_ = 0, msUnitsLoaded_ = 0;
    bool msIntact_ = false;

};

}  // namespace sim
