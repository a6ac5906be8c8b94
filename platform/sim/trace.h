// Per-socket cycle log and bus-access log. Off by default; when off, the model pays one branch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

enum class TraceKind : std::uint8_t {
    Cmd,       // command cycle delivered to a die
    Addr,      // address cycle delivered to a die
    DataIn,    // data word written into a die
    DataOut,   // data word read from a die
    Ce,        // chip-enable line change (value = level)
    RegRead,   // bus read (addr, width, value)
    RegWrite,  // bus write
    Note,      // model event with text (factory-bad block erased, fault fired, ...)
    Wait,      // reads of a poll the model did not make one by one: the `group` records before
               // it (the poll's last read with its cycles) stand repeated `count` more times,
               // `stepNs` apart
};

struct TraceRecord {
    std::uint64_t ns = 0;
    TraceKind kind = TraceKind::Note;
    std::int8_t socket = -1;  // DUT index 0..3, -1 = none
    std::int8_t die = -1;
    std::uint8_t width = 0;   // access width in bytes (bus records)
    std::uint32_t addr = 0;
    std::uint32_t value = 0;
    std::string text;         // Note only
    std::uint32_t count = 0;  // Wait only
    std::uint32_t stepNs = 0;
    std::uint32_t group = 0;
};

class Trace {
public:
    // cycles: NAND cycles per socket and die; bus: every register access; notes are always kept.
    void enable(bool cycles, bool bus = false) {
        cycles_ = cycles;
        bus_ = bus;
    }
    bool cyclesOn() const { return cycles_; }
    bool busOn() const { return bus_ || static_cast<bool>(busHook_); }
    bool hooked() const { return static_cast<bool>(busHook_); }

    // Called for every bus access when set (tests, the host's debug view).
    using BusHook = std::function<void(const TraceRecord&)>;
    void setBusHook(BusHook h) { busHook_ = std::move(h); }

    // Keeps at most this many records (the oldest half is dropped when full); 0 = unlimited.
    void setLimit(std::size_t n) { limit_ = n; }

    void cycle(std::uint64_t ns, TraceKind k, int socket, int die, std::uint32_t value);
    void bus(std::uint64_t ns, bool write, std::uint32_t addr, unsigned width, std::uint32_t value);
    void note(std::uint64_t ns, int socket, int die, std::string text);
    // The last `group` records pushed (one read of a poll) repeated `count` times, `stepNs` apart,
    // starting `stepNs` after them. Nothing is kept when group or count is 0.
    void wait(std::uint32_t group, std::uint32_t count, std::uint32_t stepNs);
    // Records pushed since the trace was built (clear() and the limit do not lower it).
    std::uint64_t pushed() const { return pushed_; }

    const std::vector<TraceRecord>& records() const { return recs_; }
    // The records of one DUT, each wait replaced by the reads it stands for.
    std::vector<TraceRecord> forSocket(int socket) const;
    std::vector<std::string> notes() const;
    void clear() { recs_.clear(); }
    static std::string format(const TraceRecord& r);

    // Every wait replaced by the records it stands for: the sequence a poll made of single reads
    // would have left.
    static std::vector<TraceRecord> expand(const std::vector<TraceRecord>& recs);
    // One line per record of expand(recs), except that a run of a repeated group of records (up
    // to 64, same kinds, sockets, dies, addresses and widths, the same times within the group,
    // one step apart) is one line: the group once, the repeat count and step, and the values, or
    // a hash of them where they vary. A poll and a wait of the same reads give the same lines.
    static std::vector<std::string> formatSequence(const std::vector<TraceRecord>& recs);

private:
    void push(TraceRecord r);
    bool cycles_ = false;
    bool bus_ = false;
    std::size_t limit_ = 1u << 20;
    std::uint64_t pushed_ = 0;
    BusHook busHook_;
    std::vector<TraceRecord> recs_;
};

}  // namespace sim
