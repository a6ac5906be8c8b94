/*
 * Connects the module to its host and to the programmer's FPGA. Registering a host leads to
 * Initialize, which fetches the register handles, recognises the controller board, reads the debug
 * setting and then runs the queued callbacks. The remaining methods are mostly read-modify-write
 * operations on those handles, so they depend on Initialize having succeeded. The free functions
 * at the end run it on demand before they act on the shared object. A clock extension and an
 * allocation log keep their own state and need no host.
 */
#include "framework/LM_Phapi.h"

#include <cinttypes>
#include <cstring>
#include <vector>

#include "framework/HostFile.h"
#include "platform/ose/ose.h"

LM_Phapi theLM_Phapi;

bool LM_Phapi::m_initialized = false;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
ZVAlgorithm* LM_Phapi::m_ZVAlg_p = nullptr;

// Table and count are constant-initialised, so static constructors in other sources can register
// callbacks before this file's own constructors have run.
void (*InitializeCallBacks[MAX_INIT_CALLBACKS])() = {};
int nNumInitCB = 0;
const char* SFDebugMsg = "Debug Messages in Eventlog";

namespace {

// FPGA register indexes (FlashProgAPI::FPGARegPtrGet).
constexpr std::uint32_t REG_CONTROL = 5;
constexpr std::uint32_t REG_SKT_CTRL = 6;
constexpr std::uint32_t REG_OSC = 8;
constexpr std::uint32_t REG_VERSION = 12;
constexpr std::uint32_t REG_OSC_FREQ = 21;
constexpr std::uint32_t REG_MODE = 26;

// Socket-control register.
constexpr std::uint16_t SKT_DUT_MASK = 0xF000;
constexpr unsigned SKT_DUT_SHIFT = 12;
constexpr std::uint16_t SKT_READ_DUT = 0x0300;
constexpr unsigned SKT_READ_DUT_SHIFT = 8;
constexpr std::uint16_t SKT_BYTE_SWAP = 1u << 11;
// Control register.
constexpr std::uint16_t CTRL_SINGLE_SKT = 1u << 9;
constexpr std::uint16_t CTRL_GNG_WS = 1u << 7;
constexpr std::uint16_t CTRL_OSC_OUT = 1u << 12;
// Mode register.
constexpr std::uint16_t MODE_LEGACY = 1u << 4;
constexpr std::uint16_t MODE_ADDR_SHIFT = 1u << 1;
constexpr std::uint16_t MODE_ADDR_SHIFT32 = 1u << 10;
// Oscillator registers.
constexpr std::uint32_t OSC_OFF = 1u << 31;
constexpr std::uint32_t OSC_FREQ_FIELD = 0x00FF0000u;
constexpr unsigned OSC_FREQ_SHIFT = 16;
// Scope register.
constexpr std::uint16_t SCOPE_TRIGGER = 1u << 7;
constexpr plat::addr_t SCOPE_OFFSET = 0x000C;

// Memory controller of the MPC850-family controller: base from the internal-memory-map register.
constexpr unsigned SPR_IMMR = 638;
constexpr std::uint32_t IMMR_BASE_MASK = 0xFFFF0000u;
constexpr plat::addr_t MC_BR0 = 0x100;
constexpr plat::addr_t MC_OR0 = 0x104;
constexpr plat::addr_t MC_BR3 = 0x118;
constexpr plat::addr_t MC_OR3 = 0x11C;
constexpr std::uint32_t BR_BASE_MASK = 0xFFF00000u;
constexpr std::uint32_t FPGA_WINDOW = 0xFA400000u;
constexpr std::uint32_t OR_WS_FIELD = 0x000000F0u;
constexpr unsigned OR_WS_SHIFT = 4;
constexpr std::uint32_t OR3_PATCH_BIT = 0x8000u;  // an address-mask bit some boards come up with

constexpr int MAX_WAIT_STATES = 15;

// The low 16 bits of the register are not part of the base address and are masked off.
plat::addr_t memCtrlBase() { return plat::spr(SPR_IMMR) & IMMR_BASE_MASK; }

// Option register of the chip select that maps the FPGA on this board type.
plat::Reg32 fpgaOptionReg(int boardType) {
    // Any type other than 1 selects chip select 0, so callers must rule out type 0 first, as
    // SetFPGAAccessWS does.
    return plat::Reg32(memCtrlBase() + (boardType == 1 ? MC_OR3 : MC_OR0));
}

plat::Reg16 reg16(FlashProgAPI* api, std::uint32_t index) {
    return plat::Reg16(api->FPGARegPtrGet(index));
}

plat::Reg32 reg32(FlashProgAPI* api, std::uint32_t index) {
    return plat::Reg32(api->FPGARegPtrGet(index));
}

void initializeIfNeeded() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

constexpr std::size_t MALLOC_FILE_MAX = 100;

struct MallocInfo {
    void* p;
    int line;
    char file[MALLOC_FILE_MAX + 1];
};

std::vector<MallocInfo>& mallocLog() {
    // Built on first use, so allocations made during static initialisation can be logged too.
    static std::vector<MallocInfo> log;
    return log;
}

// The two words of ClockMS: the last clock reading and the wraps seen.
std::uint32_t g_clockLast = 0;
std::uint32_t g_clockWraps = 0;

}  // namespace

