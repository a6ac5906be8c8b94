// FPGA model: register file, data ports, compare unit, strobe decoding and gating, engines.
#include "platform/sim/fpga.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sim/checker.h"
#include "platform/sim/trace.h"

namespace sim {

namespace {
// These two indices lie just past the 27 slots of regs_, because the compare values live in their
// own 16-bit members. reg(), setReg() and the stuck-bit faults use the indices; on the bus the
// values sit at offsets 0x48 and 0x4C instead.
constexpr unsigned kCmpDataIdx = 27, kCmpMaskIdx = 28;
constexpr std::uint32_t kPageRamSize = addr::kPageRamBytes;

// Natural width of index registers (0 = no register).
unsigned indexWidth(unsigned i) {
    // A bus access must use the listed width exactly; readIndex() and writeIndex() make one
    // exception, a 2-byte access to index 21. An index that falls to the default is reported as
    // unmapped on either kind of access.
    switch (i) {
    case 0: case 1: case 2: case 3: case 5: case 6: case 7: case 9: case 13: case 14: case 15: case 16: case 26:
        return 2;
    case 4: case 8: case 12: case 21:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

Fpga::Fpga(const FpgaConfig& cfg, const DeviceConfig& dev, std::uint8_t presentMask, const DieEnv& env,
           FaultPlan& faults)
    : cfg_(cfg), hasEngine_(cfg.hasEngine()), dev_(dev), env_(env), faults_(faults), rx_(std::make_unique<Rx>()) {
    // Bit n of presentMask fills slot n, so 0x5 puts packages in DUT 0 and DUT 2 and leaves the
    // device pointer of the others null. Later code tests that pointer before touching a die.
    for (unsigned n = 0; n < 4; ++n) {
        sockets_[n].index = n;
        sockets_[n].present = (presentMask >> n) & 1u;
        if (sockets_[n].present) sockets_[n].device = std::make_unique<NandPackage>(dev_, n, env_);
    }
    for (const auto& d : dev_.dies)
        if (d.cePin < kPins) pinHigh_[d.cePin] = true;  // deselected until the host drives CE
    // Pins 160 to 191 correspond to bits 0 to 31 of register 4, so pin 164 gives 0x10. A pin
    // outside that range yields 0, and cycleKind() then never sees the line as set.
    aleBit_ = dev_.alePin >= 160 && dev_.alePin < 192 ? 1u << (dev_.alePin - 160) : 0;
    cleBit_ = dev_.clePin >= 160 && dev_.clePin < 192 ? 1u << (dev_.clePin - 160) : 0;
    regs_[12] = cfg_.versionReg();
    // The active mask in bits 12-15 starts out equal to the populated sockets; a presentMask of
    // 0x5 gives 0x5000.
    regs_[6] = static_cast<std::uint32_t>(presentMask & 0xF) << 12;
    // With per-DUT wiring the low four bits of register 4 are the CE lines, low meaning selected,
    // so 0xF starts with all four sockets deselected.
    if (cfg_.wiring == FpgaConfig::Wiring::PerDut) regs_[4] = 0xF;
    for (unsigned n = 0; n < 4; ++n) regs_[13 + n] = 0xFFFF;
    const std::uint32_t t = std::max(dev_.timing.tWC_ns, dev_.timing.tRC_ns);
    // The cycle time is the slower of the write and read cycles, but never less than one bus
    // access. The port methods subtract accessNs from it in unsigned arithmetic, which would wrap
    // if this lower bound were dropped.
    cycleNs_ = std::max<std::uint32_t>(env_.timing->accessNs, t);
    // A buffer the configuration does not have stays empty, and window() takes an empty buffer as
    // unmapped. The sizes set here are therefore also what decides which address windows exist.
    if (cfg_.hasEngine()) sets_.assign(64, 0);
    if (cfg_.hasEngine() && !cfg_.isHyperFeed()) bram1_.assign(0x2000, 0);
    if (cfg_.hasSecondBuffer()) bram2_.assign(0x2000, 0);
    if (cfg_.hasRecords()) records_.assign(255 * 4, 0);
    if (cfg_.isHyperFeed()) pageRam_.assign(kPageRamSize, 0);
}

Fpga::~Fpga() = default;

// Without a checker this does nothing, so callers must not rely on it to stop an access; they
// return or carry on by themselves. With a socket number of 0 or more, the report is marked
// fault-induced if any die in that package has had a fault fire. The default of -1 names no socket
// and leaves the mark at its initial value.
void Fpga::violate(int rule, std::uint32_t a, const char* what, int socket) {
    if (!env_.checker) return;
    Violation v;
    v.rule = static_cast<Rule>(rule);
    v.addr = a;
    v.socket = socket;
    v.ns = env_.clock->ns();
    v.what = what;
    if (socket >= 0 && sockets_[static_cast<unsigned>(socket)].device) {
        NandPackage& p = *sockets_[static_cast<unsigned>(socket)].device;
        for (unsigned d = 0; d < p.dies(); ++d) v.faultInduced = v.faultInduced || p.die(d).faultFired();
    }
    env_.checker->report(v);
}

void Fpga::unmapped(std::uint32_t a, unsigned bytes, bool write) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "unmapped access 0x%08X (width %u, %s)", a, bytes, write ? "write" : "read");
    violate(static_cast<int>(Rule::Unmapped), a, buf);
}

// ---------------------------------------------------------------------------------------------
// Host side

void Fpga::setActiveMask(std::uint8_t m) {
    // Only bits 0-11 survive, so the single-socket selection in bits 8-9 is kept while the mask is
    // replaced. The reception map depends on the mask and is rebuilt at the next port access that
    // needs it.
    regs_[6] = (regs_[6] & 0x0FFFu) | (static_cast<std::uint32_t>(m & 0xF) << 12);
    rxDirty_ = true;
}

// A negative number returns to gang mode by clearing the enable bit and the selection. Otherwise
// the low two bits of dut are stored in bits 8-9 of register 6, so DUT 2 gives 0x0200 there.
void Fpga::setSingleSocket(int dut) {
    if (dut < 0) {
        regs_[5] &= ~0x0200u;
        regs_[6] &= ~0x0300u;
    } else {
        regs_[5] |= 0x0200u;
        regs_[6] = (regs_[6] & ~0x0300u) | (static_cast<std::uint32_t>(dut & 3) << 8);
    }
    rxDirty_ = true;
}

void Fpga::setPin(std::uint32_t pin, bool high) {
    if (pin >= kPins) return;
    // The old level must still be in place here, so that only real changes are traced. Dies that
    // share the pin each produce an entry.
    if (pinHigh_[pin] != high && env_.trace && env_.trace->cyclesOn())
        for (const auto& d : dev_.dies)
            if (d.cePin == pin) env_.trace->cycle(env_.clock->ns(), TraceKind::Ce, -1, -1, high);
    pinHigh_[pin] = high;
    rxDirty_ = true;
}

// The first two pins are ignored, since the strobes are not modelled from register bits. The
// reception map needs no rebuild, because cycleKind() evaluates these bits afresh on each call.
void Fpga::setCtrlPins(std::uint32_t, std::uint32_t, std::uint32_t ale, std::uint32_t cle) {
    aleBit_ = ale >= 160 && ale < 192 ? 1u << (ale - 160) : 0;
    cleBit_ = cle >= 160 && cle < 192 ? 1u << (cle - 160) : 0;
}

void Fpga::setSupply(unsigned n, std::uint32_t level, bool apply) {
    // Levels are staged first and take effect together on apply. A supply number outside 1 to 3
    // stores nothing, yet apply still commits what was staged earlier.
    if (n >= 1 && n <= 3) staged_[n] = level;
    if (!apply) return;
    for (unsigned i = 1; i <= 3; ++i) committed_[i] = staged_[i];
    // Supply 1 alone decides power, with any nonzero level meaning on. Leaving early when that
    // state is unchanged keeps a mere level change from sending the dies a second powerOn() or
    // powerOff().
    const bool on = committed_[1] != 0;
    if (on == powered_) return;
    powered_ = on;
    for (auto& s : sockets_)
        if (s.device)
            for (unsigned d = 0; d < s.device->dies(); ++d) {
                if (on) s.device->die(d).powerOn();
                else s.device->die(d).powerOff();
            }
    rxDirty_ = true;
}

void Fpga::setDutAccess(bool on) {
    access_ = on;
    rxDirty_ = true;
}

// Recomputes from scratch which dies a port cycle reaches. The setters only mark the map dirty, so
// a series of pin changes costs one rebuild; a port method must test rxDirty_ before it uses the
// map.
void Fpga::refreshRx() {
    Rx& r = *rx_;
    r = Rx{};
    r.active = activeMask();
    const bool wpLow = !pinHigh_[12];
    for (unsigned n = 0; n < 4; ++n) {
        Socket& s = sockets_[n];
        if (!s.device) continue;
        // Write protect is passed on before the active and power tests, so dies in inactive or
        // unpowered sockets also get the current level. A change of pin 12 reaches the dies only
        // through this rebuild.
        for (unsigned d = 0; d < s.device->dies(); ++d) s.device->die(d).setWriteProtect(wpLow);
        if (!((r.active >> n) & 1u)) continue;
        if (!powered_ || !access_) {
            r.dead = static_cast<std::uint8_t>(r.dead | (1u << n));
            continue;
        }
        // The cap of 8 matches the per-socket array, and four sockets of 8 fill the 32 flat
        // entries exactly.
        for (unsigned d = 0; d < s.device->dies() && r.count[n] < 8; ++d) {
            const std::uint32_t pin = s.device->config().dies[d].cePin;
            // With per-DUT wiring one register bit selects all dies of a socket together. With
            // common wiring each die follows its own CE pin, and a pin number out of range never
            // selects it.
            const bool ceLow = cfg_.wiring == FpgaConfig::Wiring::PerDut ? !((regs_[4] >> n) & 1u)
                                                                          : (pin < kPins && !pinHigh_[pin]);
            if (ceLow) r.dies[n][r.count[n]++] = &s.device->die(d);
        }
        for (unsigned d = 0; d < r.count[n]; ++d) {
            r.flat[r.flatN] = r.dies[n][d];
            r.flatDut[r.flatN++] = static_cast<std::uint8_t>(n);
        }
        if (r.count[n]) r.recv = static_cast<std::uint8_t>(r.recv | (1u << n));
        else r.ceHigh = static_cast<std::uint8_t>(r.ceHigh | (1u << n));
    }
    // Both tests are needed. With active 0x3, two selected dies on DUT 0 and none on DUT 1, the
    // die count of 2 equals the number of active DUTs, but recv is 0x1 and the map is not simple.
    r.simple = r.recv == r.active && r.flatN == static_cast<unsigned>(__builtin_popcount(r.active));
    rxDirty_ = false;
}

// Per-DUT wiring uses fixed bits for CLE and ALE, while common wiring takes those derived from the
// pins. A line without a bit contributes nothing, so with neither line mapped each cycle counts as
// data.
std::uint8_t Fpga::cycleKind() const {
    const std::uint32_t c = regs_[4];
    std::uint32_t cle = cleBit_, ale = aleBit_;
    if (cfg_.wiring == FpgaConfig::Wiring::PerDut) {
        cle = 0x10;
        ale = 0x20;
    }
    return static_cast<std::uint8_t>(((c & cle) && cle ? 1 : 0) | ((c & ale) && ale ? 2 : 0));
}

// smRunning_ can stay true after the operation's end time, until a read of the engine registers
// clears it. The clock comparison gives the exact answer; the fast paths test the flag alone and
// merely take the slower route a little longer.
bool Fpga::engineRunning() const { return smRunning_ && env_.clock->ns() < smEndNs_; }

void Fpga::cycleChecks(bool isRead) {
    Rx& r = *rx_;
    if (r.dead) {
        for (unsigned n = 0; n < 4; ++n)
            if ((r.dead >> n) & 1u) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "%s to DUT %u while %s", isRead ? "data read" : "cycle", n,
                              !powered_ ? "unpowered" : "disconnected");
                violate(static_cast<int>(Rule::UnpoweredCycle), addr::kGangPort, buf, static_cast<int>(n));
            }
    }
    // Only command and address writes are reported here; a data write or a read with all CE lines
    // high passes without a report. gangWrite() has already turned away the case of CLE and ALE
    // together, so a kind other than 1 means address.
    if (!isRead && r.ceHigh && cycleKind() != 0) {
        for (unsigned n = 0; n < 4; ++n)
            if ((r.ceHigh >> n) & 1u) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "%s cycle to DUT %u with every CE high",
                              cycleKind() == 1 ? "command" : "address", n);
                violate(static_cast<int>(Rule::CeHighCycle), addr::kGangPort, buf, static_cast<int>(n));
            }
    }
    if (engineRunning()) violate(static_cast<int>(Rule::RegPathWhileEngine), addr::kGangPort,
                                 "register-path NAND cycle while the engine runs");
}

