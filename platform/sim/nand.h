// NAND device model: a package of one or more dies, each a cycle-level state machine over a
// sparse cell array. An erased page costs no memory; programmed pages are shared between dies
// (and sockets) whenever their contents are equal.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/clock.h"
#include "platform/sim/trace.h"

namespace sim {

class ProtocolChecker;
class Trace;
struct FaultPlan;
class PagePool;

struct DeviceTiming {
    std::uint32_t tR_us = 20;
    std::uint32_t tPROG_us = 200;
    std::uint32_t tBERS_us = 1500;
    std::uint32_t tRST_us = 5;
    std::uint32_t tWC_ns = 25;
    std::uint32_t tRC_ns = 25;
};

struct DieConfig {
    std::uint32_t cePin = 8;       // host pin of this die's chip enable (common wiring)
    std::uint8_t makerId = 0xAD;
    std::uint8_t deviceId = 0xAC;
};

// OTP area: reached by an entry sequence of command cycles; while in force, read and program
// sequences address the OTP area (row = block x pages per block + page) instead of the array.
// The next reset (0xFF) leaves it.
struct OtpConfig {
    std::vector<std::uint8_t> entry;      // empty = no OTP area
    std::uint8_t readConfirm = 0;         // 0 = none: the read starts after the address
    std::uint8_t programConfirm = 0;      // 0 = none: the program is committed by the next reset
    bool enabled() const { return !entry.empty(); }
};

struct DeviceConfig {
    std::string name = "reference";
    unsigned dataWidth = 8;               // 8 or 16
    std::uint32_t blocks = 4096;          // per die
    std::uint32_t pagesPerBlock = 64;
    std::uint32_t mainWords = 2048;       // bus words
    std::uint32_t spareWords = 64;        // bus words
    std::vector<DieConfig> dies = std::vector<DieConfig>(1);
    std::vector<std::uint8_t> extraIds;   // ID bytes after maker and device
    unsigned aleStyle = 5;
    std::uint32_t cmdFlags = 1;
    std::uint32_t ctrlFlags = 4;
    std::uint32_t layoutFlags = 0x2040;
    std::uint32_t bbmarkPos = 0x8000;
    bool markByteOnWordBus = false;       // 16-bit device marked in one byte
    std::uint32_t alePin = 188, clePin = 189;  // strobe pins until the host's CtrlPinsSet
    DeviceTiming timing;
    // The record's poll counts: the model warns when a busy time needs more polls than these.
    std::uint32_t eraseTimeout = 3000, progTimeout = 500, readTimeout = 500, resetTimeout = 500;
    OtpConfig otp;
    std::uint16_t highByte = 0xFF;        // DUT_DATA bits 8-15 of an 8-bit device
    bool randomHighByte = false;

    static DeviceConfig reference() { return DeviceConfig{}; }

    // Derived.
    std::uint32_t pageWords() const { return mainWords + spareWords; }
    std::uint32_t pageBytes() const { return pageWords() * (dataWidth / 8u); }
    bool twoByteRead() const { return (cmdFlags & 0x11u) != 0; }
    std::uint8_t readyBit() const {
        return (cmdFlags & (1u << 23)) ? static_cast<std::uint8_t>(1u << ((cmdFlags >> 20) & 7u))
                                       : std::uint8_t{0x40};
    }
    unsigned fullAddrCycles() const;  // by ale_style; 0 when the style is invalid
    unsigned rowAddrCycles() const;
    unsigned colAddrCycles() const { return fullAddrCycles() - rowAddrCycles(); }
    std::uint32_t markColumn() const;  // bus-word column of the factory mark
    std::vector<std::uint32_t> markPages() const;
    std::uint16_t goodMark() const { return dataWidth == 16 ? 0xFFFF : 0xFF; }
};

// Sequence state of a die; what it outputs on a data read is kept apart (status, ID, array).
enum class DieState : std::uint8_t {
    Off,             // unpowered
    NeedReset,       // powered, no 0xFF yet
    Idle,
    ReadSetup,       // after 0x00 / 0x50: collecting the address (none yet = resume mode)
    ReadAddressed,   // full address in, awaiting the read confirm
    ProgAddr,        // after 0x80: collecting the address
    ProgData,        // taking data until 0x10
    EraseAddr,       // after 0x60: collecting the row
    EraseAddressed,  // awaiting 0xD0
    IdAddr,          // after 0x90: awaiting the address byte
};

struct DieEnv {
    VirtualClock* clock = nullptr;
    const TimingConfig* timing = nullptr;
    ProtocolChecker* checker = nullptr;
    Trace* trace = nullptr;
    const FaultPlan* faults = nullptr;
    PagePool* pool = nullptr;
};

class NandDie {
public:
    NandDie(const DeviceConfig& cfg, unsigned socket, unsigned index, const DieEnv& env);
    ~NandDie();
    NandDie(const NandDie&) = delete;
    NandDie& operator=(const NandDie&) = delete;

