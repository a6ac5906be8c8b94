// Fault injection, a layer over the device and FPGA models. Rules are kept in a plan per
// programmer; the models ask the plan at fixed points (program confirm, erase confirm, data out,
// ID out, busy time, register read-back). Every random choice comes from a generator keyed by the
// seed and the fault's coordinates, so adding one fault never changes another.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

constexpr std::int64_t kAny = -1;

// Where a rule applies; kAny matches everything at that level. socket = DUT index 0..3.
struct Loc {
    std::int64_t socket = kAny;
    std::int64_t die = kAny;
    std::int64_t block = kAny;
    std::int64_t page = kAny;
    bool matches(unsigned s, unsigned d, std::uint32_t b, std::uint32_t p) const {
        return (socket < 0 || socket == s) && (die < 0 || die == d) && (block < 0 || block == b) &&
               (page < 0 || page == p);
    }
};

// Factory bad-block mark. Defaults: the device's mark pages, its mark column, value 0x00.
struct MarkSpec {
    std::vector<std::uint32_t> pages;  // empty = the device's mark pages
    std::int64_t column = kAny;        // bus-word column; kAny = the device's mark column
    std::uint16_t value = 0x0000;
    // On a 16-bit bus: which byte(s) of the word take the value (low, high, both).
    enum class Bytes : std::uint8_t { Both, Low, High } bytes = Bytes::Both;
};

enum class ProgFail : std::uint8_t { Written, NotWritten, Corrupted };
enum class EraseFail : std::uint8_t { Unchanged, HalfErased };
enum class GrowEffect : std::uint8_t { ProgramFail, EraseFail, MarkAppears };
enum class OpKind : std::uint8_t { Read, Program, Erase, Reset, Any };

struct FaultPlan {
    // Program FAIL after 0x10 on the nth matching attempt (1-based; 0 = every attempt).
    struct Program {
        Loc at;
        unsigned nth = 0;
        ProgFail effect = ProgFail::Written;
    };
    struct Erase {
        Loc at;  // page ignored
        unsigned nth = 0;
        EraseFail effect = EraseFail::Unchanged;
    };
    // After `cycles` program+erase operations on the block, the block goes bad.
    struct Grow {
        Loc at;  // page ignored
        unsigned cycles = 1;
        GrowEffect effect = GrowEffect::EraseFail;
    };
    // k bit errors per page (perSector: per 512-byte sector, the spare counted as one more).
    // Sticky: the same bits on every read. Transient: new bits on every read.
    struct Flips {
        Loc at;
        unsigned bits = 1;
        bool perSector = false;
        bool sticky = true;
    };
    // Cells programmed before the job: value ANDed into the words [column, column + words).
    struct Preprogrammed {
        Loc at;
        std::uint32_t column = 0;
        std::uint32_t words = 1;
        std::uint16_t value = 0x00;
    };
    // Busy lasts `extraUs` longer (0 = forever) for operations of this kind.
    struct Busy {
        Loc at;  // block/page ignored
        OpKind op = OpKind::Any;
        std::uint64_t extraUs = 0;
    };
    struct WrongId {
        Loc at;  // socket, die
        unsigned index = 0;  // 0 maker, 1 device, 2.. extra bytes
        std::uint8_t value = 0;
    };
    struct FactoryBad {
        Loc at;  // socket, die, block
        MarkSpec mark;
    };
    // FPGA register stuck bits: index 0..26, 27 = CMPDATA, 28 = CMPMASK, or kPageReg + offset for
    // the 32-bit registers of the NAND register page (engine +0x80..+0xB0, Hyper-Feed +0x218..+0x250).
    static constexpr unsigned kPageReg = 0x10000;
    struct RegStuck {
        unsigned index = 0;
        std::uint32_t mask = 0;
        bool one = false;
    };
    // Block-RAM stuck bit: window by page offset (0x10000, 0x12000, 0x14000, 0x16000, 0x18000).
    struct BramStuck {
        std::uint32_t window = 0x10000;
        std::uint32_t word = 0;
        std::uint32_t mask = 0;
        bool one = false;
    };