// ---------------------------------------------------------------------------------------------
// Data ports and compare unit

void Fpga::gangWrite(std::uint16_t v) {
    if (rxDirty_) refreshRx();
    const std::uint8_t kind = cycleKind();
    if (kind == 3) {
        violate(static_cast<int>(Rule::CleAleBoth), addr::kGangPort, "CLE and ALE both set on a data-port write");
        return;
    }
    if (regs_[8] & 0x40u) return;  // data lines driven, no WE strobe
    Rx& r = *rx_;
    if (!r.active) return;
    // The checks run only when one of their conditions can apply. They report but do not block, so
    // DUTs that can receive still get the cycle.
    if (r.dead || r.ceHigh || smRunning_) cycleChecks(false);
    if (!r.recv) return;
    // Adds only the part of the NAND cycle beyond one bus access: with a 100 ns cycle and a 40 ns
    // access the clock moves 60 ns. It moves before the dies are driven, so they see the later
    // time.
    env_.clock->advanceNs(cycleNs_ - env_.timing->accessNs);
    // Bits set in register 7 are taken from the DUT's own register 0 to 3, the rest from the
    // written word. Writing 0x1234 with an override of 0x00FF and 0x0056 in register 2 sends
    // 0x1256 to DUT 2.
    const std::uint16_t ovr = static_cast<std::uint16_t>(regs_[7]);
    const bool byteBus = dev_.dataWidth == 8;
    for (unsigned i = 0; i < r.flatN; ++i) {
        NandDie* die = r.flat[i];
        const std::uint16_t vn = ovr ? static_cast<std::uint16_t>((v & ~ovr) | (regs_[r.flatDut[i]] & ovr)) : v;
        if (kind == 0) die->dataIn1(byteBus ? static_cast<std::uint16_t>(vn & 0xFF) : vn);
        else if (kind == 1) die->command(static_cast<std::uint8_t>(vn));
        else die->address(static_cast<std::uint8_t>(vn));
    }
}

