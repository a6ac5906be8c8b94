/*
 * Stands in for the programmer a module talks to: each call is answered from the scripted
 * configuration, recorded for later checks, and passed to the board where it has a physical
 * effect. Failed and disabled sockets are kept as two separate masks, and a change to either, or
 * to the mode, goes through one routine that rewrites the board's socket selection. Failure
 * reports are grouped by the operation counter, so beginOperation must run before each operation.
 * Heap blocks and setting texts share one table, but only the former count against the budget and
 * as leaks.
 */
#include "platform/host/Host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {
constexpr std::size_t kCallCap = 200000;      // bounds the call record of long jobs
constexpr std::uint32_t kTextMin = 512;       // setting texts: at least this, zero-padded
constexpr unsigned char kFreshHeap = 0xA5;    // new Malloc blocks are not zeroed, as on the target

// The simulator's addresses are 32-bit, so they are widened through uintptr_t before the cast; on
// a 64-bit host the resulting pointer lies in the low 4 GB.
void* asPtr(std::uint32_t a) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(a)); }

// Every argument is passed as unsigned long, so formats may use only %lu conversions. Arguments
// the format does not name are ignored, which lets one helper serve one to three values.
std::string fmt(const char* f, unsigned long a, unsigned long b = 0, unsigned long c = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}
}  // namespace

Host::Host(Board& board, HostConfig cfg) : board_(board), cfg_(std::move(cfg)) {
    ruleUsed_.assign(cfg_.failRules.size(), false);
    // A copy is taken once, here. SysParamStrGet reads the copy, so its returned text pointers
    // stay valid for the life of the host.
    paramStrs_ = cfg_.sysParamStrs;
    if (paramStrs_.count(18) == 0) paramStrs_[18] = std::to_string(cfg_.image.size());
    if (cfg_.workspaceBytes > 0) work_ = std::calloc(cfg_.workspaceBytes, 1);
    // Comes last because it reads the configured job sockets and calls the board, which must
    // therefore already be usable when the host is constructed.
    applySockets();
}

Host::~Host() {
    // Frees whatever the module left behind, setting texts included, so a leak seen through
    // leaks() does not outlive the host.
    for (auto& kv : heap_) std::free(kv.first);
    std::free(work_);
}

void Host::error(const std::string& what) { errors_.push_back(what); }

void Host::call(const std::string& what) {
    // Past the cap new entries are counted and not stored, so the record keeps the start of a job
    // and callsDropped() tells whether its end is missing.
    if (calls_.size() < kCallCap) calls_.push_back(what);
    else ++callsDropped_;
}

// Matches the whole name up to the opening parenthesis, so "PinSet" finds "PinSet(5,1)" but not
// "PinModeSet(5,1,0)".
std::vector<std::string> Host::callsNamed(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.compare(0, name.size(), name) == 0 && c.size() > name.size() && c[name.size()] == '(')
            out.push_back(c);
    return out;
}

// Host sockets count from 1 in the opposite direction to DUT bits: socket 1 gives DUT 3 and socket
// 4 gives DUT 0. On a bad socket number *dut is left untouched.
bool Host::dutOf(std::uint16_t socket, unsigned* dut) {
    if (socket < 1 || socket > 4) return false;
    *dut = 4u - socket;
    return true;
}

// For example, job 0x0F with failed 0x08 and disabled 0x01 leaves 0x06.
std::uint8_t Host::activeMask() const {
    return static_cast<std::uint8_t>(cfg_.jobSockets & 0x0F & ~failed_ & ~disabled_);
}

void Host::applySockets() { applyMode(); }

// Recomputes the selection from scratch, so it must be called after every change to the failed
// mask, the disabled mask or the mode. In single mode with active mask 0x06 and no fixed DUT, it
// picks DUT 2 and sends mask 0x04.
void Host::applyMode() {
    std::uint8_t active = activeMask();
    if (mode_ != 2) {
        board_.selectSockets(active, false, 0);
        return;
    }
    int dut = -1;
    if (cfg_.singleDut >= 0) {
        // A fixed DUT that is not active leaves dut at -1, so no socket is selected; it does not
        // fall back to another one.
        if (cfg_.singleDut < 4 && (active & (1u << cfg_.singleDut))) dut = cfg_.singleDut;
    } else {
        // Lowest host socket number first: socket 1 is DUT 3.
        for (int d = 3; d >= 0 && dut < 0; --d)
            if (active & (1u << d)) dut = d;
    }
    if (dut < 0) board_.selectSockets(0, true, 0);
    else board_.selectSockets(static_cast<std::uint8_t>(1u << dut), true, static_cast<unsigned>(dut));
}

