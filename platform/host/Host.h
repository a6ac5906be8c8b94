// The simulated programmer host: the FlashProgAPI object the module receives in the handshake.
//
// It keeps the job's settings, image, block lists, heap, work area, event log and failure
// reports, owns the socket state (job sockets, failed, temporarily disabled, gang or single
// mode) and writes it into the FPGA's socket-control register through its Board, and forwards
// supplies, pins, DUT access, delays and the Hyper-Feed stream to the board. The addresses it
// hands out are those of the simulator's map (sim::addr). Everything a test may want to refuse is
// scriptable through HostConfig. Socket masks here are DUT masks: bit n = DUT n = host socket
// 4 - n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "FlashProgAPI.h"
#include "platform/host/Board.h"
#include "platform/host/Image.h"
#include "platform/sim/addr_map.h"

namespace host {

// What ExceptionThrow raises; caught at the boundary of the host's operation call. Not derived
// from std::exception so that only a module's catch (...) or an explicit catch takes it.
struct HostThrow {
    std::uint32_t code = 0;
    std::uint16_t line = 0;
    std::string file;
    std::string msg;
};

// A scripted answer to SktFailReport. A rule matches a call when every given field matches;
// the first matching rule wins and is used once unless `repeat`.
struct FailRule {
    std::uint32_t call = 0;         // 1-based SktFailReport call number; 0 = any
    int op = -1;                    // DEV_OP_E; -1 = any
    std::uint8_t dutMask = 0;       // the report must include one of these DUTs; 0 = any
    int answer = -1;                // 0 or 1 forces the answer; -1 = the policy's answer
    bool keepSocket = false;        // do not mark the reported sockets failed
    bool repeat = false;

    // The k-th report answers `answer` (the sockets are still marked failed).
    static FailRule answerAt(std::uint32_t call, bool answer) {
        return FailRule{call, -1, 0, answer ? 1 : 0, false, false};
    }
    // Every report (of op, -1 = any) answers 1 and leaves the sockets in the job.
    static FailRule keepSockets(int op = -1) { return FailRule{0, op, 0, 1, true, true}; }
    // Every report naming one of these DUTs answers `answer`.
    static FailRule forDuts(std::uint8_t dutMask, bool answer) {
        return FailRule{0, -1, dutMask, answer ? 1 : 0, false, true};
    }
};

struct FailReport {
    AlgorithmTypes::DEV_OP_E op;
    std::uint8_t mask;              // as passed (may carry bits 4-7)
    std::uint32_t address;
    std::uint16_t value;
    std::uint64_t timeUs;
    bool answer;
    std::uint32_t operation;        // Host::operationIndex() at the call
    bool stopIgnored = false;       // answered 0, yet the module reported again in the operation
};

struct Allocation {
    void* ptr;
    std::uint32_t bytes;
    std::uint32_t call;             // 1-based Malloc call number
};

struct HostConfig {
    std::uint8_t jobSockets = 0x0F;                     // DUT mask of the job's sockets
    std::map<std::string, std::uint32_t> values;        // SFValueGet settings
    std::map<std::string, std::string> strings;         // SFStringGet settings
    Image image;
    std::map<std::uint32_t, std::uint32_t> sysParams = {{8, 1}};
    std::map<std::uint32_t, std::string> sysParamStrs;  // 18 defaults to the image size
    std::uint32_t jobType = 1;
    std::uint32_t workspaceBytes = 256 * 1024;
    std::uint64_t heapBudget = 64ull << 20;
    std::set<std::uint32_t> mallocFailCalls;            // 1-based Malloc calls answered NULL
    std::uint32_t sysEvtStopCall = 0;                   // 1-based SysEvtChk call that answers
                                                        // stop (it and all later); 0 = never
    std::uint32_t sysEvtStopValue = 1;
    // ImageBufGet short reads: call number (1-based) -> bytes delivered.
    std::map<std::uint32_t, std::uint32_t> imageShortCalls;
    std::vector<FailRule> failRules;
    std::set<std::uint32_t> invalidPins = {0};          // PinValidGet false
    std::set<std::uint32_t> quietPins;                  // PinSet not written to calls()
    int singleDut = -1;            // SktModeSet(2): fixed DUT, -1 = lowest active host socket
    bool echoEventLog = false;
};

class Host final : public FlashProgAPI {
public:
    Host(Board& board, HostConfig cfg = {});
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host();