void Fpga::writePort16(std::uint32_t port, const std::uint16_t* v, std::size_t n) {
    if (rxDirty_) refreshRx();
    Rx& r = *rx_;
    // The block path needs plain data going unchanged to each receiving die with nothing to
    // report. Any other state, including a stuck-register fault, goes word by word through
    // write(), so the checks and per-DUT data behave as for single writes.
    if (port != addr::kGangPort || cycleKind() != 0 || regs_[7] != 0 || (regs_[8] & 0x40u) || r.dead || r.ceHigh ||
        smRunning_ || !faults_.regStuck.empty()) {
        for (std::size_t i = 0; i < n; ++i) write(port, 2, v[i]);
        return;
    }
    if (!r.recv || n == 0) return;
    // The clock advances once for the whole run, and the dies receive the resulting end time along
    // with the data. Widening to 64 bits before the multiplication keeps long runs from
    // overflowing.
    env_.clock->advanceNs(static_cast<std::uint64_t>(cycleNs_ - env_.timing->accessNs) * n);
    const std::uint64_t t = env_.clock->ns();
    for (unsigned s = 0; s < 4; ++s)
        if ((r.recv >> s) & 1u)
            for (unsigned d = 0; d < r.count[s]; ++d) r.dies[s][d]->dataInAt(v, n, t);
}