    std::uint64_t seed = 1;
    std::vector<Program> program;
    std::vector<Erase> erase;
    std::vector<Grow> grow;
    std::vector<Flips> flips;
    std::vector<Preprogrammed> preprogrammed;
    std::vector<Busy> busy;
    std::vector<WrongId> wrongId;
    std::vector<FactoryBad> factoryBad;
    std::vector<RegStuck> regStuck;
    std::vector<BramStuck> bramStuck;
    std::uint8_t writeProtect = 0;  // DUT mask held write-protected whatever pin 12 says

    // Engine faults.
    bool engineNeverIdle = false;      // SM_CMD bit 0 stays set
    bool engineQOverflow = false;      // SM_COMP_Q_REG reads above 0xFF
    bool engineResultsSticky = false;  // reset does not clear results
    // Hyper-Feed faults.
    bool hfLoadStuck = false;              // HF_MS_CTRL bit 10 never clears
    std::uint32_t hfErrorBits = 0;         // bits 11/12/13 set after every load
    std::uint32_t hfAddrBadReadAt = 0;     // the i-th read of the MS address reads wrong (0 = off)
    bool hfStateBad = false;               // MassStorageCtrl cmd 1 answers a state other than 1
    bool hfSeekFails = false;              // MassStorageCtrl cmd 3 answers false
    // Controller faults.
    enum class Timer : std::uint8_t { Normal, Slow, Stopped } timer = Timer::Normal;

    // Builders (chainable).
    FaultPlan& failProgram(Loc at, unsigned nth = 0, ProgFail e = ProgFail::Written) {
        program.push_back({at, nth, e});
        return *this;
    }
    FaultPlan& failErase(Loc at, unsigned nth = 0, EraseFail e = EraseFail::Unchanged) {
        erase.push_back({at, nth, e});
        return *this;
    }
    FaultPlan& growBad(Loc at, unsigned cycles, GrowEffect e = GrowEffect::EraseFail) {
        grow.push_back({at, cycles, e});
        return *this;
    }
    FaultPlan& flipBits(Loc at, unsigned bits, bool sticky = true, bool perSector = false) {
        flips.push_back({at, bits, perSector, sticky});
        return *this;
    }
    FaultPlan& preprogram(Loc at, std::uint32_t column, std::uint16_t value = 0x00,
                          std::uint32_t words = 1) {
        preprogrammed.push_back({at, column, words, value});
        return *this;
    }
    FaultPlan& slowBusy(Loc at, OpKind op, std::uint64_t extraUs) {
        busy.push_back({at, op, extraUs});
        return *this;
    }
    FaultPlan& stuckBusy(Loc at, OpKind op = OpKind::Any) { return slowBusy(at, op, 0); }
    FaultPlan& badId(unsigned socket, unsigned index, std::uint8_t value, std::int64_t die = kAny) {
        wrongId.push_back({Loc{socket, die, kAny, kAny}, index, value});
        return *this;
    }
    FaultPlan& factoryBadBlock(unsigned socket, std::uint32_t block, MarkSpec m = {},
                               unsigned die = 0) {
        factoryBad.push_back({Loc{socket, die, block, kAny}, std::move(m)});
        return *this;
    }
    FaultPlan& stuckReg(unsigned index, std::uint32_t mask, bool one) {
        regStuck.push_back({index, mask, one});
        return *this;
    }
    FaultPlan& stuckBram(std::uint32_t window, std::uint32_t word, std::uint32_t mask, bool one) {
        bramStuck.push_back({window, word, mask, one});
        return *this;
    }
};

// The reproducible generator: a value from the seed and up to five coordinates.
std::uint64_t faultHash(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0,
                        std::uint64_t c = 0, std::uint64_t d = 0, std::uint64_t e = 0);

}  // namespace sim
