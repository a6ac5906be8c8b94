// The OSE stand-in: processes as threads, per-process signal queues with selection lists, signal
// buffers with a hidden header, a virtual clock, captured debug output and the runtime's clock
// and generator. One mutex guards the process and buffer state; one condition variable wakes
// every waiter, which then re-checks its own condition (there are only a few threads).
#include "platform/ose/ose_sim.h"
#include "platform/hw/plat_hw.h"

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

namespace {

constexpr std::uint32_t kBufferMagic = 0x05E51C4Au;
// Pids count up from here. 0 is left free to mean "no process": t_pid holds it for a thread
// without a record, and sender returns it after a misuse.
constexpr PROCESS kFirstPid = 0x10001u;

// Thrown into a process to end it; caught only at the root of its thread.
struct Unwind {};

// Sits directly in front of the payload in one allocation. The alignment also rounds
// sizeof(Header) up, so the payload behind it is aligned for ordinary types.
struct alignas(alignof(std::max_align_t)) Header {
    std::uint32_t magic;
    OSBUFSIZE size;
    PROCESS owner;
    PROCESS sender;
};

// Once added to State::procs a record is not erased, so a Process pointer stays valid and its pid
// still resolves after the process has ended. The fields that change after creation are guarded by
// State::m.
struct Process {
    PROCESS pid = 0;
    std::string name;
    unsigned priority = 0;
    std::uint32_t stackSize = 0;
    bool started = false;
    bool ended = false;
    bool stopRequested = false;
    // Stays true from the wait in receive until the thread runs again, even if a matching signal
    // has arrived in between. That is why idleLocked also checks the queue against waitSel.
    bool waiting = false;
    std::vector<SIGSELECT> waitSel;
    std::deque<Header*> queue;
    std::thread thread;
};

struct State {
    std::mutex m;
    std::condition_variable cv;
    std::map<PROCESS, std::unique_ptr<Process>> procs;
    // Looking a pointer up here lets ownedLocked reject an unknown one without reading the memory
    // in front of it.
    std::unordered_map<const void*, Header*> live;  // by payload address
    PROCESS nextPid = kFirstPid;
    ose_sim::MisuseHandler misuse;
};

// Never destroyed: threads of processes a test left running may still touch it at exit.
State& st() {
    static State* s = new State;
    return *s;
}

// 0 until start's thread body sets it or selfLocked adopts the thread.
thread_local PROCESS t_pid = 0;

void* payloadOf(Header* h) { return reinterpret_cast<unsigned char*>(h) + sizeof(Header); }

SIGSELECT signoOf(Header* h) {
    SIGSELECT n;
    std::memcpy(&n, payloadOf(h), sizeof n);
    return n;
}

void defaultMisuse(const std::string& what) {
    std::fprintf(stderr, "ose: misuse: %s\n", what.c_str());
    std::abort();
}

// Reports outside the lock, so a handler may throw or call OSE services.
void misuse(std::unique_lock<std::mutex>& lock, const std::string& what) {
    // A copy, because setMisuseHandler may replace the stored handler on another thread once the
    // lock is released.
    ose_sim::MisuseHandler h = st().misuse;
    lock.unlock();
    if (h) {
        h(what);
    } else {
        defaultMisuse(what);
    }
    // The caller's lock is held again on return, but the state may have changed meanwhile. Callers
    // therefore give up at once and don't use what they looked up before.
    lock.lock();
}

// Returns the calling thread's record and creates one for a thread that start did not launch. Such
// a record keeps started false, so stop, join and unwind refuse it.
Process& selfLocked() {
    State& s = st();
    if (t_pid != 0) return *s.procs.at(t_pid);
    auto p = std::make_unique<Process>();
    p->pid = s.nextPid++;
    p->name = "adopted";
    t_pid = p->pid;
    Process& ref = *p;
    s.procs.emplace(p->pid, std::move(p));
    return ref;
}

Process* findLocked(PROCESS pid) {
    auto it = st().procs.find(pid);
    return it == st().procs.end() ? nullptr : it->second.get();
}

// The list holds a count followed by that many signal numbers, and a count of 0 accepts
// everything. {2, 10, 20} accepts 10 and 20 and leaves a queued 30 where it is.
bool selects(const std::vector<SIGSELECT>& sel, SIGSELECT signo) {
    if (sel.empty() || sel[0] == 0) return true;
    for (std::size_t i = 1; i <= sel[0] && i < sel.size(); ++i) {
        if (sel[i] == signo) return true;
    }
    return false;
}

std::vector<SIGSELECT> copySel(const SIGSELECT* sel) {
    if (sel == nullptr) return {0};
    // Copies the count as well as the numbers, so {2, 10, 20} gives three elements. sel[0] must
    // match the caller's array, since it decides how far the read goes.
    return std::vector<SIGSELECT>(sel, sel + 1 + sel[0]);
}

// Takes the oldest signal that matches. Unselected ones before it keep their place and order for a
// later receive with another list.
Header* takeSelected(Process& p, const std::vector<SIGSELECT>& sel) {
    for (auto it = p.queue.begin(); it != p.queue.end(); ++it) {
        if (selects(sel, signoOf(*it))) {
            Header* h = *it;
            p.queue.erase(it);
            return h;
        }
    }
    return nullptr;
}

bool hasSelected(const Process& p, const std::vector<SIGSELECT>& sel) {
    for (Header* h : p.queue) {
        if (selects(sel, signoOf(h))) return true;
    }
    return false;
}

// A process marked waiting but with a selected signal queued has merely not woken yet, so it
// counts as busy.
bool idleLocked(const Process& p) {
    return p.ended || (p.waiting && !hasSelected(p, p.waitSel));
}

// Leaves queues alone: the buffer must not be in one that will still be read.
void destroyLocked(Header* h) {
    st().live.erase(payloadOf(h));
    h->magic = 0;
    ::operator delete(h);
}

// The buffer behind *sig when the caller owns it; NULL (after reporting) otherwise.
Header* ownedLocked(std::unique_lock<std::mutex>& lock, union SIGNAL** sig, const char* call) {
    if (sig == nullptr || *sig == nullptr) {
        misuse(lock, std::string(call) + ": no signal buffer");
        return nullptr;
    }
    auto it = st().live.find(*sig);
    if (it == st().live.end()) {
        misuse(lock, std::string(call) + ": not a live signal buffer (freed twice or never allocated)");
        return nullptr;
    }
    Header* h = it->second;
    // send hands ownership to the receiver, so a sender that kept a second copy of the pointer is
    // caught here even though the buffer is still live.
    if (h->owner != selfLocked().pid) {
        misuse(lock, std::string(call) + ": signal buffer not owned by the caller (used after send?)");
        return nullptr;
    }
    return h;
}

// Adopted threads are exempt because nothing at their root catches Unwind. receive,
// receiveWhileBusy and delay are the calls that check this, so a process that makes none of them
// runs on after a stop request.
void checkStopLocked(Process& me) {
    if (me.started && me.stopRequested) throw Unwind{};
}

// ---- clock ----
std::mutex g_clockMutex;
// The clock callbacks run with g_clockMutex held. The mutex is not recursive, so they must not
// call nowUs, rt::clock32, delay or the clock setters.
ose_sim::ClockSource g_clockNow;
ose_sim::DelaySink g_clockAdvance;
std::uint64_t g_internalUs = 0;

// ---- rand ----
std::mutex g_randMutex;
std::uint32_t g_randNext = 1;

// ---- debug ----
std::mutex g_dbgMutex;
std::vector<std::string> g_dbgLines;
std::string g_dbgPending;
bool g_dbgEcho = false;

// Cuts the stream into lines across calls. With nothing pending, "ab\ncd" stores the line "ab\n"
// and keeps "cd" until a later call brings its line feed.
void debugAppend(const char* text, std::size_t n) {
    std::lock_guard<std::mutex> lock(g_dbgMutex);
    if (g_dbgEcho) {
        std::fwrite(text, 1, n, stderr);
        std::fflush(stderr);
    }
    for (std::size_t i = 0; i < n; ++i) {
        g_dbgPending.push_back(text[i]);
        if (text[i] == '\n') {
            g_dbgLines.push_back(std::move(g_dbgPending));
            // A moved-from string has no guaranteed content, so it is emptied before the next line
            // starts.
            g_dbgPending.clear();
        }
    }
}

}  // namespace