// The common case of a gang read: every active DUT is reached through one die.
std::uint16_t Fpga::gangReadSimple() {
    Rx& r = *rx_;
    // Bits set in CMPMASK are left out of the compare. With a mask of 0xFF00, a read of 0xFFC0
    // against 0x00C0 differs only in ignored bits, so the DUT's result bit stays 0.
    const std::uint16_t mask = static_cast<std::uint16_t>(~cmpMask_);
    const bool perSocket = (regs_[26] & 0x8u) != 0;
    const bool byteBus = dev_.dataWidth == 8;
    const std::uint16_t hi = static_cast<std::uint16_t>(dev_.highByte << 8);
    std::uint16_t result = 0;
    bool status = false;
    for (unsigned i = 0; i < r.flatN; ++i) {
        NandDie* die = r.flat[i];
        const unsigned n = r.flatDut[i];
        // The die is asked before its output is taken, so the answer describes the cycle being
        // made and not the state after it. One die in status output is enough to charge the whole
        // gang read as a poll.
        status = status || die->outputtingStatus();
        std::uint16_t w = die->dataOut1();
        if (byteBus) w = static_cast<std::uint16_t>((w & 0xFF) | hi);
        // Each DUT's word is latched in registers 13 to 16, where software can fetch the data
        // behind a mismatch bit. The bus offers no other way to change those registers.
        regs_[13 + n] = w;
        const std::uint16_t expect = perSocket ? static_cast<std::uint16_t>(regs_[n]) : cmpData_;
        if ((w ^ expect) & mask) result = static_cast<std::uint16_t>(result | (1u << n));
    }
    if (r.flatN) {
        const std::uint32_t cost = status ? std::max(env_.timing->pollNs, cycleNs_) : cycleNs_;
        env_.clock->advanceNs(cost - env_.timing->accessNs);
    }
    return result;
}

std::uint16_t Fpga::gangRead() {
    if (rxDirty_) refreshRx();
    if (rx_->simple && !smRunning_ && !dev_.randomHighByte && cycleKind() != 3) return gangReadSimple();
    // Unlike a write, a read with both lines set is reported and then still carried out.
    if (cycleKind() == 3)
        violate(static_cast<int>(Rule::CleAleBoth), addr::kGangPort, "CLE and ALE both set on a data-port read");
    Rx& r = *rx_;
    if (!r.active) return 0;
    if (r.dead || smRunning_) cycleChecks(true);
    const std::uint16_t mask = static_cast<std::uint16_t>(~cmpMask_);
    const bool perSocket = (regs_[26] & 0x8u) != 0;
    std::uint16_t result = 0;
    bool status = false;
    for (unsigned n = 0; n < 4; ++n) {
        if (!((r.active >> n) & 1u)) continue;
        std::uint16_t w;
        if ((r.recv >> n) & 1u) {
            // Several selected dies on one socket share the data lines, modelled as a bitwise AND
            // starting from all ones: 0xC0 and 0x80 read together as 0x80.
            w = 0xFFFF;
            for (unsigned d = 0; d < r.count[n]; ++d) {
                NandDie* die = r.dies[n][d];
                status = status || die->outputtingStatus();
                w = static_cast<std::uint16_t>(w & die->dataOut1());
            }
            if (dev_.dataWidth == 8) {
                std::uint16_t hi = dev_.highByte;
                if (dev_.randomHighByte)
                    hi = static_cast<std::uint16_t>(faultHash(faults_.seed, 0x4B, n, env_.clock->ns()) & 0xFF);
                w = static_cast<std::uint16_t>((w & 0xFF) | (hi << 8));
            }
        } else {
            // An active DUT that nothing drives returns the configured floating word. It is
            // latched and compared like real data, so it can set a mismatch bit, but it adds no
            // cycle time when no DUT receives.
            w = cfg_.floating;
        }
        regs_[13 + n] = w;
        const std::uint16_t expect = perSocket ? static_cast<std::uint16_t>(regs_[n]) : cmpData_;
        if ((w ^ expect) & mask) result = static_cast<std::uint16_t>(result | (1u << n));
    }
    if (r.recv) {
        const std::uint32_t cost = status ? std::max(env_.timing->pollNs, cycleNs_) : cycleNs_;
        env_.clock->advanceNs(cost - env_.timing->accessNs);
    }
    return result;
}

std::uint64_t Fpga::sameReads(std::uint32_t a, unsigned bytes, std::uint64_t now, std::uint64_t* costNs) {
    constexpr std::uint64_t kNever = ~std::uint64_t{0};
    const std::uint64_t access = env_.timing->accessNs;
    std::uint64_t until = kNever;
    if (a == addr::kGangPort && bytes == 2) {
        // A pending rebuild could change which dies answer, so nothing can be promised. This query
        // must leave the state alone and therefore does not rebuild the map itself.
        if (rxDirty_) return 0;
        const Rx& r = *rx_;
        if (!r.active || r.dead || smRunning_ || dev_.randomHighByte || cycleKind() == 3) return 0;
        // The poll cost holds for all dies because the loop below refuses the shortcut unless each
        // one shows status.
        const std::uint64_t cost = r.recv ? std::max<std::uint64_t>(env_.timing->pollNs, cycleNs_) : access;
        if (cost < access) return 0;
        // The read that just ended saw the dies at now - cost + access; a die busy then shows the
        // same status until its busy time ends.
        const std::uint64_t seen = now + access - cost;
        for (unsigned i = 0; i < r.flatN; ++i) {
            const NandDie& d = *r.flat[i];
            if (!d.showsStatus()) return 0;
            // The earliest end of a busy time limits the run, since one die turning ready changes
            // the combined answer. A die that is busy forever sets no limit.
            if (!d.busyForever() && d.busyUntilNs() > seen) until = std::min(until, d.busyUntilNs());
        }
        *costNs = cost;
    } else if (a == addr::kSmCmd && bytes == 4 && hasEngine_) {
        *costNs = access;
        // When no end time applies, because the engine is idle or a fault keeps it busy for good,
        // until stays at kNever and all later reads are known to be equal.
        if (smRunning_ && !faults_.engineNeverIdle && smEndNs_ > now) until = smEndNs_;
    } else if (a == addr::kHfMsCtrl && bytes == 4 && hasEngine_) {
        *costNs = access;
        if (!faults_.hfLoadStuck && hfBusyUntil_ > now) until = hfBusyUntil_;
    } else {
        return 0;
    }
    if (until == kNever) return kNever;
    // The next reads see the state at now + access, now + cost + access, ...
    if (until <= now + access) return 0;
    // This rounds up to count reads strictly before the change. With now 1000, access 40, cost 100
    // and until 1300, the reads see times 1040, 1140 and 1240, and the formula gives 359 / 100 =
    // 3.
    return (until - now - access + *costNs - 1) / *costNs;
}

