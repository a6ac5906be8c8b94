// Test and harness controls of the OSE stand-in (ose.h). Module code never includes this.
//
// Processes are threads started with ose_sim::start; any other thread that calls an OSE service
// is adopted as a process of its own on first use, so a test or the harness can send, receive and
// be the sender of replies. Signal buffers carry a hidden header (size, owner, sender); misuse
// (freeing or sending a buffer the caller does not own, a second free, an unknown pid) is reported
// to the misuse handler instead of corrupting memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ose/ose.h"

namespace ose_sim {

// ---- processes --------------------------------------------------------------------------------

// Starts entry on its own thread as a new process; priority and stack size are recorded only.
PROCESS start(const std::string& name, std::function<void()> entry, unsigned priority = 20,
              std::uint32_t stackSize = 0x1000);

struct ProcessInfo {
    std::string name;
    unsigned priority = 0;
    std::uint32_t stackSize = 0;
    bool started = false;  // started with start(), not adopted
    bool ended = false;
};
ProcessInfo info(PROCESS pid);

// Ended, or blocked in receive with nothing it selects in its queue.
bool idle(PROCESS pid);

// The stand-in's unwinding signal: the process's blocked (or next) OSE call unwinds its thread,
// which is then joined. Invisible to module code as a signal. Not for the calling process.
void unwind(PROCESS pid);

// Waits for the thread of a started process to end.
void join(PROCESS pid);

// Like receive, but gives up (NULL) once peer is idle and no selected signal is queued for the
// caller: a peer that will never answer does not hang the caller.
union SIGNAL* receiveWhileBusy(const SIGSELECT* sel, PROCESS peer);

// Signals waiting in the process's queue.
std::size_t queued(PROCESS pid);

// ---- signal buffers ---------------------------------------------------------------------------

// Size the buffer was allocated with.
OSBUFSIZE sigsize(union SIGNAL** sig);

// Buffers allocated and not yet freed (queued ones included).
std::size_t liveSignals();

// Called with a description of every misuse; the offending call then does nothing. Default:
// the description on stderr, then abort. Returns the previous handler; empty restores the default.
using MisuseHandler = std::function<void(const std::string& what)>;
MisuseHandler setMisuseHandler(MisuseHandler handler);

// ---- time -------------------------------------------------------------------------------------

// The virtual clock in microseconds. clock32() reads now() modulo 2^32; delay(ms) hands
// ms * 1000 to advance(). Both empty: an internal counter (starting at 0) is used.
using ClockSource = std::function<std::uint64_t()>;
using DelaySink = std::function<void(std::uint64_t us)>;
void setClock(ClockSource now, DelaySink advance);
void setInternalClock(std::uint64_t us);
std::uint64_t nowUs();

// ---- debug output -----------------------------------------------------------------------------

// Complete lines written with dbgprintf/dbgwrite, in order, each with its '\n'; from index
// first on (lines since an earlier debugLineCount()).
std::vector<std::string> debugLines(std::size_t first = 0);
std::size_t debugLineCount();
// Text written after the last line feed.
std::string debugPending();
void clearDebug();
// Also copy the debug output to stderr.
void setDebugEcho(bool on);

}  // namespace ose_sim