void Host::beginOperation(std::uint32_t curOp) {
    ++operation_;
    curOp_ = curOp;
    // Only the mode is reset. Failed and disabled sockets carry over from the previous operation.
    mode_ = 1;
    applyMode();
}

// ---- supplies, pins, delays ----

bool Host::supplySet(unsigned n, std::uint32_t level, bool apply) {
    call(fmt("Supply%luSet(%lu,%lu)", n, level, apply ? 1 : 0));
    staged_[n - 1] = level;
    // Applying commits all three staged levels, not just supply n. Supply2Set(33, false) followed
    // by Supply1Set(50, true) therefore makes both levels take effect.
    if (apply) std::copy(staged_, staged_ + 3, supplies_);
    board_.supplySet(n, level, apply);
    return true;
}

bool Host::Supply1Set(std::uint32_t level, bool apply) { return supplySet(1, level, apply); }
bool Host::Supply2Set(std::uint32_t level, bool apply) { return supplySet(2, level, apply); }
bool Host::Supply3Set(std::uint32_t level, bool apply) { return supplySet(3, level, apply); }

bool Host::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, std::uint32_t, std::uint32_t) {
    // Quiet pins are left out of the call record only; their level is still stored and driven on
    // the board.
    if (cfg_.quietPins.count(pin) == 0) call(fmt("PinSet(%lu,%lu)", pin, level));
    pins_[pin] = level;
    board_.pinSet(pin, level != PIN_LOW);
    return true;
}

bool Host::PinModeSet(PIN_NAME_E pin, std::uint32_t mode, PIN_LEVEL_E level) {
    call(fmt("PinModeSet(%lu,%lu,%lu)", pin, mode, level));
    return true;
}

void Host::CtrlPinsSet(std::uint32_t n, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                       PIN_NAME_E cle) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "CtrlPinsSet(%u,%u,%u,%u,%u)", static_cast<unsigned>(n),
                  static_cast<unsigned>(we), static_cast<unsigned>(oe), static_cast<unsigned>(ale),
                  static_cast<unsigned>(cle));
    call(buf);
    board_.ctrlPins(we, oe, ale, cle);
}

bool Host::PinValidGet(PIN_NAME_E pin) { return cfg_.invalidPins.count(pin) == 0; }

void Host::DelayUS(std::uint32_t us) {
    call(fmt("DelayUS(%lu)", us));
    board_.advanceUs(us);
}

void Host::DelayMS(std::uint32_t ms) {
    call(fmt("DelayMS(%lu)", ms));
    // Widened before multiplying: 5,000,000 ms is 5,000,000,000 us, which would overflow 32 bits.
    board_.advanceUs(static_cast<std::uint64_t>(ms) * 1000u);
}

void Host::BusTimingSet(std::uint32_t value) {
    call(fmt("BusTimingSet(%lu)", value));
    busTiming_ = value;
}

void Host::EnableDUTAccess(bool on) {
    call(fmt("EnableDUTAccess(%lu)", on ? 1 : 0));
    dutAccess_ = on;
    board_.dutAccess(on);
}

void Host::BBScanDoneSet(bool done) {
    call(fmt("BBScanDoneSet(%lu)", done ? 1 : 0));
    bbScanDone_ = done;
}

// ---- addresses ----

void* Host::BaseAddrGet() {
    call("BaseAddrGet()");
    return asPtr(sim::addr::kFpgaBase);
}
void* Host::GangSktBaseAddrGet() {
    call("GangSktBaseAddrGet()");
    return asPtr(sim::addr::kGangPort);
}
void* Host::SingleSktBaseAddrGet() {
    call("SingleSktBaseAddrGet()");
    return asPtr(sim::addr::kSinglePort);
}
void* Host::CompareDataRegGet() {
    call("CompareDataRegGet()");
    return asPtr(sim::addr::kCmpData);
}
void* Host::CompareMaskRegGet() {
    call("CompareMaskRegGet()");
    return asPtr(sim::addr::kCmpMask);
}

