// StdNand: power-up with the ID check and bad-block discovery, power-down with the second mark
// read, and the host's ID check and protect.
//
// Discovery fills the per-block socket-mask table (bit n = bad on DUT n) from the factory marks,
// or lets the scheme drive the reading (page check or its own table), then tells the scheme in
// the fixed order: GetBlocksToMarkBad, NewDevicesNotify, ReportBadBlock per bad block
// ascending, ReportBackBadBlock, PostBadBlockInfo, BadBlocksReadNotify.
#include <cstdio>
#include <cstring>

#include "framework/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/stdnand.h"
#include "platform/ose/ose.h"

using AlgorithmTypes::DEV_OP_E;

namespace {

// Socket adapters that keep A19 free; build-time data of the programmer's adapters.
const std::uint32_t kA19FreeAdapters[] = {0xFFFFFFFFu, 0xFFFFFFFEu};

constexpr PIN_NAME_E kPinPower = static_cast<PIN_NAME_E>(12);


std::uint16_t CodeMask(std::uint16_t code) {
    if (code == 3 || code == 4) return 0xFF00;
    if (code == 5 || code == 6) return 0x00FF;
    return 0x0000;
}

// Descriptors end with code 15; a longer walk than this means a broken descriptor.
constexpr int kMaxDescriptorCodes = 512;

}  // namespace

bool StdNand::A19Held() const {
    for (std::uint32_t a : kA19FreeAdapters)
        if (m_pDevParms->adapter_num == a) return false;
    return true;
}

// The scheme's own mark descriptor, or NULL when it has none.
const std::uint16_t* StdNand::SchemeMarkDescriptor() {
    if (!m_bb_mgr_p->HasSpecialBBmark()) return nullptr;
    const std::uint16_t* desc = m_bb_mgr_p->GetSpecialBBmark();
    if (desc == nullptr)
        Throw(EXC_GENERAL, __LINE__,
              "Bad block scheme claims its own bad block mark but gives no descriptor");
    return desc;
}

// ---------------------------------------------------------------------------------------------
// Power-up

void StdNand::PowerUp() {
    dbgprintf("StdNand::PowerUp()\n");
    SetUpPrePowerUp();
    FlashProgAPI* api = m_flashapi_p;
    if ((m_pDevParms->layout_flags & (1u << 31)) == 0) {
        api->Supply1Set(m_pDevParms->supply1_level, false);
        api->Supply3Set(m_pDevParms->supply3_level, false);
    } else {
        api->Supply3Set(m_pDevParms->supply3_level, false);
        api->Supply1Set(m_pDevParms->supply1_level, false);
    }
    api->Supply2Set(m_pDevParms->supply2_level, true);
    SetUpPostPowerUp();
    m_HFStreamPos = ~0ull;
}

void StdNand::SetUpPrePowerUp() {
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    m_FirstOpFlags = 0xFF;
    m_SktSwitchedOff = 0;
    m_ChipECCMask = 0xF0;
    for (int n = 0; n < kSockets; ++n) {
        m_pdwErrorBitsAllowLeftInBlock[n] = 0xFFFFFFFFu;
        m_pErrorBitsAllowLeftPerChip[n] = static_cast<std::int32_t>(m_ChipErrBitsSetting);
        for (int k = 0; k < 4; ++k) m_BitErrStats[n][k] = 0;
    }
    if (m_PrimaryBadBlockInfo_p) std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    if (m_SecondaryBadBlockInfo_p) std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    m_bMarksWritten = false;
    m_bLastProgValid = false;

    SetUpBus();
    FlashProgAPI* api = m_flashapi_p;
    if (api->PinValidGet(m_pinSE)) api->PinSet(m_pinSE, PIN_LOW, 0, 0);
    api->PinSet(kPinPower, PIN_LOW, 0, 0);
    if (A19Held()) api->PinSet(PIN_A19, PIN_LOW, 0, 0);
    CeSet(PIN_HIGH);
}

