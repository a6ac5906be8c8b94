#include "platform/sim/trace.h"

#include <cstdio>

namespace sim {

void Trace::push(TraceRecord r) {
    if (limit_ != 0 && recs_.size() >= limit_) recs_.erase(recs_.begin(), recs_.begin() + static_cast<long>(limit_ / 2));
    recs_.push_back(std::move(r));
}

void Trace::cycle(std::uint64_t ns, TraceKind k, int socket, int die, std::uint32_t value) {
    if (!cycles_) return;
    TraceRecord r;
    r.ns = ns;
    r.kind = k;
    r.socket = static_cast<std::int8_t>(socket);
    r.die = static_cast<std::int8_t>(die);
    r.value = value;
    push(std::move(r));
}

void Trace::bus(std::uint64_t ns, bool write, std::uint32_t addr, unsigned width, std::uint32_t value) {
    TraceRecord r;
    r.ns = ns;
    r.kind = write ? TraceKind::RegWrite : TraceKind::RegRead;
    r.addr = addr;
    r.width = static_cast<std::uint8_t>(width);
    r.value = value;
    if (busHook_) busHook_(r);
    if (bus_) push(std::move(r));
}

void Trace::note(std::uint64_t ns, int socket, int die, std::string text) {
    TraceRecord r;
    r.ns = ns;
    r.kind = TraceKind::Note;
    r.socket = static_cast<std::int8_t>(socket);
    r.die = static_cast<std::int8_t>(die);
    r.text = std::move(text);
    push(std::move(r));
}

std::vector<TraceRecord> Trace::forSocket(int socket) const {
    std::vector<TraceRecord> out;
    for (const auto& r : recs_)
        if (r.socket == socket) out.push_back(r);
    return out;
}

std::vector<std::string> Trace::notes() const {
    std::vector<std::string> out;
    for (const auto& r : recs_)
        if (r.kind == TraceKind::Note) out.push_back(r.text);
    return out;
}

std::string Trace::format(const TraceRecord& r) {
    static const char* const kNames[] = {"CMD", "ADDR", "DIN", "DOUT", "CE", "RD", "WR", "NOTE"};
    char buf[160];
    const unsigned k = static_cast<unsigned>(r.kind);
    if (r.kind == TraceKind::RegRead || r.kind == TraceKind::RegWrite)
        std::snprintf(buf, sizeof buf, "%12.3f us %-4s %08X/%u = 0x%X", static_cast<double>(r.ns) / 1000.0,
                      kNames[k], static_cast<unsigned>(r.addr), static_cast<unsigned>(r.width),
                      static_cast<unsigned>(r.value));
    else if (r.kind == TraceKind::Note)
        std::snprintf(buf, sizeof buf, "%12.3f us NOTE dut %d die %d: %s", static_cast<double>(r.ns) / 1000.0,
                      r.socket, r.die, r.text.c_str());
    else
        std::snprintf(buf, sizeof buf, "%12.3f us %-4s dut %d die %d 0x%02X", static_cast<double>(r.ns) / 1000.0,
                      kNames[k], r.socket, r.die, static_cast<unsigned>(r.value));
    return buf;
}

}  // namespace sim
