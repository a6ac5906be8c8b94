// The host interface the module receives from nandprog: every call goes on to the simulated host
// unchanged; the per-block stop check is also counted, which is what the progress line shows,
// and is answered with stop when the operator (or the job file) asks for it.
#pragma once

#include <cstdint>
#include <functional>

#include "FlashProgAPI.h"
#include "platform/host/Host.h"

namespace nandprog {

// Hands each call of the module to the Host given at construction and returns that host's answer.
// Only SysEvtChk adds anything: it first runs the callback set through onBlockCheck, then asks the
// host, and may turn the answer into a stop. The object keeps a reference and does not own the
// host, so the Host must outlive it. Set the callback before the module starts, since checks made
// earlier are not reported to it.
class ForwardingApi final : public FlashProgAPI {
public:
    explicit ForwardingApi(host::Host& h) : h_(h) {}
    // A copy would carry its own callback while driving the same host, so a callback set later on
    // one object would miss checks made through the other.
    ForwardingApi(const ForwardingApi&) = delete;
    ForwardingApi& operator=(const ForwardingApi&) = delete;
    ~ForwardingApi() = default;

    // Called at every SysEvtChk, before the host answers; true answers stop.
    void onBlockCheck(std::function<bool()> f) { tick_ = std::move(f); }

    bool Supply1Set(std::uint32_t level, bool apply) override {
        return h_.Supply1Set(level, apply);
    }
    bool Supply2Set(std::uint32_t level, bool apply) override {
        return h_.Supply2Set(level, apply);
    }
    bool Supply3Set(std::uint32_t level, bool apply) override {
        return h_.Supply3Set(level, apply);
    }
    bool PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, std::uint32_t a, std::uint32_t b) override {
        return h_.PinSet(pin, level, a, b);
    }
    std::uint32_t SysEvtChk() override {
        // Tests tick_ first because calling an empty std::function throws std::bad_function_call.
        // With no callback set, stop stays false.
        const bool stop = tick_ && tick_();
        // Asked even when the callback has already chosen to stop, so the host still sees every
        // check the module makes.
        const std::uint32_t answer = h_.SysEvtChk();
        // A stop answers 1 whatever the host said; otherwise the host's value passes unchanged. A
        // callback returning false therefore cannot cancel a stop that the host itself asks for.
        return stop ? 1u : answer;
    }
    bool PinModeSet(PIN_NAME_E pin, std::uint32_t mode, PIN_LEVEL_E level) override {
        return h_.PinModeSet(pin, mode, level);
    }
    void DelayUS(std::uint32_t us) override { h_.DelayUS(us); }
    void DelayMS(std::uint32_t ms) override { h_.DelayMS(ms); }
    // What the module reads or writes through a returned pointer does not pass through this class,
    // so it cannot be counted or altered here.
    void* BaseAddrGet() override { return h_.BaseAddrGet(); }
    void* GangSktBaseAddrGet() override { return h_.GangSktBaseAddrGet(); }
    void* CompareDataRegGet() override { return h_.CompareDataRegGet(); }
    void* CompareMaskRegGet() override { return h_.CompareMaskRegGet(); }
    const char* SysParamStrGet(std::uint32_t index) override { return h_.SysParamStrGet(index); }
    std::uint32_t SysParamGet(std::uint32_t index) override { return h_.SysParamGet(index); }
    void* SingleSktBaseAddrGet() override { return h_.SingleSktBaseAddrGet(); }
    void CtrlPinsSet(std::uint32_t n, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                     PIN_NAME_E cle) override {
        h_.CtrlPinsSet(n, we, oe, ale, cle);
    }
    bool SktFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask, std::uint32_t address,
                       std::uint16_t value) override {
        return h_.SktFailReport(op, mask, address, value);
    }
    bool BlockEnableGet(BLOCK_LIST_E list, std::uint32_t block) override {
        return h_.BlockEnableGet(list, block);
    }
    void BlockEnableSet(BLOCK_LIST_E list, std::uint32_t block, bool on) override {
        h_.BlockEnableSet(list, block, on);
    }
    void BusTimingSet(std::uint32_t value) override { h_.BusTimingSet(value); }
    // Malloc and Free both go to the same host, so a block obtained from one must be given back
    // through the other, not through the C library's free.
    void* Malloc(std::uint32_t bytes) override { return h_.Malloc(bytes); }
    void Free(void* p) override { h_.Free(p); }
    bool SFValueGet(const char* name, unsigned long* value) override {
        return h_.SFValueGet(name, value);
    }
    bool SFStringGet(const char* name, char** value) override {
        return h_.SFStringGet(name, value);
    }
    void EvtLogPost(const char* line) override { h_.EvtLogPost(line); }
    bool PinValidGet(PIN_NAME_E pin) override { return h_.PinValidGet(pin); }
    // Because of [[noreturn]], the host's function must leave by throwing or by ending the
    // program; coming back from it would be undefined behaviour.
    [[noreturn]] void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                                     const char* msg) override {
        h_.ExceptionThrow(code, line, file, msg);
    }
    void SktStateSet(std::uint32_t state, std::uint16_t socket) override {
        h_.SktStateSet(state, socket);
    }
    std::uint32_t* CurOpPtrGet() override { return h_.CurOpPtrGet(); }
    bool SktInUseGet(std::uint16_t socket) override { return h_.SktInUseGet(socket); }
    std::uint32_t WorkspaceGet(void** area) override { return h_.WorkspaceGet(area); }
    // The caller's own dest pointer goes on to the host, so whatever the host stores there reaches
    // the module directly, with no buffer or copy in between.
    std::uint32_t ImageBufGet(std::uint32_t offset, std::uint8_t** dest,
                              std::uint32_t bytes) override {
        return h_.ImageBufGet(offset, dest, bytes);
    }
    void SktModeSet(std::uint32_t mode) override { h_.SktModeSet(mode); }
    void* FPGARegPtrGet(std::uint32_t index) override { return h_.FPGARegPtrGet(index); }
    void BBScanDoneSet(bool done) override { h_.BBScanDoneSet(done); }
    void EnableDUTAccess(bool on) override { h_.EnableDUTAccess(on); }
    void BlockEnableUpdate() override { h_.BlockEnableUpdate(); }
    std::uint32_t JobTypeGet() override { return h_.JobTypeGet(); }
    bool MassStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b,
                         std::uint64_t* c) override {
        return h_.MassStorageCtrl(cmd, a, b, c);
    }

private:
    host::Host& h_;
    // Empty until onBlockCheck is called; a second call replaces the earlier callback rather than
    // adding to it.
    std::function<bool()> tick_;
};

}  // namespace nandprog