void StdNand::SetUpPostPowerUp() {
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    plat::spin(10000);
    SwitchToDie(0, nullptr);
    FlashProgAPI* api = m_flashapi_p;
    api->PinSet(kPinPower, PIN_HIGH, 0, 0);
    if (A19Held()) api->PinSet(PIN_A19, PIN_LOW, 0, 0);
    CeSet(PIN_HIGH);
    api->EnableDUTAccess(true);
    delay(10);

    if (ResetDevice() != 0) Throw(EXC_GENERAL, __LINE__, "Unknown error calling ResetDie");
    if (!m_bNoSafetyIDCheck) IDCheckLoop(256);

    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0)
        Throw(EXC_GENERAL, __LINE__, "Unknown error calling BadBlockMemUpdate");

    m_MarkBadAnswer = m_bb_mgr_p->GetBlocksToMarkBad(m_pMarkBadCount, m_pMarkBadList,
                                                     m_pMarkBadPage, &m_MarkBadNumPages);
    if (m_MarkBadAnswer != 2) {
        if (m_pBBTableAtPowerUp != nullptr) Throw(EXC_GENERAL, __LINE__, "Memory Leak Detected");
        m_pBBTableAtPowerUp = new std::uint8_t[m_DevBlocks];
        std::memcpy(m_pBBTableAtPowerUp, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }
    m_bb_mgr_p->NewDevicesNotify();
    for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
        if (m_PrimaryBadBlockInfo_p[b] != 0 &&
            m_bb_mgr_p->ReportBadBlock(m_PrimaryBadBlockInfo_p[b], b) != 0)
            Throw(EXC_GENERAL, __LINE__, "Unknown error calling ReportBadBlock");
    }
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify())
        Throw(EXC_GENERAL, __LINE__, "unexpected number or position of bad blocks see eventlog");

    if (ResetDevice() != 0) Throw(EXC_GENERAL, __LINE__, "Unknown error calling ResetDie");
    PreProgVeriBlocksFlagRestore();
}

// ---------------------------------------------------------------------------------------------
// ID check

void StdNand::IdAddressCycle() {
    m_pNandHw->SetALE(true);
    Gang().set(0);
    m_pNandHw->SetALE(false);
}

bool StdNand::IDCheckNoDieSwitch(const char* msg) {
    CeSet(PIN_LOW);
    const std::uint16_t maker = m_pDevParms->maker_id;
    if (m_pDevParms->layout_flags & (1u << 1)) {
        CommandCycle(0x90);
        IdAddressCycle();
        CmpData().set(maker);
    }
    CommandCycle(0x90);
    IdAddressCycle();
    CmpData().set(maker);
    const bool lowByteOnly = (m_pDevParms->cmd_flags & (1u << 24)) != 0;
    CmpMask().set(lowByteOnly ? 0xFF00 : m_BBMarkDefaultMask);

    bool result = true;
    const std::uint16_t m1 = GangRead();
    std::uint16_t m2 = 0;
    if (m1 != 0 &&
        MisCompare(AlgorithmTypes::IDCHECK, static_cast<std::uint8_t>(m1), 0, maker) == 0)
        result = false;
    if (result) {
        const std::uint16_t device = m_pDevParms->device_id;
        CmpData().set(device);
        m2 = GangRead();
        if (m2 != 0 &&
            MisCompare(AlgorithmTypes::IDCHECK, static_cast<std::uint8_t>(m2), 1, device) == 0)
            result = false;
    }
    if (msg == nullptr && result) {
        for (int i = 0; i < m_NumExtraIDs && result; ++i) {
            CmpData().set(m_ExtraID[i]);
            const std::uint16_t m = GangRead();
            if (m != 0 && MisCompare(AlgorithmTypes::IDCHECK, static_cast<std::uint8_t>(m),
                                     0xED00u + static_cast<std::uint32_t>(i), m_ExtraID[i]) == 0)
                result = false;
        }
    }
    if (msg != nullptr && (m1 | m2) != 0) {
        char line[300];
        std::snprintf(line, sizeof line, "%s%s%s%s%s", msg, ((m1 | m2) & 8) ? "1, " : "",
                      ((m1 | m2) & 4) ? "2, " : "", ((m1 | m2) & 2) ? "3, " : "",
                      ((m1 | m2) & 1) ? "4, " : "");
        m_flashapi_p->EvtLogPost(line);
    }
    if (lowByteOnly) CmpMask().set(m_BBMarkDefaultMask);
    return result;
}

