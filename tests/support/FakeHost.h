// A register-file bus and a recording host for unit tests of the framework and the bad-block
// core: plain storage per bus address, scripted job settings, and the host's throw raised as a
// C++ exception (HostThrow), as the real host unwinds the module.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"
#include "platform/hw/plat_hw.h"

namespace fakes {

// Plain storage per address; SPR reads answered from a table.
class RegFileBus : public plat::BusPort {
public:
    std::uint32_t read(plat::addr_t a, unsigned bytes) override;
    void write(plat::addr_t a, unsigned bytes, std::uint32_t v) override;
    void writeBlock(plat::addr_t, const void*, std::size_t) override {}
    void readBlock(plat::addr_t, void*, std::size_t) override {}
    void writePort16(plat::addr_t, const std::uint16_t*, std::size_t) override {}
    std::uint32_t spr(unsigned n) override { return sprs[n]; }
    void irq(bool) override {}

    std::uint32_t peek(plat::addr_t a) const;
    void poke(plat::addr_t a, std::uint32_t v) { regs[a] = v; }

    std::map<plat::addr_t, std::uint32_t> regs;
    std::map<unsigned, std::uint32_t> sprs;
};

// What FakeHost::ExceptionThrow raises.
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
    // FPGA register n sits at FPGA_REGS + 0x10 * n; the data ports and compare registers at
    // the addresses below.
    static constexpr plat::addr_t FPGA_REGS = 0xFA400100;
    static constexpr plat::addr_t GANG_PORT = 0xFA400040;
    static constexpr plat::addr_t SINGLE_PORT = 0xFA400044;
    static constexpr plat::addr_t CMP_DATA = 0xFA400048;
    static constexpr plat::addr_t CMP_MASK = 0xFA40004C;
    static plat::addr_t regAddr(std::uint32_t index) { return FPGA_REGS + 0x10 * index; }

    bool Supply1Set(std::uint32_t, bool) override { return true; }
    bool Supply2Set(std::uint32_t, bool) override { return true; }
    bool Supply3Set(std::uint32_t, bool) override { return true; }
    bool PinSet(PIN_NAME_E, PIN_LEVEL_E, std::uint32_t, std::uint32_t) override { return true; }
    std::uint32_t SysEvtChk() override { return sysEvt; }
    bool PinModeSet(PIN_NAME_E, std::uint32_t, PIN_LEVEL_E) override { return true; }
    void DelayUS(std::uint32_t) override {}
    void DelayMS(std::uint32_t) override {}
    void* BaseAddrGet() override { return addr("BaseAddrGet", 0xFA400000); }
    void* GangSktBaseAddrGet() override { return addr("GangSktBaseAddrGet", GANG_PORT); }
    void* CompareDataRegGet() override { return addr("CompareDataRegGet", CMP_DATA); }
    void* CompareMaskRegGet() override { return addr("CompareMaskRegGet", CMP_MASK); }
    // Index 18, the user image size, answers userImageSize; the others "".
    const char* SysParamStrGet(std::uint32_t index) override;
    std::uint32_t SysParamGet(std::uint32_t) override { return 0; }
    void* SingleSktBaseAddrGet() override { return addr("SingleSktBaseAddrGet", SINGLE_PORT); }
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
    void* FPGARegPtrGet(std::uint32_t index) override;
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
    std::vector<std::string> calls;  // register and address fetches, in order
    std::vector<FailReport> reports;
    // Answers of the failure reports in call order; true (go on) once they run out.
    std::vector<bool> reportAnswers;
    std::uint32_t sysEvt = 0;
    int throws = 0;

private:
    void* addr(const char* what, plat::addr_t a) {
        calls.emplace_back(what);
        return reinterpret_cast<void*>(a);
    }
};

// Memory-controller layout of the MPC850-family controller as the wrapper reads it.
constexpr std::uint32_t IMMR = 0xFA200000;
constexpr plat::addr_t BR0 = IMMR + 0x100;
constexpr plat::addr_t OR0 = IMMR + 0x104;
constexpr plat::addr_t BR3 = IMMR + 0x118;
constexpr plat::addr_t OR3 = IMMR + 0x11C;

}  // namespace fakes
