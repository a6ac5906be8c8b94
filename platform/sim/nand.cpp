// NAND die model: command / address / data state machine over a sparse cell array.
#include "platform/sim/nand.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/sim/checker.h"
#include "platform/sim/faults.h"
#include "platform/sim/trace.h"

namespace sim {

// ---------------------------------------------------------------------------------------------
// Device configuration

unsigned DeviceConfig::fullAddrCycles() const {
    switch (aleStyle) {
    case 0: return 3;
    case 1: case 2: case 4: return 4;
    case 3: case 5: case 6: case 7: return 5;
    default: return 0;
    }
}

unsigned DeviceConfig::rowAddrCycles() const {
    // Row cycles alone, as the erase command takes them. fullAddrCycles() minus this leaves one
    // column cycle for styles 0 and 1 and two for styles 2 to 7.
    switch (aleStyle) {
    case 0: case 2: case 4: return 2;
    case 1: case 3: case 5: case 6: case 7: return 3;
    default: return 0;
    }
}

std::uint32_t DeviceConfig::markColumn() const {
    // Bit 15 of bbmarkPos says that the low 15 bits are a word offset into the spare area: 0x8003
    // with mainWords 2048 gives column 2051. Without that bit the bus width decides, plus
    // markByteOnWordBus on a word bus.
    if (bbmarkPos & 0x8000u) return mainWords + (bbmarkPos & 0x7FFFu);
    if (dataWidth == 8) return mainWords + 5;
    return mainWords + (markByteOnWordBus ? 2 : 0);
}

std::vector<std::uint32_t> DeviceConfig::markPages() const {
    // With none of the four flag bits set the mark sits in pages 0 and 1. Otherwise each set bit
    // adds its page: bits 6 and 4 with 64 pages per block give {0, 63}.
    const std::uint32_t bits = layoutFlags & ((1u << 4) | (1u << 5) | (1u << 6) | (1u << 13));
    if (bits == 0) return {0, 1};
    std::vector<std::uint32_t> p;
    if (layoutFlags & (1u << 6)) p.push_back(0);
    if (layoutFlags & (1u << 13)) p.push_back(1);
    if (layoutFlags & (1u << 5)) p.push_back(pagesPerBlock - 2);
    if (layoutFlags & (1u << 4)) p.push_back(pagesPerBlock - 1);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Page pool: each page is preceded by a header holding its reference count. Pages come from
// chunks of many slots; a free slot is kept on a list for the next page.

namespace {
// refs counts every holder of the page, the recent list included. next has meaning only while the
// slot is free.
struct alignas(16) PageHdr {
    std::uint64_t refs;
    std::uint8_t* next;  // the next free page, while free
};
static_assert(sizeof(PageHdr) == 16, "page data stays 16-byte aligned");
PageHdr* hdr(const std::uint8_t* p) {
    return reinterpret_cast<PageHdr*>(const_cast<std::uint8_t*>(p)) - 1;
}
constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

bool allOnes(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w != ~std::uint64_t{0}) return false;
    }
    for (; i < n; ++i)
        if (p[i] != 0xFF) return false;
    return true;
}

// dst may be the same buffer as a or b, since each chunk is read in full before it is written.
// confirmProgram() relies on that for OTP rows.
void andInto(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x &= y;
        std::memcpy(dst + i, &x, 8);
    }
    for (; i < n; ++i) dst[i] = static_cast<std::uint8_t>(a[i] & b[i]);
}
}  // namespace

// Each slot is a 16-byte header plus the page rounded up to 16 bytes. A 2112-byte page takes 2128
// bytes, so a chunk of 262144 bytes holds 123 slots; very large pages still get 8 per chunk.
PagePool::PagePool(std::uint32_t pageBytes)
    : bytes_(pageBytes), slotBytes_(sizeof(PageHdr) + (std::size_t{pageBytes} + 15u) / 16u * 16u) {
    slotsPerChunk_ = std::max<std::size_t>(8, kChunkBytes / slotBytes_);
    chunkFree_ = slotsPerChunk_;
}

PagePool::~PagePool() {
    for (auto& r : recent_)
        if (r) release(r);
}

std::uint8_t* PagePool::slot() {
    if (std::uint8_t* p = free_) {
        free_ = hdr(p)->next;
        return p;
    }
    if (chunkFree_ == slotsPerChunk_) {
        chunks_.emplace_back(new std::uint8_t[slotsPerChunk_ * slotBytes_]);
        chunkFree_ = 0;
    }
    PageHdr* h = reinterpret_cast<PageHdr*>(chunks_.back().get() + chunkFree_++ * slotBytes_);
    return reinterpret_cast<std::uint8_t*>(h + 1);
}

// Returns a page with the same bytes as data and gives the caller one reference, to be ended with
// unref(). Only recently added pages are searched, so equal pages further back are stored again.
// The result may be shared and must not be written to.
const std::uint8_t* PagePool::intern(const std::uint8_t* data) {
    for (const std::uint8_t* r : recent_)
        if (r && std::memcmp(r, data, bytes_) == 0) {
            ref(r);
            return r;
        }
    std::uint8_t* p = slot();
    hdr(p)->refs = 2;  // the caller's and the recent list's
    std::memcpy(p, data, bytes_);
    ++live_;
    // The recent list is a ring: the new page replaces the entry at recentNext_, whose reference
    // ends here. That entry may already be null, since unref() clears it.
    const std::uint8_t*& slot = recent_[recentNext_];
    recentNext_ = (recentNext_ + 1) % kRecent;
    if (slot) release(slot);
    slot = p;
    return p;
}

void PagePool::ref(const std::uint8_t* page) { ++hdr(page)->refs; }