    // ---- FlashProgAPI ----
    bool Supply1Set(std::uint32_t level, bool apply) override;
    bool Supply2Set(std::uint32_t level, bool apply) override;
    bool Supply3Set(std::uint32_t level, bool apply) override;
    bool PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, std::uint32_t a, std::uint32_t b) override;
    std::uint32_t SysEvtChk() override;
    bool PinModeSet(PIN_NAME_E pin, std::uint32_t mode, PIN_LEVEL_E level) override;
    void DelayUS(std::uint32_t us) override;
    void DelayMS(std::uint32_t ms) override;
    void* BaseAddrGet() override;
    void* GangSktBaseAddrGet() override;
    void* CompareDataRegGet() override;
    void* CompareMaskRegGet() override;
    const char* SysParamStrGet(std::uint32_t index) override;
    std::uint32_t SysParamGet(std::uint32_t index) override;
    void* SingleSktBaseAddrGet() override;
    void CtrlPinsSet(std::uint32_t n, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                     PIN_NAME_E cle) override;
    bool SktFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask, std::uint32_t address,
                       std::uint16_t value) override;
    bool BlockEnableGet(BLOCK_LIST_E list, std::uint32_t block) override;
    void BlockEnableSet(BLOCK_LIST_E list, std::uint32_t block, bool on) override;
    void BusTimingSet(std::uint32_t value) override;
    void* Malloc(std::uint32_t bytes) override;
    void Free(void* p) override;
    bool SFValueGet(const char* name, unsigned long* value) override;
    bool SFStringGet(const char* name, char** value) override;
    void EvtLogPost(const char* line) override;
    bool PinValidGet(PIN_NAME_E pin) override;
    [[noreturn]] void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                                     const char* msg) override;
    void SktStateSet(std::uint32_t state, std::uint16_t socket) override;
    std::uint32_t* CurOpPtrGet() override;
    bool SktInUseGet(std::uint16_t socket) override;
    std::uint32_t WorkspaceGet(void** area) override;
    std::uint32_t ImageBufGet(std::uint32_t offset, std::uint8_t** dest,
                              std::uint32_t bytes) override;
    void SktModeSet(std::uint32_t mode) override;
    void* FPGARegPtrGet(std::uint32_t index) override;
    void BBScanDoneSet(bool done) override;
    void EnableDUTAccess(bool on) override;
    void BlockEnableUpdate() override;
    std::uint32_t JobTypeGet() override;
    bool MassStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b,
                         std::uint64_t* c) override;

    // ---- control (harness and tests) ----
    // Read live: refusals, rules and settings may be changed between (or during) operations.
    HostConfig& config() { return cfg_; }
    const Image& image() const { return cfg_.image; }
    // Starts a host-to-module operation: restores gang mode, counts the operation.
    void beginOperation(std::uint32_t curOp);
    std::uint32_t operationIndex() const { return operation_; }
    void setCurOp(std::uint32_t v) { curOp_ = v; }
    // Writes the socket state into the FPGA (done by the constructor too).
    void applySockets();

    // ---- observation ----
    const std::vector<std::string>& eventLog() const { return eventLog_; }
    std::string eventLogText() const;  // every line joined
    bool eventLogContains(const std::string& part) const;
    const std::vector<FailReport>& failReports() const { return reports_; }
    // Host-side misuse seen (bad socket numbers or modes, bad Free, short image reads, ...).
    const std::vector<std::string>& errors() const { return errors_; }
    // State-changing calls in order, e.g. "SktStateSet(4,2)", "SktModeSet(2)", "BBScanDoneSet(1)".
    const std::vector<std::string>& calls() const { return calls_; }
    std::uint64_t callsDropped() const { return callsDropped_; }  // beyond the record's cap
    std::vector<std::string> callsNamed(const std::string& name) const;
    const std::vector<HostThrow>& throws() const { return throws_; }
    const std::set<std::string>& settingsAsked() const { return asked_; }
    // Settings the job gives with one kind (number or text) that the module asked for as the
    // other: the module saw "not set", so the operator's value was not used.
    const std::vector<std::string>& settingKindErrors() const { return kindErrors_; }

    std::uint8_t jobMask() const { return cfg_.jobSockets; }
    std::uint8_t failedMask() const { return failed_; }
    std::uint8_t disabledMask() const { return disabled_; }
    std::uint8_t activeMask() const;   // job & ~failed & ~disabled
    std::uint32_t socketMode() const { return mode_; }
    std::uint32_t supplyCommitted(unsigned n) const { return supplies_[n - 1]; }
    bool dutAccess() const { return dutAccess_; }
    bool bbScanDone() const { return bbScanDone_; }
    std::uint32_t blockUpdates() const { return blockUpdates_; }
    std::uint32_t busTiming() const { return busTiming_; }
    const std::map<std::uint32_t, std::uint32_t>& pinLevels() const { return pins_; }

    std::uint32_t mallocCalls() const { return mallocCalls_; }
    std::uint32_t sysEvtCalls() const { return sysEvtCalls_; }
    std::uint32_t imageCalls() const { return imageCalls_; }
    std::uint64_t heapLiveBytes() const { return liveBytes_; }
    std::uint64_t heapPeakBytes() const { return peakBytes_; }
    // Live Malloc blocks in call order (setting texts are never listed).
    std::vector<Allocation> leaks() const;

    void* workArea() const { return work_; }

