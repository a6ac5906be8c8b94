// NANDHardwareAPI: drivers of the state-machine engine and of the Hyper-Feed engine.
//
// The engine runs one NAND page operation on all active sockets by itself: the controller
// writes an address set (five words, one address cycle each, DUT s in bits 8s..8s+7), a page
// buffer, the length and a start bit in SM_CMD, then polls SM_CMD's status byte. Two page
// buffers and two address sets (selected by bit 29 of SM_LENGTH) let the caller fill one while
// the engine works on the other.
//
// On Hyper-Feed FPGAs the page data comes from a 0x4800-byte page RAM that the FPGA fills from
// the programmer's mass storage in units of 512 bytes (HF_MS_CTRL); the engine takes its data
// at the page-RAM start address (+0xB0), wrapping at the end of the RAM.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "platform/ose/ose.h"

namespace {
const char* const kFile = "NANDAPI_Engine.cpp";

// The controller's free-running 16-bit timer.
constexpr plat::addr_t kTimer16 = 0xFA20099Cu;
// Reads of a timer that does not move before the engine reset gives up.
constexpr unsigned long kTimerPolls = 1000000;

constexpr std::uint32_t SM_STATUS = 0x000000FFu;
constexpr std::uint32_t SM_BUSY = 0x00000001u;
constexpr std::uint32_t SM_START_PROGRAM = 1u << 8;
constexpr std::uint32_t SM_START_COMPARE = 1u << 9;
constexpr std::uint32_t SM_START_COMPARE_2 = 1u << 10;
constexpr std::uint32_t SM_RESET = 1u << 16;
constexpr std::uint32_t SM_DATA_INPUT = 1u << 17;
constexpr std::uint32_t SM_LENGTH_SECOND = 0x20000000u;

constexpr std::uint32_t HF_LOAD_RUNNING = 1u << 10;
constexpr std::uint32_t HF_LOAD_ERROR_1 = 1u << 11;
constexpr std::uint32_t HF_LOAD_ERROR_2 = 1u << 12;
constexpr std::uint32_t HF_LOAD_ERROR_3 = 1u << 13;
constexpr std::uint32_t HF_BUFFER = 1u << 14;
constexpr std::uint32_t HF_START_LOAD = 1u << 17;
constexpr std::uint32_t HF_WRAP = 1u << 23;
constexpr std::uint32_t HF_UNITS_MASK = 0x3F000000u;
constexpr std::uint32_t HF_MUX_MASK = 0xC0000000u;

char g_throwText[64];
}  // namespace

// ---------------------------------------------------------------------------------------------
// State-machine engine

int NANDHardwareAPI::SM_InitNandParameters(NAND_API_PARMS* p) {
    std::uint32_t control = p->NumAddrBytes & 7u;
    if (p->TwoByteReadCmd != 0) control += 16;
    if (p->DataWidth == 8) {
        m_DataWidth = 8;
        m_DataMask = 0xFF;
        m_SecondBufOffset = m_FPGARevision >= 4 ? 0x4000 : 0x1000;
        m_HFSecondHalfStart = 0x2400;
        control += 0x300;
    } else if (p->DataWidth == 16) {
        m_DataWidth = 16;
        m_DataMask = 0xFFFF;
        m_SecondBufOffset = m_FPGARevision >= 4 ? 0x1000 : 0x800;
        m_HFSecondHalfStart = 0x1200;
        control += 0x400;
    } else {
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "unsupported data width");
    }
    control += (p->WaitStates << 12) & 0x7000u;

    // The write to the page buffer flushes the register write before the read-back.
    PageReg(SM_CONTROL).set(control);
    plat::wr<std::uint32_t>(m_FPGA_BRAM_p, 0);
    const std::uint32_t controlBack = PageReg(SM_CONTROL).get();
    if (controlBack != control)
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "SM_COUNT_REG verify fail");

    const std::uint32_t length = p->PageSize & 0xFFFFu;
    PageReg(SM_LENGTH).set(length);
    plat::wr<std::uint32_t>(m_FPGA_BRAM_p, 0);
    const std::uint32_t lengthBack = PageReg(SM_LENGTH).get();
    if (lengthBack != length)
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "m_SM_START_ADDR_REG verify fail");

    dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
              static_cast<int>(lengthBack & 0xFFFF), static_cast<int>(controlBack & 7),
              static_cast<int>((controlBack >> 4) & 1), static_cast<int>((controlBack >> 12) & 7));

    const bool busyWaitRegister =
        m_bSpeedUp &&
        (((m_FPGAVersion == 0xF110 || m_FPGAVersion == 0xF111) && m_FPGARevision >= 6) ||
         m_FPGAVersion == 0xF116);
    if (busyWaitRegister) {
        PageReg(SM_BUSYWAIT).set(p->uSdelayBusyPoll * 48u);
        dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n",
                  static_cast<int>(PageReg(SM_BUSYWAIT).get()));
    } else if (p->uSdelayBusyPoll != 0) {
        dbgprintf(
            "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
            static_cast<int>(p->uSdelayBusyPoll));
    }
    return 0;
}

