// State-machine engine and Hyper-Feed engine. An engine operation is carried out on the dies
// when its start bit is written, with the dies' cycles stamped at the times the engine would
// make them; the status shows busy until the virtual clock reaches the modelled end.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sim/checker.h"
#include "platform/sim/fpga.h"
#include "platform/sim/trace.h"

namespace sim {

namespace {
constexpr std::uint32_t kRing = addr::kPageRamBytes;

unsigned bitsSet(std::uint32_t v) {
    unsigned n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}
}  // namespace

// The running flag is dropped lazily, once the clock has reached smEndNs_, so a start at exactly
// that time is accepted. Bits 16 and 17 are kept in smCmd_; the start bits 8 to 10 act once and
// are not stored.
void Fpga::smWriteCmd(std::uint32_t v) {
    const std::uint64_t now = env_.clock->ns();
    if (smRunning_ && now >= smEndNs_) smRunning_ = false;
    smCmd_ = v & 0x30000u;
    if (v & 0x10000u) {  // engine reset (level)
        // Only the timing and the results are dropped; the dies already received their cycles when
        // the operation started.
        smRunning_ = false;
        smStatusAfter_ = 0;
        if (!faults_.engineResultsSticky) {
            smCompQ_ = 0;
            smBitErr_ = 0;
        }
        if (v & 0x700u) violate(static_cast<int>(Rule::EngineStart), addr::kSmCmd, "engine start while in reset");
        return;
    }
    if (!(v & 0x700u)) return;
    if (smRunning_) {
        violate(static_cast<int>(Rule::EngineStart), addr::kSmCmd, "engine start while busy");
        return;
    }
    // The lowest start bit wins when several are set: 0x300 starts kind 8, the program. Kinds 9
    // and 10 both take the read path.
    smStart((v & 0x100u) ? 8 : (v & 0x200u) ? 9 : 10);
}

// Runs the whole operation at once: checks the setup, gathers data words and address cycles,
// drives each selected die on its own time line, then publishes the results with an end time. An
// early return leaves smRunning_ false and the previous results in place.
void Fpga::smStart(unsigned kind) {
    const std::uint64_t now = env_.clock->ns();
    const unsigned wcode = (smControl_ >> 8) & 7u;
    if (wcode != 3 && wcode != 4) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "engine start with width bits 0x%X in SM_CONTROL", smControl_ & 0x700u);
        violate(static_cast<int>(Rule::EngineStart), addr::kSmCmd, buf);
        return;
    }
    const unsigned wb = wcode == 3 ? 1u : 2u;
    if (wb * 8 != dev_.dataWidth)
        violate(static_cast<int>(Rule::EngineStart), addr::kSmCmd, "engine width differs from the device bus width");
    const unsigned nAddr = smControl_ & 7u;
    if (nAddr == 0 || nAddr > 5) {
        violate(static_cast<int>(Rule::EngineStart), addr::kSmCmd, "engine address-cycle count not 1..5");
        return;
    }
    std::size_t len = smLength_ & 0xFFFFu;
    // Bit 29 picks the second set: address words from index 8 on and, without Hyper-Feed, also the
    // second page buffer or an offset inside the first.
    const bool second = (smLength_ & (1u << 29)) != 0;

    // Data buffer.
    smWords_.resize(len);
    if (cfg_.isHyperFeed()) {
        const std::uint32_t start = (smRamStart_ * wb) % kRing;
        std::uint32_t o = start;
        for (std::size_t i = 0; i < len;) {  // up to the end of the ring, then on from its start
            // The smaller of the words left and those before the ring's end. 2048 one-byte words
            // starting 512 bytes before the end are copied as 512, then 1536 from offset 0.
            const std::size_t run = std::min<std::size_t>(len - i, (kRing - o) / wb);
            if (wb == 1)
                for (std::size_t k = 0; k < run; ++k) smWords_[i + k] = pageRam_[o + k];
            else
                std::memcpy(&smWords_[i], &pageRam_[o], 2 * run);
            i += run;
            o += static_cast<std::uint32_t>(run * wb);
            if (o >= kRing) o -= kRing;
        }
        // Remembered so that hfLoad can tell whether it overwrites this operation's source while
        // it runs; the other branch sets length zero, which turns that test off.
        smRamLo_ = start;
        smRamLen_ = static_cast<std::uint32_t>(std::min<std::size_t>(len * wb, kRing));
    } else {
        std::vector<std::uint8_t>* mem = &bram1_;
        std::size_t off = 0;
        if (second) {
            if (cfg_.hasSecondBuffer()) mem = &bram2_;
            else off = ((smLength_ >> 16) & 0x1FFFu) * wb;
        }
        if (mem->empty() || off + len * wb > mem->size()) {
            violate(static_cast<int>(Rule::EngineStart), addr::kSmCmd, "engine transfer beyond its page buffer");
            len = mem->size() > off ? (mem->size() - off) / wb : 0;
            smWords_.resize(len);
        }
        const std::uint8_t* src = mem->data() + off;
        if (wb == 1)
            for (std::size_t i = 0; i < len; ++i) smWords_[i] = src[i];
        else if (len)
            std::memcpy(smWords_.data(), src, len * 2);
        smRamLen_ = 0;
    }

    // Address cycles: word k carries cycle k, DUT s in bits 8s..8s+7.
    std::uint32_t setWords[5] = {};
    for (unsigned k = 0; k < nAddr; ++k) std::memcpy(&setWords[k], &sets_[4u * ((second ? 8u : 0u) + k)], 4);

    if (rxDirty_) refreshRx();
    Rx& r = *rx_;
    const std::uint8_t targets = r.recv;
    if (targets != r.active || targets == 0)
        violate(static_cast<int>(Rule::EngineNoDut), addr::kSmCmd, "engine started with an active DUT not selected");
    if (smMask_[0] == 0) violate(static_cast<int>(Rule::EngineNoDut), addr::kSmCmd, "engine started with data mask 0");
    if (engineRunning() == false && (r.dead))
        cycleChecks(kind != 8);

    const bool program = kind == 8;
    const std::uint64_t cyc = program ? std::max<std::uint32_t>(dev_.timing.tWC_ns, 1) : std::max<std::uint32_t>(dev_.timing.tRC_ns, 1);
    const std::uint64_t limit = static_cast<std::uint64_t>(env_.timing->engineDutTimeoutUs) * 1000u;
    // smBusyWait_ counts 48ths of a microsecond: 48 gives 1000 ns, added before the ready check.
    const std::uint64_t delay = static_cast<std::uint64_t>(smBusyWait_) * 1000u / 48u;
    // Bits set in cmpMask_ are left out of the compare, as are those absent from smMask_[0]; on a
    // one-byte bus the upper byte never counts.
    const std::uint32_t cmpMask = smMask_[0] & static_cast<std::uint16_t>(~cmpMask_) & (wb == 1 ? 0xFFu : 0xFFFFu);
    std::uint64_t end = now + cyc;
    std::uint8_t timeouts = 0, differ = 0;
    std::uint32_t counts[4] = {};
    const bool records = cfg_.hasRecords() && !program;
    bool errs = false;  // smErrs_ holds this operation's counts (from its first difference on)
    smOut_.resize(len);

    for (unsigned s = 0; s < 4; ++s) {
        if (!((targets >> s) & 1u)) continue;
        for (unsigned d = 0; d < r.count[s]; ++d) {
            NandDie& die = *r.dies[s][d];
            // Every die starts at the same time, so the operation lasts as long as its slowest
            // die, not the sum of them.
            std::uint64_t t = now;
            // Moves t to the moment the die is ready. If the die stays busy more than limit past
            // from, the DUT's timeout bit is set, the end is pushed out to that limit, and the
            // caller skips the rest of this die while the others go on.
            auto waitReady = [&](std::uint64_t from) -> bool {
                if (die.busyForever() || die.busyUntilNs() > from + limit) {
                    timeouts = static_cast<std::uint8_t>(timeouts | (1u << s));
                    end = std::max(end, from + limit);
                    return false;
                }
                t = std::max(from, die.busyUntilNs());
                return true;
            };
            if (!waitReady(t)) continue;
            die.commandAt(program ? 0x80 : 0x00, t);
            t += cyc;
            for (unsigned k = 0; k < nAddr; ++k) {
                die.addressAt(static_cast<std::uint8_t>(setWords[k] >> (8 * s)), t);
                t += cyc;
            }
            if (program) {
                die.dataInAt(smWords_.data(), len, t);
                t += len * cyc;
                die.commandAt(0x10, t);
                t += cyc;
                if (!waitReady(t + delay)) continue;
                // With foldProgramFail a failed program sets the same bit as a timeout, so the
                // status alone can't tell the two apart.
                if (cfg_.foldProgramFail && die.lastOpFailed()) timeouts = static_cast<std::uint8_t>(timeouts | (1u << s));
            } else {
                if (smControl_ & 0x10u) {
                    die.commandAt(0x30, t);
                    t += cyc;
                }
                if (!waitReady(t + delay)) continue;
                die.dataOutBurstAt(smOut_.data(), len, t);
                die.endOutput();
                t += len * cyc;
                // Equal pages first: the word walk only when some word differs.
                std::uint32_t any = 0;
                for (std::size_t i = 0; i < len; ++i) any |= static_cast<std::uint32_t>(smOut_[i] ^ smWords_[i]);
                if (records && (any & cmpMask) != 0 && !errs) {
                    // Cleared only at the first difference, so a matching read skips the work.
                    // errs then tells the record loop that smErrs_ belongs to this operation and
                    // not to an earlier one.
                    smErrs_.assign(len, 0);
                    errs = true;
                }
                for (std::size_t i = 0; (any & cmpMask) != 0 && i < len; ++i) {
                    const std::uint32_t x = (smOut_[i] ^ smWords_[i]) & cmpMask;
                    if (!x) continue;
                    const unsigned b = bitsSet(x);
                    counts[s] += b;
                    differ = static_cast<std::uint8_t>(differ | (1u << s));
                    if (records) {
                        const std::uint32_t cur = (smErrs_[i] >> (4 * s)) & 0xFu;
                        // Each DUT has four bits per word, added up over its dies and held at 15
                        // so that a carry can't spill into the next DUT.
                        const std::uint32_t nv = std::min<std::uint32_t>(cur + b, 15);
                        smErrs_[i] = (smErrs_[i] & ~(0xFu << (4 * s))) | (nv << (4 * s));
                    }
                }
            }
            end = std::max(end, t);
        }
    }

    smRunning_ = true;
    smEndNs_ = end;
    smStatusAfter_ = static_cast<std::uint8_t>(timeouts << 4);
    smCompQ_ = differ;
    smBitErr_ = 0;
    for (unsigned s = 0; s < 4; ++s) {
        // Each count is capped to its field. DUT 2 with 20 wrong bits gives 0x00140000 with
        // records and 0x00000F00 without them.
        if (cfg_.hasRecords()) smBitErr_ |= std::min<std::uint32_t>(counts[s], 0xFF) << (8 * s);
        else smBitErr_ |= std::min<std::uint32_t>(counts[s], 0xF) << (4 * s);
    }
    if (records) {
        unsigned n = 0;
        for (std::size_t i = 0; errs && i < len && n < 255; ++i)
            if (smErrs_[i]) {
                // Word 5 with three wrong bits on DUT 1 alone becomes 0x00050030.
                const std::uint32_t rec = (static_cast<std::uint32_t>(i) << 16) | (smErrs_[i] & 0xFFFFu);
                std::memcpy(&records_[4u * n++], &rec, 4);
            }
        for (; n < 255; ++n) std::memset(&records_[4u * n], 0, 4);
    }
}