// Ends a caller's reference. With refs at 2 and the page on the recent list, the caller is the
// last real user, so the list's reference goes too: 2 becomes 1 here and 0 in release(). If both
// references are callers', no entry matches and the page stays with 1.
void PagePool::unref(const std::uint8_t* page) {
    PageHdr* h = hdr(page);
    if (h->refs == 2) {  // the caller and possibly the recent list: do not keep it for the list alone
        for (auto& r : recent_)
            if (r == page) {
                r = nullptr;
                --h->refs;
                break;
            }
    }
    release(page);
}

// At zero the slot goes to the head of the free list and is the next one slot() hands out; the
// chunk itself is kept.
void PagePool::release(const std::uint8_t* page) {
    PageHdr* h = hdr(page);
    if (--h->refs == 0) {
        h->next = free_;
        free_ = const_cast<std::uint8_t*>(page);
        --live_;
    }
}

// ---------------------------------------------------------------------------------------------
// Die

struct NandDie::Block {
    // A null entry stands for a page of all ones, so erased pages cost no page memory.
    std::vector<const std::uint8_t*> pages;
    std::vector<bool> programmed;  // programmed since the last erase (even with all ones)
    // Number of entries in pages that are not null; storePage() and dropBlock() keep it in step
    // with the die's stored_.
    std::uint32_t stored = 0;
};

NandDie::NandDie(const DeviceConfig& cfg, unsigned socket, unsigned index, const DieEnv& env)
    : cfg_(cfg), socket_(socket), index_(index), env_(env) {
    wordBytes_ = cfg_.dataWidth / 8u;
    pageBytes_ = cfg_.pageBytes();
    ppb_ = cfg_.pagesPerBlock;
    pageWords_ = cfg_.pageWords();
    reg_.assign(pageBytes_, 0xFF);
    // Points into reg_, so reg_ may be refilled in place but not resized.
    regp_ = reg_.data();
    tmp_.assign(pageBytes_, 0xFF);
    blocks_.assign(cfg_.blocks, nullptr);
    erases_.assign(cfg_.blocks, 0);
    programs_.assign(cfg_.blocks, 0);
    // ~0u means that no page has been programmed since the last erase.
    lastPage_.assign(cfg_.blocks, ~0u);
    factoryBad_.assign(cfg_.blocks, false);
    faultBlock_.assign(cfg_.blocks, false);
}

// Returns its pages to the pool, so the pool must outlive every die that uses it.
NandDie::~NandDie() {
    for (std::uint32_t b = 0; b < blocks_.size(); ++b)
        if (blocks_[b]) {
            dropBlock(b, 0, ppb_);
            delete blocks_[b];
        }
}

namespace {

// Counts a hit on every rule that matches the operation; true when one fires (at every hit, or
// at its n-th), with the effect of the last that fired.
template <class Rule, class PageOf, class Effect>
bool FireRules(const std::vector<Rule>& rules, std::vector<std::uint32_t>& hits, unsigned socket,
               unsigned die, std::uint32_t block, PageOf pageOf, Effect& effect) {
    if (hits.size() < rules.size()) hits.resize(rules.size(), 0);
    bool fire = false;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (!rules[i].at.matches(socket, die, block, pageOf(rules[i]))) continue;
        ++hits[i];
        // nth 0 fires at each match; nth 3 fires at the third match and not at the fourth.
        if (rules[i].nth == 0 || hits[i] == rules[i].nth) {
            fire = true;
            effect = rules[i].effect;
        }
    }
    return fire;
}

}  // namespace

