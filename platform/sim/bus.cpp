/*
 * Routes each bus access to the FPGA model or the processor's internal register window, and
 * reports addresses that neither answers as Unmapped violations. Single accesses are counted and
 * charged to the virtual clock before they are decoded, so traces and reports carry the time after
 * the charge. Reads then feed a watchdog that catches code spinning on an unchanging register, and
 * single writes restart its count. The block, port, poll and compare methods handle many accesses
 * in one step where the models allow it, and otherwise fall back to single accesses. irq keeps a
 * mask depth that osCall checks.
 */
#include "platform/sim/bus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sim/checker.h"
#include "platform/sim/fpga.h"
#include "platform/sim/mpc850.h"
#include "platform/sim/trace.h"

namespace sim {

// Only references are kept, so these objects must outlive the bus, and a changed timing value
// takes effect on the next access.
Bus::Bus(Fpga& fpga, Mpc850& mpc, VirtualClock& clock, const TimingConfig& timing, ProtocolChecker& checker,
         Trace& trace)
    : fpga_(fpga), mpc_(mpc), clock_(clock), timing_(timing), checker_(checker), trace_(trace) {}

namespace {
Violation busViolation(Rule r, std::uint64_t ns, std::uint32_t a, const char* what) {
    Violation v;
    v.rule = r;
    v.ns = ns;
    v.addr = a;
    v.what = what;
    return v;
}
}  // namespace

std::uint32_t Bus::read(plat::addr_t a, unsigned bytes) {
    ++accesses_;
    clock_.advanceNs(timing_.accessNs);
    // These shortcuts return before the trace call further down, so they are taken only while bus
    // tracing is off. They still feed the watchdog, as the full path does.
    if (!trace_.busOn()) {  // the hot paths: no decode
        if (a == addr::kGangPort && bytes == 2) {
            const std::uint32_t v = fpga_.gangRead();
            watchdog(addr::kGangPort, v);
            return v;
        }
        if (a == addr::kSmCmd && bytes == 4 && fpga_.fastSmCmd()) {
            const std::uint32_t v = fpga_.readSmCmd();
            watchdog(addr::kSmCmd, v);
            return v;
        }
    }
    std::uint32_t v = 0;
    const std::uint32_t a32 = static_cast<std::uint32_t>(a);
    // Catches addresses that don't fit 32 bits. Without it 0x1FA400040 would be cut to 0xFA400040
    // and reach the gang port.
    if (static_cast<plat::addr_t>(a32) != a) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "unmapped access 0x%llX (width %u, read)", static_cast<unsigned long long>(a), bytes);
        checker_.report(busViolation(Rule::Unmapped, clock_.ns(), a32, buf));
        return 0;
    }
    if (Fpga::owns(a32)) {
        // The FPGA is asked first. What it doesn't own goes to the processor model if the upper 16
        // bits match kImmr, that is 0xFA200000 to 0xFA20FFFF, passed on as an offset such as 0x99C
        // for the timer.
        v = fpga_.read(a32, bytes);
    } else if ((a32 >> 16) == (addr::kImmr >> 16)) {
        if (!mpc_.read(a32 - addr::kImmr, bytes, v)) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "unmapped access 0x%08X (width %u, read)", a32, bytes);
            checker_.report(busViolation(Rule::Unmapped, clock_.ns(), a32, buf));
        }
    } else {
        char buf[80];
        std::snprintf(buf, sizeof buf, "unmapped access 0x%08X (width %u, read)", a32, bytes);
        checker_.report(busViolation(Rule::Unmapped, clock_.ns(), a32, buf));
    }
    if (trace_.busOn()) trace_.bus(clock_.ns(), false, a32, bytes, v);
    // Comes last because it may throw; the read that trips it is then already in the trace.
    watchdog(a32, v);
    return v;
}

void Bus::watchdogFired(std::uint32_t a, std::uint32_t v) {
    // Cleared first, so if the rule is disabled and execution goes on, a full run of repeats is
    // needed before the next report.
    wdCount_ = 0;
    char buf[120];
    std::snprintf(buf, sizeof buf, "register 0x%08X read %llu times reading 0x%X with no change", a,
                  static_cast<unsigned long long>(timing_.watchdogReads), v);
    Violation viol = busViolation(Rule::Watchdog, clock_.ns(), a, buf);
    checker_.report(viol);
    if (checker_.enabled(Rule::Watchdog)) throw ProtocolError(viol);
}