// ---------------------------------------------------------------------------------------------
// Hyper-Feed

void Fpga::hfWriteCtrl(std::uint32_t v) {
    const std::uint64_t now = env_.clock->ns();
    hfCtrl_ = v & ~(0x3C00u | (1u << 17));
    if (!(v & (1u << 17))) return;
    if (!cfg_.isHyperFeed()) {
        violate(static_cast<int>(Rule::EngineStart), addr::kHfMsCtrl, "mass-storage load on an FPGA without Hyper-Feed");
        return;
    }
    if (now < hfBusyUntil_ || faults_.hfLoadStuck) {
        violate(static_cast<int>(Rule::EngineStart), addr::kHfMsCtrl, "mass-storage load started while one runs");
        return;
    }
    // A field of 0 loads one unit; 15 loads 16 units, which is 8192 bytes.
    hfLoad(((v >> 24) & 0x3Fu) + 1);
}

// Copies the data at once and models only the duration, through hfBusyUntil_. Repeated loads
// continue by themselves, because both the stream position and the page RAM address move on.
void Fpga::hfLoad(unsigned units) {
    const std::uint64_t now = env_.clock->ns();
    const std::size_t bytes = units * 512u;
    std::vector<std::uint8_t>& data = hfBuf_;
    data.assign(bytes, 0xFF);
    const std::size_t got = stream_ ? stream_->read(msNext_, data.data(), bytes) : 0;
    if (got < bytes)
        violate(static_cast<int>(Rule::EngineStart), addr::kHfMsCtrl, "mass-storage load beyond the end of the image");
    hfErr_ = 0;
    // The register holds twice the byte offset. Reducing by two ring lengths keeps a position at
    // or past the ring's end visible, so the copy loop can wrap it or stop with bit 11.
    std::uint32_t dst = (hfMsAddr_ >> 1) % (2 * kRing);
    const bool wrap = (hfCtrl_ & (1u << 23)) != 0;
    // A running engine operation still reading the bytes this load overwrites.
    if (smRunning_ && now < smEndNs_ && smRamLen_) {
        for (std::size_t i = 0; i < bytes; i += 512) {
            const std::uint32_t o = static_cast<std::uint32_t>((dst + i) % kRing);
            // Overlap on a ring has two cases: the block starts inside the engine's range, or the
            // range starts inside the 512-byte block. With a range from 1024, a block at 768 hits
            // by the second test, since 1024 - 768 = 256.
            const bool hit = (o + kRing - smRamLo_) % kRing < smRamLen_ || (smRamLo_ + kRing - o) % kRing < 512u;
            if (hit) {
                violate(static_cast<int>(Rule::PageRamOverrun), addr::kHfMsCtrl,
                        "a load overwrote page RAM the engine still had to read");
                break;
            }
        }
    }
    for (std::size_t i = 0; i < bytes;) {  // up to the end of the ring, then from its start
        if (dst >= kRing) {
            if (!wrap) {
                hfErr_ |= 1u << 11;
                break;
            }
            dst -= kRing;
        }
        const std::size_t run = std::min<std::size_t>(bytes - i, kRing - dst);
        std::memcpy(&pageRam_[dst], &data[i], run);
        i += run;
        dst += static_cast<std::uint32_t>(run);
    }
    // A load ending exactly at the ring's end leaves the loop before wrapping. With wrap the next
    // load starts at 0; without it the address stays at the end and the next load stops at once
    // with bit 11.
    if (wrap && dst >= kRing) dst -= kRing;
    hfMsAddr_ = dst * 2u;
    msNext_ += bytes;
    msIntact_ = false;
    msUnitsLoaded_ += units;
    hfBusyUntil_ = now + bytes * env_.timing->streamByteNs;
    hfErr_ |= faults_.hfErrorBits & 0x3800u;
}

