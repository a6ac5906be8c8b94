// NANDHardwareAPI: object, FPGA identification and set-up, bus cycles and pins, data compare.
// The engine drivers are in NANDAPI_Engine.cpp, the self tests in NANDAPI_SelfTest.cpp.
#include "nand/NANDAPI.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/LM_Phapi.h"
#include "framework/ScratchHeap.h"
#include "platform/ose/ose.h"

namespace {
const char* const kFile = "NANDAPI.cpp";

// Message texts must outlive the throw; one buffer is enough, nothing runs after a throw.
char g_throwText[128];

int popcount16(std::uint32_t v) {
    int n = 0;
    for (v &= 0xFFFFu; v != 0; v &= v - 1) ++n;
    return n;
}
}  // namespace

std::uint32_t GetAdxRegValue(PIN_NAME_E pin) {
    if (pin >= PIN_A0 && pin <= PIN_A31) return 1u << (pin - PIN_A0);
    return 0;
}

NANDHardwareAPI* NANDHardwareAPI::CreateObj() { return QxHeapNew<NANDHardwareAPI>(); }

void NANDHardwareAPI::DeleteObj(NANDHardwareAPI* obj) { QxHeapDelete(obj); }

NANDHardwareAPI::NANDHardwareAPI() = default;

NANDHardwareAPI::~NANDHardwareAPI() noexcept(false) {
    // Nothing to restore on an object whose registers were never fetched.
    if (m_flashapi_p != nullptr && m_pNandCtrl.valid()) RestoreHWDefaults();
}

void NANDHardwareAPI::ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                                     const char* message) const {
    if (m_flashapi_p != nullptr) m_flashapi_p->ExceptionThrow(code, line, file, message);
    ExcErrorMsg(code, line, file, message);
    // Without any host there is nobody to hand the fault to.
    std::abort();
}

void NANDHardwareAPI::ThrowAssert(std::uint16_t line, const char* message) const {
    ExceptionThrow(EXC_ASSERT, line, kFile, message);
}