private:
    bool supplySet(unsigned n, std::uint32_t level, bool apply);
    void error(const std::string& what);
    void call(const std::string& what);
    void applyMode();
    static bool dutOf(std::uint16_t socket, unsigned* dut);

    Board& board_;
    HostConfig cfg_;

    std::uint32_t staged_[3] = {};
    std::uint32_t supplies_[3] = {};
    bool dutAccess_ = false;
    bool bbScanDone_ = false;
    std::map<std::uint32_t, std::uint32_t> pins_;
    std::uint32_t busTiming_ = 0;

    std::uint8_t failed_ = 0;
    std::uint8_t disabled_ = 0;
    std::uint32_t mode_ = 1;

    std::vector<bool> blockOff_[2];
    std::uint32_t blockUpdates_ = 0;

    struct Block {
        std::uint32_t bytes;
        std::uint32_t call;
        bool text;
    };
    std::unordered_map<void*, Block> heap_;
    std::unordered_set<void*> freed_;
    std::uint32_t mallocCalls_ = 0;
    std::uint64_t liveBytes_ = 0;
    std::uint64_t peakBytes_ = 0;

    void* work_ = nullptr;
    std::uint32_t curOp_ = 0;
    std::uint32_t operation_ = 0;
    std::uint32_t sysEvtCalls_ = 0;
    std::uint32_t imageCalls_ = 0;
    std::map<std::uint32_t, std::string> paramStrs_;

    std::vector<std::string> eventLog_;
    std::vector<FailReport> reports_;
    std::vector<std::string> errors_;
    std::vector<std::string> calls_;
    std::uint64_t callsDropped_ = 0;
    std::vector<bool> ruleUsed_;
    std::vector<HostThrow> throws_;
    std::set<std::string> asked_;
    std::vector<std::string> kindErrors_;
};

}  // namespace host
