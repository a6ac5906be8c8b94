/*
 * Filters, records and escalates rule violations. report drops those whose rule is off, keeps the
 * first ones in a list and counts the later ones, hands each to the handler or may print it, and
 * can then throw. failures and summary later combine the list with the drop counters, and format
 * supplies the text for stderr, the summary and the exception message.
 */
#include "platform/sim/checker.h"

#include <cstdio>

namespace sim {

namespace {
// Indexed by the Rule value, so the order must follow the enum; the assert below catches a wrong
// count but not two swapped names.
const char* const kRuleNames[] = {
    "FirstCmdReset", "UnpoweredCycle",     "CeHighCycle",   "CleAleBoth",     "AddrCount",
    "CmdOrder",      "ReadWhileBusy",      "TooManyData",   "ProgramTwice",   "DataOutsideProgram",
    "ReadPastEnd",   "SinglePortGang",     "Unmapped",      "EngineStart",    "RegPathWhileEngine",
    "EngineNoDut",   "PageRamOverrun",     "IrqBalance",    "PageOrder",      "Watchdog",
};
static_assert(sizeof(kRuleNames) / sizeof(kRuleNames[0]) == static_cast<unsigned>(Rule::Count),
              "one name per rule");
}  // namespace

ProtocolError::ProtocolError(const Violation& v)
    : std::runtime_error(ProtocolChecker::format(v)), violation(v) {}

ProtocolChecker::ProtocolChecker() { setStrict(true); }

void ProtocolChecker::setStrict(bool on) {
    for (bool& b : on_) b = on;
    // These two stay off even in strict mode. Enable them after setStrict, which overwrites every
    // earlier choice.
    if (on) {
        enable(Rule::DataOutsideProgram, false);
        enable(Rule::PageOrder, false);
    }
}

bool ProtocolChecker::enable(const std::string& n, bool on) {
    for (unsigned i = 0; i < static_cast<unsigned>(Rule::Count); ++i)
        if (n == kRuleNames[i]) {
            on_[i] = on;
            return true;
        }
    return false;
}

const char* ProtocolChecker::name(Rule r) {
    return r < Rule::Count ? kRuleNames[static_cast<unsigned>(r)] : "?";
}

void ProtocolChecker::report(Violation v) {
    if (v.rule >= Rule::Count || !enabled(v.rule)) return;
    // Set before the counting and the throw, so this rule never becomes a failure.
    if (v.rule == Rule::EngineNoDut) v.warning = true;
    if (list_.size() < kKept) {
        list_.push_back(v);
    } else {
        ++droppedAll_;
        if (!v.warning && !v.faultInduced) ++droppedFailures_;
    }
    if (handler_) handler_(v);
    else if (!quiet_ && list_.size() < kKept) std::fprintf(stderr, "sim: %s\n", format(v).c_str());
    // Comes last, so the violation is already recorded and handled when the access is abandoned.
    if (throw_ && !v.warning && !v.faultInduced) throw ProtocolError(v);
}

std::size_t ProtocolChecker::failures() const {
    std::size_t n = droppedFailures_;
    for (const auto& v : list_)
        if (!v.warning && !v.faultInduced) ++n;
    return n;
}

std::string ProtocolChecker::format(const Violation& v) {
    char buf[320];
    std::snprintf(buf, sizeof buf, "%s%s%s at %.3f us: dut %d die %d block %u page %u col %u addr 0x%08X: %s",
                  v.warning ? "warning " : "", v.faultInduced ? "(fault-induced) " : "", name(v.rule),
                  static_cast<double>(v.ns) / 1000.0, v.socket, v.die, static_cast<unsigned>(v.block),
                  static_cast<unsigned>(v.page), static_cast<unsigned>(v.column), static_cast<unsigned>(v.addr),
                  v.what.c_str());
    return buf;
}

std::string ProtocolChecker::summary() const {
    std::string s;
    std::size_t shown = 0;
    for (const auto& v : list_) {
        // With 10000 kept and 5 dropped, 200 lines are listed and the last one says 9805 more.
        if (++shown > 200) {
            s += "... " + std::to_string(list_.size() - 200 + droppedAll_) + " more\n";
            break;
        }
        s += format(v);
        s += '\n';
    }
    return s;
}

}  // namespace sim