int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool perDutCE) {
    m_bDUTSpecificCE = perDutCE;
    m_flashapi_p = api;
    if (api == nullptr) return 1;

    m_pSinglePort = plat::Reg16(api->SingleSktBaseAddrGet());
    m_pGangPort = plat::Reg16(api->GangSktBaseAddrGet());
    m_pCompareData = plat::Reg16(api->CompareDataRegGet());
    m_pNandCtrl = plat::Reg32(api->FPGARegPtrGet(REG_NAND_CTRL));
    for (int n = 0; n < 4; ++n) m_pSktAddr[n] = plat::Reg16(api->FPGARegPtrGet(REG_SKT_ADDR_1 + n));
    for (int n = 0; n < 4; ++n) m_pDutData[n] = plat::Reg16(api->FPGARegPtrGet(REG_DUT_DATA_1 + n));
    m_pDataOverride = plat::Reg16(api->FPGARegPtrGet(REG_DATA_OVERRIDE));
    m_pModeReg = plat::Reg16(api->FPGARegPtrGet(REG_MODE));
    m_pStrobeSel = plat::Reg16(api->FPGARegPtrGet(REG_STROBE_SEL));
    m_pWiring8 = plat::Reg32(api->FPGARegPtrGet(REG_WIRING_8));
    m_pWiring9 = plat::Reg16(api->FPGARegPtrGet(REG_WIRING_9));
    m_pControl = plat::Reg16(api->FPGARegPtrGet(REG_CONTROL));

    m_NandPage = m_pNandCtrl.addr() & ~static_cast<plat::addr_t>(0xFFFF);
    m_FPGA_BRAM_p = m_NandPage + BRAM_PAGE_BUFFER;
    m_FPGA_ADDRSET_p = m_NandPage + BRAM_ADDR_SETS;
    m_FPGA_BRAM2_p = m_NandPage + BRAM_PAGE_BUFFER_2;
    m_FPGA_BRAM3_p = m_NandPage + BRAM_BITERR_RECORDS;
    static const plat::addr_t unusedHF[6] = {0xFA800224u, 0xFA800230u, 0xFA800234u,
                                             0xFA80023Cu, 0xFA800248u, 0xFA80024Cu};
    for (int i = 0; i < 6; ++i) m_HF_Unused[i] = plat::Reg32(unusedHF[i]);

    // The version register is LM_Phapi's; make sure it has been fetched.
    if (!LM_Phapi::m_initialized) {
        if (LM_Phapi::m_flashapi_p == nullptr)
            LM_Phapi::LMRegisterAPI(api);
        else
            theLM_Phapi.Initialize();
    }
    const std::uint32_t verReg = theLM_Phapi.m_FPGAVerReg.get();
    m_FPGAVersion = static_cast<std::uint16_t>(verReg & 0xFFFF);
    m_FPGARevision = static_cast<std::uint8_t>(verReg >> 24);
    m_HFRevision = 0;
    m_bSpeedUp = false;

    char line[128];
    std::snprintf(line, sizeof line, "FPGA version (0x%X; revision %d)\n",
                  static_cast<unsigned>(m_FPGAVersion), static_cast<int>(m_FPGARevision));
    dbgprintf("%s", line);
    api->EvtLogPost(line);

    const unsigned ver = m_FPGAVersion;
    if (ver <= 7) {
        std::snprintf(
            line, sizeof line,
            "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n", ver);
        dbgprintf("%s", line);
        api->EvtLogPost(line);
        ExceptionThrow(EXC_GENERAL, __LINE__, kFile, "wrong FPGA version");
    } else if (ver <= 0x0FFF) {
        std::snprintf(line, sizeof line, "Using standard FPGA (0x%X)\n", ver);
        dbgprintf("%s", line);
        api->EvtLogPost(line);
    } else if (ver == 0xF019) {
        std::snprintf(line, sizeof line, "Using Nandx16 TSOP FPGA (0x%X)\n", ver);
        dbgprintf("%s", line);
        api->EvtLogPost(line);
    } else if (ver == 0xF110 || ver == 0xF111 || ver == 0xF116) {
        std::snprintf(line, sizeof line, "Using Nand accelerated FPGA (0x%X; revision %d)\n", ver,
                      static_cast<int>(m_FPGARevision));
        dbgprintf("%s", line);
        api->EvtLogPost(line);
        m_bSpeedUp = true;
        if (m_FPGARevision <= 2 && ver != 0xF116) {
            m_bSpeedUp = false;
            std::snprintf(g_throwText, sizeof g_throwText, "obsolete FPGA revision 0x%X",
                          static_cast<unsigned>(m_FPGARevision));
            dbgprintf("%s", g_throwText);
            ThrowAssert(__LINE__, g_throwText);
        }
    } else if (ver == 0xF112 || ver == 0xF117) {
        m_HFRevision = m_FPGARevision;
        m_FPGARevision = 0;
        std::snprintf(line, sizeof line, "Using Nand-HF FPGA (0x%X; revision %d)\n", ver,
                      static_cast<int>(m_HFRevision));
        dbgprintf("%s", line);
        api->EvtLogPost(line);
        m_bSpeedUp = true;
        m_FPGA_BRAM_p = m_NandPage + HF_BRAM_PAGE_BUFFER;
        m_FPGA_BRAM2_p = m_NandPage + HF_BRAM_SECOND_HALF;
        if (m_HFRevision <= 1 && ver != 0xF117) {
            std::snprintf(g_throwText, sizeof g_throwText, "obsolete FPGA revision 0x%X",
                          static_cast<unsigned>(m_HFRevision));
            dbgprintf("%s", g_throwText);
            ThrowAssert(__LINE__, g_throwText);
        }
    }

    theLM_Phapi.SetFPGAAccessWS(-1);

    if (m_bSpeedUp) FPGARegisterTest();

    unsigned long value = 0;
    api->SFValueGet("Error bits allowed per sector", &value);
    m_ErrBitsAllowedPerSector = static_cast<std::uint8_t>(value);
    if (m_ErrBitsAllowedPerSector != 0 && !HasBitErrRecords()) {
        ExceptionThrow(EXC_GENERAL, __LINE__, kFile,
                       "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, "
                       "DISABLED IT!!!!!\n");
    }
    if (m_ErrBitsAllowedPerSector != 0)
        dbgprintf("ErrBitsAllowedPerSector = #%d \n", static_cast<int>(m_ErrBitsAllowedPerSector));
    else
        dbgprintf("Error Bits Checking for Sector Disabled\n");

    value = 0;
    api->SFValueGet("sector structure for error bits", &value);
    m_SectorStructure = static_cast<std::uint8_t>(value);
    if (m_ErrBitsAllowedPerSector != 0) {
        switch (m_SectorStructure) {
            case 0:
                dbgprintf(
                    "Sector Structre for Error Bits: 528B (continuous from main area to spare "
                    "area)\n");
                break;
            case 1:
                dbgprintf(
                    "Sector Structre for Error Bits:  528B (512B of main area + 16 of spare "
                    "area)\n");
                break;
            case 2:
                dbgprintf(
                    "Sector Structre for Error Bits: AutoSize (continuous from main area to "
                    "spare area)\n");
                break;
            case 3:
                dbgprintf(
                    "Sector Structre for Error Bits:  AutoSize (512B of main area + num of "
                    "spare area)\n");
                break;
            default:
                ExceptionThrow(EXC_GENERAL, __LINE__, kFile,
                               "!Not supported option of 'sector structure for error bits' !\n");
        }
    }
    return 0;
}