void Bus::write(plat::addr_t a, unsigned bytes, std::uint32_t v) {
    ++accesses_;
    // Address and value are kept, so a following read that matches them counts as the first
    // repeat.
    wdCount_ = 0;
    clock_.advanceNs(timing_.accessNs);
    if (bytes == 2 && !trace_.busOn()) {  // the hot paths: no decode
        if (a == addr::kGangPort) {
            fpga_.gangWrite(static_cast<std::uint16_t>(v));
            return;
        }
        if (a == addr::kCmpData) {  // stuck-bit faults act on the read
            fpga_.setCmpData(static_cast<std::uint16_t>(v));
            return;
        }
    }
    const std::uint32_t a32 = static_cast<std::uint32_t>(a);
    if (trace_.busOn()) trace_.bus(clock_.ns(), true, a32, bytes, v);
    // A wider address skips both devices and falls through to the report, as does a register write
    // that the processor model refuses.
    if (static_cast<plat::addr_t>(a32) == a) {
        if (Fpga::owns(a32)) {
            fpga_.write(a32, bytes, v);
            return;
        }
        if ((a32 >> 16) == (addr::kImmr >> 16) && mpc_.write(a32 - addr::kImmr, bytes, v)) return;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "unmapped access 0x%llX (width %u, write)", static_cast<unsigned long long>(a), bytes);
    checker_.report(busViolation(Rule::Unmapped, clock_.ns(), a32, buf));
}

void Bus::writeBlock(plat::addr_t a, const void* src, std::size_t bytes) {
    const std::uint32_t a32 = static_cast<std::uint32_t>(a);
    if (static_cast<plat::addr_t>(a32) == a && Fpga::owns(a32)) {
        accesses_ += bytes / 4;
        // Block words have their own rate, blockWordNs, instead of accessNs: 64 bytes count as 16
        // accesses and cost 16 * blockWordNs. The fallback loop below pays the single-access price
        // through write.
        clock_.advanceNs(static_cast<std::uint64_t>(timing_.blockWordNs) * (bytes / 4));
        fpga_.writeBlock(a32, src, bytes);
        return;
    }
    const std::uint8_t* s = static_cast<const std::uint8_t*>(src);
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
        std::uint32_t w;
        std::memcpy(&w, s + i, 4);
        write(a + i, 4, w);
    }
}

void Bus::readBlock(plat::addr_t a, void* dst, std::size_t bytes) {
    const std::uint32_t a32 = static_cast<std::uint32_t>(a);
    if (static_cast<plat::addr_t>(a32) == a && Fpga::owns(a32)) {
        // Charged like writeBlock, by whole 32-bit words and before the data is fetched.
        accesses_ += bytes / 4;
        clock_.advanceNs(static_cast<std::uint64_t>(timing_.blockWordNs) * (bytes / 4));
        fpga_.readBlock(a32, dst, bytes);
        return;
    }
    std::uint8_t* d = static_cast<std::uint8_t*>(dst);
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
        const std::uint32_t w = read(a + i, 4);
        std::memcpy(d + i, &w, 4);
    }
}