    // Bus side: one cycle each, at the clock's current time.
    void powerOn();
    void powerOff();
    bool powered() const { return state_ != DieState::Off; }
    void command(std::uint8_t c) { commandAt(c, now()); }
    void address(std::uint8_t a) { addressAt(a, now()); }
    void dataIn(std::uint16_t w) { dataInAt(&w, 1, now()); }
    void dataIn(const std::uint16_t* w, std::size_t n) { dataInAt(w, n, now()); }
    std::uint16_t dataOut() { return dataOutAt(now()); }
    void setWriteProtect(bool wpLow) { wp_ = wpLow; }
    // Pin 12 low, or the fault plan holds this socket write-protected (read live).
    bool writeProtected() const;
    bool busy() const { return busyAt(now()); }
    bool busyAt(std::uint64_t t) const { return busyForever_ || t < busyUntil_; }
    bool busyForever() const { return busyForever_; }
    std::uint64_t busyUntilNs() const { return busyUntil_; }
    bool outputtingStatus() const { return out_ == Out::Status; }

    // Hot paths of the gang port: one data word in or out, falling back to the full rules.
    void dataIn1(std::uint16_t w) {
        if (state_ == DieState::ProgData && column_ < pageWords_ && !tracing()) {
            if (wordBytes_ == 1) regp_[column_] = static_cast<std::uint8_t>(w);
            else std::memcpy(regp_ + 2u * column_, &w, 2);
            ++column_;
            ++programmed_;
            return;
        }
        dataInAt(&w, 1, now());
    }
    std::uint16_t dataOut1() {
        const std::uint64_t t = now();
        if (!tracing() && state_ != DieState::ReadSetup) {
            if (out_ == Out::Status) return statusAt(t);
            if (out_ == Out::Array && column_ < pageWords_ && !busyAt(t)) {
                std::uint16_t w;
                if (wordBytes_ == 1) w = regp_[column_];
                else std::memcpy(&w, regp_ + 2u * column_, 2);
                ++column_;
                return w;
            }
        }
        return dataOutAt(t);
    }
    // Data reads now give the status, and will until the busy state changes.
    bool showsStatus() const {
        return out_ == Out::Status && state_ != DieState::Off && state_ != DieState::ReadSetup;
    }
    // Where the next data reads come from when they take the page register as it stands (array
    // output, not busy, no cycle trace): the register at the column, *words bus words left.
    const std::uint8_t* arrayRun(std::size_t* words) const {
        if (tracing() || state_ == DieState::ReadSetup || out_ != Out::Array || column_ >= pageWords_ ||
            busyAt(now()))
            return nullptr;
        *words = pageWords_ - column_;
        return regp_ + std::size_t{wordBytes_} * column_;
    }
    void skipOutput(std::size_t words) { column_ += static_cast<std::uint32_t>(words); }
    bool faultFired() const { return faultFired_; }
    std::uint8_t status() const { return statusAt(now()); }
    bool lastOpFailed() const { return fail_; }  // FAIL of the last program / erase

    // The same cycles at an explicit time (the engine runs ahead of the controller's clock).
    void commandAt(std::uint8_t c, std::uint64_t t);
    void addressAt(std::uint8_t a, std::uint64_t t);
    void dataInAt(const std::uint16_t* w, std::size_t n, std::uint64_t t);
    std::uint16_t dataOutAt(std::uint64_t t);
    // n data-output cycles into dst (bus words); what the engine's compare reads.
    void dataOutBurstAt(std::uint16_t* dst, std::size_t n, std::uint64_t t);
    // The engine ends its read: later stray data reads see no output (all ones), not the page end.
    void endOutput() { out_ = Out::None; }

    // Back door (tests, harness): raw page bytes (main + spare; a 16-bit bus word k is the
    // host-order uint16_t at bytes 2k..2k+1). No cycles, no time, no protocol checks; a block,
    // page or column outside the device throws std::out_of_range.
    void readPage(std::uint32_t block, std::uint32_t page, std::uint8_t* dst) const;
    void programPage(std::uint32_t block, std::uint32_t page, const std::uint8_t* src);  // AND
    void eraseBlock(std::uint32_t block);
    bool pageStored(std::uint32_t block, std::uint32_t page) const;
    bool pageProgrammed(std::uint32_t block, std::uint32_t page) const;
    std::uint16_t word(std::uint32_t block, std::uint32_t page, std::uint32_t column) const;
    void andWord(std::uint32_t block, std::uint32_t page, std::uint32_t column, std::uint16_t v);
    void markFactoryBad(std::uint32_t block) { factoryBad_.at(block) = true; }
    bool factoryBad(std::uint32_t block) const { return factoryBad_.at(block); }
    std::size_t storedPages() const { return stored_; }
    std::uint32_t eraseCount(std::uint32_t block) const { return erases_.at(block); }
    std::uint32_t programCount(std::uint32_t block) const { return programs_.at(block); }
    void readOtp(std::uint32_t block, std::uint32_t page, std::uint8_t* dst) const;
    DieState state() const { return state_; }
    bool inOtp() const { return otp_; }
    std::uint32_t column() const { return column_; }
    const DeviceConfig& config() const { return cfg_; }
    unsigned socket() const { return socket_; }
    unsigned index() const { return index_; }

private:
    enum class Out : std::uint8_t { None, Array, Status, Id };
    enum class Busy : std::uint8_t { None, Read, Program, Erase, Reset };
    struct Block;

