// NANDHardwareAPI: the module's only path to the NAND bus.
//
// The programmer's FPGA sits between the controller and the sockets. This object finds the FPGA's
// registers through the host, identifies the loaded FPGA and from that knows which bus paths
// exist:
//   - the plain register path (always): command, address and data cycles on the gang data port,
//     the FPGA compare unit for reads;
//   - the state-machine engine (accelerated and Hyper-Feed FPGAs): whole-page program and
//     read-and-compare from block RAM, two page buffers and two address sets;
//   - the Hyper-Feed engine (Hyper-Feed FPGAs): image pages loaded from mass storage into a
//     0x4800-byte page RAM that the engine programs or compares from.
// It also tests the FPGA (register and block-RAM self tests) and restores its defaults.
//
// Every hardware access goes through plat::Reg handles built from the addresses the host returns
// (or derived from them); nothing here dereferences a pointer into the FPGA.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"
#include "FlashProgAPI.h"
#include "platform/hw/plat_hw.h"

// Engine parameters, filled by the algorithm. PageSize counts bus words of main plus spare area
// (bytes on an 8-bit bus).
struct NAND_API_PARMS {
    std::uint32_t PageSize;
    std::uint32_t NumAddrBytes;     // 3, 4 or 5 address cycles
    std::uint32_t DataWidth;        // 8 or 16
    std::uint32_t WaitStates;       // 0-7
    std::uint32_t TwoByteReadCmd;   // non-zero: read command followed by a confirm byte
    std::uint32_t uSdelayBusyPoll;  // delay before each busy poll, microseconds
};

// Address-line bit of NAND_CTRL for pins A0-A31 (160-191); 0 for any other pin.
std::uint32_t GetAdxRegValue(PIN_NAME_E pin);

class NANDHardwareAPI {
public:
    // FPGA register indexes (FlashProgAPI::FPGARegPtrGet).
    enum REG_INDEX_E : std::uint32_t {
        REG_SKT_ADDR_1 = 0,  // 0-3: SKT_ADDR of DUT 1-4
        REG_CONTROL = 5,
        REG_NAND_CTRL = 4,
        REG_DATA_OVERRIDE = 7,
        REG_WIRING_8 = 8,
        REG_WIRING_9 = 9,
        REG_VERSION = 12,
        REG_DUT_DATA_1 = 13,  // 13-16: DUT_DATA of DUT 1-4
        REG_STROBE_SEL = 21,
        REG_MODE = 26,
    };

    // Offsets in the NAND register page (address of NAND_CTRL with its low 16 bits cleared).
    enum PAGE_OFFSET_E : std::uint32_t {
        SM_CMD = 0x80,
        SM_CONTROL = 0x84,
        SM_LENGTH = 0x88,
        SM_COMP_Q_REG = 0x8C,
        SM_SWITCH_DATA_MASK = 0x90,
        SM_SWITCH_PIN_SELECT = 0x94,
        SM_SWITCH_OE_WE = 0x98,
        SM_STROBE_ROUTING = 0xA0,
        SM_BITERR_RESULT = 0xA4,
        SM_EXT_PINS = 0xA8,
        SM_BUSYWAIT = 0xAC,
        HF_RAM_START = 0xB0,
        HF_MS_BRAM_ADDR = 0x250,
        BRAM_PAGE_BUFFER = 0x10000,
        BRAM_ADDR_SETS = 0x12000,
        BRAM_PAGE_BUFFER_2 = 0x14000,
        BRAM_BITERR_RECORDS = 0x16000,
        HF_BRAM_PAGE_BUFFER = 0x18000,
        HF_BRAM_SECOND_HALF = 0x1A400,
    };

    // Hyper-Feed registers at fixed controller addresses.
    static constexpr plat::addr_t HF_MS_CTRL = 0xFA800218u;
    static constexpr plat::addr_t HF_LENGTH_1 = 0xFA800228u;
    static constexpr plat::addr_t HF_LENGTH_2 = 0xFA800240u;
    static constexpr plat::addr_t HF_PAGE_RAM = 0xFA824000u;
    static constexpr std::uint32_t HF_PAGE_RAM_SIZE = 0x4800u;
    // Rows of the per-sector table GetBitErrStatus fills.
    static constexpr unsigned MAX_ERR_SECTORS = 16;

    // Storage from the scratch heap; constructed there.
    static NANDHardwareAPI* CreateObj();
    // Destroys without freeing and pops the scratch heap.
    static void DeleteObj(NANDHardwareAPI* obj);

