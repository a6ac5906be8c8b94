// Strict protocol checks: what the real hardware would not forgive. Each rule can be switched
// off by name. A violation is recorded with where and when it happened; the handler decides
// whether the run goes on (default: record and print) or stops (throw ProtocolError).
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

enum class Rule : std::uint8_t {
    FirstCmdReset,       // first command after power-on is 0xFF
    UnpoweredCycle,      // cycle to an active socket that is unpowered or disconnected
    CeHighCycle,         // command or address cycle to an active socket with every CE high
    CleAleBoth,          // CLE and ALE both set during a data-port access
    AddrCount,           // address-cycle count differs from what the command needs
    CmdOrder,            // command outside the die's sequences, unknown opcode, command while busy
    ReadWhileBusy,       // array data read while the die is busy
    TooManyData,         // more data words than main + spare in one program
    ProgramTwice,        // page programmed twice without erase
    DataOutsideProgram,  // data write outside 0x80 ... 0x10 (off by default)
    ReadPastEnd,         // data read past the end of the page
    SinglePortGang,      // single-port read while single-socket mode is off
    Unmapped,            // unmapped address, wrong width, write to a read-only register or window
    EngineStart,         // engine start while busy / in reset / bad width; load without Hyper-Feed
    RegPathWhileEngine,  // register-path NAND cycle while the engine runs
    EngineNoDut,         // engine started with no DUT selected or a zero data mask (warning)
    PageRamOverrun,      // a load overwrote page RAM an engine operation still had to read
    IrqBalance,          // interrupt masking unbalanced, or an OS call while masked
    PageOrder,           // pages of a block programmed out of ascending order (off by default)
    Watchdog,            // the same register read too often with no change
    Count
};

struct Violation {
    Rule rule = Rule::Count;
    bool warning = false;       // reported, never a failure
    bool faultInduced = false;  // on a die where an injected fault fired: logged, not a failure
    int socket = -1;            // DUT index
    int die = -1;
    std::uint32_t block = 0, page = 0, column = 0;
    std::uint32_t addr = 0;     // bus address, when the rule is about one
    std::uint64_t ns = 0;
    std::string what;
};

struct ProtocolError : std::runtime_error {
    explicit ProtocolError(const Violation& v);
    Violation violation;
};

class ProtocolChecker {
public:
    ProtocolChecker();

    void enable(Rule r, bool on) { on_[static_cast<unsigned>(r)] = on; }
    bool enabled(Rule r) const { return on_[static_cast<unsigned>(r)]; }
    // Rule names are the enumerator names ("ProgramTwice"); false for an unknown name.
    bool enable(const std::string& name, bool on);
    static const char* name(Rule r);
    void setStrict(bool on);  // every rule on (true) or off (false)

    void report(Violation v);  // ignored when the rule is off
    // The first kKept violations; later ones are only counted (handler and throw still act).
    static constexpr std::size_t kKept = 10000;
    const std::vector<Violation>& violations() const { return list_; }
    std::size_t dropped() const { return droppedAll_; }
    // Failures only: not warnings, not fault-induced.
    std::size_t failures() const;
    bool clean() const { return failures() == 0; }
    void clear() {
        list_.clear();
        droppedAll_ = droppedFailures_ = 0;
    }
    std::string summary() const;  // one line per recorded violation
    static std::string format(const Violation& v);

    // Called for every recorded violation. Default: print it to stderr. throwOnFailure(true)
    // makes a failure throw ProtocolError out of the bus access that caused it.
    using Handler = std::function<void(const Violation&)>;
    void setHandler(Handler h) { handler_ = std::move(h); }
    void throwOnFailure(bool on) { throw_ = on; }
    void setQuiet(bool on) { quiet_ = on; }

private:
    bool on_[static_cast<unsigned>(Rule::Count)];
    bool throw_ = false;
    bool quiet_ = false;
    Handler handler_;
    std::vector<Violation> list_;
    std::size_t droppedAll_ = 0, droppedFailures_ = 0;
};

}  // namespace sim