bool StdNand::IDCheck() {
    dbgprintf("StdNand::IDCheck()\n");
    SwitchToDie(0, nullptr);
    const std::uint32_t dies = DieCountFromFlags();
    for (std::uint32_t d = 0; d < dies; ++d) {
        SwitchToDie(d, nullptr);
        if (!IDCheckNoDieSwitch(nullptr)) return false;
    }
    return ResetDevice() == 0;
}

bool StdNand::IDCheckLoop(int n) {
    SwitchToDie(0, nullptr);
    CmpMask().set(m_BBMarkDefaultMask);
    bool ok = true;
    const std::uint32_t dies = DieCountFromFlags();
    for (std::uint32_t d = 0; d < dies && ok; ++d) {
        SwitchToDie(d, nullptr);
        for (int i = 0; i < n && ok; ++i) {
            if (!IDCheckNoDieSwitch("StdNand::IDCheckLoop(): failed on socket(s): ")) {
                ok = false;
            } else if ((m_pDevParms->ctrl_flags & (1u << 1)) && ResetDie() != 0) {
                ok = false;
            }
            CeSet(PIN_HIGH);
        }
    }
    CeSet(PIN_HIGH);
    if (ResetDevice() != 0) ok = false;
    return ok;
}

int StdNand::Protect() {
    dbgprintf("StdNand::Protect()\n");
    SwitchToDie(0, nullptr);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Power-down

void StdNand::PowerDown() {
    dbgprintf("StdNand::PowerDown()\n");
    FlashProgAPI* api = m_flashapi_p;
    std::uint32_t v = 0;
    if (SFValue("Debug Messages in Eventlog", v) && v != 0) {
        for (int n = 0; n < kSockets; ++n)
            EvtLog("BitErrors Skt%d-> 1:%03d 2:%03d 3:%03d 4:%03d\n", 4 - n,
                   static_cast<int>(m_BitErrStats[n][0]), static_cast<int>(m_BitErrStats[n][1]),
                   static_cast<int>(m_BitErrStats[n][2]), static_cast<int>(m_BitErrStats[n][3]));
    }
    SwitchToDie(0, nullptr);
    ResetDevice();

    if (m_bCheckImageBBMark && api->SysEvtChk() == 0 &&
        BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
        // The scheme's blocks are expected in the second read only where their marks were
        // written in this power-up; elsewhere they are taken as read.
        if (m_MarkBadAnswer != 2 && (m_bReadSincePowerUp || !m_bMarksWritten))
            AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
        m_bReadSincePowerUp = false;
        const std::uint8_t active = ActiveMask();
        std::uint8_t changed = 0;
        for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
            const std::uint8_t d = static_cast<std::uint8_t>(
                active & (m_SecondaryBadBlockInfo_p[b] ^ m_PrimaryBadBlockInfo_p[b]));
            if (d == 0) continue;
            EvtLog("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n",
                   static_cast<int>(b), static_cast<unsigned>(m_PrimaryBadBlockInfo_p[b]),
                   static_cast<unsigned>(m_SecondaryBadBlockInfo_p[b]));
            changed = static_cast<std::uint8_t>(changed | d);
        }
        if (changed != 0) MisCompare(AlgorithmTypes::READ, changed, 0, 0);
    }

    if (m_PrimaryBadBlockInfo_p) std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    if (m_SecondaryBadBlockInfo_p) std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    delete[] m_pBBTableAtPowerUp;
    m_pBBTableAtPowerUp = nullptr;
    if (m_pMarkBadPage) std::memset(m_pMarkBadPage, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_pMarkBadCount, m_pMarkBadList);

    CeSet(PIN_HIGH);
    api->PinSet(kPinPower, PIN_LOW, 0, 0);
    plat::spin(1000);
    api->EnableDUTAccess(false);
    api->Supply1Set(0, false);
    api->Supply2Set(0, false);
    api->Supply3Set(0, true);
    if (m_pNandHw->SpeedUpInstalled()) m_pNandHw->HF_Reset();
}

// ---------------------------------------------------------------------------------------------
// Bad-block discovery

int StdNand::ScanDone(int result) {
    CmpMask().set(m_BBMarkDefaultMask);
    m_flashapi_p->BBScanDoneSet(true);
    return result;
}