// Board type 0 makes SetFPGAAccessWS refuse to work until Initialize has recognised the board.
LM_Phapi::LM_Phapi()
    : m_SavedFPGAWS(8),
      m_BoardType(0),
      m_bDebugToEvtLog(false),
      m_SktFailStatus() {}

// The pointer is replaced on every non-null call, but once initialisation has succeeded the
// register handles stay those fetched from the earlier host.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* p) {
    if (p == nullptr) return;
    m_flashapi_p = p;
    if (!m_initialized) theLM_Phapi.Initialize();
}

void LM_Phapi::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    if (api == nullptr) return;

    m_SktCtrlReg = reg16(api, REG_SKT_CTRL);
    m_CtrlReg = reg16(api, REG_CONTROL);
    m_ModeReg = reg16(api, REG_MODE);
    m_FPGAVerReg = reg32(api, REG_VERSION);
    // Derived from the socket-control handle, which must therefore be fetched first. A register
    // address of 0xFA400018, for example, would give 0xFA40000C.
    m_ScopeReg = plat::Reg16((m_SktCtrlReg.addr() & ~static_cast<plat::addr_t>(0xFFFF)) |
                             SCOPE_OFFSET);
    m_SingleSktBaseAddr = plat::Reg16(api->SingleSktBaseAddrGet());
    m_GangSktBaseAddr = plat::Reg16(api->GangSktBaseAddrGet());
    m_CompareDataReg = plat::Reg16(api->CompareDataRegGet());
    m_CompareMaskReg = plat::Reg16(api->CompareMaskRegGet());
    m_OscReg = reg32(api, REG_OSC);
    m_OscFreqReg = reg32(api, REG_OSC_FREQ);

    // Chip select 3 first (board type 1), then chip select 0 (board type 2).
    const plat::addr_t base = memCtrlBase();
    // Only the upper 12 bits are compared, so the flag bits in the base register do not matter:
    // 0xFA400801 still matches the window.
    if ((plat::Reg32(base + MC_BR3).get() & BR_BASE_MASK) == FPGA_WINDOW) {
        m_BoardType = 1;
        m_SavedFPGAWS =
            static_cast<int>((plat::Reg32(base + MC_OR3).get() & OR_WS_FIELD) >> OR_WS_SHIFT);
    } else if ((plat::Reg32(base + MC_BR0).get() & BR_BASE_MASK) == FPGA_WINDOW) {
        m_BoardType = 2;
        m_SavedFPGAWS =
            static_cast<int>((plat::Reg32(base + MC_OR0).get() & OR_WS_FIELD) >> OR_WS_SHIFT);
    } else {
        m_BoardType = 0;
        // Calls ExceptionThrow directly. ExcErrorMsg would run Initialize again while
        // m_initialized is still false and recurse without end.
        ExceptionThrow(EXC_BOARD_TYPE, __LINE__, HOST_FILE,
                       "unable to determine Controller Board type");
        return;
    }

    unsigned long debugMsg = 0;
    // If the host has no value for the setting, the flag keeps what it had, which is false after
    // construction.
    if (api->SFValueGet(SFDebugMsg, &debugMsg)) m_bDebugToEvtLog = debugMsg != 0;

    SocketFailStatusClear();
    // Set before the callbacks run, because a callback that uses one of the free wrappers would
    // otherwise start Initialize again.
    m_initialized = true;

    // The count is read on each pass, so a callback that registers another gets it run in this
    // same loop. One registered after the loop has ended waits for a further Initialize.
    for (int i = 0; i < nNumInitCB; ++i) {
        if (InitializeCallBacks[i] == nullptr) continue;
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
        InitializeCallBacks[i]();
    }
}

