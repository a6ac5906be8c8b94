// A minimal host interface for the door and class-framework tests: records the supply calls,
// hands out fixed addresses and throws on ExceptionThrow as the real host does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FlashProgAPI.h"
#include "framework/LM_Phapi.h"

namespace door_test {

struct Thrown {
    std::uint32_t code;
    std::uint16_t line;
    std::string file;
    bool hasMessage;
};

class FakeApi : public FlashProgAPI {
public:
    struct SupplyCall {
        int supply;
        std::uint32_t level;
        bool apply;
        bool operator==(const SupplyCall& o) const {
            return supply == o.supply && level == o.level && apply == o.apply;
        }
    };
    std::vector<SupplyCall> supplies;

    static void* addr(std::uintptr_t a) { return reinterpret_cast<void*>(a); }

    bool Supply1Set(std::uint32_t level, bool apply) override { return supply(1, level, apply); }
    bool Supply2Set(std::uint32_t level, bool apply) override { return supply(2, level, apply); }
    bool Supply3Set(std::uint32_t level, bool apply) override { return supply(3, level, apply); }
    bool PinSet(PIN_NAME_E, PIN_LEVEL_E, std::uint32_t, std::uint32_t) override { return true; }
    std::uint32_t SysEvtChk() override { return 0; }
    bool PinModeSet(PIN_NAME_E, std::uint32_t, PIN_LEVEL_E) override { return true; }
    void DelayUS(std::uint32_t) override {}
    void DelayMS(std::uint32_t) override {}
    void* BaseAddrGet() override { return addr(0xFA400000); }
    void* GangSktBaseAddrGet() override { return addr(0xFA400040); }
    void* CompareDataRegGet() override { return addr(0xFA400048); }
    void* CompareMaskRegGet() override { return addr(0xFA40004C); }
    const char* SysParamStrGet(std::uint32_t) override { return ""; }
    std::uint32_t SysParamGet(std::uint32_t) override { return 0; }
    void* SingleSktBaseAddrGet() override { return addr(0xFA400044); }
    void CtrlPinsSet(std::uint32_t, PIN_NAME_E, PIN_NAME_E, PIN_NAME_E, PIN_NAME_E) override {}
    bool SktFailReport(AlgorithmTypes::DEV_OP_E, std::uint8_t, std::uint32_t,
                       std::uint16_t) override {
        return true;
    }
    bool BlockEnableGet(BLOCK_LIST_E, std::uint32_t) override { return true; }
    void BlockEnableSet(BLOCK_LIST_E, std::uint32_t, bool) override {}
    void BusTimingSet(std::uint32_t) override {}
    void* Malloc(std::uint32_t) override { return nullptr; }
    void Free(void*) override {}
    bool SFValueGet(const char*, unsigned long*) override { return false; }
    bool SFStringGet(const char*, char**) override { return false; }
    void EvtLogPost(const char*) override {}
    bool PinValidGet(PIN_NAME_E) override { return true; }
    [[noreturn]] void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                                     const char* msg) override {
        throw Thrown{code, line, file != nullptr ? file : "", msg != nullptr};
    }
    void SktStateSet(std::uint32_t, std::uint16_t) override {}
    std::uint32_t* CurOpPtrGet() override { return &curOp; }
    bool SktInUseGet(std::uint16_t) override { return true; }
    std::uint32_t WorkspaceGet(void** area) override {
        *area = nullptr;
        return 0;
    }
    std::uint32_t ImageBufGet(std::uint32_t, std::uint8_t**, std::uint32_t) override { return 0; }
    void SktModeSet(std::uint32_t) override {}
    void* FPGARegPtrGet(std::uint32_t) override { return nullptr; }
    void BBScanDoneSet(bool) override {}
    void EnableDUTAccess(bool) override {}
    void BlockEnableUpdate() override {}
    std::uint32_t JobTypeGet() override { return 1; }
    bool MassStorageCtrl(std::uint32_t, std::uint64_t*, std::uint64_t*, std::uint64_t*) override {
        return false;
    }

    std::uint32_t curOp = 0;

private:
    bool supply(int n, std::uint32_t level, bool apply) {
        supplies.push_back({n, level, apply});
        return true;
    }
};

// Registering a host makes LM_Phapi initialise itself against the programmer's hardware, which
// these tests do not model: mark it initialised for the test and put its state back afterwards.
class PhapiRegistrationGuard {
public:
    PhapiRegistrationGuard()
        : initialized_(LM_Phapi::m_initialized), api_(LM_Phapi::m_flashapi_p) {
        LM_Phapi::m_initialized = true;
    }
    ~PhapiRegistrationGuard() {
        LM_Phapi::m_initialized = initialized_;
        LM_Phapi::m_flashapi_p = api_;
    }

private:
    bool initialized_;
    FlashProgAPI* api_;
};

}  // namespace door_test