    NANDHardwareAPI();
    // RestoreHWDefaults; its failures are thrown through the host like any other.
    virtual ~NANDHardwareAPI() noexcept(false);
    NANDHardwareAPI(const NANDHardwareAPI&) = delete;
    NANDHardwareAPI& operator=(const NANDHardwareAPI&) = delete;

    // ---- identification and set-up ----
    // 1 when api is NULL (nothing else happens), else 0; failures are thrown.
    int Initialize(FlashProgAPI* api, bool perDutCE);
    bool SpeedUpInstalled() const { return m_bSpeedUp; }
    bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_FPGARevision > 4; }
    bool IsHFSupported() const { return m_HFRevision > 1 || m_FPGAVersion == 0xF117; }
    std::uint16_t FPGAVerGet() const { return m_FPGAVersion; }
    std::uint8_t FPGARevGet() const { return m_FPGARevision; }
    std::uint8_t FPGAHFRevGet() const { return m_HFRevision; }
    // Hyper-Feed FPGA (0xF112, 0xF117): page RAM instead of the engine page buffers.
    bool IsHFFPGA() const { return m_FPGAVersion == 0xF112 || m_FPGAVersion == 0xF117; }
    // The engine records bit errors per position (0xF116, 0xF117; m_FPGA_BRAM3_p).
    bool HasBitErrRecords() const { return m_FPGAVersion == 0xF116 || m_FPGAVersion == 0xF117; }
    std::uint8_t DataWidthGet() const { return m_DataWidth; }
    std::uint8_t ErrBitsAllowedPerSectorGet() const { return m_ErrBitsAllowedPerSector; }
    std::uint8_t SectorStructureGet() const { return m_SectorStructure; }
    bool PerDutCEGet() const { return m_bDUTSpecificCE; }

    void RestoreHWDefaults();
    void SetFPGADefaults();
    void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, unsigned char value);
    void ExtPinEnable(bool on);
    [[noreturn]] void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                                     const char* message) const;

    // Registers the algorithm drives itself (interrupt-masked address cycles, compare set-up).
    plat::Reg16 GangPort() const { return m_pGangPort; }
    plat::Reg16 SinglePort() const { return m_pSinglePort; }
    plat::Reg16 CompareDataReg() const { return m_pCompareData; }
    plat::Reg16 SktAddrReg(int dut) const { return m_pSktAddr[dut & 3]; }
    plat::Reg16 DataOverrideReg() const { return m_pDataOverride; }
    plat::Reg16 DutDataReg(int dut) const { return m_pDutData[dut & 3]; }

    // ---- bus cycles and pins ----
    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
    void SetCLE(bool on);
    void SetALE(bool on);
    // One address cycle, a different byte per DUT (addr[0] = DUT 1).
    void AddrWriteSet(unsigned short addr[4]);
    void DataWriteBuff8(unsigned char* data, unsigned long len);
    void DataWriteBuff16(unsigned short* data, unsigned long count);
    void SetDataPins(unsigned short value, bool drive);

    // ---- compare ----
    // OR of the FPGA mismatch masks (bit n = DUT n+1 differs).
    std::uint16_t DataCompareBuff8(unsigned char* data, unsigned long len);
    std::uint16_t DataCompareBuff16(unsigned short* data, unsigned long count);
    // Mask of DUTs whose differing-bit count went above allowed; records[n] (when given, only for
    // failing DUTs) = position in bits 0-23, count at that moment in bits 24-31.
    std::uint16_t DataCompareBuff8(unsigned char* data, unsigned long len, int allowed,
                                   unsigned long records[4]);
    std::uint16_t DataCompareBuff16(unsigned short* data, unsigned long count, int allowed,
                                    unsigned long records[4]);
    // The status poll of the register path: the gang port read until no DUT differs, at most
    // `polls` times, every read that still differs followed by `pause` spin turns (and by
    // command 70h again when reissueStatus). The last mask; 0 when polls <= 0.
    std::uint16_t GangPoll(int polls, int pause, bool reissueStatus);
    // Engine bit-error result register; on record FPGAs with a per-sector allowance also adds
    // the recorded errors into counts[sector][dut].
    std::uint32_t GetBitErrStatus(unsigned char counts[][4], unsigned short mainBytes,
                                  unsigned short spareBytes);

    // ---- self tests ----
    void FPGARegisterTest();
    void FPGATest_BRAM();

    // ---- state-machine engine ----
    int SM_InitNandParameters(NAND_API_PARMS* p);
    void SM_Clear();
    void SM_SetNandAddr(unsigned long addr[5], bool second);
    void SM_SetInterleavedVerify(bool on);
    void SM_SetSwitchMask(int mux, int input);
    void SM_ResetSwitchMask();
    void CopyData2BRAM(unsigned char* data, bool second, unsigned long len);
    void SM_DataWriteBuff8(unsigned long len, bool second);
    int SM_DataCompareBuff8(unsigned long len, bool second, bool mode);
    unsigned char SM_ProgData_GetResult();
    unsigned char SM_VerData_GetResult();

    // ---- Hyper-Feed engine ----
    void SD_MassStorageSetNumPages(int n);
    void SD_MassStorageLoad(int n);
    void SD_MassStorageLoad(bool buffer);
    void SD_MassStorageWaitDone();
    void HF_MassStorageSetBRAMAddr(unsigned long address);
    void HF_MassStorageSetAddrWrapMode(int on);
    int HF_MassStorageGetCurrentBRAMBuffer();
    void HF_SetBRAM_Mux(int setting);
    void HF_DataInputSel(int input);
    void HF_StartOp(AlgorithmTypes::DEV_OP_E op, unsigned long count, unsigned long ramAddress,
                    bool mode, bool setLength, bool second);
    void HF_CopyBRAMBuffer(unsigned char* dest, unsigned long nBytes, unsigned long ramAddress,
                           bool setLength);
    void HF_Reset();