// Fills the 8192-byte area chosen by bit 14 of hfCtrl_ and sets the next load to follow on from
// it. msIntact_ then holds until a load or a position report clears it.
void Fpga::hfPreload(std::uint64_t pos) {
    msPreload_ = pos;
    msNext_ = pos + 8192;
    msIntact_ = true;
    msUnitsLoaded_ = 0;
    if (pageRam_.empty()) return;
    const std::uint32_t at = ((hfCtrl_ >> 14) & 1u) * 8192u;
    std::memset(&pageRam_[at], 0xFF, 8192);
    if (stream_) stream_->read(pos, &pageRam_[at], 8192);
}

void Fpga::attachStream(MassStream* s) {
    stream_ = s;
    if (s) hfPreload(0);
}

bool Fpga::massStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b, std::uint64_t* c) {
    switch (cmd) {
    case 1:
        if (a) *a = faults_.hfStateBad ? 0 : 1;
        // All ones means that the preload is no longer intact, so no position can be given.
        if (b) *b = msIntact_ ? msPreload_ : ~std::uint64_t{0};
        if (c) *c = 0;
        return true;
    case 3:
        if (faults_.hfSeekFails || !stream_ || !b) return false;
        hfPreload(*b);
        return true;
    case 2:
        if (env_.trace) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "mass-storage report: position %llu",
                          static_cast<unsigned long long>(b ? *b : 0));
            env_.trace->note(env_.clock->ns(), -1, -1, buf);
        }
        msIntact_ = false;
        return true;
    default:
        return false;
    }
}

}  // namespace sim