// Opens a page for reading during the scheme-driven scans; false after a failure (debug line
// posted, the two-byte-read line after the style's prefix).
bool StdNand::OpenScanPage(std::uint32_t blk, const std::uint32_t* dieBlk, std::uint32_t page,
                           const char* prefix, const char* confirmLine) {
    if (TwoByteRead()) {
        if (BlkAddSet(0x00, false, blk, dieBlk, page, m_read_timeout, false) != 0) {
            dbgprintf(
                "%sBlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, "
                "checkpageindex, m_read_timeout) != 0\n",
                prefix);
            return false;
        }
        CommandCycle(0x30);
        if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ,
                     DeviceAddrCompute(blk, page), true) != 0) {
            dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
            return false;
        }
        CommandCycle(0x00);
        plat::spin(10);
        return true;
    }
    if (BlkAddSet(0x00, true, blk, dieBlk, page, m_read_timeout, false) != 0) {
        dbgprintf("%s", confirmLine);
        return false;
    }
    return true;
}

void StdNand::ScanTable() {
    const std::uint32_t words = m_PageWords;
    std::uint16_t* bufs[kSockets] = {};
    for (int n = 0; n < kSockets; ++n) {
        bufs[n] = static_cast<std::uint16_t*>(m_flashapi_p->Malloc(words * 2u));
        if (bufs[n] == nullptr) {
            for (int k = 0; k < n; ++k) m_flashapi_p->Free(bufs[k]);
            Throw(EXC_GENERAL, __LINE__, "No enough memory allocated\n");
        }
    }
    const std::uint64_t pageLimit = static_cast<std::uint64_t>(m_PagesPerBlock) * m_DevBlocks;
    for (int i = 0;
         static_cast<std::uint64_t>(i) < pageLimit && i < m_bb_mgr_p->BB_TableGetNumPages(); ++i) {
        int blk = 0;
        int page = 0;
        m_bb_mgr_p->BB_TableQueryPage(i, blk, page);
        std::uint32_t dieBlk[kSockets];
        std::uint32_t dieOfSkt[kSockets];
        BlockNumTranslate(static_cast<std::uint32_t>(blk), nullptr, dieBlk, dieOfSkt);
        SwitchToDie(dieOfSkt[0], nullptr);
        if (!m_bNoSafetyIDCheck) {
            char msg[160];
            std::snprintf(msg, sizeof msg,
                          "StdNand::BadBlockMemUpdate() BBMARK_TABLE : ID read failed at "
                          "pageindex=%d on socket(s): ",
                          i);
            if (!IDCheckNoDieSwitch(msg)) break;
            SwitchToDie(dieOfSkt[0], nullptr);
        }
        if (!OpenScanPage(static_cast<std::uint32_t>(blk), dieBlk, static_cast<std::uint32_t>(page),
                          "BBMARK_TABLE ",
                          "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, "
                          "m_read_timeout) != 0\n"))
            break;
        for (std::uint32_t w = 0; w < words; ++w) {
            m_pNandHw->SetDataPins(0xFFFF, true);
            GangRead();
            for (int n = 0; n < kSockets; ++n) bufs[n][w] = m_pDutDataReg[n].get();
        }
        if (m_bb_mgr_p->BB_TableAnalyzeResult(i, bufs) == 0) break;
    }
    for (int n = 0; n < kSockets; ++n) m_flashapi_p->Free(bufs[n]);
}

