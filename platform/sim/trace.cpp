#include "platform/sim/trace.h"

#include <cstdio>

namespace sim {

void Trace::push(TraceRecord r) {
    if (limit_ != 0 && recs_.size() >= limit_) recs_.erase(recs_.begin(), recs_.begin() + static_cast<long>(limit_ / 2));
    recs_.push_back(std::move(r));
    ++pushed_;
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

void Trace::wait(std::uint32_t group, std::uint32_t count, std::uint32_t stepNs) {
    if (group > recs_.size()) group = static_cast<std::uint32_t>(recs_.size());
    if (group == 0 || count == 0) return;
    TraceRecord r;
    r.ns = recs_[recs_.size() - group].ns + stepNs;
    r.kind = TraceKind::Wait;
    r.count = count;
    r.stepNs = stepNs;
    r.group = group;
    push(std::move(r));
}

std::vector<TraceRecord> Trace::expand(const std::vector<TraceRecord>& recs) {
    std::vector<TraceRecord> out;
    out.reserve(recs.size());
    for (const auto& r : recs) {
        if (r.kind != TraceKind::Wait) {
            out.push_back(r);
            continue;
        }
        const std::size_t g = r.group < out.size() ? r.group : out.size();
        const std::size_t from = out.size() - g;
        for (std::uint32_t k = 1; k <= r.count; ++k)
            for (std::size_t i = 0; i < g; ++i) {
                TraceRecord c = out[from + i];
                c.ns += std::uint64_t{k} * r.stepNs;
                out.push_back(std::move(c));
            }
    }
    return out;
}

std::vector<TraceRecord> Trace::forSocket(int socket) const {
    std::vector<TraceRecord> out;
    for (auto& r : expand(recs_))
        if (r.socket == socket) out.push_back(std::move(r));
    return out;
}

std::vector<std::string> Trace::notes() const {
    std::vector<std::string> out;
    for (const auto& r : recs_)
        if (r.kind == TraceKind::Note) out.push_back(r.text);
    return out;
}

std::string Trace::format(const TraceRecord& r) {
    static const char* const kNames[] = {"CMD", "ADDR", "DIN", "DOUT", "CE", "RD", "WR", "NOTE", "WAIT"};
    char buf[160];
    const unsigned k = static_cast<unsigned>(r.kind);
    if (r.kind == TraceKind::Wait)
        std::snprintf(buf, sizeof buf, "%12.3f us WAIT the last %u records %u more times every %.3f us",
                      static_cast<double>(r.ns) / 1000.0, static_cast<unsigned>(r.group),
                      static_cast<unsigned>(r.count), static_cast<double>(r.stepNs) / 1000.0);
    else if (r.kind == TraceKind::RegRead || r.kind == TraceKind::RegWrite)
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

namespace sim {

namespace {

constexpr std::size_t kMaxGroup = 64;

// One line's worth: a record, or the same cycle at the same time on several DUTs (a gang cycle).
struct Item {
    TraceRecord r;
    unsigned duts = 0;  // bit n = DUT n, for cycles
};

bool isCycle(TraceKind k) {
    return k == TraceKind::Cmd || k == TraceKind::Addr || k == TraceKind::DataIn || k == TraceKind::DataOut;
}

std::vector<Item> gangCycles(const std::vector<TraceRecord>& recs) {
    std::vector<Item> out;
    out.reserve(recs.size());
    for (const auto& r : recs) {
        if (isCycle(r.kind) && r.socket >= 0 && r.socket < 4) {
            if (!out.empty()) {
                Item& last = out.back();
                const TraceRecord& l = last.r;
                if (last.duts != 0 && l.kind == r.kind && l.ns == r.ns && l.die == r.die && l.value == r.value &&
                    (last.duts >> r.socket) == 0) {
                    last.duts |= 1u << r.socket;
                    continue;
                }
            }
            out.push_back(Item{r, 1u << r.socket});
            continue;
        }
        out.push_back(Item{r, 0});
    }
    return out;
}

// Same kind, place and relative time: one may stand in a run for the other.
bool sameShape(const Item& a, std::uint64_t a0, const Item& b, std::uint64_t b0) {
    return a.r.kind == b.r.kind && a.duts == b.duts && a.r.socket == b.r.socket && a.r.die == b.r.die &&
           a.r.width == b.r.width && a.r.addr == b.r.addr && a.r.text == b.r.text && a.r.ns - a0 == b.r.ns - b0;
}

// Copies of the group at `at` (length len) that follow it one step apart, with the same values
// when `exact`: 1 = no repeat.
std::size_t repeats(const std::vector<Item>& r, std::size_t at, std::size_t len, bool exact) {
    if (at + 2 * len > r.size()) return 1;
    const std::uint64_t step = r[at + len].r.ns - r[at].r.ns;
    std::size_t n = 1;
    for (std::size_t g = at + len; g + len <= r.size(); g += len, ++n) {
        if (r[g].r.ns - r[g - len].r.ns != step) break;
        bool same = true;
        for (std::size_t i = 0; i < len && same; ++i)
            same = sameShape(r[at + i], r[at].r.ns, r[g + i], r[g].r.ns) &&
                   (!exact || r[at + i].r.value == r[g + i].r.value);
        if (!same) break;
    }
    return n;
}

std::string line(const Item& it) {
    if (it.duts == 0 || (it.duts & (it.duts - 1)) == 0) return Trace::format(it.r);
    std::string duts;
    for (unsigned n = 0; n < 4; ++n)
        if ((it.duts >> n) & 1u) duts += (duts.empty() ? "" : ",") + std::to_string(n);
    TraceRecord r = it.r;
    r.socket = 0;
    std::string s = Trace::format(r);
    const std::size_t at = s.find("dut 0 ");
    return s.replace(at, 6, "dut " + duts + " ");
}

// A line without its time.
std::string body(const Item& it) {
    const std::string s = line(it);
    const std::size_t us = s.find(" us ");
    return us == std::string::npos ? s : s.substr(us + 4);
}

}  // namespace

std::vector<std::string> Trace::formatSequence(const std::vector<TraceRecord>& recs) {
    const std::vector<Item> r = gangCycles(expand(recs));
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < r.size()) {
        // Exact repeats first, so that a poll's last read (the one that ends it) stays apart.
        std::size_t bestLen = 0, bestN = 1;
        for (bool exact : {true, false}) {
            for (std::size_t len = 1; len <= kMaxGroup && i + 2 * len <= r.size(); ++len) {
                const std::size_t n = repeats(r, i, len, exact);
                if (n >= 2 && n * len > bestN * bestLen) {
                    bestLen = len;
                    bestN = n;
                }
            }
            if (bestLen != 0) break;
        }
        if (bestLen == 0) {
            out.push_back(line(r[i++]));
            continue;
        }
        const std::uint64_t t0 = r[i].r.ns;
        char head[96];
        std::snprintf(head, sizeof head, "%12.3f us x%zu every %.3f us:", static_cast<double>(t0) / 1000.0, bestN,
                      static_cast<double>(static_cast<std::int64_t>(r[i + bestLen].r.ns - t0)) / 1000.0);
        std::string text = head;
        // Values that vary within the run are hashed (FNV-1a over the run in order).
        std::uint64_t hash = 1469598103934665603ull;
        bool varies = false;
        for (std::size_t k = 0; k < bestLen; ++k) {
            const Item& first = r[i + k];
            bool same = true;
            for (std::size_t g = 1; g < bestN && same; ++g) same = r[i + g * bestLen + k].r.value == first.r.value;
            varies = varies || !same;
            std::string b = body(first);
            if (!same) {
                const std::size_t v = b.rfind(' ');
                b = (v == std::string::npos ? b : b.substr(0, v)) + " *";
            }
            char off[32] = "";
            if (first.r.ns != t0)
                std::snprintf(off, sizeof off, "%+.3f ",
                              static_cast<double>(static_cast<std::int64_t>(first.r.ns - t0)) / 1000.0);
            text += k == 0 ? " " : " | ";
            text += off;
            text += b;
        }
        if (varies) {
            for (std::size_t k = i; k < i + bestN * bestLen; ++k)
                for (unsigned b = 0; b < 4; ++b) {
                    hash ^= (r[k].r.value >> (8 * b)) & 0xFFu;
                    hash *= 1099511628211ull;
                }
            char h[40];
            std::snprintf(h, sizeof h, " values %016llX", static_cast<unsigned long long>(hash));
            text += h;
        }
        out.push_back(text);
        i += bestN * bestLen;
    }
    return out;
}

}  // namespace sim