void* Host::FPGARegPtrGet(std::uint32_t index) {
    call(fmt("FPGARegPtrGet(%lu)", index));
    return asPtr(sim::addr::fpgaReg(index));
}

// ---- parameters and settings ----

const char* Host::SysParamStrGet(std::uint32_t index) {
    auto it = paramStrs_.find(index);
    return it == paramStrs_.end() ? "" : it->second.c_str();
}

std::uint32_t Host::SysParamGet(std::uint32_t index) {
    auto it = cfg_.sysParams.find(index);
    return it == cfg_.sysParams.end() ? 0 : it->second;
}

std::uint32_t Host::JobTypeGet() { return cfg_.jobType; }

// A missing setting returns false and leaves *value as the caller had it, so a default placed
// there beforehand survives.
bool Host::SFValueGet(const char* name, unsigned long* value) {
    if (name == nullptr || value == nullptr) {
        error("SFValueGet with a null argument");
        return false;
    }
    // Noted before the lookup, so settingsAsked() also lists names the job does not define.
    asked_.insert(name);
    auto it = cfg_.values.find(name);
    if (it == cfg_.values.end()) {
        if (cfg_.strings.count(name) != 0)
            kindErrors_.push_back(std::string("setting \"") + name +
                                  "\" is a text; the module asks for a number");
        return false;
    }
    *value = static_cast<unsigned long>(it->second);
    return true;
}

bool Host::SFStringGet(const char* name, char** value) {
    if (name == nullptr || value == nullptr) {
        error("SFStringGet with a null argument");
        return false;
    }
    asked_.insert(name);
    auto it = cfg_.strings.find(name);
    if (it == cfg_.strings.end()) {
        if (cfg_.values.count(name) != 0)
            kindErrors_.push_back(std::string("setting \"") + name +
                                  "\" is a number; the module asks for a text");
        return false;
    }
    std::size_t len = it->second.size();
    // Rounds up to a multiple of 16 while keeping at least one zero after the text: length 511
    // gives 512 bytes, 512 gives 528 and 600 gives 608.
    std::size_t bytes = std::max<std::size_t>(kTextMin, (len + 16) & ~std::size_t{15});
    char* text = static_cast<char*>(std::calloc(bytes, 1));
    std::memcpy(text, it->second.data(), len);
    // The text flag keeps this block out of the live byte count and out of leaks(), yet the module
    // may still release it through Free.
    heap_[text] = Block{static_cast<std::uint32_t>(bytes), 0, true};
    freed_.erase(text);
    *value = text;
    return true;
}

// ---- event log and throws ----

void Host::EvtLogPost(const char* line) {
    if (line == nullptr) {
        error("EvtLogPost(NULL)");
        return;
    }
    // Stored exactly as given; the newline is added only to the echoed copy, when the line does
    // not already end in one.
    eventLog_.emplace_back(line);
    if (cfg_.echoEventLog) std::fprintf(stderr, "[evtlog] %s%s", line,
                                        eventLog_.back().empty() ||
                                                eventLog_.back().back() != '\n' ? "\n" : "");
}

std::string Host::eventLogText() const {
    std::string all;
    for (const auto& l : eventLog_) all += l;
    return all;
}

bool Host::eventLogContains(const std::string& part) const {
    for (const auto& l : eventLog_)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

void Host::ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                          const char* msg) {
    HostThrow t{code, line, file ? file : "", msg ? msg : ""};
    // Recorded before the throw, so throws() still shows it if the module swallows the exception.
    throws_.push_back(t);
    call(fmt("ExceptionThrow(%lu)", code));
    throw t;
}

// Hands out the address of the host's own variable, so a write through it changes the host's
// current operation and setCurOp is seen by a holder of the pointer.
std::uint32_t* Host::CurOpPtrGet() { return &curOp_; }

std::uint32_t Host::SysEvtChk() {
    ++sysEvtCalls_;
    // Counts every call, and once the configured call number is reached each later call gets the
    // stop value too.
    if (cfg_.sysEvtStopCall != 0 && sysEvtCalls_ >= cfg_.sysEvtStopCall) return cfg_.sysEvtStopValue;
    return 0;
}

// ---- sockets ----