void StdNand::ScanPageCheck() {
    const std::uint32_t words = m_PageWords;
    std::uint16_t* data = static_cast<std::uint16_t*>(m_flashapi_p->Malloc(words * 2u));
    if (data == nullptr) Throw(EXC_GENERAL, __LINE__, "NO enough memory for pcompdata\n");
    std::uint16_t* mask = static_cast<std::uint16_t*>(m_flashapi_p->Malloc(words * 2u));
    if (mask == nullptr) {
        m_flashapi_p->Free(data);
        Throw(EXC_GENERAL, __LINE__, "NO enough memory for pcompmask\n");
    }
    std::uint16_t* result = static_cast<std::uint16_t*>(m_flashapi_p->Malloc(words * 2u));
    if (result == nullptr) {
        m_flashapi_p->Free(data);
        m_flashapi_p->Free(mask);
        Throw(EXC_GENERAL, __LINE__, "NO enough memory for pcompresult\n");
    }
    std::memset(data, 0xFF, words * 2u);
    std::memset(mask, 0, words * 2u);
    bool go = true;
    int found = 0;
    const std::uint32_t dies = DieCountFromFlags();
    for (std::uint32_t d = 0; d < dies && go; ++d) {
        SwitchToDie(d, nullptr);
        for (std::uint32_t blk = m_pDieInfo[d].first_block; blk <= m_pDieInfo[d].last_block && go;
             ++blk) {
            if ((m_pDevParms->layout_flags & (1u << 1)) && found > 0) {
                found = 0;
            } else if (!m_bNoSafetyIDCheck) {
                if (m_pDevParms->cmd_flags & (1u << 17)) CePulse();
                char msg[160];
                std::snprintf(msg, sizeof msg,
                              "StdNand::BadBlockMemUpdate() BBMARK_PAGECHECK: ID read failed at "
                              "blk=%d on socket(s): ",
                              static_cast<int>(blk));
                if (!IDCheckNoDieSwitch(msg)) {
                    go = false;
                    break;
                }
            }
            std::uint32_t dieBlk[kSockets];
            BlockNumTranslate(blk, nullptr, dieBlk, nullptr);
            for (int j = 0; static_cast<std::uint32_t>(j) < m_PagesPerBlock &&
                            j < m_bb_mgr_p->BB_MarkGetNumPages(static_cast<int>(blk));
                 ++j) {
                int page = 0;
                m_bb_mgr_p->BB_MarkQueryPage(j, static_cast<int>(blk), page, data, mask);
                if (!OpenScanPage(blk, dieBlk, static_cast<std::uint32_t>(page), "",
                                  "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, "
                                  "checkpageindex, m_read_timeout) != 0\n"))
                    break;
                for (std::uint32_t k = 0; k < words; ++k) {
                    CmpMask().set(mask[k]);
                    CmpData().set(data[k]);
                    m_pNandHw->SetDataPins(0xFFFF, true);
                    result[k] = GangRead();
                }
                const std::uint16_t r =
                    m_bb_mgr_p->BB_MarkAnalyzePageResult(j, static_cast<int>(blk), result);
                if (r & 0xFFu) ++found;
                if ((r >> 8) & ActiveMask()) {
                    go = false;
                    break;
                }
            }
        }
    }
    m_flashapi_p->Free(data);
    m_flashapi_p->Free(mask);
    m_flashapi_p->Free(result);
}

int StdNand::BadBlockMemUpdate(std::uint8_t* table) {
    FlashProgAPI* api = m_flashapi_p;
    m_ByteOrderAnswer = api->SysParamGet(8);
    api->BBScanDoneSet(false);
    plat::spin(5000);
    if (ResetDevice() != 0) return ScanDone(1);
    SetChipECC(0);
    m_bb_mgr_p->BB_InitialHandleBBMark();

    bool schemeTable = false;
    if (m_BBDetection != 0) {
        CeSet(PIN_LOW);
        if (m_BBMarkStyle == BBMARK_TABLE)
            ScanTable();
        else if (m_BBMarkStyle == BBMARK_PAGECHECK)
            ScanPageCheck();
        if (m_BBMarkStyle != BBMARK_DEFAULT) {
            const std::uint8_t active = ActiveMask();
            if (active == 0) {
                dbgprintf("No active sockets left!\n");
                return ScanDone(1);
            }
            if (m_bb_mgr_p->BB_GetBadBlockInfo(table)) {
                dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
                schemeTable = true;
            } else if (m_BBDetection == 1) {
                EvtLog("BB mark style As error met\n");
                MisCompare(AlgorithmTypes::BBSTYLE, active, 0, 0);
                return ScanDone(1);
            } else {
                EvtLog("Use BBMARK_DEFAULT BB mark style As error met\n");
                if (ResetDevice() != 0) return ScanDone(1);
            }
        }
    }

    bool stopped = false;
    if (!schemeTable && !ReadFactoryMarks(table, stopped)) return ScanDone(1);
    const int result = (ResetDevice() != 0 || stopped) ? 1 : 0;
    return ScanDone(result);
}