// ---- OSE calls ------------------------------------------------------------------------------------

union SIGNAL* receive(const SIGSELECT* sel) {
    plat::osCall("receive");  // the bus model flags OS calls made with interrupts masked
    State& s = st();
    std::unique_lock<std::mutex> lock(s.m);
    Process& me = selfLocked();
    std::vector<SIGSELECT> wanted = copySel(sel);
    for (;;) {
        // Checked before the queue, so a stop request wins over signals that are already waiting.
        checkStopLocked(me);
        // The owner needs no update here, because send already set it to this process.
        if (Header* h = takeSelected(me, wanted)) return static_cast<union SIGNAL*>(payloadOf(h));
        me.waiting = true;
        // Published under the lock so that idleLocked, called from another thread, can judge
        // whether this wait can be satisfied.
        me.waitSel = wanted;
        s.cv.notify_all();  // watchers of idle() re-check
        s.cv.wait(lock);
        me.waiting = false;
    }
}

PROCESS sender(union SIGNAL** sig) {
    std::unique_lock<std::mutex> lock(st().m);
    Header* h = ownedLocked(lock, sig, "sender");
    return h != nullptr ? h->sender : 0;
}

union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo) {
    plat::osCall("alloc");  // the bus model flags OS calls made with interrupts masked
    std::unique_lock<std::mutex> lock(st().m);
    Process& me = selfLocked();
    // Word 0 always holds the signal number, whatever size was asked for.
    OSBUFSIZE bytes = size < sizeof(SIGSELECT) ? static_cast<OSBUFSIZE>(sizeof(SIGSELECT)) : size;
    Header* h = static_cast<Header*>(::operator new(sizeof(Header) + bytes));
    h->magic = kBufferMagic;
    // Keeps the requested size, not the padded one: alloc(0, n) reserves room for the signal
    // number, while sigsize still reports 0.
    h->size = size;
    h->owner = me.pid;
    h->sender = me.pid;
    std::memset(payloadOf(h), 0, bytes);
    std::memcpy(payloadOf(h), &signo, sizeof signo);
    st().live.emplace(payloadOf(h), h);
    return static_cast<union SIGNAL*>(payloadOf(h));
}