void NANDHardwareAPI::SM_Clear() {
    plat::Reg32 cmd = PageReg(SM_CMD);
    cmd.setBits(SM_RESET);
    // The reset must be held for at least one timer tick. A timer that never moves would hang
    // the programmer here, so it is reported instead.
    const plat::Reg16 timer(kTimer16);
    const std::uint16_t first = timer.get();
    unsigned long polls = 0;
    while (timer.get() == first) {
        if (++polls >= kTimerPolls)
            ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "Clear: controller timer not running");
    }
    cmd.set(0);
    PageReg(SM_LENGTH).set(0);
    const std::uint32_t state = cmd.get();
    if (state & SM_BUSY) ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "Clear: SM busy fail");
    if (state != 0) ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "Clear: SM reset failed");
    if (PageReg(SM_COMP_Q_REG).get() != 0)
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "Clear: Compare result reset failed");
    if (PageReg(SM_BITERR_RESULT).get() != 0)
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetNandAddr(unsigned long addr[5], bool second) {
    const plat::addr_t set = m_FPGA_ADDRSET_p + (second ? 8u * 4u : 0u);
    for (int k = 0; k < 5; ++k)
        plat::wr<std::uint32_t>(set + 4u * k, static_cast<std::uint32_t>(addr[k]));
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
    if (on)
        PageReg(SM_CONTROL).setBits(0x20);
    else
        PageReg(SM_CONTROL).clrBits(0x20);
}

void NANDHardwareAPI::SM_SetSwitchMask(int mux, int input) {
    PageReg(SM_SWITCH_DATA_MASK).set(m_DataMask);
    PageReg(SM_SWITCH_PIN_SELECT).set(m_PinSelectBits);
    PageReg(SM_SWITCH_OE_WE).set(m_OEWEFlags);
    HF_DataInputSel(input);
    HF_SetBRAM_Mux(mux);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
    PageReg(SM_SWITCH_DATA_MASK).set(0);
    PageReg(SM_SWITCH_PIN_SELECT).set(0);
    PageReg(SM_SWITCH_OE_WE).set(0);
    HF_DataInputSel(0);
    HF_SetBRAM_Mux(0);
}

void NANDHardwareAPI::CopyData2BRAM(unsigned char* data, bool second, unsigned long len) {
    plat::addr_t dest = m_FPGA_BRAM_p;
    if (second) dest = SecondBufferPresent() ? m_FPGA_BRAM2_p : m_FPGA_BRAM_p + 0x1000u;
    // Staged through an aligned buffer: the caller's data need not be word aligned, and the
    // last partial word is padded instead of reading past the caller's bytes.
    std::uint32_t chunk[256];
    while (len > 0) {
        const unsigned long bytes = len < sizeof chunk ? len : sizeof chunk;
        const unsigned long words = (bytes + 3) / 4;
        chunk[words - 1] = 0xFFFFFFFFu;
        std::memcpy(chunk, data, bytes);
        plat::wrBlock32(dest, chunk, words);
        dest += 4u * words;
        data += bytes;
        len -= bytes;
    }
}

void NANDHardwareAPI::SM_DataWriteBuff8(unsigned long len, bool second) {
    std::uint32_t length = static_cast<std::uint32_t>(len & 0xFFFFu);
    if (second) length |= SM_LENGTH_SECOND | (m_SecondBufOffset << 16);
    PageReg(SM_LENGTH).set(length);
    if (IsHFFPGA()) PageReg(HF_RAM_START).set(second ? m_HFSecondHalfStart : 0);
    PageReg(SM_CMD).setBits(SM_START_PROGRAM);
}

int NANDHardwareAPI::SM_DataCompareBuff8(unsigned long len, bool second, bool mode) {
    std::uint32_t length = static_cast<std::uint32_t>(len & 0xFFFFu);
    if (second) length |= SM_LENGTH_SECOND | (m_SecondBufOffset << 16);
    PageReg(SM_LENGTH).set(length);
    if (IsHFFPGA()) PageReg(HF_RAM_START).set(second ? m_HFSecondHalfStart : 0);
    PageReg(SM_CMD).setBits(mode ? SM_START_COMPARE : SM_START_COMPARE_2);
    return 0;
}