void NANDHardwareAPI::RestoreHWDefaults() {
    theLM_Phapi.SetNandLegacyMode(false);
    theLM_Phapi.SetFPGAAccessWS(-1);
    m_flashapi_p->BusTimingSet(0);
    m_pModeReg.clrBits(0x0100);
    if (m_bSpeedUp) {
        SM_ResetSwitchMask();
        SM_Clear();
    }
}

void NANDHardwareAPI::SetFPGADefaults() {
    static const std::uint32_t cleared[6] = {SM_CONTROL,          SM_LENGTH,
                                             SM_SWITCH_DATA_MASK, SM_SWITCH_PIN_SELECT,
                                             SM_SWITCH_OE_WE,     SM_STROBE_ROUTING};
    for (std::uint32_t off : cleared) PageReg(off).set(0);
    SM_Clear();
    if (IsDUTSpecificCESupported()) ExtPinEnable(false);
    for (std::uint32_t off : cleared) {
        if (PageReg(off).get() != 0) ThrowAssert(__LINE__, "SetFPGADefaults: Register reset fail");
    }
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, unsigned char value) {
    if (!IsDUTSpecificCESupported())
        ThrowAssert(__LINE__, "assert failed: IsDUTSpecificCESupported()==true");
    unsigned shift = 0;
    switch (static_cast<std::uint32_t>(pin)) {
        case 225: shift = 0; break;
        case 226: shift = 4; break;
        case 227: shift = 8; break;
        case 228: shift = 12; break;
        case 4:
        case 8: shift = 16; break;
        case 26: shift = 20; break;
        default: ExceptionThrow(EXC_PARAM_RANGE, __LINE__, kFile, nullptr);
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(value & 0x0F) << shift;
    plat::Reg32 ext = PageReg(SM_EXT_PINS);
    if (level == PIN_HIGH)
        ext.setBits(bits);
    else if (level == PIN_LOW)
        ext.clrBits(bits);
    else
        ExceptionThrow(EXC_PARAM_RANGE, __LINE__, kFile, nullptr);
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
    if (!IsDUTSpecificCESupported())
        ThrowAssert(__LINE__, "assert failed: IsDUTSpecificCESupported()==true");
    if (!on) {
        m_pControl.clrBits(0x4000);
        return;
    }
    const std::uint16_t ctrl = m_pControl.get();
    std::uint32_t out = 0;
    if (ctrl & 0x0004) out |= 0x000F0000;
    if (ctrl & 0x0008) out |= 0x0000000F;
    if (ctrl & 0x0010) out |= 0x000000F0;
    if (ctrl & 0x0020) out |= 0x00000F00;
    if (ctrl & 0x0040) out |= 0x0000F000;
    if (ctrl & 0x8000) out |= 0x00F00000;
    PageReg(SM_EXT_PINS).set(out);
    m_pControl.setBits(0x4000);
}

// ---------------------------------------------------------------------------------------------
// Pins and strobes

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                               PIN_NAME_E cle) {
    m_pinCE = ce;
    m_pinWE = we;
    m_pinOE = oe;
    m_pinALE = ale;
    m_pinCLE = cle;
    m_PinSelectBits = 0;
    m_OEWEFlags = 0;
    // Standard FPGAs have no engine page; the routing is only written where it exists.
    std::uint32_t routing = 0;
    if (m_bSpeedUp) PageReg(SM_STROBE_ROUTING).set(0);

    m_flashapi_p->CtrlPinsSet(16, we, oe, ale, cle);

    if (m_bDUTSpecificCE) {
        theLM_Phapi.SetNandLegacyMode(true);
        m_pWiring8.set((m_pWiring8.get() | 0x3Fu) & ~0xC0u);
        m_pWiring9.clrBits(0x0003);
        m_pModeReg.setBits(0x0100);
        m_CLEBit = 0x10;
        m_ALEBit = 0x20;
        m_PinSelectBits = 0xF0;
        m_OEWEFlags = 0;
        if (we != PIN_A6 || oe != PIN_A7 || ale != PIN_A5 || cle != PIN_A4)
            ExcErrorMsg(EXC_ASSERT, __LINE__, kFile, nullptr);
    } else {
        if (oe == 5 || oe == 9) {
            m_OEWEFlags |= 0x1;
        } else if (oe == PIN_A27) {
            m_pStrobeSel.set(static_cast<std::uint16_t>((m_pStrobeSel.get() & 0xF000) + 0x0800));
            m_PinSelectBits |= 0x08000000;
            routing |= 0x00400000;
        } else {
            ExceptionThrow(EXC_NOT_SUPPORTED, __LINE__, kFile, "unsupported setting for OE pin");
        }
        if (we == 6 || we == 10) {
            m_OEWEFlags |= 0x2;
        } else if (we == PIN_A26) {
            m_pStrobeSel.set(static_cast<std::uint16_t>((m_pStrobeSel.get() & 0xFC00) + 0x0100));
            m_PinSelectBits |= 0x04000000;
        } else {
            ExceptionThrow(EXC_NOT_SUPPORTED, __LINE__, kFile, "unsupported setting for WE pin");
        }
        if (m_bSpeedUp) {
            // The engine drives only these address lines as strobes.
            switch (ale) {
                case PIN_A18: m_ALEBit = 0x00040000; break;
                case PIN_A28:
                    m_ALEBit = 0x10000000;
                    routing |= 0x02000000;
                    break;
                case PIN_A30:
                    m_ALEBit = 0x40000000;
                    routing |= 0x20000000;
                    break;
                default:
                    ExceptionThrow(EXC_NOT_SUPPORTED, __LINE__, kFile,
                                   "unsupported setting for ALE pin");
            }
            m_PinSelectBits |= m_ALEBit;
            switch (cle) {
                case PIN_A17: m_CLEBit = 0x00020000; break;
                case PIN_A29:
                    m_CLEBit = 0x20000000;
                    routing |= 0x0C000000;
                    break;
                default:
                    ExceptionThrow(EXC_NOT_SUPPORTED, __LINE__, kFile,
                                   "unsupported setting for CLE pin");
            }
            m_PinSelectBits |= m_CLEBit;
            PageReg(SM_STROBE_ROUTING).setBits(routing);
        } else {
            m_ALEBit = GetAdxRegValue(ale);
            if (m_ALEBit == 0)
                ExceptionThrow(EXC_NOT_SUPPORTED, __LINE__, kFile,
                               "unsupported setting for ALE pin");
            m_CLEBit = GetAdxRegValue(cle);
            if (m_CLEBit == 0)
                ExceptionThrow(EXC_NOT_SUPPORTED, __LINE__, kFile,
                               "unsupported setting for CLE pin");
        }
        m_flashapi_p->PinModeSet(ale, 1, PIN_LOW);
        m_flashapi_p->PinModeSet(cle, 1, PIN_LOW);
        m_flashapi_p->PinModeSet(ce, 1, PIN_HIGH);
        m_flashapi_p->PinModeSet(we, 4, PIN_HIGH);
        m_flashapi_p->PinModeSet(oe, 4, PIN_HIGH);
    }
    m_pNandCtrl.clrBits(m_CLEBit | m_ALEBit);
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
    if (m_bDUTSpecificCE && pin == PIN_CE) {
        if (level == PIN_LOW)
            m_pNandCtrl.clrBits(ActiveDUTMaskGet() & 0x0Fu);
        else if (level == PIN_HIGH)
            m_pNandCtrl.setBits(0x0F);
        else
            ExceptionThrow(EXC_GENERAL, __LINE__, kFile, nullptr);
        return;
    }
    m_flashapi_p->PinSet(pin, level, 0, 0);
}