namespace {
// Bus words (unit 1 or 2 bytes) from the start up to the first whose bits under `mask` differ.
std::size_t firstDiff(const std::uint8_t* a, const std::uint8_t* b, std::size_t words, unsigned unit,
                      std::uint16_t mask) {
    // The mask is repeated across all eight bytes so that several bus words can be tested at once;
    // a 1-byte mask of 0xF0 becomes 0xF0F0F0F0F0F0F0F0.
    const std::uint64_t m64 = unit == 1 ? 0x0101010101010101ull * (mask & 0xFFu) : 0x0001000100010001ull * mask;
    const std::size_t bytes = words * unit;
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if ((x ^ y) & m64) break;
    }
    // Handles the tail and also finds the exact word inside a block that differed, since the loop
    // above stops without stepping past it. If byte 13 is the first difference, i is 8 here and
    // the scan returns 13.
    for (; i < bytes; i += unit) {
        std::uint16_t x = a[i], y = b[i];
        if (unit == 2) {
            std::memcpy(&x, a + i, 2);
            std::memcpy(&y, b + i, 2);
        }
        if ((x ^ y) & mask) return i / unit;
    }
    return words;
}
}  // namespace

// Gives the same end state as the single accesses, by comparing whole page-register runs in
// memory. Each refusal comes before any register or die is changed, so the caller can fall back to
// real accesses from the same state.
std::size_t Fpga::compareRun(const void* words, unsigned wordBytes, std::size_t n, std::uint16_t* mask,
                             std::uint64_t* ns) {
    if (rxDirty_) refreshRx();
    const Rx& r = *rx_;
    const unsigned unit = dev_.dataWidth / 8u;
    const std::uint16_t m = static_cast<std::uint16_t>(~cmpMask_);
    // Taken: gang data reads of one die per active DUT against CMPDATA, an 8-bit device's high
    // byte outside the compare.
    if (!r.simple || !r.flatN || smRunning_ || dev_.randomHighByte || cycleKind() != 0 || (regs_[26] & 0x8u) ||
        wordBytes != unit || (unit == 1 && ((dev_.highByte << 8) & m) != 0))
        return 0;
    const std::uint8_t* src = static_cast<const std::uint8_t*>(words);
    // Indexed by position in the flat list, not by DUT. Four entries suffice because a simple map
    // has one die for each active DUT.
    const std::uint8_t* reg[4] = {};
    for (unsigned i = 0; i < r.flatN; ++i) {
        std::size_t room = 0;
        reg[i] = r.flat[i]->arrayRun(&room);
        if (!reg[i]) return 0;
        // The run is cut to the shortest stretch that the dies offer, so fewer words than
        // requested may be done even without a mismatch.
        n = std::min(n, room);
    }
    std::size_t stop = n;
    for (unsigned i = 0; i < r.flatN; ++i) stop = std::min(stop, firstDiff(reg[i], src, stop, unit, m));
    // The mismatching word counts as done, because its read takes place too. With n = 10 and the
    // first difference at word 3, k is 4; without a difference it is 10.
    const std::size_t k = stop < n ? stop + 1 : n;
    std::uint16_t expect = src[k - 1];
    if (unit == 2) std::memcpy(&expect, src + 2 * (k - 1), 2);
    std::uint16_t result = 0;
    // Only the last word needs evaluating, since the earlier ones matched on all DUTs. The loop
    // leaves the latched data registers as the last gang read would and moves each die's output on
    // by k words.
    for (unsigned i = 0; i < r.flatN; ++i) {
        std::uint16_t w = reg[i][k - 1];
        if (unit == 2) std::memcpy(&w, reg[i] + 2 * (k - 1), 2);
        else w = static_cast<std::uint16_t>(w | (dev_.highByte << 8));
        regs_[13 + r.flatDut[i]] = w;
        if ((w ^ expect) & m) result = static_cast<std::uint16_t>(result | (1u << r.flatDut[i]));
        r.flat[i]->skipOutput(k);
    }
    cmpData_ = expect;
    *mask = result;
    // Per word: the CMPDATA write, then the gang read with its data-out cycle.
    *ns = k * (std::uint64_t{env_.timing->accessNs} + cycleNs_);
    return k;
}

std::uint16_t Fpga::singleRead() {
    if (!(regs_[5] & 0x0200u)) {
        violate(static_cast<int>(Rule::SinglePortGang), addr::kSinglePort, "single-port read in gang mode");
        return 0xFFFF;
    }
    if (rxDirty_) refreshRx();
    // The socket comes from bits 8-9 of register 6 and need not be in the active mask. That is why
    // the dies are looked up again below instead of through the reception map.
    const unsigned n = (regs_[6] >> 8) & 3u;
    Socket& s = sockets_[n];
    std::uint16_t w = cfg_.floating;
    if (engineRunning()) violate(static_cast<int>(Rule::RegPathWhileEngine), addr::kSinglePort,
                                 "register-path NAND cycle while the engine runs");
    if (s.device && powered_ && access_) {
        bool any = false;
        std::uint16_t acc = 0xFFFF;
        for (unsigned d = 0; d < s.device->dies(); ++d) {
            const std::uint32_t pin = s.device->config().dies[d].cePin;
            const bool ceLow = cfg_.wiring == FpgaConfig::Wiring::PerDut ? !((regs_[4] >> n) & 1u)
                                                                          : (pin < kPins && !pinHigh_[pin]);
            if (!ceLow) continue;
            any = true;
            acc = static_cast<std::uint16_t>(acc & s.device->die(d).dataOut());
        }
        if (any) {
            // An 8-bit device reads here with 0xFF in the high byte, so 0xA9 becomes 0xFFA9,
            // whereas a gang read uses the device's configured high byte.
            w = dev_.dataWidth == 8 ? static_cast<std::uint16_t>((acc & 0xFF) | 0xFF00) : acc;
            env_.clock->advanceNs(cycleNs_ - env_.timing->accessNs);
        }
    } else if (s.device) {
        violate(static_cast<int>(Rule::UnpoweredCycle), addr::kSinglePort, "single-port read of an unpowered or disconnected socket",
                static_cast<int>(n));
    }
    if (cfg_.singleReadUpdatesDutData) regs_[13 + n] = w;
    return w;
}