// Waits for the engine's status byte to read 0. On a time-out: 0xFF when the engine itself is
// still busy, the DUT time-out mask in both halves when DUTs timed out.
unsigned char NANDHardwareAPI::WaitEngineResult(unsigned long polls, const char* name) {
    unsigned long reads = 0;
    const std::uint32_t status =
        plat::pollUntil<std::uint32_t>(PageReg(SM_CMD).addr(), SM_STATUS, 0, polls, 0, &reads) &
        SM_STATUS;
    if (reads != 0 && status == 0) return 0;
    unsigned char result = 0xFF;
    if (status & SM_BUSY) {
        dbgprintf("%s: SM timeout\n", name);
    } else if ((status >> 4) != 0) {
        const unsigned m = status >> 4;
        result = static_cast<unsigned char>(m + 16u * m);
        dbgprintf("%s: DUT timeout, mask 0x%X\n", name, m);
    } else {
        dbgprintf("%s: unexpected failure \n", name);
    }
    return result;
}

unsigned char NANDHardwareAPI::SM_ProgData_GetResult() {
    unsigned char result = WaitEngineResult(1000001, "ProgData_GetResult");
    if (result == 0) return 0;
    plat::Reg32 cmd = PageReg(SM_CMD);
    cmd.setBits(SM_RESET);
    cmd.clrBits(SM_RESET);
    return result;
}

unsigned char NANDHardwareAPI::SM_VerData_GetResult() {
    std::uint32_t result = WaitEngineResult(100001, "VerData_GetResult");
    if (result != 0) {
        // The reset clears the compare result, so it is taken first.
        result |= PageReg(SM_COMP_Q_REG).get();
        plat::Reg32 cmd = PageReg(SM_CMD);
        cmd.setBits(SM_RESET);
        cmd.clrBits(SM_RESET);
    }
    result |= PageReg(SM_COMP_Q_REG).get();
    if (result > 0xFF) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", static_cast<unsigned>(result));
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return static_cast<unsigned char>(result);
}

// ---------------------------------------------------------------------------------------------
// Hyper-Feed engine

void NANDHardwareAPI::SD_MassStorageSetNumPages(int n) {
    plat::Reg32 ctrl(HF_MS_CTRL);
    const std::uint32_t units = (static_cast<std::uint32_t>(n - 1) & 0x3Fu) << 24;
    ctrl.set((ctrl.get() & ~HF_UNITS_MASK) | units);
}

void NANDHardwareAPI::SD_MassStorageLoad(int n) {
    plat::Reg32 ctrl(HF_MS_CTRL);
    std::uint32_t v = ctrl.get();
    if (v & HF_LOAD_RUNNING) ExceptionThrow(EXC_GENERAL, __LINE__, kFile, nullptr);
    const std::uint32_t units = (static_cast<std::uint32_t>(n - 1) & 0x3Fu) << 24;
    ctrl.set((v & ~HF_UNITS_MASK) | units | HF_START_LOAD);
}

void NANDHardwareAPI::SD_MassStorageLoad(bool buffer) {
    plat::Reg32 ctrl(HF_MS_CTRL);
    std::uint32_t v = ctrl.get();
    if (buffer)
        v |= HF_BUFFER;
    else
        v &= ~HF_BUFFER;
    ctrl.set(v | HF_START_LOAD);
}

void NANDHardwareAPI::SD_MassStorageWaitDone() {
    const std::uint32_t v = plat::pollUntil<std::uint32_t>(HF_MS_CTRL, HF_LOAD_RUNNING, 0, 750001);
    if (v & HF_LOAD_RUNNING) ExceptionThrow(EXC_GENERAL, __LINE__, kFile, nullptr);
    if (v & HF_LOAD_ERROR_1) ExceptionThrow(EXC_GENERAL, __LINE__, kFile, nullptr);
    if (v & HF_LOAD_ERROR_2) ExceptionThrow(EXC_GENERAL, __LINE__, kFile, nullptr);
    if (v & HF_LOAD_ERROR_3) ExceptionThrow(EXC_GENERAL, __LINE__, kFile, nullptr);
}

void NANDHardwareAPI::HF_MassStorageSetBRAMAddr(unsigned long address) {
    const plat::Reg32 ctrl(HF_MS_CTRL);
    if (ctrl.get() & HF_LOAD_RUNNING) ExceptionThrow(EXC_GENERAL, __LINE__, kFile, "SM_BUSY\n");
    const std::uint32_t doubled = static_cast<std::uint32_t>(address * 2u);
    plat::Reg32 msAddr = PageReg(HF_MS_BRAM_ADDR);
    msAddr.set(doubled);
    for (int i = 0; i < 10; ++i) {
        if (ctrl.get() & HF_LOAD_RUNNING) {
            std::snprintf(g_throwText, sizeof g_throwText, "SM_BUSY: i=%03d\n", i);
            ExceptionThrow(EXC_GENERAL, __LINE__, kFile, g_throwText);
        }
    }
    for (int i = 0; i < 10000; ++i) {
        if ((msAddr.get() & ~7u) != doubled) {
            std::snprintf(g_throwText, sizeof g_throwText, "i=%03d\n", i);
            ExceptionThrow(EXC_GENERAL, __LINE__, kFile, g_throwText);
        }
    }
}