void NANDHardwareAPI::SetCLE(bool on) {
    if (on)
        m_pNandCtrl.setBits(m_CLEBit);
    else
        m_pNandCtrl.clrBits(m_CLEBit);
}

void NANDHardwareAPI::SetALE(bool on) {
    if (on)
        m_pNandCtrl.setBits(m_ALEBit);
    else
        m_pNandCtrl.clrBits(m_ALEBit);
}

// ---------------------------------------------------------------------------------------------
// Bus cycles

void NANDHardwareAPI::AddrWriteSet(unsigned short addr[4]) {
    for (int n = 0; n < 4; ++n) m_pSktAddr[n].set(addr[n]);
    const std::uint16_t savedOverride = m_pDataOverride.get();
    m_pDataOverride.set(0xFFFF);
    SetALE(true);
    m_pGangPort.set(0);
    SetALE(false);
    m_pDataOverride.set(savedOverride);
    for (int n = 0; n < 4; ++n) m_pSktAddr[n].set(0);
}

void NANDHardwareAPI::DataWriteBuff8(unsigned char* data, unsigned long len) {
    // Bytes go out in memory order, one zero-extended 16-bit cycle each, in bursts.
    std::uint16_t burst[256];
    while (len > 0) {
        const unsigned long n = len < 256 ? len : 256;
        for (unsigned long i = 0; i < n; ++i) burst[i] = data[i];
        plat::wrPort16(m_pGangPort.addr(), burst, n);
        data += n;
        len -= n;
    }
}