// Reports a broken rule if a checker is present and has that rule enabled; the die's own handling
// goes on either way. Block and page come from row_, the last full address latched, so for an
// early command they can name the previous operation's page.
void NandDie::violate(int rule, std::uint64_t t, const char* fmt, ...) const {
    if (!env_.checker || !env_.checker->enabled(static_cast<Rule>(rule))) return;
    Violation v;
    v.rule = static_cast<Rule>(rule);
    v.faultInduced = faultFired_;
    v.socket = static_cast<int>(socket_);
    v.die = static_cast<int>(index_);
    v.block = ppb_ ? row_ / ppb_ : 0;
    v.page = ppb_ ? row_ % ppb_ : 0;
    v.column = column_;
    v.ns = t;
    char buf[200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    v.what = buf;
    env_.checker->report(v);
}

// Starts in NeedReset, where a first command other than 0xFF is reported. Cells, OTP rows and wear
// counters are kept, as they belong to the array and not to the register.
void NandDie::powerOn() {
    if (state_ != DieState::Off) return;
    state_ = DieState::NeedReset;
    out_ = Out::None;
    otp_ = false;
    otpPos_ = 0;
    otpProgPending_ = false;
    fail_ = false;
    regLoaded_ = false;
    busyForever_ = false;
    busyUntil_ = 0;
    addrCount_ = addrNeed_ = 0;
    column_ = 0;
    std::memset(reg_.data(), 0xFF, reg_.size());
}

// Cells change when a command is confirmed and not when the busy time ends, so cutting power
// during busy leaves a program or erase as it was applied.
void NandDie::powerOff() {
    state_ = DieState::Off;
    out_ = Out::None;
    otp_ = false;
    busyForever_ = false;
    busyUntil_ = 0;
}

bool NandDie::writeProtected() const {
    return wp_ || (env_.faults && ((env_.faults->writeProtect >> socket_) & 1u));
}

// Bit 7 is set when writing is allowed, so a busy, unprotected die reads 0x80. The ready bit comes
// from the configuration.
std::uint8_t NandDie::statusAt(std::uint64_t t) const {
    std::uint8_t s = 0;
    if (!busyAt(t)) s = static_cast<std::uint8_t>(cfg_.readyBit() | (fail_ ? 0x01 : 0x00));  // FAIL valid once ready
    if (!writeProtected()) s = static_cast<std::uint8_t>(s | 0x80);
    return s;
}

// Sums the extra microseconds of every busy rule that fits the socket, die, block and operation. A
// rule with extraUs 0 means busy without end. The block is taken from row_, so row_ must be set
// before startBusy() is called.
std::uint64_t NandDie::extraBusy(Busy kind, bool* forever) const {
    *forever = false;
    if (!env_.faults) return 0;
    // Indexed by the Busy value, so the order must follow that enum.
    static const OpKind kKinds[] = {OpKind::Any, OpKind::Read, OpKind::Program, OpKind::Erase, OpKind::Reset};
    const OpKind k = kKinds[static_cast<unsigned>(kind)];
    std::uint64_t extra = 0;
    for (const auto& r : env_.faults->busy) {
        if ((r.at.socket >= 0 && r.at.socket != socket_) || (r.at.die >= 0 && r.at.die != index_)) continue;
        if (r.at.block >= 0 && ppb_ && r.at.block != row_ / ppb_) continue;
        if (r.op != OpKind::Any && r.op != k) continue;
        if (r.extraUs == 0) *forever = true;
        extra += r.extraUs;
    }
    return extra;
}

// Time t is in nanoseconds and the durations in microseconds: 25 us plus 100 extra at t = 0 ends
// at 125000. A new call replaces the old busy state, an endless one included.
void NandDie::startBusy(Busy kind, std::uint32_t us, std::uint64_t t) {
    bool forever = false;
    const std::uint64_t extra = extraBusy(kind, &forever);
    busyKind_ = kind;
    busyUntil_ = t + (static_cast<std::uint64_t>(us) + extra) * 1000u;
    busyForever_ = forever;
    if (forever || extra) faultFired_ = true;
}

bool NandDie::collecting() const {
    return state_ == DieState::ReadSetup || state_ == DieState::ProgAddr || state_ == DieState::EraseAddr ||
           state_ == DieState::IdAddr;
}

void NandDie::checkAddrComplete(std::uint64_t t) {
    if (!collecting()) return;
    if (state_ == DieState::ReadSetup && addrCount_ == 0) return;  // 0x00 alone: resume mode
    violate(static_cast<int>(Rule::AddrCount), t, "%u address cycles, the command needs %u", addrCount_,
            addrNeed_);
    state_ = DieState::Idle;
}

// Takes one command byte. The order of the tests matters: OTP entry first, then reset and status,
// which are accepted while busy, then the busy check, then the confirm bytes, and last the
// commands that open a sequence.
void NandDie::commandAt(std::uint8_t c, std::uint64_t t) {
    if (state_ == DieState::Off) return;
    if (env_.trace && env_.trace->cyclesOn())
        env_.trace->cycle(t, TraceKind::Cmd, static_cast<int>(socket_), static_cast<int>(index_), c);

    // 0xFF and 0x70 bypass the OTP entry match, so they work in the middle of it; 0x70 leaves the
    // progress in otpPos_ alone.
    if (cfg_.otp.enabled() && c != 0xFF && c != 0x70) {
        const auto& e = cfg_.otp.entry;
        // The first entry byte counts only when idle, before the first reset, or with a read that
        // can be abandoned; elsewhere it keeps its normal meaning.
        const bool canStart = state_ == DieState::Idle || state_ == DieState::NeedReset ||
                              state_ == DieState::ReadAddressed || (state_ == DieState::ReadSetup && addrCount_ == 0);
        if (c == e[otpPos_] && (otpPos_ > 0 || canStart) && !busyAt(t)) {
            if (otpPos_ == 0 && state_ != DieState::NeedReset) state_ = DieState::Idle;  // abandons a pending read
            // OTP mode starts with the last byte of the sequence and lasts until a reset or a
            // power change.
            if (++otpPos_ == e.size()) {
                otpPos_ = 0;
                otp_ = true;
            }
            if (state_ == DieState::NeedReset) {
                violate(static_cast<int>(Rule::FirstCmdReset), t, "command 0x%02X before the first reset", c);
                state_ = DieState::Idle;
            }
            return;
        }
        otpPos_ = 0;
    }

    if (c == 0xFF) {
        // An OTP program without a confirm byte is committed by the reset. This has to run before
        // otp_ and state_ are cleared below, or the data would go to the main array or be lost.
        if (otpProgPending_ && state_ == DieState::ProgData) confirmProgram(t);
        otpProgPending_ = false;
        state_ = DieState::Idle;
        out_ = Out::None;
        otp_ = false;
        otpPos_ = 0;
        fail_ = false;
        spare_ = false;
        addrCount_ = 0;
        programmed_ = 0;
        regLoaded_ = false;
        // Replaces any busy time in progress, so a reset ends a stuck operation unless a fault
        // rule that covers resets makes it endless again.
        startBusy(Busy::Reset, cfg_.timing.tRST_us, t);
        return;
    }
    if (c == 0x70) {
        if (state_ == DieState::NeedReset) {
            violate(static_cast<int>(Rule::FirstCmdReset), t, "command 0x70 before the first reset");
            state_ = DieState::Idle;
        }
        if (state_ == DieState::ReadAddressed || (state_ == DieState::ReadSetup && addrCount_ == 0))
            state_ = DieState::Idle;  // a pending read is abandoned; 0x00 again resumes the data
        else if (state_ == DieState::ProgData) violate(static_cast<int>(Rule::CmdOrder), t, "0x70 during data input");
        else checkAddrComplete(t);
        out_ = Out::Status;
        return;
    }
    // The module sends 0x00 / 0x80 straight after a reset with no poll: a reset of an idle die
    // completes before the next command is latched.
    if (busyKind_ == Busy::Reset && !busyForever_ && busyAt(t)) busyUntil_ = t;
    if (busyAt(t)) {
        violate(static_cast<int>(Rule::CmdOrder), t, "command 0x%02X while busy", c);
        return;
    }
    if (state_ == DieState::NeedReset) {
        violate(static_cast<int>(Rule::FirstCmdReset), t, "command 0x%02X before the first reset", c);
        state_ = DieState::Idle;
    }
    // A readConfirm of 0 means the page loads right after the last address cycle, in
    // addressDone(), so no confirm byte is looked for. OTP mode has its own confirm bytes; with
    // programConfirm 0, both 0x10 and a reset commit the data.
    const bool wantConfirm = otp_ ? cfg_.otp.readConfirm != 0 : cfg_.twoByteRead();
    const std::uint8_t readConfirm = otp_ ? cfg_.otp.readConfirm : std::uint8_t{0x30};
    const std::uint8_t progConfirm = otp_ && cfg_.otp.programConfirm ? cfg_.otp.programConfirm : std::uint8_t{0x10};

    if (wantConfirm && c == readConfirm) {
        if (state_ == DieState::ReadAddressed) {
            loadForRead(t);
            state_ = DieState::Idle;
            out_ = Out::Array;
            return;
        }
        if (state_ == DieState::ReadSetup && addrCount_ == 0) {  // confirm again after status
            state_ = DieState::Idle;
            out_ = Out::Array;
            return;
        }
    }
    if (state_ == DieState::ProgData && c == progConfirm) {
        confirmProgram(t);
        return;
    }
    // An unfinished address sequence is reported and dropped, then the new command is still
    // carried out.
    checkAddrComplete(t);
    switch (c) {
    case 0x00:
    case 0x50:
        if (state_ == DieState::ProgData)
            violate(static_cast<int>(Rule::CmdOrder), t, "read command 0x%02X during data input", c);
        state_ = DieState::ReadSetup;
        spare_ = (c == 0x50);
        addrCount_ = 0;
        addrNeed_ = cfg_.fullAddrCycles();
        return;
    case 0x90:
        state_ = DieState::IdAddr;
        addrCount_ = 0;
        addrNeed_ = 1;
        return;
    case 0x80:
        state_ = DieState::ProgAddr;
        addrCount_ = 0;
        addrNeed_ = cfg_.fullAddrCycles();
        programmed_ = 0;
        regLoaded_ = false;
        // Words that the host does not send stay all ones and so leave their cells unchanged.
        std::memset(reg_.data(), 0xFF, reg_.size());
        otpProgPending_ = otp_ && cfg_.otp.programConfirm == 0;
        return;
    case 0x60:
        state_ = DieState::EraseAddr;
        addrCount_ = 0;
        addrNeed_ = cfg_.rowAddrCycles();
        return;
    case 0xD0:
        if (state_ == DieState::EraseAddressed) {
            confirmErase(t);
            return;
        }
        break;
    default:
        break;
    }
    if (c == 0x10 || c == 0x30 || c == 0xD0)
        violate(static_cast<int>(Rule::CmdOrder), t, "command 0x%02X out of sequence", c);
    else
        violate(static_cast<int>(Rule::CmdOrder), t, "unexpected command 0x%02X", c);
    // An unexpected byte during data input is reported without losing the data already loaded; any
    // other state falls back to idle.
    if (state_ != DieState::ProgData) state_ = DieState::Idle;
}

// Column bytes come first, low byte first. With two column cycles the bytes 00 08 41 00 01 give
// column 0x800 and row 0x10041.
void NandDie::splitFull(std::uint32_t* col, std::uint32_t* row) const {
    const unsigned cc = cfg_.colAddrCycles();
    std::uint32_t c = 0, r = 0;
    for (unsigned i = 0; i < cc; ++i) c |= static_cast<std::uint32_t>(addrBytes_[i]) << (8 * i);
    for (unsigned i = cc; i < addrCount_; ++i) r |= static_cast<std::uint32_t>(addrBytes_[i]) << (8 * (i - cc));
    *col = c;
    *row = r;
}

std::uint32_t NandDie::splitRow() const {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < addrCount_; ++i) r |= static_cast<std::uint32_t>(addrBytes_[i]) << (8 * i);
    return r;
}