// The default reading of the factory marks; false when the scan must end at once.
bool StdNand::ReadFactoryMarks(std::uint8_t* table, bool& stopped) {
    const std::uint16_t* schemeDesc = SchemeMarkDescriptor();
    const bool smallPage16 = (m_DataWidth == 16) && (m_MainWords < 1024);
    const std::uint16_t* desc =
        schemeDesc ? schemeDesc : (smallPage16 ? DefaultBBmark16BitSmallPage() : nullptr);
    const bool twoByte = TwoByteRead();
    const bool zeroIsBad = (m_pDevParms->layout_flags & (1u << 7)) != 0;
    // A descriptor names its words from spare word 0; so does the default one once a mark
    // position has been written into it (reading from the offset would count it twice).
    const std::uint32_t spareColumn =
        (schemeDesc || (desc && DefaultBBmarkHoldsPosition())) ? 0 : m_BadBlkmarkOffset;
    // The walk reads one word per entry and must stay inside the spare area.
    const std::uint32_t descWords =
        spareColumn < m_SpareWords ? m_SpareWords - spareColumn : m_SpareWords;
    std::uint32_t column = spareColumn;
    if (twoByte) column += m_MainWords;
    std::uint16_t markMask = m_BBMarkCompMask;
    if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking)
        markMask = m_ByteOrderAnswer ? 0xFF00 : 0x00FF;

    CeSet(PIN_LOW);
    int found = 0;
    const std::uint32_t dies = DieCountFromFlags();
    for (std::uint32_t d = 0; d < dies; ++d) {
        SwitchToDie(d, nullptr);
        for (std::uint32_t blk = m_pDieInfo[d].first_block;
             blk <= m_pDieInfo[d].last_block && blk < m_DevBlocks; ++blk) {
            if ((m_pDevParms->layout_flags & (1u << 1)) && found > 0) {
                found = 0;
            } else if (!m_bNoSafetyIDCheck) {
                char msg[160];
                std::snprintf(msg, sizeof msg,
                              "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on "
                              "socket(s): ",
                              static_cast<int>(blk));
                if (!IDCheckNoDieSwitch(msg)) return false;
            }
            const std::uint8_t active = ActiveMask();
            std::uint32_t dieBlk[kSockets];
            BlockNumTranslate(blk, nullptr, dieBlk, nullptr);
            std::uint8_t bad = 0;
            const int pages = GetBBMarkPages(static_cast<int>(blk));
            for (int j = 0; j < pages; ++j) {
                const std::uint32_t page =
                    static_cast<std::uint32_t>(GetRealBBMarkPage(static_cast<int>(blk), j));
                const std::uint32_t reportAddr = (page | (dieBlk[0] << 12)) + column;
                if (m_pDevParms->ctrl_flags & (1u << 6)) {
                    CePulse();
                    CommandCycle(0xFF);
                    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0,
                                 true) != 0)
                        return false;
                }
                CommandCycle(twoByte ? 0x00 : 0x50);
                if (m_pDevParms->cmd_flags & (1u << 16)) CePulse();
                std::uint32_t rows[kSockets];
                for (int n = 0; n < kSockets; ++n) rows[n] = dieBlk[n] * m_PagesPerBlock + page;
                AddressCycles(rows, column, false);
                if (twoByte) CommandCycle(0x30);
                if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ, reportAddr,
                             true) != 0) {
                    stopped = true;
                    break;
                }
                plat::spin(10);
                if (twoByte) {
                    CommandCycle(0x00);
                    if (m_pDevParms->cmd_flags & (1u << 4)) CommandCycle(0x30);
                } else {
                    CommandCycle(0x50);
                }
                CmpMask().set(markMask);
                CmpData().set(zeroIsBad ? 0x0000 : 0xFFFF);
                m_pNandHw->SetDataPins(0xFFFF, true);
                std::uint8_t m = desc ? SpecialBBmarkCompare(desc, descWords)
                                      : static_cast<std::uint8_t>(GangRead() & 0x0F);
                if (zeroIsBad) m = static_cast<std::uint8_t>(active & ~m & 0x0F);
                CmpMask().set(m_BBMarkDefaultMask);
                if (m != 0) {
                    for (int n = 0; n < kSockets; ++n) {
                        if (!(m & (1u << n))) continue;
                        std::uint16_t value = m_pDutDataReg[n].get();
                        if (m_DataWidth == 8) value &= 0xFF;
                        if (value != 0) {
                            dbgprintf(
                                "StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d "
                                "on DUT%d\n",
                                static_cast<unsigned>(value), static_cast<int>(blk),
                                static_cast<int>(page), n + 1);
                            ++found;
                        }
                    }
                }
                bad = static_cast<std::uint8_t>(bad | m);
            }
            if (m_bFill00InitialBB && bad != 0) FillMarkPagesWithZeros(blk, dieBlk, bad);
            table[blk] = bad;
        }
        SetDutsState(0xFF);
    }
    return true;
}