void NANDHardwareAPI::DataWriteBuff16(unsigned short* data, unsigned long count) {
    if (count == 0) return;
    plat::wrPort16(m_pGangPort.addr(), data, count);
}

void NANDHardwareAPI::SetDataPins(unsigned short value, bool drive) {
    if (!m_bDUTSpecificCE) return;
    m_pNandCtrl.setBits(0x40);
    m_pWiring8.setBits(0x40);
    if (drive)
        m_pGangPort.set(value);
    else
        (void)m_pGangPort.get();
    m_pWiring8.clrBits(0x40);
}

// ---------------------------------------------------------------------------------------------
// Compare

namespace {
// Every word written to CMPDATA and the gang port read after it; the OR of the masks.
template <class T>
std::uint16_t compareAll(const T* data, unsigned long count, plat::Reg16 compareData,
                         plat::Reg16 gangPort) {
    std::uint16_t mask = 0;
    for (unsigned long i = 0; i < count;) {
        std::uint16_t m = 0;
        i += plat::compareRun(compareData.addr(), gangPort.addr(), data + i, count - i, &m);
        mask |= m;
    }
    return mask;
}
}  // namespace

std::uint16_t NANDHardwareAPI::DataCompareBuff8(unsigned char* data, unsigned long len) {
    return compareAll(data, len, m_pCompareData, m_pGangPort);
}

std::uint16_t NANDHardwareAPI::DataCompareBuff16(unsigned short* data, unsigned long count) {
    return compareAll(data, count, m_pCompareData, m_pGangPort);
}

namespace {
// Compare with bit counting. Counting for a DUT stops once it is above the limit, so its record
// keeps the first failing position.
template <class T>
std::uint16_t compareCounting(const T* data, unsigned long count, int allowed,
                              unsigned long records[4], std::uint16_t dataMask,
                              plat::Reg16 compareData, plat::Reg16 gangPort,
                              const plat::Reg16 dutData[4]) {
    // An allowance is unsigned everywhere in the module: -1 means no limit.
    const std::uint32_t limit = static_cast<std::uint32_t>(allowed);
    std::uint32_t counts[4] = {0, 0, 0, 0};
    for (unsigned long next = 0; next < count;) {
        std::uint16_t mismatch = 0;
        next += plat::compareRun(compareData.addr(), gangPort.addr(), data + next, count - next,
                                 &mismatch);
        const unsigned long i = next - 1;
        const std::uint16_t expected = data[i];
        if ((mismatch & 0x0F) == 0) continue;
        for (int n = 0; n < 4; ++n) {
            if ((mismatch & (1u << n)) == 0 || counts[n] > limit) continue;
            counts[n] +=
                static_cast<std::uint32_t>(popcount16((expected ^ dutData[n].get()) & dataMask));
            if (counts[n] > limit && records != nullptr) {
                const std::uint32_t c = counts[n] > 0xFF ? 0xFF : counts[n];
                records[n] = (i & 0x00FFFFFFu) | (static_cast<unsigned long>(c) << 24);
            }
        }
    }
    std::uint16_t failed = 0;
    for (int n = 0; n < 4; ++n)
        if (counts[n] > limit) failed |= static_cast<std::uint16_t>(1u << n);
    return failed;
}
}  // namespace

