// LM_Phapi: the module-wide wrapper around the host interface and the programmer hardware.
//
// One state object, theLM_Phapi, holds the FPGA register handles the framework touches, the
// controller board type with its FPGA wait states, the debug-to-event-log flag and one failure
// record per socket. The class also owns the scratch heap (ScratchHeap.h) and the throw and log
// helpers (LM_Throw.h, LM_Log.h). Everything here is unguarded module state, used from the host's
// calling thread only.
//
// Socket numbering: DUT n+1 is bit n of a DUT mask (n = 0..3); the host's socket number is 5 - DUT.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"
#include "framework/LM_Log.h"
#include "framework/LM_Throw.h"
#include "platform/hw/plat_hw.h"

class BadBlockMgr;
class ZVAlgorithm;

// Code of the FPGA oscillator frequency, bits 16-23 of the oscillator-frequency register. The
// codes belong to the FPGA; the wrapper passes them through.
enum OSC_FREQ_E : std::uint32_t {};

constexpr int MAX_SOCKET_NUM = 4;

class LM_Phapi {
public:
    // One socket's last failure; {NO_OPERATION (23), 0} means none.
    struct SocketFailStatus {
        AlgorithmTypes::DEV_OP_E op;
        unsigned long long address;
    };

    // Clears fields 2-8 and 10-14, saved wait states 8 (runs at static initialisation).
    LM_Phapi();

    // Registers the host interface; NULL is ignored. Runs Initialize when it has not run yet.
    static void LMRegisterAPI(FlashProgAPI* p);

    // Fetches the register handles (indexes 6, 5, 26, 12, then the four host addresses, then 8
    // and 21), finds the controller board type (code 37 when neither chip select maps the FPGA;
    // m_initialized stays false), reads "Debug Messages in Eventlog", clears the failure records,
    // sets m_initialized and runs the registered callbacks. Does nothing without a host.
    void Initialize();

    // Wait states 0-15 into the FPGA chip select's option register; -1 restores the saved value.
    // Code 37 without a board type, 39 out of range.
    void SetFPGAAccessWS(int ws);

    // Writes {op, address} into the record of every DUT whose bit (0-3) is set in mask.
    void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, unsigned char mask,
                             unsigned long long address);
    // Record of DUT index socket (0-3); outside that range code 32.
    void SocketFailStatusGet(int socket, AlgorithmTypes::DEV_OP_E& op,
                             unsigned long long& address);
    void SocketFailStatusClear();

    // Appends cb while fewer than 10 are registered; they run at the end of Initialize.
    static void InitCallbackSet(void (*cb)());

    // Sockets still taking part: socket-control bits 12-15, bit n = DUT n+1.
    std::uint8_t ActiveDUTMaskGet();

    void SetNandLegacyMode(bool on);           // mode bit 4
    std::uint16_t FPGAVerGet();                // version register bits 0-15
    void EnableHWByteSwap(bool on);            // socket-control bit 11
    void EnableAddressShift(bool on);          // mode bit 1 = (on == byte-swap bit)
    void Set32BitAddressShift(int mode);       // mode bits 1/10: 0 sets bit 1, 1 sets bit 10
    // *dut = DUT selected for single-socket reads (1-4); returns single-socket mode.
    bool ActiveReadDUTGet(std::uint16_t* dut);
    // The active DUT mask in socket numbering (its four bits reversed).
    std::uint8_t ActiveSocketMaskGet();
    // *socket = 5 - the DUT of ActiveReadDUTGet; returns single-socket mode.
    bool ActiveReadSocketGet(std::uint16_t* socket);
    void SetGNGWSBit(bool on);                 // control bit 7
    void OSC_Control_A31(bool on, OSC_FREQ_E freq);
    void SetGangSktMode(std::uint16_t mask);   // mask 16 or more: code 39
    void SetSingleSktMode(std::uint16_t dut);  // 0 none, 1-4 that DUT; 5 or more: code 39
    void ScopePinSet(bool on);                 // scope register bit 7
    plat::Reg16 SingleSktBaseAddrGet();
    plat::Reg16 GangSktBaseAddrGet();

    // Milliseconds from the runtime's microsecond clock, rising across its 32-bit wraps.
    static std::uint32_t ClockMS();

    // Scratch heap (ScratchHeap.h): a new element of at least size bytes; the newest released.
    static void* AlignedBufGet(unsigned size);
    static void AlignedBufFree(void* p);

    // Through the registered host (does not return); without one writes the debug line
    // "Error at %s line %d: %s\n" ("Error at %s line %d\n" for a NULL message) and returns.
    static void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                               const char* message);

    // Sets m_BBMgr_p (the scheme sets it itself in its Initialize).
    static void RegisterAPI(BadBlockMgr* mgr);

    // Fields, in this order.
    int m_SavedFPGAWS;                  // wait states found at Initialize
    int m_BoardType;                    // 0 not recognised, 1 (chip select 3), 2 (chip select 0)
    plat::Reg16 m_SktCtrlReg;           // FPGA register 6
    plat::Reg16 m_CtrlReg;              // FPGA register 5
    plat::Reg32 m_OscReg;               // FPGA register 8
    plat::Reg32 m_OscFreqReg;           // FPGA register 21
    plat::Reg16 m_ModeReg;              // FPGA register 26
    plat::Reg32 m_FPGAVerReg;           // FPGA register 12
    plat::Reg16 m_ScopeReg;             // register 6's page + 0x000C
    plat::Reg16 m_SingleSktBaseAddr;    // single-socket data port
    plat::Reg16 m_GangSktBaseAddr;      // gang data port
    plat::Reg16 m_CompareDataReg;
    plat::Reg16 m_CompareMaskReg;
    bool m_bDebugToEvtLog;              // "Debug Messages in Eventlog"
    SocketFailStatus m_SktFailStatus[MAX_SOCKET_NUM];  // index 0-3 = DUT 1-4

    static bool m_initialized;
    static FlashProgAPI* m_flashapi_p;
    static BadBlockMgr* m_BBMgr_p;
    static ZVAlgorithm* m_ZVAlg_p;      // kept for the layout; nothing sets or reads it
};

extern LM_Phapi theLM_Phapi;

// Module statics of the wrapper.
constexpr int MAX_INIT_CALLBACKS = 10;
extern void (*InitializeCallBacks[MAX_INIT_CALLBACKS])();
extern int nNumInitCB;
extern const char* SFDebugMsg;  // "Debug Messages in Eventlog"

// Wrappers for code without an LM_Phapi reference: each initialises LM_Phapi when it has not
// been, then acts on theLM_Phapi.
std::uint8_t ActiveDUTMaskGet();
std::uint8_t ActiveSocketMaskGet();
void ScopePinSet(bool on);
plat::Reg16 SingleSktBaseAddrGet();
plat::Reg16 GangSktBaseAddrGet();
std::uint32_t SysEvtChk();  // FlashProgAPI::SysEvtChk; 0 without a host

// Allocation log, a debugging aid: records {pointer, line, file (at most 100 characters)}.
void AddMallocInfo(void* p, int line, const char* file);
void RemoveMallocInfo(void* p);  // keeps the order of the rest; unknown pointers are ignored
void DumpMallocInfo();           // "DumpMallocInfo:\n", then "MALLOC: p=0x%X, %s line %d\n" each
