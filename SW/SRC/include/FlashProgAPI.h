// The programmer host's programming interface as the module sees it.
//
// The module keeps the one pointer it receives in the handshake and calls the object only
// through its table; it never reads its fields. The virtual operations stand in table order:
// slot = word - 3. Words the module does not use are placeholder slots so that every used
// operation keeps its word. The host (the real one or platform/host) implements it.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"

// General view of the host interface: the type in which the pointer arrives.
class ProgAPI {
protected:
    // Protected construction and destruction mean that a plain ProgAPI can be neither created nor
    // deleted through this type; it only carries the pointer. It has no virtual operation and so
    // no table. Get from here to FlashProgAPI with static_cast, as flashApi() does, because where
    // an empty base lies inside a class with a table is the compiler's choice.
    ProgAPI() = default;
    ~ProgAPI() = default;
};

// The values go to SktStateSet as its plain 32-bit state. They are not consecutive, so they cannot
// serve as an array index or a loop range.
enum SKT_STATE_E : std::uint32_t {
    SKT_ENABLE = 1,
    SKT_DISABLE = 4,
};

// The order of declaration is the binary interface. Keep each name unique as well: some compilers
// group overloaded virtual operations together, so an overload added here could move other slots.
// An implementation must override each pure operation and can leave the WordN bodies alone.
class FlashProgAPI : public ProgAPI {
public:
    // Slot 0 of the table. An empty placeholder still takes up an entry: if Word7 were removed, a
    // call to PinSet would go through slot 4 instead of slot 5 and reach the host's word 7. When a
    // placeholder gets a real signature, replace it in the same position.
    virtual void Word3() {}                                                            // 3
    // The three supplies share one form. ZVAlgorithm's PowerUp passes the DEVPARMS levels and its
    // PowerDown passes 0, both with apply set.
    virtual bool Supply1Set(std::uint32_t level, bool apply) = 0;                      // 4
    virtual bool Supply2Set(std::uint32_t level, bool apply) = 0;                      // 5
    virtual bool Supply3Set(std::uint32_t level, bool apply) = 0;                      // 6
    virtual void Word7() {}                                                            // 7
    // Takes the programmer's pin identifier, not a package ball number. A pin without an
    // enumerator, such as 12, needs a static_cast to PIN_NAME_E; the enum's fixed 32-bit base
    // makes such values valid.
    virtual bool PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, std::uint32_t a,
                        std::uint32_t b) = 0;                                          // 8
    // The sense is the reverse of SktFailReport, where zero is the answer that stops the
    // operation. Do not test both results the same way.
    virtual std::uint32_t SysEvtChk() = 0;                                             // 9: non-zero = stop
    virtual void Word10() {}                                                           // 10
    virtual void Word11() {}                                                           // 11
    // Mode stands before level here, while PinSet takes the level straight after the pin. Mode is
    // a plain number, so a PIN_LEVEL_E passed in its place compiles without complaint.
    virtual bool PinModeSet(PIN_NAME_E pin, std::uint32_t mode, PIN_LEVEL_E level) = 0; // 12
    // Microseconds here and milliseconds in DelayMS, with the same parameter type: 5 passed to the
    // wrong one is off by a factor of 1000.
    virtual void DelayUS(std::uint32_t us) = 0;                                        // 13
    virtual void DelayMS(std::uint32_t ms) = 0;                                        // 14
    // ZVAlgorithm::Initialize keeps this address and the gang port in m_AddrPairs, and the two
    // compare registers in m_pCompareData and m_pCompareMask. The host pointer must be set before
    // that, or nothing is kept.
    virtual void* BaseAddrGet() = 0;                                                   // 15
    virtual void* GangSktBaseAddrGet() = 0;                                            // 16
    virtual void* CompareDataRegGet() = 0;                                             // 17
    virtual void* CompareMaskRegGet() = 0;                                             // 18
    virtual const char* SysParamStrGet(std::uint32_t index) = 0;                       // 19
    virtual std::uint32_t SysParamGet(std::uint32_t index) = 0;                        // 20
    virtual void* SingleSktBaseAddrGet() = 0;                                          // 21
    // The four pins have the same type, so the compiler cannot catch a swap: the order is we, oe,
    // ale, cle.
    virtual void CtrlPinsSet(std::uint32_t n, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                             PIN_NAME_E cle) = 0;                                      // 22
    // Returns 0 to fail (stop) the operation, non-zero to go on with the other sockets.
    virtual bool SktFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask,
                               std::uint32_t address, std::uint16_t value) = 0;        // 23
    virtual void Word24() {}                                                           // 24
    virtual void Word25() {}                                                           // 25
    // The erase and program lists are addressed separately, so the answer for a block in one list
    // says nothing about the other.
    virtual bool BlockEnableGet(BLOCK_LIST_E list, std::uint32_t block) = 0;           // 26
    virtual void BlockEnableSet(BLOCK_LIST_E list, std::uint32_t block, bool on) = 0;  // 27
    virtual void BusTimingSet(std::uint32_t value) = 0;                                // 28
    virtual void Word29() {}                                                           // 29
    // Returns raw bytes without running constructors. Test for NULL before use, and give the
    // memory back through Free, not delete.
    virtual void* Malloc(std::uint32_t bytes) = 0;                                     // 30: NULL when exhausted
    virtual void Free(void* p) = 0;                                                    // 31
    // Found: *value written. Not found: false, *value untouched.
    virtual bool SFValueGet(const char* name, unsigned long* value) = 0;               // 32
    // Found: *value points at host storage holding the setting's bytes (NUL-padded).
    virtual bool SFStringGet(const char* name, char** value) = 0;                      // 33
    // The text must be used or copied before returning: BadBlockMgr::Initialize passes a local
    // buffer that is gone soon after the call.
    virtual void EvtLogPost(const char* line) = 0;                                     // 34
    virtual bool PinValidGet(PIN_NAME_E pin) = 0;                                      // 35
    // Ends the running operation; never returns.
    [[noreturn]] virtual void ExceptionThrow(std::uint32_t code, std::uint16_t line,
                                             const char* file, const char* msg) = 0;   // 36
    // Sockets count from 1 here and in SktInUseGet, while the bad-block code indexes its
    // per-socket arrays from 0. A loop index of 0 to 3 needs 1 added before it is passed.
    virtual void SktStateSet(std::uint32_t state, std::uint16_t socket) = 0;           // 37: socket 1-4
    virtual void Word38() {}                                                           // 38
    // Gives a pointer to the 32-bit word, not its value, so the caller has to dereference it.
    virtual std::uint32_t* CurOpPtrGet() = 0;                                          // 39
    virtual bool SktInUseGet(std::uint16_t socket) = 0;                                // 40: socket 1-4
    virtual void Word41() {}                                                           // 41
    virtual void Word42() {}                                                           // 42
    virtual std::uint32_t WorkspaceGet(void** area) = 0;                               // 43
    // *dest goes in and comes out. BadBlockMgr::ImageRead presets it to its own buffer, then reads
    // from wherever it points afterwards. The result is compared with the bytes asked for: 1024
    // returned for a request of 2048 counts as a failed read.
    virtual std::uint32_t ImageBufGet(std::uint32_t offset, std::uint8_t** dest,
                                      std::uint32_t bytes) = 0;                        // 44
    virtual void Word45() {}                                                           // 45
    virtual void Word46() {}                                                           // 46
    virtual void Word47() {}                                                           // 47
    virtual void Word48() {}                                                           // 48
    virtual void Word49() {}                                                           // 49
    virtual void SktModeSet(std::uint32_t mode) = 0;                                   // 50: 1 gang, 2 single
    virtual void Word51() {}                                                           // 51
    virtual void Word52() {}                                                           // 52
    virtual void Word53() {}                                                           // 53
    virtual void* FPGARegPtrGet(std::uint32_t index) = 0;                              // 54
    virtual void Word55() {}                                                           // 55
    virtual void Word56() {}                                                           // 56
    virtual void Word57() {}                                                           // 57
    virtual void Word58() {}                                                           // 58
    virtual void Word59() {}                                                           // 59
    virtual void Word60() {}                                                           // 60
    virtual void BBScanDoneSet(bool done) = 0;                                         // 61
    virtual void EnableDUTAccess(bool on) = 0;                                         // 62
    virtual void Word63() {}                                                           // 63
    virtual void BlockEnableUpdate() = 0;                                              // 64
    virtual void Word65() {}                                                           // 65
    virtual void Word66() {}                                                           // 66
    virtual void Word67() {}                                                           // 67
    virtual void Word68() {}                                                           // 68
    virtual void Word69() {}                                                           // 69
    virtual void Word70() {}                                                           // 70
    virtual std::uint32_t JobTypeGet() = 0;                                            // 71: 1 program job
    virtual void Word72() {}                                                           // 72
    virtual void Word73() {}                                                           // 73
    virtual void Word74() {}                                                           // 74
    virtual void Word75() {}                                                           // 75
    virtual void Word76() {}                                                           // 76
    virtual void Word77() {}                                                           // 77
    virtual void Word78() {}                                                           // 78
    virtual void Word79() {}                                                           // 79
    virtual void Word80() {}                                                           // 80
    virtual void Word81() {}                                                           // 81
    virtual void Word82() {}                                                           // 82
    virtual void Word83() {}                                                           // 83
    virtual void Word84() {}                                                           // 84
    virtual void Word85() {}                                                           // 85
    virtual void Word86() {}                                                           // 86
    // The last placeholder before MassStorageCtrl, which is word 88 and therefore slot 85. Words 3
    // to 88 make a table of 86 entries.
    virtual void Word87() {}                                                           // 87
    // Hyper-Feed image stream: 1 state, 2 report, 3 seek.
    virtual bool MassStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b,
                                 std::uint64_t* c) = 0;                                // 88

protected:
    // The destructor is protected and not virtual: the module cannot delete the host's object
    // through this pointer, and no destructor entry is added to the table.
    FlashProgAPI() = default;
    ~FlashProgAPI() = default;
};