// ---------------------------------------------------------------------------------------------
// Register file

std::uint32_t Fpga::stuck(unsigned i, std::uint32_t v) const {
    // Faults alter the value on its way out, and the stored register keeps what was written.
    // Entries apply in list order, so a later one wins on shared bits: 0x12 with mask 0x10 stuck
    // at zero reads 0x02.
    for (const auto& r : faults_.regStuck)
        if (r.index == i) v = r.one ? (v | r.mask) : (v & ~r.mask);
    return v;
}

std::uint32_t Fpga::reg(unsigned index) const {
    if (index == kCmpDataIdx) return cmpData_;
    if (index == kCmpMaskIdx) return cmpMask_;
    return index < kRegs ? regs_[index] : 0;
}

// Skips the width and read-only rules of writeIndex(), so registers 12 to 16 can be set from here.
// The map is marked dirty for any index, which costs at most one extra rebuild.
void Fpga::setReg(unsigned index, std::uint32_t v) {
    if (index == kCmpDataIdx) cmpData_ = static_cast<std::uint16_t>(v);
    else if (index == kCmpMaskIdx) cmpMask_ = static_cast<std::uint16_t>(v);
    else if (index < kRegs) regs_[index] = v;
    rxDirty_ = true;
}

std::uint32_t Fpga::readIndex(unsigned i, unsigned bytes, std::uint32_t a) {
    const unsigned w = indexWidth(i);
    if (w == 0 || (bytes != w && !(i == 21 && bytes == 2))) {
        unmapped(a, bytes, false);
        return 0;
    }
    std::uint32_t v = regs_[i];
    if (i == 21 && bytes == 2) v &= 0xFFFF;
    return faults_.regStuck.empty() ? v : stuck(i, v);
}

void Fpga::writeIndex(unsigned i, unsigned bytes, std::uint32_t v, std::uint32_t a) {
    const unsigned w = indexWidth(i);
    if (w == 0 || (bytes != w && !(i == 21 && bytes == 2))) {
        unmapped(a, bytes, true);
        return;
    }
    // The version register and the four latched data words reject bus writes with a message of
    // their own and keep their value.
    if (i == 12 || (i >= 13 && i <= 16)) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "write 0x%X to read-only register %u", v, i);
        violate(static_cast<int>(Rule::Unmapped), a, buf);
        return;
    }
    // A 2-byte write to index 21 replaces the low half only: 0xAAAA1111 written with 0x2222
    // becomes 0xAAAA2222.
    if (i == 21 && bytes == 2) v = (regs_[21] & 0xFFFF0000u) | (v & 0xFFFF);
    else if (w == 2) v &= 0xFFFF;
    regs_[i] = v;
    if (i == 4 || i == 5 || i == 6) rxDirty_ = true;
}

std::uint32_t Fpga::read(std::uint32_t a, unsigned bytes) {
    if ((a >> 16) == 0xFA40) {
        const std::uint32_t off = a & 0xFFFF;
        // Indexed registers start at offset 0x100 with four bytes each, so 0x118 is index 6. A
        // misaligned offset in this range falls through to the switch below and ends as unmapped.
        if (off >= 0x100 && off < 0x100 + 4 * kRegs && (off & 3) == 0) return readIndex((off - 0x100) / 4, bytes, a);
        if (bytes != 2) {
            unmapped(a, bytes, false);
            return 0;
        }
        switch (off) {
        // Reading a data port is a real NAND cycle: it moves the dies' output, latches registers
        // and takes time, so an extra read is not harmless.
        case 0x40: return gangRead();
        case 0x44: return singleRead();
        case 0x48: return faults_.regStuck.empty() ? cmpData_ : stuck(kCmpDataIdx, cmpData_) & 0xFFFF;
        case 0x4C: return faults_.regStuck.empty() ? cmpMask_ : stuck(kCmpMaskIdx, cmpMask_) & 0xFFFF;
        case 0x0C: return scope_;
        default: unmapped(a, bytes, false); return 0;
        }
    }
    return readNandPage(a - addr::kNandPage, bytes, a);
}

void Fpga::write(std::uint32_t a, unsigned bytes, std::uint32_t v) {
    if ((a >> 16) == 0xFA40) {
        const std::uint32_t off = a & 0xFFFF;
        if (off >= 0x100 && off < 0x100 + 4 * kRegs && (off & 3) == 0) {
            writeIndex((off - 0x100) / 4, bytes, v, a);
            return;
        }
        if (bytes != 2) {
            unmapped(a, bytes, true);
            return;
        }
        switch (off) {
        case 0x40: gangWrite(static_cast<std::uint16_t>(v)); return;
        case 0x48: cmpData_ = static_cast<std::uint16_t>(v); return;
        case 0x4C: cmpMask_ = static_cast<std::uint16_t>(v); return;
        case 0x0C:
            scope_ = static_cast<std::uint16_t>(v);
            if (env_.trace) env_.trace->note(env_.clock->ns(), -1, -1, "scope register " + std::to_string(v));
            return;
        case 0x44:
            violate(static_cast<int>(Rule::Unmapped), a, "write to the single-socket read port");
            return;
        default: unmapped(a, bytes, true); return;
        }
    }
    writeNandPage(a - addr::kNandPage, bytes, v, a);
}