// Callers wrap a bad row into the device after the report, so the arrays indexed by block are not
// overrun. row_ still holds the earlier address here, so the text is what carries the bad row.
bool NandDie::rowOk(std::uint32_t row, std::uint64_t t) {
    if (row / ppb_ < cfg_.blocks && row % ppb_ < ppb_) return true;
    violate(static_cast<int>(Rule::CmdOrder), t, "row 0x%X beyond the device", row);
    return false;
}

void NandDie::addressAt(std::uint8_t a, std::uint64_t t) {
    if (state_ == DieState::Off) return;
    if (env_.trace && env_.trace->cyclesOn())
        env_.trace->cycle(t, TraceKind::Addr, static_cast<int>(socket_), static_cast<int>(index_), a);
    if (busyAt(t)) {
        violate(static_cast<int>(Rule::CmdOrder), t, "address cycle while busy");
        return;
    }
    if (!collecting()) {
        violate(static_cast<int>(Rule::CmdOrder), t, "address cycle 0x%02X outside a sequence", a);
        return;
    }
    if (addrCount_ >= addrNeed_ || addrCount_ >= sizeof addrBytes_) {
        violate(static_cast<int>(Rule::AddrCount), t, "more than %u address cycles", addrNeed_);
        return;
    }
    addrBytes_[addrCount_++] = a;
    if (addrCount_ == addrNeed_) addressDone(t);
}