bool Host::SktFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask, std::uint32_t address,
                         std::uint16_t value) {
    // Walks back only through reports of the current operation, which sit together at the end of
    // the list. Any of them that was answered "stop" is marked, since this new report shows the
    // module carried on.
    for (auto it = reports_.rbegin(); it != reports_.rend() && it->operation == operation_; ++it)
        if (!it->answer) it->stopIgnored = true;

    std::uint32_t callNo = static_cast<std::uint32_t>(reports_.size() + 1);
    // Drops bits 4-7 and sockets outside the job, so an unrelated DUT cannot enter the failed
    // mask. The report itself keeps the mask as passed.
    std::uint8_t duts = static_cast<std::uint8_t>(mask & 0x0F & cfg_.jobSockets);

    // Rules may be added through config() while the job runs.
    if (ruleUsed_.size() < cfg_.failRules.size()) ruleUsed_.resize(cfg_.failRules.size(), false);
    const FailRule* rule = nullptr;
    // Order matters: the first match ends the search and uses up a one-time rule, so a specific
    // rule must precede a general one.
    for (std::size_t i = 0; i < cfg_.failRules.size(); ++i) {
        const FailRule& r = cfg_.failRules[i];
        if (ruleUsed_[i] && !r.repeat) continue;
        if (r.call != 0 && r.call != callNo) continue;
        if (r.op >= 0 && static_cast<std::uint32_t>(r.op) != op) continue;
        if (r.dutMask != 0 && (r.dutMask & mask & 0x0F) == 0) continue;
        ruleUsed_[i] = true;
        rule = &r;
        break;
    }

    if (rule == nullptr || !rule->keepSocket) failed_ |= duts;
    applyMode();
    // By default the answer is to go on while any job socket has not failed; disabled ones still
    // count. With job 0x03 and failed 0x01, a report for 0x02 makes failed 0x03 and the answer
    // false.
    bool answer = (cfg_.jobSockets & 0x0F & ~failed_) != 0;
    if (rule != nullptr && rule->answer >= 0) answer = rule->answer != 0;

    reports_.push_back(
        FailReport{op, mask, address, value, board_.nowUs(), answer, operation_, false});
    return answer;
}

void Host::SktStateSet(std::uint32_t state, std::uint16_t socket) {
    call(fmt("SktStateSet(%lu,%lu)", state, socket));
    unsigned dut = 0;
    if (!dutOf(socket, &dut)) {
        error(fmt("SktStateSet: socket %lu out of range", socket));
        return;
    }
    if (state == SKT_DISABLE) {
        disabled_ = static_cast<std::uint8_t>(disabled_ | (1u << dut));
    } else if (state == SKT_ENABLE) {
        // A failed or absent socket stays out: the active mask never includes it.
        disabled_ = static_cast<std::uint8_t>(disabled_ & ~(1u << dut));
    } else {
        error(fmt("SktStateSet: unknown state %lu for socket %lu", state, socket));
        return;
    }
    applyMode();
}

bool Host::SktInUseGet(std::uint16_t socket) {
    unsigned dut = 0;
    if (!dutOf(socket, &dut)) {
        error(fmt("SktInUseGet: socket %lu out of range", socket));
        return false;
    }
    // Temporarily disabled sockets still count as in use; only failure or absence from the job
    // makes this false.
    return ((cfg_.jobSockets & ~failed_) >> dut) & 1u;
}

void Host::SktModeSet(std::uint32_t mode) {
    call(fmt("SktModeSet(%lu)", mode));
    if (mode != 1 && mode != 2) {
        error(fmt("SktModeSet: unknown mode %lu", mode));
        return;
    }
    mode_ = mode;
    applyMode();
}

// ---- block lists ----

bool Host::BlockEnableGet(BLOCK_LIST_E list, std::uint32_t block) {
    if (list > BLOCK_LIST_PROGRAM) {
        error(fmt("BlockEnableGet: unknown list %lu", list));
        return false;
    }
    // The list stores only "off" flags and grows on demand, so a block beyond its end is enabled.
    const auto& off = blockOff_[list];
    return block >= off.size() || !off[block];
}