void LM_Phapi::SetFPGAAccessWS(int ws) {
    if (m_BoardType == 0) {
        ExceptionThrow(EXC_BOARD_TYPE, __LINE__, HOST_FILE, "unknown Controller Board type");
        return;
    }
    // The restore request is resolved before the range check, which would otherwise reject -1.
    if (ws == -1) ws = m_SavedFPGAWS;
    if (ws < 0 || ws > MAX_WAIT_STATES) {
        ExceptionThrow(EXC_PARAM_RANGE, __LINE__, HOST_FILE, nullptr);
        return;
    }

    const plat::Reg32 optionReg = fpgaOptionReg(m_BoardType);
    // Replaces only bits 4-7 and keeps the address mask and timing bits. Eight wait states become
    // 0x80.
    optionReg.set((optionReg.get() & ~OR_WS_FIELD) |
                  (static_cast<std::uint32_t>(ws) << OR_WS_SHIFT));

    if (m_BoardType == 1 && (optionReg.get() & OR3_PATCH_BIT) != 0) {
        dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
        optionReg.clrBits(OR3_PATCH_BIT);
    }
}

void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, unsigned char mask,
                                   unsigned long long address) {
    // Mask 0x05 writes records 0 and 2. Bits 4-7 are ignored, and a later failure overwrites the
    // earlier one for the same socket.
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        if ((mask & (1u << n)) != 0) m_SktFailStatus[n] = {op, address};
    }
}

void LM_Phapi::SocketFailStatusGet(int socket, AlgorithmTypes::DEV_OP_E& op,
                                   unsigned long long& address) {
    // On a bad index op and address are left untouched, so a caller that may run without a host
    // should preset them.
    if (socket < 0) {
        ExcErrorMsg(EXC_ASSERT, __LINE__, HOST_FILE, "assert failed: nDUT>=0");
        return;
    }
    if (socket >= MAX_SOCKET_NUM) {
        ExcErrorMsg(EXC_ASSERT, __LINE__, HOST_FILE, "assert failed: nDUT<MAX_SOCKET_NUM");
        return;
    }
    op = m_SktFailStatus[socket].op;
    address = m_SktFailStatus[socket].address;
}

void LM_Phapi::SocketFailStatusClear() {
    for (SocketFailStatus& s : m_SktFailStatus) s = {AlgorithmTypes::NO_OPERATION, 0};
}

void LM_Phapi::InitCallbackSet(void (*cb)()) {
    // A callback beyond the tenth is dropped with nothing but a debug line, and the caller gets no
    // result to test.
    if (nNumInitCB < MAX_INIT_CALLBACKS) {
        InitializeCallBacks[nNumInitCB++] = cb;
    } else {
        dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
    }
}

std::uint8_t LM_Phapi::ActiveDUTMaskGet() {
    // A register value of 0x5300 gives 5, meaning DUT 1 and DUT 3 are active.
    return static_cast<std::uint8_t>((m_SktCtrlReg.get() >> SKT_DUT_SHIFT) & 0xF);
}

void LM_Phapi::SetNandLegacyMode(bool on) {
    if (on) {
        m_ModeReg.setBits(MODE_LEGACY);
    } else {
        m_ModeReg.clrBits(MODE_LEGACY);
    }
}

std::uint16_t LM_Phapi::FPGAVerGet() {
    return static_cast<std::uint16_t>(m_FPGAVerReg.get() & 0xFFFF);
}

void LM_Phapi::EnableHWByteSwap(bool on) {
    if (on) {
        m_SktCtrlReg.setBits(SKT_BYTE_SWAP);
    } else {
        m_SktCtrlReg.clrBits(SKT_BYTE_SWAP);
    }
}

void LM_Phapi::EnableAddressShift(bool on) {
    // The mode bit depends on the byte-swap bit as it stands now. Set the swap first:
    // EnableHWByteSwap does not revisit this choice. With the swap off, on = true clears the bit;
    // with it on, on = true sets it.
    const bool swapped = (m_SktCtrlReg.get() & SKT_BYTE_SWAP) != 0;
    if (on == swapped) {
        m_ModeReg.setBits(MODE_ADDR_SHIFT);
    } else {
        m_ModeReg.clrBits(MODE_ADDR_SHIFT);
    }
}