void NandDie::addressDone(std::uint64_t t) {
    switch (state_) {
    case DieState::ReadSetup: {
        std::uint32_t col = 0, row = 0;
        splitFull(&col, &row);
        // With 1024 blocks of 64 pages, row 0x10005 wraps to row 5.
        if (!rowOk(row, t)) row %= (cfg_.blocks * ppb_);
        row_ = row;
        // Columns count words. With mainWords 2048, column 5 after 0x50 becomes 2053.
        column_ = col + (spare_ ? cfg_.mainWords : 0);
        const bool wantConfirm = otp_ ? cfg_.otp.readConfirm != 0 : cfg_.twoByteRead();
        if (wantConfirm) {
            state_ = DieState::ReadAddressed;
        } else {
            loadForRead(t);
            state_ = DieState::Idle;
            out_ = Out::Array;
        }
        return;
    }
    case DieState::ProgAddr: {
        std::uint32_t col = 0, row = 0;
        splitFull(&col, &row);
        if (!rowOk(row, t)) row %= (cfg_.blocks * ppb_);
        row_ = row;
        column_ = col;
        state_ = DieState::ProgData;
        return;
    }
    case DieState::EraseAddr: {
        std::uint32_t row = splitRow();
        if (!rowOk(row, t)) row %= (cfg_.blocks * ppb_);
        row_ = row;
        state_ = DieState::EraseAddressed;
        return;
    }
    case DieState::IdAddr:
        state_ = DieState::Idle;
        out_ = Out::Id;
        idPos_ = 0;
        return;
    default:
        return;
    }
}

// Loads words into the page register from column_ on; no cell changes until confirmProgram().
// Words beyond the page are dropped and reported once per call.
void NandDie::dataInAt(const std::uint16_t* w, std::size_t n, std::uint64_t t) {
    if (state_ == DieState::Off || n == 0) return;
    if (env_.trace && env_.trace->cyclesOn())
        for (std::size_t i = 0; i < n; ++i)
            env_.trace->cycle(t, TraceKind::DataIn, static_cast<int>(socket_), static_cast<int>(index_), w[i]);
    if (state_ != DieState::ProgData) {
        if (collecting() && addrCount_ > 0)
            violate(static_cast<int>(Rule::AddrCount), t, "data after %u address cycles, the command needs %u",
                    addrCount_, addrNeed_);
        else
            violate(static_cast<int>(Rule::DataOutsideProgram), t, "data input 0x%X outside 0x80 ... 0x10", w[0]);
        return;
    }
    const std::uint32_t words = cfg_.pageWords();
    std::size_t room = column_ < words ? words - column_ : 0;
    std::size_t take = n < room ? n : room;
    if (wordBytes_ == 1) {
        std::uint8_t* d = reg_.data() + column_;
        for (std::size_t i = 0; i < take; ++i) d[i] = static_cast<std::uint8_t>(w[i]);
    } else {
        std::memcpy(reg_.data() + 2u * column_, w, 2u * take);
    }
    column_ += static_cast<std::uint32_t>(take);
    programmed_ += static_cast<std::uint32_t>(take);
    if (take < n) violate(static_cast<int>(Rule::TooManyData), t, "more data words than main + spare (%u)", words);
}

// Index 0 is the maker, 1 the device, and extraIds follow from index 2; past their end the value
// is 0. A matching wrongId rule overrides any of these, and the last match wins.
std::uint16_t NandDie::idByte(std::uint32_t i) const {
    std::uint16_t v = 0;
    const DieConfig& d = cfg_.dies[index_ < cfg_.dies.size() ? index_ : 0];
    if (i == 0) v = d.makerId;
    else if (i == 1) v = d.deviceId;
    else if (i - 2 < cfg_.extraIds.size()) v = cfg_.extraIds[i - 2];
    if (env_.faults)
        for (const auto& r : env_.faults->wrongId)
            if (r.index == i && (r.at.socket < 0 || r.at.socket == socket_) && (r.at.die < 0 || r.at.die == index_))
                v = r.value;
    return v;
}

std::uint16_t NandDie::dataOutAt(std::uint64_t t) {
    std::uint16_t v = 0xFFFF;
    dataOutBurstAt(&v, 1, t);
    return v;
}

void NandDie::dataOutBurstAt(std::uint16_t* dst, std::size_t n, std::uint64_t t) {
    const std::uint16_t ones = wordBytes_ == 1 ? 0xFF : 0xFFFF;
    if (state_ == DieState::Off) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = ones;
        return;
    }
    if (state_ == DieState::ReadSetup && addrCount_ == 0) {  // 0x00 after status: back to data output
        state_ = DieState::Idle;
        out_ = Out::Array;
    }
    switch (out_) {
    case Out::Status: {
        const std::uint16_t s = statusAt(t);
        for (std::size_t i = 0; i < n; ++i) dst[i] = s;
        break;
    }
    case Out::Id:
        for (std::size_t i = 0; i < n; ++i) dst[i] = idByte(idPos_++);
        break;
    case Out::Array: {
        // Data read too early comes back as ones and column_ does not move, so a later read starts
        // at the same column.
        if (busyAt(t)) {
            violate(static_cast<int>(Rule::ReadWhileBusy), t, "data read while the die is busy");
            for (std::size_t i = 0; i < n; ++i) dst[i] = ones;
            break;
        }
        const std::uint32_t words = cfg_.pageWords();
        std::size_t room = column_ < words ? words - column_ : 0;
        std::size_t take = n < room ? n : room;
        if (wordBytes_ == 1) {
            const std::uint8_t* s = reg_.data() + column_;
            for (std::size_t i = 0; i < take; ++i) dst[i] = s[i];
        } else {
            std::memcpy(dst, reg_.data() + 2u * column_, 2u * take);
        }
        for (std::size_t i = take; i < n; ++i) dst[i] = ones;
        // Advances by the full n even past the end, so later reads stay past the end and are
        // reported too.
        column_ += static_cast<std::uint32_t>(n);
        if (take < n) violate(static_cast<int>(Rule::ReadPastEnd), t, "data read past the end of the page");
        break;
    }
    case Out::None:
        for (std::size_t i = 0; i < n; ++i) dst[i] = ones;
        break;
    }
    if (env_.trace && env_.trace->cyclesOn())
        for (std::size_t i = 0; i < n; ++i)
            env_.trace->cycle(t, TraceKind::DataOut, static_cast<int>(socket_), static_cast<int>(index_), dst[i]);
}