void Host::BlockEnableSet(BLOCK_LIST_E list, std::uint32_t block, bool on) {
    if (list > BLOCK_LIST_PROGRAM) {
        error(fmt("BlockEnableSet: unknown list %lu", list));
        return;
    }
    auto& off = blockOff_[list];
    if (block >= off.size()) {
        // Enabling a block beyond the end needs no storage, since it already reads as enabled.
        // Disabling block 10 in an empty list grows it to 11 entries.
        if (on) return;
        off.resize(static_cast<std::size_t>(block) + 1, false);
    }
    off[block] = !on;
}

void Host::BlockEnableUpdate() {
    ++blockUpdates_;
    call("BlockEnableUpdate()");
}

// ---- heap and work area ----

void* Host::Malloc(std::uint32_t bytes) {
    // Refused requests take a number as well, so the numbers in mallocFailCalls refer to requests
    // made, not to blocks obtained.
    std::uint32_t callNo = ++mallocCalls_;
    if (cfg_.mallocFailCalls.count(callNo) != 0 || liveBytes_ + bytes > cfg_.heapBudget) {
        call(fmt("Malloc(%lu)=NULL", bytes));
        return nullptr;
    }
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) return nullptr;
    std::memset(p, kFreshHeap, bytes);
    heap_[p] = Block{bytes, callNo, false};
    // The allocator may hand out a formerly freed address again; removing it keeps freed_ to
    // pointers that are dead now.
    freed_.erase(p);
    liveBytes_ += bytes;
    peakBytes_ = std::max(peakBytes_, liveBytes_);
    return p;
}

void Host::Free(void* p) {
    if (p == nullptr) return;
    auto it = heap_.find(p);
    // An unknown or already freed pointer is recorded as an error and never reaches std::free, so
    // the test process survives to report it.
    if (it == heap_.end()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s of %p", freed_.count(p) ? "double Free" : "Free of unknown pointer", p);
        error(buf);
        return;
    }
    // Setting texts were not added to the live count, so subtracting them would make it wrong.
    if (!it->second.text) liveBytes_ -= it->second.bytes;
    heap_.erase(it);
    freed_.insert(p);
    std::free(p);
}

std::vector<Allocation> Host::leaks() const {
    std::vector<Allocation> out;
    for (const auto& kv : heap_)
        if (!kv.second.text) out.push_back(Allocation{kv.first, kv.second.bytes, kv.second.call});
    // The heap table has no defined order, so sorting by call number gives repeatable output.
    std::sort(out.begin(), out.end(),
              [](const Allocation& a, const Allocation& b) { return a.call < b.call; });
    return out;
}

std::uint32_t Host::WorkspaceGet(void** area) {
    if (area == nullptr) {
        error("WorkspaceGet(NULL)");
        return 0;
    }
    *area = work_;
    // Without a work area the caller gets a null pointer and size 0, never a nonzero size with a
    // null pointer.
    return work_ ? cfg_.workspaceBytes : 0;
}

// ---- image and stream ----

std::uint32_t Host::ImageBufGet(std::uint32_t offset, std::uint8_t** dest, std::uint32_t bytes) {
    std::uint32_t callNo = ++imageCalls_;
    if (dest == nullptr || *dest == nullptr) {
        error("ImageBufGet with a null destination");
        return 0;
    }
    std::uint32_t want = bytes;
    auto sh = cfg_.imageShortCalls.find(callNo);
    // A scripted short read can only reduce the request: a limit of 100 on a 2048-byte call asks
    // the image for 100, and a limit above 2048 changes nothing.
    if (sh != cfg_.imageShortCalls.end()) want = std::min(want, sh->second);
    return static_cast<std::uint32_t>(cfg_.image.read(offset, *dest, want));
}

bool Host::MassStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b,
                           std::uint64_t* c) {
    if (a == nullptr || b == nullptr || c == nullptr) {
        error("MassStorageCtrl with a null argument");
        return false;
    }
    if (cmd < 1 || cmd > 3) {
        error(fmt("MassStorageCtrl: unknown command %lu", cmd));
        return false;
    }
    // Command 1 is forwarded but not recorded, so repeated state queries do not fill the call
    // record. The others are recorded with the values passed in, before the board can change them.
    if (cmd != 1) {
        call("MassStorageCtrl(" + std::to_string(cmd) + "," + std::to_string(*a) + "," +
             std::to_string(*b) + "," + std::to_string(*c) + ")");
    }
    return board_.massStorageCtrl(cmd, a, b, c);
}

}  // namespace host