void LM_Phapi::Set32BitAddressShift(int mode) {
    // Both shift bits are dropped before one is chosen, so they are never set together here, and a
    // mode other than 0 or 1 leaves both off. The single write avoids an intermediate setting in
    // the register.
    std::uint16_t v = static_cast<std::uint16_t>(m_ModeReg.get() &
                                                 ~(MODE_ADDR_SHIFT | MODE_ADDR_SHIFT32));
    if (mode == 1) v |= MODE_ADDR_SHIFT32;
    if (mode == 0) v |= MODE_ADDR_SHIFT;
    m_ModeReg.set(v);
}

// The two-bit field counts from 0, so 0x0200 gives DUT 3. *dut is written in gang mode as well,
// where the return value is false.
bool LM_Phapi::ActiveReadDUTGet(std::uint16_t* dut) {
    *dut = static_cast<std::uint16_t>(((m_SktCtrlReg.get() & SKT_READ_DUT) >> SKT_READ_DUT_SHIFT) +
                                      1);
    return (m_CtrlReg.get() & CTRL_SINGLE_SKT) != 0;
}

std::uint8_t LM_Phapi::ActiveSocketMaskGet() {
    const std::uint8_t duts = ActiveDUTMaskGet();
    std::uint8_t sockets = 0;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        // Mirrors the four bits: DUT mask 0x3 (DUT 1 and 2) becomes socket mask 0xC (sockets 4 and
        // 3).
        if ((duts & (1u << n)) != 0) sockets |= static_cast<std::uint8_t>(1u << (3 - n));
    }
    return sockets;
}

bool LM_Phapi::ActiveReadSocketGet(std::uint16_t* socket) {
    std::uint16_t dut = 0;
    const bool single = ActiveReadDUTGet(&dut);
    *socket = static_cast<std::uint16_t>(5 - dut);
    return single;
}

void LM_Phapi::SetGNGWSBit(bool on) {
    if (on) {
        m_CtrlReg.setBits(CTRL_GNG_WS);
    } else {
        m_CtrlReg.clrBits(CTRL_GNG_WS);
    }
}

// Coming from off, the output is enabled only after the oscillator runs and its frequency is set;
// switching off goes in the reverse order. A frequency code of 0x12 is stored as 0x00120000, and
// code bits above the low eight are masked away so they cannot reach neighbouring fields.
void LM_Phapi::OSC_Control_A31(bool on, OSC_FREQ_E freq) {
    if (on) {
        m_OscReg.clrBits(OSC_OFF);
        m_OscFreqReg.set((m_OscFreqReg.get() & ~OSC_FREQ_FIELD) |
                         ((static_cast<std::uint32_t>(freq) << OSC_FREQ_SHIFT) & OSC_FREQ_FIELD));
        m_CtrlReg.setBits(CTRL_OSC_OUT);
    } else {
        m_CtrlReg.clrBits(CTRL_OSC_OUT);
        m_OscReg.setBits(OSC_OFF);
    }
}

void LM_Phapi::SetGangSktMode(std::uint16_t mask) {
    // The mask has to fit the four bits at 12-15; 15 becomes 0xF000. A refused mask leaves both
    // registers unchanged.
    if (mask >= 16) {
        ExceptionThrow(EXC_PARAM_RANGE, __LINE__, HOST_FILE, nullptr);
        return;
    }
    m_CtrlReg.clrBits(CTRL_SINGLE_SKT);
    m_SktCtrlReg.set(static_cast<std::uint16_t>((m_SktCtrlReg.get() & ~SKT_DUT_MASK) |
                                                (mask << SKT_DUT_SHIFT)));
}

// DUT 3 sets read select 0x0200 and active bit 0x4000 in one write, so the two fields change
// together. DUT 0 leaves no DUT active, yet ActiveReadDUTGet then reports 1, because an empty read
// field means DUT 1.
void LM_Phapi::SetSingleSktMode(std::uint16_t dut) {
    if (dut >= 5) {
        ExceptionThrow(EXC_PARAM_RANGE, __LINE__, HOST_FILE, nullptr);
        return;
    }
    m_CtrlReg.setBits(CTRL_SINGLE_SKT);
    std::uint16_t v = static_cast<std::uint16_t>(m_SktCtrlReg.get() &
                                                 ~(SKT_READ_DUT | SKT_DUT_MASK));
    if (dut >= 1) {
        v = static_cast<std::uint16_t>(v | ((dut - 1) << SKT_READ_DUT_SHIFT) |
                                       (1u << (SKT_DUT_SHIFT + dut - 1)));
    }
    m_SktCtrlReg.set(v);
}