void Bus::writePort16(plat::addr_t port, const std::uint16_t* v, std::size_t n) {
    const std::uint32_t a32 = static_cast<std::uint32_t>(port);
    // With tracing on, the loop below is used instead so that each halfword gets its own trace
    // entry. The time charged is accessNs per halfword either way.
    if (static_cast<plat::addr_t>(a32) == port && a32 == addr::kGangPort && !trace_.busOn()) {
        accesses_ += n;
        clock_.advanceNs(static_cast<std::uint64_t>(timing_.accessNs) * n);
        fpga_.writePort16(a32, v, n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) write(port, 2, v[i]);
}

std::uint32_t Bus::poll(plat::addr_t a, unsigned bytes, std::uint32_t mask, std::uint32_t want,
                        unsigned long maxReads, unsigned long* reads) {
    const std::uint32_t a32 = static_cast<std::uint32_t>(a);
    std::uint32_t v = 0;
    unsigned long n = 0;
    while (n < maxReads) {
        const std::uint64_t before = trace_.pushed();
        // At least one real read comes before any skipping, so v is the value that the skipped
        // reads would return. With maxReads 0 nothing is read and the result is 0.
        v = read(a, bytes);
        ++n;
        if ((v & mask) == want || n == maxReads) break;
        // A bus hook sees every access; the watchdog's read is made for real.
        if (static_cast<plat::addr_t>(a32) != a || trace_.hooked() || wdCount_ + 1 >= timing_.watchdogReads) continue;
        std::uint64_t cost = 0;
        std::uint64_t k = fpga_.sameReads(a32, bytes, clock_.ns(), &cost);
        // Limits the skip to the reads left and to one short of the watchdog's threshold. With 100
        // reads allowed, 1 done, 500 known equal and a distant watchdog, k is 99 and the poll ends
        // at its limit. With a threshold of 1000 and a count of 0, at most 999 are skipped, and
        // the next real read trips it.
        k = std::min<std::uint64_t>({k, maxReads - n, timing_.watchdogReads - 1 - wdCount_});
        if (k == 0) continue;
        accesses_ += k;
        wdCount_ += k;
        n += static_cast<unsigned long>(k);
        clock_.advanceNs(k * cost);
        // Tells the trace how many entries the real read pushed, how often it is repeated and what
        // each repeat costs.
        trace_.wait(static_cast<std::uint32_t>(trace_.pushed() - before), static_cast<std::uint32_t>(k),
                    static_cast<std::uint32_t>(cost));
    }
    *reads = n;
    return v;
}

std::size_t Bus::compareRun(plat::addr_t cmp, plat::addr_t port, const void* words, unsigned wordBytes,
                            std::size_t n, std::uint16_t* mask) {
    // The batch path sets the watchdog count directly and doesn't test it. With a threshold of 1 a
    // single repeat would have to fire, so that case goes word by word.
    const bool fast = cmp == addr::kCmpData && port == addr::kGangPort && timing_.watchdogReads > 1;
    const std::uint8_t* w = static_cast<const std::uint8_t*>(words);
    std::size_t done = 0;
    while (done < n) {
        std::uint64_t ns = 0;
        const std::size_t k = fast && !trace_.busOn() ? fpga_.compareRun(w + done * wordBytes, wordBytes, n - done, mask, &ns) : 0;
        if (k != 0) {
            // Two accesses per word: the write of the compare data and the read of the port.
            accesses_ += 2 * k;
            clock_.advanceNs(ns);
            // As the word loop leaves the watchdog: each write restarts the count, a read of the
            // value the read before it gave counts one.
            const bool repeat = k >= 2 ? *mask == 0 : (wdAddr_ == addr::kGangPort && wdValue_ == *mask);
            wdAddr_ = addr::kGangPort;
            wdValue_ = *mask;
            wdCount_ = repeat ? 1 : 0;
            done += k;
        } else {
            // A word the page registers cannot answer (the first after a resume, a traced one).
            plat::BusPort::compareRun(cmp, port, w + done * wordBytes, wordBytes, 1, mask);
            ++done;
        }
        // The word that failed is included in the returned count: a mismatch in the third word
        // returns 3 with *mask non-zero.
        if (*mask != 0) return done;
    }
    return done;
}

// Charges time like a bus access but leaves the access count and the watchdog alone. An unmodelled
// number is reported and reads as 0.
std::uint32_t Bus::spr(unsigned n) {
    clock_.advanceNs(timing_.accessNs);
    if (n == 638) return mpc_.immr();
    if (n == 287) return mpc_.pvr();
    char buf[64];
    std::snprintf(buf, sizeof buf, "read of unmodelled SPR %u", n);
    checker_.report(busViolation(Rule::Unmapped, clock_.ns(), 0, buf));
    return 0;
}

// Masking nests: after two masks and one unmask the depth is 1, and osCall still objects. A
// surplus unmask is reported and leaves the depth at 0, so the next mask counts correctly.
void Bus::irq(bool masked) {
    if (masked) {
        ++irqDepth_;
        return;
    }
    if (irqDepth_ == 0) {
        checker_.report(busViolation(Rule::IrqBalance, clock_.ns(), 0, "interrupts unmasked more often than masked"));
        return;
    }
    --irqDepth_;
}

void Bus::osCall(const char* what) {
    if (irqDepth_ > 0) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "OS call %s with interrupts masked", what);
        checker_.report(busViolation(Rule::IrqBalance, clock_.ns(), 0, buf));
    }
}

}  // namespace sim