// ---------------------------------------------------------------------------------------------
// Array operations

NandDie::Block& NandDie::blockAt(std::uint32_t block) {
    Block*& b = blocks_[block];
    if (!b) {
        b = new Block;
        b->pages.assign(ppb_, nullptr);
        b->programmed.assign(ppb_, false);
    }
    return *b;
}

// Null means all ones: the page is erased, was programmed with ones, or lies outside the device.
const std::uint8_t* NandDie::pageData(std::uint32_t block, std::uint32_t page) const {
    if (block >= blocks_.size() || !blocks_[block] || page >= ppb_) return nullptr;
    return blocks_[block]->pages[page];
}

// Cells can only go from 1 to 0 without an erase, so new data is ANDed with the old: 0xF0 over
// 0x3C gives 0x30. Pool pages may be shared, so the result is interned and not written into the
// old page.
void NandDie::storePage(std::uint32_t block, std::uint32_t page, const std::uint8_t* data) {
    Block& b = blockAt(block);
    const std::uint8_t* old = b.pages[page];
    if (!old) {
        // All ones over an erased page changes nothing, so no page is stored; confirmProgram()
        // records the program in programmed.
        if (allOnes(data, pageBytes_)) return;
        b.pages[page] = env_.pool->intern(data);
        ++b.stored;
        ++stored_;
        return;
    }
    andInto(tmp_.data(), old, data, pageBytes_);
    if (std::memcmp(tmp_.data(), old, pageBytes_) == 0) return;
    b.pages[page] = env_.pool->intern(tmp_.data());
    env_.pool->unref(old);
}

// Erases pages from up to but not including to. The programmed flag is cleared for unstored pages
// too, as they may have been programmed with all ones. Wear counters and lastPage_ are left to the
// caller.
void NandDie::dropBlock(std::uint32_t block, std::uint32_t from, std::uint32_t to) {
    Block* b = blocks_[block];
    if (!b) return;
    for (std::uint32_t p = from; p < to && p < ppb_; ++p) {
        if (b->pages[p]) {
            env_.pool->unref(b->pages[p]);
            b->pages[p] = nullptr;
            --b->stored;
            --stored_;
        }
        b->programmed[p] = false;
    }
}

// Fills the register at once and starts the busy time; dataOutBurstAt() holds the data back until
// that time is over. row_ must already be set.
void NandDie::loadForRead(std::uint64_t t) {
    startBusy(Busy::Read, cfg_.timing.tR_us, t);
    ++reads_;
    regLoaded_ = true;
    // OTP reads see their own rows, and bit flips are not applied to them.
    if (otp_) {
        std::memset(reg_.data(), 0xFF, pageBytes_);
        for (const auto& e : otpCells_)
            if (e.first == row_) std::memcpy(reg_.data(), e.second.data(), pageBytes_);
        return;
    }
    const std::uint32_t block = row_ / ppb_, page = row_ % ppb_;
    const std::uint8_t* src = pageData(block, page);
    if (src) std::memcpy(reg_.data(), src, pageBytes_);
    else std::memset(reg_.data(), 0xFF, pageBytes_);
    if (env_.faults && !env_.faults->flips.empty()) applyFlips(block, page);
}

// Flips bits in the page register only; the stored cells stay correct, so the next read starts
// from them again.
void NandDie::applyFlips(std::uint32_t block, std::uint32_t page) {
    const auto& rules = env_.faults->flips;
    const std::uint32_t mainBytes = cfg_.mainWords * wordBytes_;
    for (std::size_t ri = 0; ri < rules.size(); ++ri) {
        const auto& r = rules[ri];
        if (!r.at.matches(socket_, index_, block, page) || r.bits == 0) continue;
        faultFired_ = true;
        // Per sector, each 512 bytes of main data get their own flips and the spare area counts as
        // one more sector. With 2048 + 64 bytes that makes 5, the last covering bytes 2048 to
        // 2111.
        const std::uint32_t sectors = r.perSector ? (mainBytes / 512u + (pageBytes_ > mainBytes ? 1u : 0u)) : 1u;
        for (std::uint32_t s = 0; s < sectors; ++s) {
            std::uint32_t lo = 0, hi = pageBytes_;
            if (r.perSector) {
                lo = s * 512u;
                hi = (s + 1) * 512u <= mainBytes ? (s + 1) * 512u : pageBytes_;
                if (lo >= mainBytes) lo = mainBytes;
            }
            const std::uint32_t span = (hi - lo) * 8u;
            std::vector<std::uint32_t> used;
            // Draws until r.bits different positions are found; a repeated position would flip a
            // bit back. k < span ends the loop when the range has no unused bit left.
            for (unsigned k = 0, attempt = 0; k < r.bits && k < span; ++attempt) {
                // A sticky rule hashes 0 in place of the read count and so hits the same bits at
                // each read; otherwise each read draws anew.
                const std::uint64_t h = faultHash(env_.faults->seed, (socket_ << 16) | (index_ << 8) | ri, block, page,
                                                  r.sticky ? 0 : reads_, (static_cast<std::uint64_t>(s) << 32) | attempt);
                const std::uint32_t bit = static_cast<std::uint32_t>(h % span);
                bool dup = false;
                for (std::uint32_t u : used) dup = dup || u == bit;
                if (dup) continue;
                used.push_back(bit);
                reg_[lo + bit / 8u] ^= static_cast<std::uint8_t>(1u << (bit % 8u));
                ++k;
            }
        }
    }
}

