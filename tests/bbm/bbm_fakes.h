// Small stand-ins for the bad-block core's tests: a register-file bus that answers the wrapper's
// board detection and socket-control reads, and a recording host with scripted settings.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FlashProgAPI.h"
#include "bbm/BadBlockMgr.h"
#include "platform/hw/plat_hw.h"

namespace bbm_test {

class RegFileBus : public plat::BusPort {
public:
    std::uint32_t read(plat::addr_t a, unsigned bytes) override;
    void write(plat::addr_t a, unsigned bytes, std::uint32_t v) override;
    void writeBlock(plat::addr_t, const void*, std::size_t) override {}
    void readBlock(plat::addr_t, void*, std::size_t) override {}
    void writePort16(plat::addr_t, const std::uint16_t*, std::size_t) override {}
    std::uint32_t spr(unsigned n) override { return sprs[n]; }
    void irq(bool) override {}

    std::map<plat::addr_t, std::uint32_t> regs;
    std::map<unsigned, std::uint32_t> sprs;
};

// What the fake host's ExceptionThrow raises.
struct HostThrow {
    std::uint32_t code;
    std::uint16_t line;
    std::string file;
    bool hasMessage;
    std::string message;
};

struct FailReport {
    AlgorithmTypes::DEV_OP_E op;
    std::uint8_t mask;
    std::uint32_t address;
    std::uint16_t value;
};

class FakeHost : public FlashProgAPI {
public:
    static constexpr plat::addr_t FPGA_REGS = 0xFA400100;
    static plat::addr_t regAddr(std::uint32_t index) { return FPGA_REGS + 0x10 * index; }

    bool Supply1Set(std::uint32_t, bool) override { return true; }
    bool Supply2Set(std::uint32_t, bool) override { return true; }
    bool Supply3Set(std::uint32_t, bool) override { return true; }
    bool PinSet(PIN_NAME_E, PIN_LEVEL_E, std::uint32_t, std::uint32_t) override { return true; }
    std::uint32_t SysEvtChk() override { return 0; }
    bool PinModeSet(PIN_NAME_E, std::uint32_t, PIN_LEVEL_E) override { return true; }
    void DelayUS(std::uint32_t) override {}
    void DelayMS(std::uint32_t) override {}
    void* BaseAddrGet() override { return reinterpret_cast<void*>(0xFA400000u); }
    void* GangSktBaseAddrGet() override { return reinterpret_cast<void*>(0xFA400040u); }
    void* CompareDataRegGet() override { return reinterpret_cast<void*>(0xFA400048u); }
    void* CompareMaskRegGet() override { return reinterpret_cast<void*>(0xFA40004Cu); }
    const char* SysParamStrGet(std::uint32_t index) override;
    std::uint32_t SysParamGet(std::uint32_t) override { return 0; }
    void* SingleSktBaseAddrGet() override { return reinterpret_cast<void*>(0xFA400044u); }
    void CtrlPinsSet(std::uint32_t, PIN_NAME_E, PIN_NAME_E, PIN_NAME_E, PIN_NAME_E) override {}
    bool SktFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask, std::uint32_t address,
                       std::uint16_t value) override;
    bool BlockEnableGet(BLOCK_LIST_E, std::uint32_t) override { return true; }
    void BlockEnableSet(BLOCK_LIST_E, std::uint32_t, bool) override {}
    void BusTimingSet(std::uint32_t) override {}
    void* Malloc(std::uint32_t) override { return nullptr; }
    void Free(void*) override {}
    bool SFValueGet(const char* name, unsigned long* value) override;
    bool SFStringGet(const char*, char**) override { return false; }
    void EvtLogPost(const char* line) override { evtLog.emplace_back(line); }
    bool PinValidGet(PIN_NAME_E) override { return true; }
    [[noreturn]] void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                                     const char* msg) override;
    void SktStateSet(std::uint32_t, std::uint16_t) override {}
    std::uint32_t* CurOpPtrGet() override { return nullptr; }
    bool SktInUseGet(std::uint16_t) override { return true; }
    std::uint32_t WorkspaceGet(void**) override { return 0; }
    std::uint32_t ImageBufGet(std::uint32_t, std::uint8_t**, std::uint32_t) override { return 0; }
    void SktModeSet(std::uint32_t) override {}
    void* FPGARegPtrGet(std::uint32_t index) override {
        return reinterpret_cast<void*>(regAddr(index));
    }
    void BBScanDoneSet(bool) override {}
    void EnableDUTAccess(bool) override {}
    void BlockEnableUpdate() override {}
    std::uint32_t JobTypeGet() override { return 1; }
    bool MassStorageCtrl(std::uint32_t, std::uint64_t*, std::uint64_t*, std::uint64_t*) override {
        return false;
    }

    std::map<std::string, unsigned long> settings;
    std::string userImageSize = "0";  // system parameter 18
    std::vector<std::string> evtLog;
    std::vector<FailReport> reports;
    // Answers of the failure reports in call order; true (go on) once they run out.
    std::vector<bool> reportAnswers;
};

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