private:
    plat::Reg32 PageReg(std::uint32_t offset) const {
        return plat::Reg32(static_cast<plat::addr_t>(m_NandPage + offset));
    }
    unsigned char WaitEngineResult(unsigned long polls, const char* name);
    void ThrowAssert(std::uint16_t line, const char* message) const;
    bool SecondBufferPresent() const { return m_FPGARevision >= 4 || IsHFFPGA(); }

    // Data ports and compare data (host addresses).
    plat::Reg16 m_pSinglePort;
    plat::Reg16 m_pGangPort;
    plat::Reg16 m_pCompareData;
    // Index registers.
    plat::Reg32 m_pNandCtrl;
    plat::Reg16 m_pSktAddr[4];
    plat::Reg16 m_pDutData[4];
    plat::Reg16 m_pDataOverride;
    plat::Reg16 m_pModeReg;
    plat::Reg16 m_pStrobeSel;
    plat::Reg32 m_pWiring8;
    plat::Reg16 m_pWiring9;
    plat::Reg16 m_pControl;
    // NAND register page and the windows in it.
    plat::addr_t m_NandPage = 0;
    plat::addr_t m_FPGA_BRAM_p = 0;
    plat::addr_t m_FPGA_BRAM2_p = 0;
    plat::addr_t m_FPGA_ADDRSET_p = 0;
    plat::addr_t m_FPGA_BRAM3_p = 0;
    // Hyper-Feed registers the object keeps without a use of its own (0xFA800224, 230, 234, 23C,
    // 248, 24C).
    plat::Reg32 m_HF_Unused[6];

    // Strobe state of InitPins.
    std::uint32_t m_PinSelectBits = 0;
    std::uint32_t m_OEWEFlags = 0;
    std::uint32_t m_ALEBit = 0;
    std::uint32_t m_CLEBit = 0;

    // Engine geometry of SM_InitNandParameters.
    std::uint32_t m_DataMask = 0xFF;
    std::uint32_t m_SecondBufOffset = 0x4000;
    std::uint32_t m_HFSecondHalfStart = 0x2400;

    FlashProgAPI* m_flashapi_p = nullptr;
    PIN_NAME_E m_pinCE = PIN_CE;
    PIN_NAME_E m_pinWE = PIN_NC;
    PIN_NAME_E m_pinOE = PIN_NC;
    PIN_NAME_E m_pinALE = PIN_NC;
    PIN_NAME_E m_pinCLE = PIN_NC;

    std::uint16_t m_FPGAVersion = 12;
    std::uint8_t m_FPGARevision = 0;
    std::uint8_t m_HFRevision = 0;
    std::uint8_t m_DataWidth = 8;
    bool m_bDUTSpecificCE = false;
    bool m_bSpeedUp = false;
    std::uint8_t m_ErrBitsAllowedPerSector = 0;
    std::uint8_t m_SectorStructure = 0;
};