// Makes a bad-block mark appear once a block has seen enough programs plus erases. It runs after
// the operation is applied, so the mark is not wiped by the erase that triggers it.
void NandDie::growCheck(std::uint32_t block, std::uint64_t t) {
    if (!env_.faults) return;
    const auto& rules = env_.faults->grow;
    if (growFired_.size() < rules.size()) growFired_.resize(rules.size(), false);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const auto& r = rules[i];
        if (r.effect != GrowEffect::MarkAppears || growFired_[i]) continue;
        if (!r.at.matches(socket_, index_, block, 0) && !(r.at.page >= 0 && r.at.matches(socket_, index_, block, static_cast<std::uint32_t>(r.at.page))))
            continue;
        // Programs count per page: a 64-page block filled and erased once stands at 65.
        if (programs_[block] + erases_[block] < r.cycles) continue;
        growFired_[i] = true;
        faultFired_ = true;
        faultBlock_[block] = true;
        writeMark(block);
        if (env_.trace) env_.trace->note(t, static_cast<int>(socket_), static_cast<int>(index_),
                                         "bad-block mark grew on block " + std::to_string(block));
    }
}

void NandDie::writeMark(std::uint32_t block) {
    for (std::uint32_t p : cfg_.markPages()) andWord(block, p, cfg_.markColumn(), 0x0000);
}

void NandDie::confirmProgram(std::uint64_t t) {
    state_ = DieState::Idle;
    out_ = Out::None;
    otpProgPending_ = false;
    if (otp_) {
        bool found = false;
        for (auto& e : otpCells_)
            if (e.first == row_) {
                andInto(e.second.data(), e.second.data(), reg_.data(), pageBytes_);
                found = true;
            }
        if (!found) otpCells_.emplace_back(row_, reg_);
        fail_ = false;
        startBusy(Busy::Program, cfg_.timing.tPROG_us, t);
        return;
    }
    const std::uint32_t block = row_ / ppb_, page = row_ % ppb_;
    if (writeProtected()) {
        // A protected die ignores the program and does not go busy; the host sees the missing 0x80
        // in the status, not FAIL.
        fail_ = false;
        return;
    }
    // Factory-bad and fault-hit blocks are exempt from both checks, so a host can write a
    // bad-block mark to page 0 after later pages without a report.
    if (blocks_[block] && blocks_[block]->programmed[page] && !factoryBad_[block] && !faultBlock_[block])
        violate(static_cast<int>(Rule::ProgramTwice), t, "page programmed twice without erase");
    if (lastPage_[block] != ~0u && page < lastPage_[block] && !factoryBad_[block] && !faultBlock_[block])
        violate(static_cast<int>(Rule::PageOrder), t, "page %u programmed after page %u", page, lastPage_[block]);

    bool fire = false;
    ProgFail effect = ProgFail::Written;
    if (env_.faults) {
        fire = FireRules(env_.faults->program, progHits_, socket_, index_, block,
                         [page](const auto&) { return page; }, effect);
        // A grown failure is permanent: from the given count on, each matching program fails. It
        // leaves effect alone, so the data is still written unless a program rule said otherwise.
        for (const auto& g : env_.faults->grow)
            if (g.effect == GrowEffect::ProgramFail && g.at.matches(socket_, index_, block, page) &&
                programs_[block] + erases_[block] >= g.cycles)
                fire = true;
    }
    if (fire) {
        faultFired_ = true;
        faultBlock_[block] = true;
        if (env_.trace) env_.trace->note(t, static_cast<int>(socket_), static_cast<int>(index_),
                                         "program fail at block " + std::to_string(block) + " page " + std::to_string(page));
        if (effect == ProgFail::Corrupted) {
            // Clears up to eight bits of the register before it is stored. The hash modulo the
            // page size picks the byte, and its bits 40 to 42 pick the bit; repeats and bits
            // already 0 change nothing.
            for (unsigned k = 0; k < 8; ++k) {
                const std::uint64_t h = faultHash(env_.faults->seed, 0xC0DE, socket_, block, page, k);
                reg_[h % pageBytes_] = static_cast<std::uint8_t>(reg_[h % pageBytes_] & ~(1u << ((h >> 40) & 7u)));
            }
        }
        if (effect != ProgFail::NotWritten) storePage(block, page, reg_.data());
    } else {
        storePage(block, page, reg_.data());
    }
    fail_ = fire;
    // Set for failed and all-ones programs as well, which the stored pages alone would not show.
    blockAt(block).programmed[page] = true;
    ++programs_[block];
    lastPage_[block] = page;
    startBusy(Busy::Program, cfg_.timing.tPROG_us, t);
    growCheck(block, t);
}