// ---------------------------------------------------------------------------------------------
// NAND register page: NAND_CTRL, engine registers, Hyper-Feed registers, windows

std::uint8_t* Fpga::window(std::uint32_t a, std::size_t bytes, bool write, std::uint32_t* winBase) {
    std::vector<std::uint8_t>* mem = nullptr;
    std::uint32_t base = 0;
    bool writable = true;
    // The slot number picks the buffer: offset 0x10000 is slot 8. The page RAM covers three slots
    // and appears a second time as a read-only view of the same storage.
    switch ((a - addr::kNandPage) >> 13) {  // 8 KB slots of the NAND register page
    case 8: mem = &bram1_; base = addr::kBram1; break;
    case 9: mem = &sets_; base = addr::kAddrSets; break;
    case 10: mem = &bram2_; base = addr::kBram2; break;
    case 11: mem = &records_; base = addr::kRecords; writable = false; break;
    case 12: case 13: case 14: mem = &pageRam_; base = addr::kPageRam; break;
    case 18: case 19: case 20: mem = &pageRam_; base = addr::kPageRamRead; writable = false; break;
    default: return nullptr;
    }
    // The whole access must fit in the buffer; one that starts inside and runs past the end gets
    // no pointer.
    if (mem->empty() || a < base || a + bytes > base + mem->size()) return nullptr;
    if (write && !writable) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "write to the read-only window at 0x%08X", a);
        violate(static_cast<int>(Rule::Unmapped), a, buf);
        *winBase = base;
        return nullptr;
    }
    *winBase = base;
    return mem->data() + (a - base);
}

void Fpga::bramStuckApply(std::uint32_t winBase, std::uint32_t off, std::uint8_t* p, std::size_t n) {
    // Both views of the page RAM map to one window offset, so a single fault entry shows through
    // either address.
    const std::uint32_t winOff = winBase == addr::kPageRamRead ? 0x18000u : winBase - addr::kNandPage;
    for (const auto& r : faults_.bramStuck) {
        if (r.window != winOff) continue;
        const std::uint64_t at = static_cast<std::uint64_t>(r.word) * 4u;
        // A fault applies only if its whole 32-bit word lies in the range read. Word 5 starts at
        // byte 20, so a read of 8 bytes at offset 16 includes it and changes the copy at p + 4.
        if (at < off || at + 4 > off + n) continue;
        std::uint32_t w;
        std::memcpy(&w, p + (at - off), 4);
        w = r.one ? (w | r.mask) : (w & ~r.mask);
        std::memcpy(p + (at - off), &w, 4);
    }
}


std::uint32_t Fpga::readNandPage(std::uint32_t off, unsigned bytes, std::uint32_t a) {
    // Offset 0 is another address for register 4, with the same storage and the same stuck-bit
    // faults as index 4.
    if (off == 0) {
        if (bytes != 4) {
            unmapped(a, bytes, false);
            return 0;
        }
        return faults_.regStuck.empty() ? regs_[4] : stuck(4, regs_[4]);
    }
    if (cfg_.hasEngine() && off >= 0x80 && off <= 0xB0 && (off & 3) == 0 && off != 0x9C) {
        if (bytes != 4) {
            unmapped(a, bytes, false);
            return 0;
        }
        // A finished operation is noticed here, when software looks, as no event fires at its end
        // time. This also lets the data-port fast paths resume.
        if (smRunning_ && env_.clock->ns() >= smEndNs_) smRunning_ = false;
        std::uint32_t v = 0;
        switch (off) {
        case 0x80: v = (smCmd_ & 0x30000u) | smStatus(); break;
        case 0x84: v = smControl_; break;
        case 0x88: v = smLength_; break;
        case 0x8C: v = faults_.engineQOverflow ? (smCompQ_ | 0x100u) : smCompQ_; break;
        case 0x90: case 0x94: case 0x98: v = smMask_[(off - 0x90) / 4]; break;
        case 0xA0: v = smRouting_; break;
        case 0xA4: v = smBitErr_; break;
        case 0xA8: v = smExt_; break;
        case 0xAC: v = smBusyWait_; break;
        case 0xB0: v = smRamStart_; break;
        default: break;
        }
        return faults_.regStuck.empty() ? v : stuck(FaultPlan::kPageReg + off, v);
    }
    if (cfg_.hasEngine() && a >= addr::kHfFirst && a <= addr::kHfMsAddr && (a & 3) == 0) {
        if (bytes != 4) {
            unmapped(a, bytes, false);
            return 0;
        }
        const std::uint64_t now = env_.clock->ns();
        const bool loading = faults_.hfLoadStuck || now < hfBusyUntil_;
        std::uint32_t v;
        if (a == addr::kHfMsCtrl) {
            // Bits 10-13 are replaced on reading: bit 10 shows whether a load is in progress, and
            // bits 11-13 come from the error state. The other bits return as stored.
            v = (hfCtrl_ & ~0x3C00u) | (loading ? 0x400u : 0u) | (hfErr_ & 0x3800u);
        } else if (a == addr::kHfMsAddr) {
            ++hfAddrReads_;
            v = hfMsAddr_;
            // Reads are counted from 1, and the chosen one alone returns with bit 3 flipped. A
            // setting of 0 turns the fault off, and the stored address is not changed.
            if (faults_.hfAddrBadReadAt && hfAddrReads_ == faults_.hfAddrBadReadAt) v ^= 0x8u;
        } else {
            v = hfRegs_[(a - addr::kHfFirst) / 4];
        }
        return faults_.regStuck.empty() ? v : stuck(FaultPlan::kPageReg + off, v);
    }
    std::uint32_t base = 0;
    std::uint8_t* p = window(a, bytes, false, &base);
    if (!p) {
        unmapped(a, bytes, false);
        return 0;
    }
    std::uint32_t v = 0;
    if (bytes == 4) {
        std::memcpy(&v, p, 4);
        if (!faults_.bramStuck.empty()) {
            // The stuck bits are applied to the local value, so the buffer keeps the data as
            // written.
            bramStuckApply(base, a - base, reinterpret_cast<std::uint8_t*>(&v), 4);
        }
    } else if (bytes == 2) {
        std::uint16_t h;
        std::memcpy(&h, p, 2);
        v = h;
    } else {
        v = *p;
    }
    return v;
}