void NANDHardwareAPI::HF_MassStorageSetAddrWrapMode(int on) {
    plat::Reg32 ctrl(HF_MS_CTRL);
    if (on)
        ctrl.setBits(HF_WRAP);
    else
        ctrl.clrBits(HF_WRAP);
}

int NANDHardwareAPI::HF_MassStorageGetCurrentBRAMBuffer() {
    return (plat::Reg32(HF_MS_CTRL).get() & HF_BUFFER) ? 1 : 0;
}

void NANDHardwareAPI::HF_SetBRAM_Mux(int setting) {
    // The field is cleared before the setting is looked at, so a refused setting leaves mux 0.
    plat::Reg32 ctrl(HF_MS_CTRL);
    std::uint32_t v = ctrl.get() & ~HF_MUX_MASK;
    if (setting == 2) v |= 0x80000000u;
    ctrl.set(v);
    if (setting != 0 && setting != 2)
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "assert failed: false");
}

void NANDHardwareAPI::HF_DataInputSel(int input) {
    if (input == 0)
        PageReg(SM_CMD).clrBits(SM_DATA_INPUT);
    else if (input == 1)
        PageReg(SM_CMD).setBits(SM_DATA_INPUT);
    else
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "assert failed: false");
}

void NANDHardwareAPI::HF_StartOp(AlgorithmTypes::DEV_OP_E op, unsigned long count,
                                 unsigned long ramAddress, bool mode, bool setLength, bool second) {
    plat::Reg32 cmd = PageReg(SM_CMD);
    if (cmd.get() & SM_BUSY) ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "HF_StartOp: SM is busy!");
    const bool wide = m_DataWidth == 16;
    if (setLength) {
        const std::uint32_t bytes = static_cast<std::uint32_t>(wide ? count * 2u : count);
        plat::Reg32(HF_LENGTH_1).set(bytes);
        plat::Reg32(HF_LENGTH_2).set(bytes);
    }
    PageReg(SM_LENGTH).set(static_cast<std::uint32_t>(count & 0xFFFFu) |
                           (second ? SM_LENGTH_SECOND : 0u));
    const std::uint32_t start = static_cast<std::uint32_t>(ramAddress % HF_PAGE_RAM_SIZE);
    PageReg(HF_RAM_START).set(wide ? start / 2u : start);
    switch (op) {
        case AlgorithmTypes::BLANKCHECK:
        case AlgorithmTypes::VERIFY:
            cmd.setBits(mode ? SM_START_COMPARE : SM_START_COMPARE_2);
            break;
        case AlgorithmTypes::PROGRAM: cmd.setBits(SM_START_PROGRAM); break;
        default: break;
    }
}

void NANDHardwareAPI::HF_CopyBRAMBuffer(unsigned char* dest, unsigned long nBytes,
                                        unsigned long ramAddress, bool setLength) {
    if (nBytes % 4 != 0)
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "assert failed: (nBytes%4)==0");
    if (ramAddress % 4 != 0)
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, "assert failed: (byte_addr%4)==0");
    if (setLength) {
        plat::Reg32(HF_LENGTH_1).set(static_cast<std::uint32_t>(nBytes));
        plat::Reg32(HF_LENGTH_2).set(static_cast<std::uint32_t>(nBytes));
    }
    // Read in runs up to the end of the page RAM, then on from its start.
    std::uint32_t chunk[256];
    std::uint32_t at = static_cast<std::uint32_t>(ramAddress % HF_PAGE_RAM_SIZE);
    while (nBytes > 0) {
        unsigned long bytes = HF_PAGE_RAM_SIZE - at;
        if (bytes > sizeof chunk) bytes = sizeof chunk;
        if (bytes > nBytes) bytes = nBytes;
        plat::rdBlock32(HF_PAGE_RAM + at, chunk, bytes / 4);
        std::memcpy(dest, chunk, bytes);
        dest += bytes;
        nBytes -= bytes;
        at = static_cast<std::uint32_t>((at + bytes) % HF_PAGE_RAM_SIZE);
    }
}

void NANDHardwareAPI::HF_Reset() {
    HF_MassStorageSetAddrWrapMode(0);
    SM_ResetSwitchMask();
    SD_MassStorageSetNumPages(16);
}