void NandDie::confirmErase(std::uint64_t t) {
    state_ = DieState::Idle;
    out_ = Out::None;
    const std::uint32_t block = row_ / ppb_;
    if (writeProtected()) {
        fail_ = false;
        return;
    }
    bool fire = false;
    EraseFail effect = EraseFail::Unchanged;
    if (env_.faults) {
        // An erase matches a rule at any page unless the rule names one.
        fire = FireRules(env_.faults->erase, eraseHits_, socket_, index_, block,
                         [](const auto& r) {
                             return r.at.page >= 0 ? static_cast<std::uint32_t>(r.at.page) : 0u;
                         },
                         effect);
        for (const auto& g : env_.faults->grow)
            if (g.effect == GrowEffect::EraseFail &&
                g.at.matches(socket_, index_, block, g.at.page >= 0 ? static_cast<std::uint32_t>(g.at.page) : 0) &&
                programs_[block] + erases_[block] >= g.cycles)
                fire = true;
    }
    if (fire) {
        faultFired_ = true;
        faultBlock_[block] = true;
        if (env_.trace) env_.trace->note(t, static_cast<int>(socket_), static_cast<int>(index_),
                                         "erase fail at block " + std::to_string(block));
        // Pages 0 to 31 of a 64-page block are erased and the rest keep their data; Unchanged
        // leaves the whole block.
        if (effect == EraseFail::HalfErased) dropBlock(block, 0, ppb_ / 2);
    } else {
        if (factoryBad_[block] && blocks_[block] && blocks_[block]->stored && env_.trace)
            env_.trace->note(t, static_cast<int>(socket_), static_cast<int>(index_),
                             "factory-bad block " + std::to_string(block) + " erased");
        dropBlock(block, 0, ppb_);
        lastPage_[block] = ~0u;
    }
    fail_ = fire;
    // Failed erases count as wear too.
    ++erases_[block];
    startBusy(Busy::Erase, cfg_.timing.tBERS_us, t);
    growCheck(block, t);
}

// ---------------------------------------------------------------------------------------------
// Back door

void NandDie::checkRange(std::uint32_t block, std::uint32_t page, std::uint32_t column) const {
    if (block >= cfg_.blocks || page >= ppb_ || column >= pageWords_)
        throw std::out_of_range("sim: block " + std::to_string(block) + " page " + std::to_string(page) + " column " +
                                std::to_string(column) + " outside the device");
}

// Reads the cells directly, with no busy time, bit flips or trace.
void NandDie::readPage(std::uint32_t block, std::uint32_t page, std::uint8_t* dst) const {
    checkRange(block, page, 0);
    const std::uint8_t* p = pageData(block, page);
    if (p) std::memcpy(dst, p, pageBytes_);
    else std::memset(dst, 0xFF, pageBytes_);
}

// Still ANDs into the old data as a real program does, but sets no programmed flag, page order or
// wear count.
void NandDie::programPage(std::uint32_t block, std::uint32_t page, const std::uint8_t* src) {
    checkRange(block, page, 0);
    storePage(block, page, src);
}

// Resets the page order as a real erase does, without counting wear or applying fault rules.
void NandDie::eraseBlock(std::uint32_t block) {
    checkRange(block, 0, 0);
    dropBlock(block, 0, ppb_);
    lastPage_[block] = ~0u;
}

// False for a page programmed with all ones, where pageProgrammed() is true after a program
// command.
bool NandDie::pageStored(std::uint32_t block, std::uint32_t page) const { return pageData(block, page) != nullptr; }

bool NandDie::pageProgrammed(std::uint32_t block, std::uint32_t page) const {
    return block < blocks_.size() && blocks_[block] && page < ppb_ && blocks_[block]->programmed[page];
}

std::uint16_t NandDie::word(std::uint32_t block, std::uint32_t page, std::uint32_t column) const {
    checkRange(block, page, column);
    const std::uint8_t* p = pageData(block, page);
    if (!p) return wordBytes_ == 1 ? 0xFF : 0xFFFF;
    if (wordBytes_ == 1) return p[column];
    std::uint16_t w;
    std::memcpy(&w, p + 2u * column, 2);
    return w;
}

void NandDie::andWord(std::uint32_t block, std::uint32_t page, std::uint32_t column, std::uint16_t v) {
    checkRange(block, page, column);
    // A page of ones with a single word set leaves all other cells unchanged when storePage() ANDs
    // it in.
    std::vector<std::uint8_t> buf(pageBytes_, 0xFF);
    if (wordBytes_ == 1) buf[column] = static_cast<std::uint8_t>(v);
    else std::memcpy(buf.data() + 2u * column, &v, 2);
    storePage(block, page, buf.data());
}

void NandDie::readOtp(std::uint32_t block, std::uint32_t page, std::uint8_t* dst) const {
    // A row not yet programmed in OTP mode reads as ones.
    std::memset(dst, 0xFF, pageBytes_);
    const std::uint32_t row = block * ppb_ + page;
    for (const auto& e : otpCells_)
        if (e.first == row) std::memcpy(dst, e.second.data(), pageBytes_);
}

// ---------------------------------------------------------------------------------------------

NandPackage::NandPackage(const DeviceConfig& cfg, unsigned socket, const DieEnv& env) : cfg_(cfg) {
    // At least one die is needed, as idByte() falls back to dies[0]. This must come before the
    // dies are built from cfg_.
    if (cfg_.dies.empty()) cfg_.dies.push_back(DieConfig{});
    for (unsigned i = 0; i < cfg_.dies.size(); ++i) dies_.push_back(std::make_unique<NandDie>(cfg_, socket, i, env));
}

std::size_t NandPackage::storedPages() const {
    std::size_t n = 0;
    for (const auto& d : dies_) n += d->storedPages();
    return n;
}

}  // namespace sim