    std::uint64_t now() const { return env_.clock->ns(); }
    void checkRange(std::uint32_t block, std::uint32_t page, std::uint32_t column) const;
    bool tracing() const { return env_.trace && env_.trace->cyclesOn(); }
    void violate(int rule, std::uint64_t t, const char* fmt, ...) const
        __attribute__((format(printf, 4, 5)));
    std::uint8_t statusAt(std::uint64_t t) const;
    void startBusy(Busy kind, std::uint32_t us, std::uint64_t t);
    bool collecting() const;
    void checkAddrComplete(std::uint64_t t);
    void addressDone(std::uint64_t t);
    void splitFull(std::uint32_t* col, std::uint32_t* row) const;
    std::uint32_t splitRow() const;
    bool rowOk(std::uint32_t row, std::uint64_t t);
    void confirmProgram(std::uint64_t t);
    void confirmErase(std::uint64_t t);
    void loadForRead(std::uint64_t t);
    void applyFlips(std::uint32_t block, std::uint32_t page);
    std::uint16_t idByte(std::uint32_t i) const;
    const std::uint8_t* pageData(std::uint32_t block, std::uint32_t page) const;
    void storePage(std::uint32_t block, std::uint32_t page, const std::uint8_t* data);
    Block& blockAt(std::uint32_t block);
    void dropBlock(std::uint32_t block, std::uint32_t fromPage, std::uint32_t toPage);
    std::uint64_t extraBusy(Busy kind, bool* forever) const;
    void growCheck(std::uint32_t block, std::uint64_t t);
    void writeMark(std::uint32_t block);

    DeviceConfig cfg_;
    unsigned socket_, index_;
    DieEnv env_;
    std::uint32_t wordBytes_, pageBytes_, ppb_, pageWords_;
    DieState state_ = DieState::Off;
    Out out_ = Out::None;
    bool spare_ = false;       // 0x50 read: output starts in the spare area
    bool otp_ = false;
    bool otpProgPending_ = false;
    bool wp_ = false;
    bool fail_ = false;
    bool faultFired_ = false;
    bool regLoaded_ = false;   // page register holds a page read from the cells
    Busy busyKind_ = Busy::None;
    std::uint64_t busyUntil_ = 0;
    bool busyForever_ = false;
    unsigned addrCount_ = 0, addrNeed_ = 0;
    std::uint8_t addrBytes_[8] = {};
    std::uint32_t column_ = 0, row_ = 0, idPos_ = 0, programmed_ = 0;
    unsigned otpPos_ = 0;
    std::vector<std::uint8_t> reg_;    // page register
    std::uint8_t* regp_ = nullptr;
    std::vector<std::uint8_t> tmp_;
    std::vector<Block*> blocks_;
    std::vector<std::uint32_t> erases_, programs_, lastPage_;
    std::vector<bool> factoryBad_, faultBlock_;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> otpCells_;
    std::size_t stored_ = 0;
    std::uint64_t reads_ = 0;
    mutable std::vector<std::uint32_t> progHits_, eraseHits_;
    mutable std::vector<bool> growFired_;
};

// One socket's device: dies sharing the bus, each on its own CE line.
class NandPackage {
public:
    NandPackage(const DeviceConfig& cfg, unsigned socket, const DieEnv& env);
    unsigned dies() const { return static_cast<unsigned>(dies_.size()); }
    NandDie& die(unsigned i) { return *dies_[i]; }
    const NandDie& die(unsigned i) const { return *dies_[i]; }
    const DeviceConfig& config() const { return cfg_; }
    std::size_t storedPages() const;

private:
    DeviceConfig cfg_;
    std::vector<std::unique_ptr<NandDie>> dies_;
};

// Shared page storage with reference counts; equal pages programmed close together (a gang
// program on four sockets) share one copy. Pages live in chunks of slots, freed with the pool.
class PagePool {
public:
    explicit PagePool(std::uint32_t pageBytes);
    ~PagePool();
    PagePool(const PagePool&) = delete;
    PagePool& operator=(const PagePool&) = delete;
    std::uint32_t pageBytes() const { return bytes_; }
    std::size_t livePages() const { return live_; }
    std::size_t bytesInUse() const { return live_ * bytes_; }

    // A referenced page holding these bytes (shared with a recent equal page when there is one).
    const std::uint8_t* intern(const std::uint8_t* data);
    void ref(const std::uint8_t* page);
    void unref(const std::uint8_t* page);

private:
    void release(const std::uint8_t* page);
    std::uint8_t* slot();
    std::uint32_t bytes_;
    std::size_t slotBytes_;  // header + page, rounded to 16
    std::size_t slotsPerChunk_ = 0, chunkFree_ = 0;  // slots handed out of the newest chunk
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::uint8_t* free_ = nullptr;  // a free page; its header links the next
    std::size_t live_ = 0;
    static constexpr unsigned kRecent = 8;
    const std::uint8_t* recent_[kRecent] = {};
    unsigned recentNext_ = 0;
};

}  // namespace sim