void Fpga::writeNandPage(std::uint32_t off, unsigned bytes, std::uint32_t v, std::uint32_t a) {
    if (off == 0) {
        if (bytes != 4) {
            unmapped(a, bytes, true);
            return;
        }
        if (cfg_.wiring == FpgaConfig::Wiring::PerDut && ((regs_[4] ^ v) & 0xFu) && env_.trace && env_.trace->cyclesOn())
            env_.trace->cycle(env_.clock->ns(), TraceKind::Ce, -1, -1, v & 0xFu);
        // Only the CE bits affect the reception map. Changes of the CLE and ALE bits, the frequent
        // case, need no rebuild because cycleKind() reads register 4 directly.
        if ((regs_[4] ^ v) & 0xFu) rxDirty_ = true;
        regs_[4] = v;
        return;
    }
    if (cfg_.hasEngine() && off >= 0x80 && off <= 0xB0 && (off & 3) == 0 && off != 0x9C) {
        if (bytes != 4) {
            unmapped(a, bytes, true);
            return;
        }
        switch (off) {
        case 0x80: smWriteCmd(v); return;
        case 0x84: smControl_ = v; return;
        case 0x88: smLength_ = v; return;
        case 0x90: case 0x94: case 0x98: smMask_[(off - 0x90) / 4] = v; return;
        case 0xA0: smRouting_ = v; return;
        case 0xA8: smExt_ = v; return;
        case 0xAC: smBusyWait_ = v; return;
        case 0xB0: smRamStart_ = v; return;
        // Offsets 0x8C and 0xA4 arrive here: they can be read but not written.
        default: {
            char buf[80];
            std::snprintf(buf, sizeof buf, "write 0x%X to the read-only engine register +0x%X", v, off);
            violate(static_cast<int>(Rule::Unmapped), a, buf);
            return;
        }
        }
    }
    if (cfg_.hasEngine() && a >= addr::kHfFirst && a <= addr::kHfMsAddr && (a & 3) == 0) {
        if (bytes != 4) {
            unmapped(a, bytes, true);
            return;
        }
        if (a == addr::kHfMsCtrl) hfWriteCtrl(v);
        else if (a == addr::kHfMsAddr) hfMsAddr_ = v;
        else hfRegs_[(a - addr::kHfFirst) / 4] = v;
        return;
    }
    std::uint32_t base = 0;
    std::uint8_t* p = window(a, bytes, true, &base);
    if (!p) {
        if (base == 0) unmapped(a, bytes, true);
        return;
    }
    if (base == addr::kPageRam) msIntact_ = false;  // the preload is no longer what the stream holds
    if (bytes == 4) std::memcpy(p, &v, 4);
    else if (bytes == 2) {
        const std::uint16_t h = static_cast<std::uint16_t>(v);
        std::memcpy(p, &h, 2);
    } else {
        *p = static_cast<std::uint8_t>(v);
    }
}

void Fpga::readBlock(std::uint32_t a, void* dst, std::size_t bytes) {
    std::uint32_t base = 0;
    // The address test comes first because window() works on the difference from the page base and
    // expects an address within that page. Ports and registers get no pointer and go through
    // read() word by word, with their usual side effects and checks.
    std::uint8_t* p = (a >> 20) == 0xFA8 ? window(a, bytes, false, &base) : nullptr;
    if (!p) {
        std::uint8_t* d = static_cast<std::uint8_t*>(dst);
        for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
            const std::uint32_t w = read(a + static_cast<std::uint32_t>(i), 4);
            std::memcpy(d + i, &w, 4);
        }
        return;
    }
    std::memcpy(dst, p, bytes);
    // Faults are applied to the destination after the copy, so the block read matches 4-byte reads
    // while the buffer stays unchanged.
    if (!faults_.bramStuck.empty()) bramStuckApply(base, a - base, static_cast<std::uint8_t*>(dst), bytes);
}

void Fpga::writeBlock(std::uint32_t a, const void* src, std::size_t bytes) {
    std::uint32_t base = 0;
    // Plain memory windows are filled with one copy. Register addresses get no pointer and go
    // through write() in ascending order, so a block that covers a command register triggers it at
    // its place in the sequence.
    std::uint8_t* p = (a >> 20) == 0xFA8 ? window(a, bytes, true, &base) : nullptr;
    if (!p) {
        const std::uint8_t* s = static_cast<const std::uint8_t*>(src);
        for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
            std::uint32_t w;
            std::memcpy(&w, s + i, 4);
            write(a + static_cast<std::uint32_t>(i), 4, w);
        }
        return;
    }
    if (base == addr::kPageRam) msIntact_ = false;
    std::memcpy(p, src, bytes);
}

}  // namespace sim