void LM_Phapi::ScopePinSet(bool on) {
    if (on) {
        m_ScopeReg.setBits(SCOPE_TRIGGER);
    } else {
        m_ScopeReg.clrBits(SCOPE_TRIGGER);
    }
}

plat::Reg16 LM_Phapi::SingleSktBaseAddrGet() { return m_SingleSktBaseAddr; }

plat::Reg16 LM_Phapi::GangSktBaseAddrGet() { return m_GangSktBaseAddr; }

// A wrap is noticed only as a reading lower than the previous one, so this must be called at least
// once per wrap period, about 71 minutes. After a reading of 4,294,967,000 a reading of 1,000
// counts one wrap and returns 1 + 4,294,967. The result itself wraps after about 49.7 days, so
// measure intervals by unsigned subtraction.
std::uint32_t LM_Phapi::ClockMS() {
    const std::uint32_t now = rt::clock32();
    if (now < g_clockLast) ++g_clockWraps;
    g_clockLast = now;
    // 2^32 microseconds are 4,294,967 milliseconds (and a fraction the clock loses at each wrap).
    return now / 1000u + g_clockWraps * 4294967u;
}

void LM_Phapi::ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                              const char* message) {
    if (m_flashapi_p != nullptr) m_flashapi_p->ExceptionThrow(code, line, file, message);
    if (message != nullptr) {
        dbgprintf("Error at %s line %d: %s\n", file, line, message);
    } else {
        dbgprintf("Error at %s line %d\n", file, line);
    }
}

void LM_Phapi::RegisterAPI(BadBlockMgr* mgr) { m_BBMgr_p = mgr; }

// When the board cannot be recognised, Initialize throws its own code first, and with a host that
// does not return from a throw the caller's values are not delivered.
void ExcErrorMsg(std::uint32_t code, std::uint16_t line, const char* file, const char* message) {
    initializeIfNeeded();
    LM_Phapi::ExceptionThrow(code, line, file, message);
}

std::uint8_t ActiveDUTMaskGet() {
    initializeIfNeeded();
    return theLM_Phapi.ActiveDUTMaskGet();
}

std::uint8_t ActiveSocketMaskGet() {
    initializeIfNeeded();
    return theLM_Phapi.ActiveSocketMaskGet();
}

void ScopePinSet(bool on) {
    initializeIfNeeded();
    theLM_Phapi.ScopePinSet(on);
}

plat::Reg16 SingleSktBaseAddrGet() {
    initializeIfNeeded();
    return theLM_Phapi.SingleSktBaseAddrGet();
}

plat::Reg16 GangSktBaseAddrGet() {
    initializeIfNeeded();
    return theLM_Phapi.GangSktBaseAddrGet();
}

std::uint32_t SysEvtChk() {
    initializeIfNeeded();
    FlashProgAPI* api = LM_Phapi::m_flashapi_p;
    return api != nullptr ? api->SysEvtChk() : 0;
}

void AddMallocInfo(void* p, int line, const char* file) {
    // The zeroed file array is one longer than the copy limit, so a name cut at 100 characters
    // still ends in a NUL.
    MallocInfo info{p, line, {}};
    if (file != nullptr) std::strncpy(info.file, file, MALLOC_FILE_MAX);
    mallocLog().push_back(info);
}

void RemoveMallocInfo(void* p) {
    std::vector<MallocInfo>& log = mallocLog();
    for (auto it = log.begin(); it != log.end(); ++it) {
        if (it->p == p) {
            // Only the oldest entry for the pointer goes. The immediate return matters, since
            // erasing invalidates the iterator.
            log.erase(it);
            return;
        }
    }
}

void DumpMallocInfo() {
    dbgprintf("DumpMallocInfo:\n");
    for (const MallocInfo& info : mallocLog()) {
        dbgprintf("MALLOC: p=0x%" PRIXPTR ", %s line %d\n", reinterpret_cast<std::uintptr_t>(info.p),
                  info.file, info.line);
    }
}