void send(union SIGNAL** sig, PROCESS to) {
    plat::osCall("send");  // the bus model flags OS calls made with interrupts masked
    State& s = st();
    std::unique_lock<std::mutex> lock(s.m);
    Header* h = ownedLocked(lock, sig, "send");
    if (h == nullptr) return;
    // Resolved before *sig is cleared, so an unknown pid leaves the buffer with the caller, who
    // can still free it or send it elsewhere.
    Process* target = findLocked(to);
    if (target == nullptr) {
        misuse(lock, "send: unknown process " + std::to_string(to));
        return;
    }
    *sig = nullptr;
    if (target->ended) {
        destroyLocked(h);  // as OSE does for a dead receiver
        return;
    }
    h->sender = selfLocked().pid;
    // Ownership moves when the signal is queued, not when it is received. The buffer stays in the
    // live table throughout, so liveSignals counts queued signals too.
    h->owner = to;
    target->queue.push_back(h);
    s.cv.notify_all();
}

void free_buf(union SIGNAL** sig) {
    plat::osCall("free_buf");  // the bus model flags OS calls made with interrupts masked
    std::unique_lock<std::mutex> lock(st().m);
    Header* h = ownedLocked(lock, sig, "free_buf");
    if (h == nullptr) return;
    destroyLocked(h);
    *sig = nullptr;
}

PROCESS current_process() {
    std::lock_guard<std::mutex> lock(st().m);
    return selfLocked().pid;
}

// Only requests the end of another process and doesn't wait for it; unwind is the variant that
// also joins.
void stop(PROCESS pid) {
    State& s = st();
    std::unique_lock<std::mutex> lock(s.m);
    Process& me = selfLocked();
    Process* p = findLocked(pid);
    if (p == nullptr || !p->started) {
        misuse(lock, "stop: not a started process " + std::to_string(pid));
        return;
    }
    // The caller ends itself by throwing. The lock is released as the exception leaves this scope,
    // which the thread's final cleanup depends on, since it takes the same mutex.
    if (p == &me) throw Unwind{};
    p->stopRequested = true;
    s.cv.notify_all();
}

void delay(OSTIME ms) {
    plat::osCall("delay");  // the bus model flags OS calls made with interrupts masked
    {
        // The process lock is dropped before the clock lock is taken, so the advance callback does
        // not run under State::m.
        std::lock_guard<std::mutex> lock(st().m);
        checkStopLocked(selfLocked());
    }
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // Widened before multiplying: 5,000,000 ms is 5,000,000,000 us, more than 32 bits hold.
    std::uint64_t us = static_cast<std::uint64_t>(ms) * 1000u;
    if (g_clockAdvance) {
        g_clockAdvance(us);
    } else {
        g_internalUs += us;
    }
}