void StdNand::FillMarkPagesWithZeros(std::uint32_t blk, const std::uint32_t* dieBlk,
                                     std::uint8_t bad) {
    std::uint8_t* zeros = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(m_PageBytes));
    if (zeros == nullptr) Throw(EXC_GENERAL, __LINE__, "No enough memory allocated\n");
    std::memset(zeros, 0, m_PageBytes);
    const int pages = GetBBMarkPages(static_cast<int>(blk));
    for (int n = 0; n < kSockets; ++n) {
        if (!(bad & (1u << n))) continue;
        for (int j = 0; j < pages; ++j)
            PageProgramDut(n, blk, dieBlk, GetRealBBMarkPage(static_cast<int>(blk), j), zeros,
                           m_PageWords);
    }
    m_flashapi_p->Free(zeros);
}

std::uint8_t StdNand::SpecialBBmarkCompare(const std::uint16_t* desc, std::uint32_t maxWords) {
    const std::uint16_t savedMask = CmpMask().get();
    // Entry i reads word i: entries past the words the page has left end the walk.
    const int limit = maxWords < static_cast<std::uint32_t>(kMaxDescriptorCodes)
                          ? static_cast<int>(maxWords)
                          : kMaxDescriptorCodes;
    bool inverted = false;
    std::uint32_t v = 0;
    if (SFValue("Bad Block Flag Type", v) && v != 0) {
        std::uint32_t flag = 0;
        if (!SFValue("Special BB flag", flag))
            Throw(EXC_CONFIG, __LINE__, "Cannot find Special BB mark");
        CmpData().set(static_cast<std::uint16_t>(flag));
        inverted = true;
    }
    int i = 0;
    int first = 0;
    std::uint8_t r = 0;
    for (; i < limit && desc[i] != 15; ++i) {
        const std::uint16_t code = desc[i];
        if (code >= 1 && code <= 6) {
            CmpMask().set(CodeMask(code));
            r = static_cast<std::uint8_t>(GangRead() & 0x0F);
            if (inverted) r = static_cast<std::uint8_t>(~r & 0x0F);
            first = code;
            ++i;
            break;
        }
        GangRead();
    }
    if ((first & 1) && r == 0) {
        // Nothing to AND with: only the mask is given back.
        CmpMask().set(savedMask);
        return 0;
    }
    if (first == 0) {
        CmpMask().set(savedMask);
        CmpData().set(0xFFFF);
        return 0;
    }
    for (; i < limit && desc[i] != 15; ++i) {
        const std::uint16_t code = desc[i];
        if (code >= 1 && code <= 6) CmpMask().set(CodeMask(code));
        const std::uint8_t value = static_cast<std::uint8_t>(GangRead() & 0x0F);
        if (code < 1 || code > 6) continue;
        if (code & 1)
            r = static_cast<std::uint8_t>(r & value);
        else
            r = static_cast<std::uint8_t>(r | value);
        if (inverted) {
            std::uint8_t inUse = 0;
            for (int n = 0; n < kSockets; ++n)
                if (m_flashapi_p->SktInUseGet(static_cast<std::uint16_t>(4 - n)))
                    inUse = static_cast<std::uint8_t>(inUse | (1u << n));
            r = static_cast<std::uint8_t>(r & inUse);
        }
        if ((code & 1) && r == 0) break;
    }
    CmpMask().set(savedMask);
    CmpData().set(0xFFFF);
    return r;
}