std::uint16_t NANDHardwareAPI::DataCompareBuff8(unsigned char* data, unsigned long len, int allowed,
                                                unsigned long records[4]) {
    return compareCounting(data, len, allowed, records, 0x00FF, m_pCompareData, m_pGangPort,
                           m_pDutData);
}

std::uint16_t NANDHardwareAPI::DataCompareBuff16(unsigned short* data, unsigned long count,
                                                 int allowed, unsigned long records[4]) {
    return compareCounting(data, count, allowed, records, 0xFFFF, m_pCompareData, m_pGangPort,
                           m_pDutData);
}

std::uint16_t NANDHardwareAPI::GangPoll(int polls, int pause, bool reissueStatus) {
    if (polls <= 0) return 0;
    if (!reissueStatus) {
        const std::uint16_t m = plat::pollUntil<std::uint16_t>(
            m_pGangPort.addr(), 0xFFFF, 0, static_cast<unsigned long>(polls), pause);
        if (m != 0) plat::spin(pause);
        return m;
    }
    std::uint16_t m = 0;
    for (int i = 0; i < polls; ++i) {
        m = m_pGangPort.get();
        if (m == 0) break;
        SetCLE(true);
        m_pGangPort.set(0x70);
        SetCLE(false);
        plat::spin(pause);
    }
    return m;
}

std::uint32_t NANDHardwareAPI::GetBitErrStatus(unsigned char counts[][4], unsigned short mainBytes,
                                               unsigned short spareBytes) {
    const std::uint32_t result = PageReg(SM_BITERR_RESULT).get();
    if (!HasBitErrRecords() || result == 0 || m_ErrBitsAllowedPerSector == 0 || counts == nullptr)
        return result;

    const unsigned active = ActiveDUTMaskGet() & 0x0Fu;
    std::uint32_t sum = 0;
    for (int n = 0; n < 4; ++n)
        if (active & (1u << n)) sum += (result >> (8 * n)) & 0xFF;
    if (sum == 0) return result;
    dbgprintf("dwErrBRegValue = 0x%X\n", static_cast<unsigned>(result));

    const unsigned bytesPerWord = m_DataWidth == 16 ? 2u : 1u;
    const unsigned mainSectors = mainBytes / 512u;
    // A main area under 512 bytes has no automatic size; such devices fall back to 528.
    const unsigned autoSize = (mainSectors != 0 && spareBytes > mainSectors)
                                  ? (mainBytes + spareBytes) / mainSectors
                                  : 528u;

    std::uint32_t total = 0;
    for (unsigned r = 0; r < 255 && total < sum; ++r) {
        const std::uint32_t rec = plat::rd<std::uint32_t>(m_FPGA_BRAM3_p + 4u * r);
        dbgprintf("ErrBRecord = 0x%X\n", static_cast<unsigned>(rec));
        const unsigned wordIndex = rec >> 16;
        // Byte offsets on either bus width, so the spare share lines up with the main sectors.
        const unsigned offset = wordIndex * bytesPerWord;
        unsigned sector = 0;
        switch (m_SectorStructure) {
            case 0: sector = offset / 528u; break;
            case 1: sector = offset < mainBytes ? offset / 512u : (offset - mainBytes) / 16u; break;
            case 2: sector = offset / autoSize; break;
            case 3:
                sector =
                    offset < mainBytes ? offset / 512u : (offset - mainBytes) / (autoSize - 512u);
                break;
            default:
                ExceptionThrow(EXC_GENERAL, __LINE__, kFile,
                               "!Not supported option of 'sector structure for error bits' !\n");
        }
        for (int n = 0; n < 4; ++n) {
            if ((active & (1u << n)) == 0) continue;
            const unsigned e = (rec >> (4 * n)) & 0x0F;
            if (e == 0) continue;
            total += e;
            // The caller's table has MAX_ERR_SECTORS rows; counts saturate rather than wrap.
            if (sector < MAX_ERR_SECTORS) {
                const unsigned v = counts[sector][n] + e;
                counts[sector][n] = static_cast<unsigned char>(v > 0xFF ? 0xFF : v);
            }
        }
    }
    return result;
}