extern "C" int dbgprintf(const char* fmt, ...) {
    plat::osCall("dbgprintf");  // the bus model flags OS calls made with interrupts masked
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    // The first vsnprintf uses up ap, so a second pass over the arguments needs its own copy, made
    // beforehand.
    va_copy(again, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(again);
        return n;
    }
    // n excludes the terminating zero. 255 characters still fit the array; 256 would be cut short,
    // so they are formatted again into a buffer of 257.
    if (static_cast<std::size_t>(n) < sizeof small) {
        debugAppend(small, static_cast<std::size_t>(n));
    } else {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, again);
        debugAppend(big.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
    return n;
}

extern "C" void dbgwrite(const char* buf, std::size_t n) {
    plat::osCall("dbgwrite");  // the bus model flags OS calls made with interrupts masked
    if (buf != nullptr) debugAppend(buf, n);
}

namespace rt {

// Keeps the low 32 bits, so the value wraps about every 71.6 minutes: 4294967301 us reads as 5.
// Intervals need unsigned subtraction.
std::uint32_t clock32() { return static_cast<std::uint32_t>(ose_sim::nowUs()); }

int rand() {
    std::lock_guard<std::mutex> lock(g_randMutex);
    // The product wraps modulo 2^32 by design of unsigned arithmetic. From state 1 it gives
    // 1103527590, and the next line returns 1103527590 / 65536 = 16838. Results lie in 0..32767,
    // and the sequence is shared by all threads.
    g_randNext = g_randNext * 1103515245u + 12345u;
    return static_cast<int>((g_randNext / 65536u) % 32768u);
}

void srand(unsigned seed) {
    std::lock_guard<std::mutex> lock(g_randMutex);
    g_randNext = seed;
}

}  // namespace rt

// ---- stand-in controls ----------------------------------------------------------------------------

namespace ose_sim {

PROCESS start(const std::string& name, std::function<void()> entry, unsigned priority,
              std::uint32_t stackSize) {
    State& s = st();
    // Held until the thread handle is stored. The new thread may run at once, but its first OSE
    // call that needs the process state waits here, and join cannot see a record without its
    // handle.
    std::lock_guard<std::mutex> lock(s.m);
    auto p = std::make_unique<Process>();
    p->pid = s.nextPid++;
    p->name = name;
    p->priority = priority;
    p->stackSize = stackSize;
    p->started = true;
    Process* raw = p.get();
    s.procs.emplace(p->pid, std::move(p));
    raw->thread = std::thread([raw, body = std::move(entry)]() {
        t_pid = raw->pid;
        try {
            // An exception must not leave the thread function, or the program would terminate.
            // Unwind is the normal way to be stopped and ends silently; others are reported on
            // stderr.
            body();
        } catch (const Unwind&) {
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ose: process %s ended by an exception: %s\n", raw->name.c_str(),
                         e.what());
        } catch (...) {
            std::fprintf(stderr, "ose: process %s ended by an exception\n", raw->name.c_str());
        }
        State& state = st();
        std::lock_guard<std::mutex> done(state.m);
        // Set under the same lock that empties the queue, so a later send sees ended and frees its
        // buffer instead of queueing it. Buffers the process had received or allocated but not
        // freed stay in the live table.
        raw->ended = true;
        raw->waiting = false;
        for (Header* h : raw->queue) destroyLocked(h);
        raw->queue.clear();
        // Wakes receiveWhileBusy callers, for whom an ended peer is idle.
        state.cv.notify_all();
    });
    return raw->pid;
}

ProcessInfo info(PROCESS pid) {
    std::lock_guard<std::mutex> lock(st().m);
    ProcessInfo out;
    // An unknown pid is no misuse here; the caller gets the default values, with started and ended
    // both false.
    if (Process* p = findLocked(pid)) {
        out.name = p->name;
        out.priority = p->priority;
        out.stackSize = p->stackSize;
        out.started = p->started;
        out.ended = p->ended;
    }
    return out;
}

bool idle(PROCESS pid) {
    std::lock_guard<std::mutex> lock(st().m);
    Process* p = findLocked(pid);
    return p == nullptr || idleLocked(*p);
}

void join(PROCESS pid) {
    std::thread t;
    {
        std::unique_lock<std::mutex> lock(st().m);
        Process* p = findLocked(pid);
        if (p == nullptr || !p->started || p->pid == t_pid) {
            misuse(lock, "join: not a started process other than the caller");
            return;
        }
        if (!p->thread.joinable()) return;
        // The handle is moved out so the wait below runs without the lock, which the ending thread
        // needs for its cleanup. A later join finds nothing joinable and returns at once.
        t = std::move(p->thread);
    }
    t.join();
}

void unwind(PROCESS pid) {
    {
        State& s = st();
        std::unique_lock<std::mutex> lock(s.m);
        Process* p = findLocked(pid);
        if (p == nullptr || !p->started || p->pid == t_pid) {
            misuse(lock, "unwind: not a started process other than the caller");
            return;
        }
        p->stopRequested = true;
        // Gets a process blocked in receive to loop round to checkStopLocked, where it sees the
        // request and throws.
        s.cv.notify_all();
    }
    // Called after the block has released State::m, because join locks it again.
    join(pid);
}

union SIGNAL* receiveWhileBusy(const SIGSELECT* sel, PROCESS peer) {
    State& s = st();
    std::unique_lock<std::mutex> lock(s.m);
    Process& me = selfLocked();
    std::vector<SIGSELECT> wanted = copySel(sel);
    for (;;) {
        checkStopLocked(me);
        // The queue is tried before the peer's state, so an answer sent just before the peer ended
        // or blocked is still delivered.
        if (Header* h = takeSelected(me, wanted)) return static_cast<union SIGNAL*>(payloadOf(h));
        Process* p = findLocked(peer);
        // An unknown peer counts as idle. The test and the wait share one lock, so a change in the
        // peer cannot slip in between them.
        if (p == nullptr || idleLocked(*p)) return nullptr;
        s.cv.wait(lock);
    }
}

std::size_t queued(PROCESS pid) {
    std::lock_guard<std::mutex> lock(st().m);
    Process* p = findLocked(pid);
    return p == nullptr ? 0 : p->queue.size();
}

OSBUFSIZE sigsize(union SIGNAL** sig) {
    std::unique_lock<std::mutex> lock(st().m);
    Header* h = ownedLocked(lock, sig, "sigsize");
    return h != nullptr ? h->size : 0;
}

std::size_t liveSignals() {
    std::lock_guard<std::mutex> lock(st().m);
    return st().live.size();
}

MisuseHandler setMisuseHandler(MisuseHandler handler) {
    std::lock_guard<std::mutex> lock(st().m);
    MisuseHandler old = std::move(st().misuse);
    st().misuse = std::move(handler);
    return old;
}

void setClock(ClockSource now, DelaySink advance) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clockNow = std::move(now);
    g_clockAdvance = std::move(advance);
}