void StdNand::CheckImageBadBlkmark(std::uint32_t words, std::uint8_t* const* data,
                                   BadBlockMgr::DATA_MODE_E mode, std::uint32_t blk,
                                   std::uint32_t page, const std::uint16_t* desc) {
    if (m_bImageBBMarkChecked || m_MainWords >= words) return;
    const std::uint32_t wordBytes = m_DataWidth / 8u;
    const std::uint32_t spareOff = m_MainWords * wordBytes;
    const std::uint32_t spareBytes = (words - m_MainWords) * wordBytes;
    const int pages = (mode == BadBlockMgr::DATA_COMMON) ? 1 : kSockets;
    for (int s = 0; s < pages; ++s) {
        const std::uint8_t* p = data[s];
        if (p == nullptr) continue;
        const std::uint8_t* spare = p + spareOff;
        if (desc == nullptr) {
            bool bad = false;
            std::uint32_t adjusted = 0;
            if (m_DataWidth == 8) {
                bad = m_BadBlkmarkOffset < spareBytes && spare[m_BadBlkmarkOffset] != 0xFF;
            } else if (!m_bUse8BitBadBlockMarking) {
                if (2u * m_BadBlkmarkOffset + 1u < spareBytes) {
                    std::uint16_t w;
                    std::memcpy(&w, spare + 2u * m_BadBlkmarkOffset, 2);
                    bad = static_cast<std::uint16_t>(w | m_BBMarkCompMask) != 0xFFFF;
                }
            } else {
                adjusted = 2u * m_BadBlkmarkOffset + (m_ByteOrderAnswer ? 1u : 0u);
                bad = adjusted < spareBytes && spare[adjusted] != 0xFF;
            }
            if (bad) {
                EvtLog("Datafile has invalid bad block mark: blk=%d, page=%d\n",
                       static_cast<int>(blk), static_cast<int>(page));
                char line[200];
                std::snprintf(line, sizeof line,
                              "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, "
                              "adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = %d\n",
                              m_DataWidth, m_bUse8BitBadBlockMarking ? 1 : 0,
                              static_cast<int>(adjusted), static_cast<int>(m_BadBlkmarkOffset));
                m_flashapi_p->EvtLogPost(line);
                Throw(EXC_GENERAL, __LINE__, line);
            }
            continue;
        }
        const std::uint32_t spareWords = words - m_MainWords;
        bool sawOr = false;
        bool decided = false;
        bool bad = false;
        std::uint32_t i = 0;
        for (; i < spareWords && desc[i] != 15; ++i) {
            const std::uint16_t code = desc[i];
            std::uint16_t word;
            std::uint8_t first;
            if (wordBytes == 1) {
                word = spare[i];
                first = spare[i];
            } else {
                std::memcpy(&word, spare + 2u * i, 2);
                first = spare[2u * i];
            }
            const std::uint8_t low = (wordBytes == 1) ? first : static_cast<std::uint8_t>(word);
            const std::uint16_t erasedWord = (wordBytes == 1) ? 0xFF : 0xFFFF;
            switch (code) {
                case 1:
                    if (word == erasedWord) decided = true;
                    break;
                case 2:
                    sawOr = true;
                    if (word != erasedWord) decided = bad = true;
                    break;
                case 3:
                    if (low == 0xFF) decided = true;
                    break;
                case 5:
                    if (first == 0xFF) decided = true;
                    break;
                case 4:
                    sawOr = true;
                    if (low != 0xFF) decided = bad = true;
                    break;
                case 6:
                    sawOr = true;
                    if (first != 0xFF) decided = bad = true;
                    break;
                default: break;
            }
            if (decided) break;
        }
        if (!decided) bad = !sawOr;
        if (!bad) continue;
        char line[200];
        if (mode == BadBlockMgr::DATA_COMMON)
            std::snprintf(line, sizeof line,
                          "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i "
                          "=  %d\n",
                          static_cast<int>(blk), static_cast<int>(page), static_cast<int>(i));
        else
            std::snprintf(line, sizeof line,
                          "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != "
                          "NULL i =  %d\n",
                          static_cast<int>(blk), static_cast<int>(page), s, static_cast<int>(i));
        m_flashapi_p->EvtLogPost(line);
        Throw(EXC_GENERAL, __LINE__, line);
    }
}