void setInternalClock(std::uint64_t us) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // Visible through nowUs only while no clock source is set; delay adds to it while no advance
    // callback is set.
    g_internalUs = us;
}

std::uint64_t nowUs() {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    return g_clockNow ? g_clockNow() : g_internalUs;
}

std::vector<std::string> debugLines(std::size_t first) {
    std::lock_guard<std::mutex> lock(g_dbgMutex);
    // Also keeps the iterator arithmetic below in range when first is past the end, for instance
    // an index taken before clearDebug.
    if (first >= g_dbgLines.size()) return {};
    return std::vector<std::string>(g_dbgLines.begin() + static_cast<std::ptrdiff_t>(first),
                                    g_dbgLines.end());
}

std::size_t debugLineCount() {
    std::lock_guard<std::mutex> lock(g_dbgMutex);
    return g_dbgLines.size();
}

std::string debugPending() {
    std::lock_guard<std::mutex> lock(g_dbgMutex);
    return g_dbgPending;
}

void clearDebug() {
    std::lock_guard<std::mutex> lock(g_dbgMutex);
    // Line numbering starts again at 0, so counts taken earlier with debugLineCount no longer
    // apply.
    g_dbgLines.clear();
    g_dbgPending.clear();
}

void setDebugEcho(bool on) {
    std::lock_guard<std::mutex> lock(g_dbgMutex);
    g_dbgEcho = on;
}

}  // namespace ose_sim
