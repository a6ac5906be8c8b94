// StdNand: the object, its construction and Initialize with the job settings, and the device
// control primitives every operation is made of (address cycles, busy waits, resets, socket and
// die switching, block translation, the per-socket failure report).
#include "nand/stdnand.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "platform/ose/ose.h"

using AlgorithmTypes::DEV_OP_E;

namespace {

// Turns a device record and the job's settings into a working NAND algorithm object, and drives
// the command, address and status cycles its operations share. CreateObj builds the object in an
// aligned buffer, a constructor fills in geometry, pins and mark defaults, and Initialize adds the
// tables, the bus object and the bad-block scheme that the device primitives depend on. A logical
// block passes through BlockNumTranslate to a block per socket, BlkAddSet turns that into row
// addresses, and BusyWait hands late sockets to MisCompare, whose answer decides whether the
// operation stops. Sockets are bits in masks, bit n for index n, while the host numbers them 4 -
// n. SwitchToDie rewrites m_pinCE and the record's device_id, so both describe the die selected
// last.
const char kFile[] = "..\\stdnand";
const char strSFVerfiyAfterProg[] = "Verify After Programming";
const char strSFVerfiyLevel[] = "Verify Level";

// Mark descriptor of 16-bit small-page devices; "BB: mark position" and "BB: mark mask"
// rebuild it.
constexpr int kDefaultMarkCodes = 33;
// Module state, not object state: what InitMarkSettings writes here outlives the object until
// ResetDefaultMarkDescriptor runs. As initialised, entry 0 holds 2, entry 6 holds 15 and the rest
// are zero.
std::uint16_t default_BBmark_16bitsmallpage[kDefaultMarkCodes] = {2, 0, 0, 0, 0, 0, 15};

// Set once "BB: mark position" has rebuilt the descriptor: its checked word is then counted
// from spare word 0, not from the mark offset.
bool default_BBmark_holds_position = false;

// Has to leave the same contents as the static initialisers above, so a change to the default
// descriptor must be made in both places.
void ResetDefaultMarkDescriptor() {
    default_BBmark_holds_position = false;
    std::memset(default_BBmark_16bitsmallpage, 0, sizeof(default_BBmark_16bitsmallpage));
    default_BBmark_16bitsmallpage[0] = 2;
    default_BBmark_16bitsmallpage[6] = 15;
}

// Socket adapters whose sockets each have their own chip-enable line, and the adapter whose
// SE line is wired to A9. The lists are build-time data of the programmer's adapters.
const std::uint32_t kPerDutCEAdapters[] = {0xFFFFFFFFu};
const std::uint32_t kSEOnA9Adapter = 0xFFFFFFFEu;


}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

// The nine values both parameter records begin with.
template <class Params>
void StdNand::CopyGeometry(const Params& p) {
    m_AleStyle = p.ale_style;
    m_DevBlocks = p.dev_blocks;
    m_ImgBlocks = p.num_image_blocks;
    m_BlkBadMax = p.max_bad_blocks;
    m_PagesPerBlock = p.pages_per_block;
    // Despite the names of the record's fields, the values are used as words: CtorInit adds main
    // and spare and multiplies by the width in bytes.
    m_MainWords = p.main_bytes;
    m_SpareWords = p.spare_bytes;
    m_read_timeout = p.read_timeout;
    m_reset_timeout = p.reset_timeout;
}

// The memory comes from AlignedBufGet and the object is constructed in place. A refused buffer
// gives a null return, with no constructor run, so the caller has to test the result.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* p,
                            bool use8BitMarks) {
    void* where = LM_Phapi::AlignedBufGet(static_cast<unsigned>(sizeof(StdNand)));
    if (where == nullptr) return nullptr;
    return new (where) StdNand(parms, pins, sects, p, use8BitMarks);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* p,
                            std::uint32_t dieDevStart, std::uint32_t dieImgStart,
                            std::uint32_t dieDevEnd, std::uint32_t dieImgEnd,
                            std::uint32_t wholeDevSize, bool use8BitMarks) {
    void* where = LM_Phapi::AlignedBufGet(static_cast<unsigned>(sizeof(StdNand)));
    if (where == nullptr) return nullptr;
    return new (where) StdNand(parms, pins, sects, p, dieDevStart, dieImgStart, dieDevEnd,
                               dieImgEnd, wholeDevSize, use8BitMarks);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* p,
                            NAND_OTP_Info* otp, std::uint32_t dieDevStart,
                            std::uint32_t dieImgStart, std::uint32_t dieDevEnd,
                            std::uint32_t dieImgEnd, std::uint32_t wholeDevSize,
                            bool use8BitMarks) {
    void* where = LM_Phapi::AlignedBufGet(static_cast<unsigned>(sizeof(StdNand)));
    if (where == nullptr) return nullptr;
    return new (where) StdNand(parms, pins, sects, p, otp, dieDevStart, dieImgStart, dieDevEnd,
                               dieImgEnd, wholeDevSize, use8BitMarks);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* p,
                            NAND_OTP_Info* otp, NandDieInfo* dies, std::uint32_t dieDevStart,
                            std::uint32_t dieImgStart, std::uint32_t dieDevEnd,
                            std::uint32_t dieImgEnd, std::uint32_t wholeDevSize,
                            bool use8BitMarks) {
    void* where = LM_Phapi::AlignedBufGet(static_cast<unsigned>(sizeof(StdNand)));
    if (where == nullptr) return nullptr;
    return new (where) StdNand(parms, pins, sects, p, otp, dies, dieDevStart, dieImgStart,
                               dieDevEnd, dieImgEnd, wholeDevSize, use8BitMarks);
}

// This form takes sector groups and a DEVPARMS_64 record in place of the sector list, and carries
// the die bounds and the device size in 64 bits.
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                            StdNandParamsPins* p, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                            std::uint64_t dieDevStart, std::uint64_t dieImgStart,
                            std::uint64_t dieDevEnd, std::uint64_t dieImgEnd,
                            std::uint64_t wholeDevSize, bool use8BitMarks) {
    void* where = LM_Phapi::AlignedBufGet(static_cast<unsigned>(sizeof(StdNand)));
    if (where == nullptr) return nullptr;
    return new (where) StdNand(parms, pins, groups, p, otp, dies, parms64, type, dieDevStart,
                               dieImgStart, dieDevEnd, dieImgEnd, wholeDevSize, use8BitMarks);
}

// The parameter record of this constructor has no pins, so fixed ones are set before CtorInit. It
// reports a configuration error unless the adapter is listed in kPerDutCEAdapters.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* p,
                 bool use8BitMarks)
    : FlashAlg64(parms, pins, sects, nullptr, nullptr) {
    CopyGeometry(*p);
    m_pinCE = PIN_CE;
    m_pinWE = PIN_A6;
    m_pinOE = PIN_A7;
    m_pinALE = PIN_A5;
    m_pinCLE = PIN_A4;
    m_pinSE = PIN_A9;
    m_DataWidth = static_cast<std::uint8_t>(parms->data_width);
    m_bUse8BitBadBlockMarking = use8BitMarks;
    CtorInit();
    // The flag is worked out in CtorInit from the adapter number, so the test cannot move ahead of
    // that call.
    if (!m_bDUTSpecificCE)
        ExcErrorMsg(EXC_CONFIG, __LINE__, kFile,
                    "Obsolete ctor used; please use Parameterset with Pins");
}

// Passes null for the OTP and die records. InitDies later replaces the missing die records with a
// single die that spans the device.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* p,
                 std::uint32_t dieDevStart, std::uint32_t dieImgStart, std::uint32_t dieDevEnd,
                 std::uint32_t dieImgEnd, std::uint32_t wholeDevSize, bool use8BitMarks)
    : StdNand(parms, pins, sects, p, nullptr, nullptr, dieDevStart, dieImgStart, dieDevEnd,
              dieImgEnd, wholeDevSize, use8BitMarks) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* p,
                 NAND_OTP_Info* otp, std::uint32_t dieDevStart, std::uint32_t dieImgStart,
                 std::uint32_t dieDevEnd, std::uint32_t dieImgEnd, std::uint32_t wholeDevSize,
                 bool use8BitMarks)
    : StdNand(parms, pins, sects, p, otp, nullptr, dieDevStart, dieImgStart, dieDevEnd, dieImgEnd,
              wholeDevSize, use8BitMarks) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* p,
                 NAND_OTP_Info* otp, NandDieInfo* dies, std::uint32_t dieDevStart,
                 std::uint32_t dieImgStart, std::uint32_t dieDevEnd, std::uint32_t dieImgEnd,
                 std::uint32_t wholeDevSize, bool use8BitMarks)
    : FlashAlg64(parms, pins, sects, nullptr, nullptr) {
    InitFromRecords(p, otp, dies, dieDevStart, dieImgStart, dieDevEnd, dieImgEnd, wholeDevSize,
                    use8BitMarks);
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* p,
                 NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                 AlgorithmTypes::ALGO_TYPE_E type, std::uint64_t dieDevStart,
                 std::uint64_t dieImgStart, std::uint64_t dieDevEnd, std::uint64_t dieImgEnd,
                 std::uint64_t wholeDevSize, bool use8BitMarks)
    : FlashAlg64(parms, pins, nullptr, groups, parms64, type) {
    InitFromRecords(p, otp, dies, dieDevStart, dieImgStart, dieDevEnd, dieImgEnd, wholeDevSize,
                    use8BitMarks);
}

// The shared part of the constructors with pins: the records' values, then CtorInit.
void StdNand::InitFromRecords(const StdNandParamsPins* p, NAND_OTP_Info* otp, NandDieInfo* dies,
                              std::uint64_t dieDevStart, std::uint64_t dieImgStart,
                              std::uint64_t dieDevEnd, std::uint64_t dieImgEnd,
                              std::uint64_t wholeDevSize, bool use8BitMarks) {
    CopyParams(p);
    m_DieDevStart = dieDevStart;
    m_DieImgStart = dieImgStart;
    m_DieDevEnd = dieDevEnd;
    m_DieImgEnd = dieImgEnd;
    m_WholeDevSize = wholeDevSize;
    m_pOtpInfo = otp;
    m_pDieInfo = dies;
    m_DataWidth = static_cast<std::uint8_t>(m_pDevParms->data_width);
    m_bUse8BitBadBlockMarking = use8BitMarks;
    // CtorInit derives the mark offset, page size and mark pages from the geometry, the data width
    // and the 8-bit mark flag, so all of these must be stored first. CheckSEPin needs the pin that
    // CopyParams has set.
    CtorInit();
    CheckSEPin();
}

void StdNand::CopyParams(const StdNandParamsPins* p) {
    CopyGeometry(*p);
    m_DieStartOffset = p->die_start_offset;
    m_WaitStates = p->wait_states;
    m_pinCE = p->pin_ce;
    m_pinWE = p->pin_we;
    m_pinOE = p->pin_oe;
    m_pinALE = p->pin_ale;
    m_pinCLE = p->pin_cle;
    m_pinSE = p->pin_se;
    m_BBSettingName = p->bb_setting_name;
}

// Called by the constructors that take pins from a record. The constructor without pins sets A9
// itself and needs no check.
void StdNand::CheckSEPin() {
    if (m_pDevParms->adapter_num == kSEOnA9Adapter && m_pinSE != PIN_A9)
        ExcErrorMsg(EXC_CONFIG, __LINE__, kFile, "m_pinSE must be A9 on adapter T907");
}

// Derives what follows from the device record and the geometry alone, without calling the host
// interface. Host buffers that it sets to null are allocated in Initialize, where null means not
// yet allocated.
void StdNand::CtorInit() {
    dbgprintf("StdNand CtorInit\n");
    m_AlgoType =
        static_cast<AlgorithmTypes::ALGO_TYPE_E>(m_AlgoType | AlgorithmTypes::ALGO_TYPE_ALIGNEDBUF);
    m_BBHandlingType = 0;
    m_bFill00InitialBB = false;
    m_pPageFreeStatus = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    m_BBMarkStyle = 0;
    m_BBDetection = 0;
    m_pPreProgFlags = nullptr;
    m_ChipECCMask = 0xF0;
    m_bNoSafetyIDCheck = false;

    const std::uint32_t pos = m_pDevParms->bbmark_pos;
    // Bit 15 of bbmark_pos says that the low 15 bits are an explicit mark offset: 0x8003 gives
    // offset 3. Without that bit, the offset follows from the data width and the mark flag. On
    // 8-bit devices the mask covers the upper byte, which such a device does not have.
    if (pos & 0x8000u) {
        m_BadBlkmarkOffset = pos & 0x7FFFu;
        m_BBMarkDefaultMask = (m_DataWidth == 8) ? 0xFF00 : 0;
    } else if (m_DataWidth == 8) {
        m_BadBlkmarkOffset = 5;
        m_BBMarkDefaultMask = 0xFF00;
    } else if (m_bUse8BitBadBlockMarking) {
        m_BadBlkmarkOffset = 2;
        m_BBMarkDefaultMask = 0;
    } else {
        m_BadBlkmarkOffset = 0;
        m_BBMarkDefaultMask = 0;
    }
    m_BBMarkCompMask = m_BBMarkDefaultMask;

    // BlkAddSet reads both flags: bit 0 asks for a device reset ahead of a program command, bit 2
    // for one ahead of a read command.
    m_bResetBeforeProgCmd = (m_pDevParms->ctrl_flags & 0x1u) != 0;
    m_bResetBeforeReadCmd = (m_pDevParms->ctrl_flags & 0x4u) != 0;

    m_bDUTSpecificCE = false;
    for (std::uint32_t a : kPerDutCEAdapters)
        if (m_pDevParms->adapter_num == a) m_bDUTSpecificCE = true;

    m_PrimaryBadBlockInfo_p = nullptr;
    m_SecondaryBadBlockInfo_p = nullptr;
    m_PageErrBitsAllowed = 0;
    m_PageErrBitsSetting = 0;
    m_ChipErrBitsSetting = 0x0FFFFFFF;
    // The empty parentheses zero both arrays. AddNewBadBlocksToTable relies on this, as it takes a
    // null list to mean that the socket has nothing to mark.
    m_pMarkBadCount = new int[kSockets]();
    m_pMarkBadList = new std::uint32_t*[kSockets]();
    m_PageWords = m_MainWords + m_SpareWords;
    // For example, 1024 main and 32 spare words make 1056 words, which are 1056 bytes on an 8-bit
    // device and 2112 bytes on a 16-bit one.
    m_PageBytes = m_PageWords * (m_DataWidth / 8u);
    m_bReadSincePowerUp = false;
    m_pBBTableAtPowerUp = nullptr;
    m_uSdelayBusyPoll = 0;
    m_NumExtraIDs = 0;

    // Mark pages from layout_flags: the same pages for every block.
    const std::uint32_t lf = m_pDevParms->layout_flags;
    m_MarkPageCount = 0;
    // With none of the four bits set, the marks are on pages 0 and 1. Otherwise each set bit adds
    // one page, in the order first, second, last but one, last: bits 6 and 4 on a device with 64
    // pages per block give pages 0 and 63. At most four entries result, which matches the index
    // limit in GetRealBBMarkPage.
    if ((lf & ((1u << 4) | (1u << 5) | (1u << 6) | (1u << 13))) == 0) {
        m_MarkPages[0] = 0;
        m_MarkPages[1] = 1;
        m_MarkPageCount = 2;
    } else {
        if (lf & (1u << 6)) m_MarkPages[m_MarkPageCount++] = 0;
        if (lf & (1u << 13)) m_MarkPages[m_MarkPageCount++] = 1;
        if (lf & (1u << 5)) m_MarkPages[m_MarkPageCount++] = static_cast<int>(m_PagesPerBlock) - 2;
        if (lf & (1u << 4)) m_MarkPages[m_MarkPageCount++] = static_cast<int>(m_PagesPerBlock) - 1;
    }
}

// Memory goes back the way it came: host buffers through HostFree, arrays made with new through
// delete[]. The OTP record came from the caller, so its pointer is just dropped.
StdNand::~StdNand() {
    dbgprintf("StdNand dtor\n");
    // The scratch heap pops newest first: the scheme was created after the bus object.
    if (m_bb_mgr_p != nullptr) {
        BadBlockMgr::DeleteObj(m_bb_mgr_p);
        m_bb_mgr_p = nullptr;
    }
    if (m_pNandHw != nullptr) {
        NANDHardwareAPI::DeleteObj(m_pNandHw);
        m_pNandHw = nullptr;
    }
    HostFree(m_PrimaryBadBlockInfo_p);
    HostFree(m_SecondaryBadBlockInfo_p);
    HostFree(m_pMarkBadPage);
    HostFree(m_pPageFreeStatus);
    HostFree(m_pBlockLastFreeSpaceBgnPage);
    HostFree(m_pPreProgFlags);
    delete[] m_pBBTableAtPowerUp;
    m_pBBTableAtPowerUp = nullptr;
    m_pOtpInfo = nullptr;
    delete[] m_pMarkBadCount;
    delete[] m_pMarkBadList;
    m_pMarkBadCount = nullptr;
    m_pMarkBadList = nullptr;
}

// Takes the pointer by reference so that the member itself becomes null, which makes a second call
// harmless. Without a host interface nothing is freed, but the pointer is still cleared.
template <class T>
void StdNand::HostFree(T*& p) {
    if (p != nullptr && m_flashapi_p != nullptr) m_flashapi_p->Free(p);
    p = nullptr;
}

// Returns the low 16 bits, so flags kept above bit 15 of m_AlgoType do not reach the caller.
AlgorithmTypes::ALGO_TYPE_E StdNand::AlgoTypeGet() {
    return static_cast<AlgorithmTypes::ALGO_TYPE_E>(m_AlgoType & 0xFFFFu);
}

// The mark descriptor lives at file scope, so building a new object would not bring back its
// defaults; this call does.
void StdNand::ResetModuleStateForTests() {
    ResetHyperFeedSwitch();
    ResetDefaultMarkDescriptor();
    ResetFreePageMarker();
}

// Hands out the live table, not a copy: a later Initialize with a mark position or mask setting
// changes what the pointer shows.
const std::uint16_t* StdNand::DefaultBBmark16BitSmallPage() {
    return default_BBmark_16bitsmallpage;
}
bool StdNand::DefaultBBmarkHoldsPosition() {
    return default_BBmark_holds_position;
}

// ---------------------------------------------------------------------------------------------
// Small helpers

void StdNand::Throw(std::uint32_t code, int line, const char* msg) {
    // Callers count on control not coming back. InitBadBlockTables, for one, uses the pointer it
    // has just tested straight after the call.
    ExcErrorMsg(code, static_cast<std::uint16_t>(line), kFile, msg);
    // Only reached without a registered host, which the operations never run without.
    std::abort();
}

// The text is formatted into 512 bytes, and a longer message is cut but still terminated. Like
// Throw, it does not return.
void StdNand::ThrowF(std::uint32_t code, int line, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    Throw(code, line, buf);
}

// Needs m_flashapi_p to be set. A line longer than 511 characters is cut.
void StdNand::EvtLog(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    m_flashapi_p->EvtLogPost(buf);
}

// The value is both input and output: the caller presets the default, which stays when the setting
// is absent, and the result tells whether it was found. Callers that share one variable between
// settings therefore have to preset it again where they use it without testing the result. The
// host call takes an unsigned long, hence the copy.
bool StdNand::SFValue(const char* name, std::uint32_t& value) {
    unsigned long v = value;
    if (!m_flashapi_p->SFValueGet(name, &v)) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

plat::Reg16 StdNand::Gang() const {
    return m_pNandHw->GangPort();
}
plat::Reg16 StdNand::CmpData() const {
    return m_pNandHw->CompareDataReg();
}
plat::Reg16 StdNand::CmpMask() const {
    return plat::Reg16(m_pCompareMask);
}

// A byte written while CLE is high is latched by the device as a command. CLE has to fall again
// afterwards, or the next write would be taken as a command too.
void StdNand::CommandCycle(std::uint8_t cmd) {
    m_pNandHw->SetCLE(true);
    Gang().set(cmd);
    m_pNandHw->SetCLE(false);
}

std::uint16_t StdNand::GangRead() {
    return Gang().get();
}
void StdNand::GangWrite(std::uint16_t v) {
    Gang().set(v);
}

void StdNand::CeSet(PIN_LEVEL_E level) {
    m_pNandHw->PinSet(m_pinCE, level);
}

// Ends with the device selected, so callers can send a command straight after it.
void StdNand::CePulse() {
    CeSet(PIN_HIGH);
    CeSet(PIN_LOW);
}

// True when bit 0 or bit 4 of cmd_flags is set. ResetDie repeats the read command when this is
// false, and InitAPIParams passes the same answer to the engine.
bool StdNand::TwoByteRead() const {
    return (m_pDevParms->cmd_flags & 0x11u) != 0;
}

// Bits 8 to 11 hold the number of dies less one: 0 means one die, 3 means four, and 16 is the
// largest count.
std::uint32_t StdNand::DieCountFromFlags() const {
    return ((m_pDevParms->layout_flags >> 8) & 0xFu) + 1u;
}

std::uint32_t StdNand::DieCount() const {
    return DieCountFromFlags();
}

std::uint8_t StdNand::ActiveMask() {
    return static_cast<std::uint8_t>(ActiveDUTMaskGet() & 0x0F);
}

// One address cycle with each socket's own byte.
void StdNand::AddressCycle(std::uint16_t* bytes) {
    // Without bit 8 of cmd_flags, the bus object does the whole cycle. With it, the cycle is built
    // by hand from the per-socket address registers.
    if ((m_pDevParms->cmd_flags & (1u << 8)) == 0) {
        m_pNandHw->AddrWriteSet(bytes);
        return;
    }
    // Held to the end of the function, so it spans the whole time during which the override
    // register is changed.
    plat::IrqMask masked;
    for (int n = 0; n < kSockets; ++n) m_pNandHw->SktAddrReg(n).set(bytes[n]);
    // The override is switched on just for the ALE strobe and then put back to its earlier value,
    // because later data cycles use the same port. The gang write carries zero, since the address
    // bytes are already in the socket registers.
    plat::Reg16 ovr = m_pNandHw->DataOverrideReg();
    const std::uint16_t saved = ovr.get();
    ovr.set(0xFFFF);
    m_pNandHw->SetALE(true);
    Gang().set(0);
    m_pNandHw->SetALE(false);
    ovr.set(saved);
    // Clears the socket registers so that no address byte of this cycle is left in them.
    for (int n = 0; n < kSockets; ++n) m_pNandHw->SktAddrReg(n).set(0);
}

// The address cycles of the style: column bytes (unless rowOnly), then the row bytes.
void StdNand::AddressCycles(const std::uint32_t* rows, std::uint32_t column, bool rowOnly) {
    // The sum of column and row cycles must agree with NumAddrBytes in InitAPIParams for the same
    // style: 1 + 2 = 3 for style 0, 4 for styles 1, 2 and 4, and 5 for styles 3, 5, 6 and 7. An
    // unknown style sends no cycle.
    int colBytes;
    int rowBytes;
    switch (m_AleStyle) {
        case 0:
            colBytes = 1;
            rowBytes = 2;
            break;
        case 1:
            colBytes = 1;
            rowBytes = 3;
            break;
        case 2:
        case 4:
            colBytes = 2;
            rowBytes = 2;
            break;
        case 3:
        case 5:
        case 6:
        case 7:
            colBytes = 2;
            rowBytes = 3;
            break;
        default: return;
    }
    std::uint16_t bytes[kSockets];
    // The column is common to the sockets and goes out low byte first: 0x0812 is sent as 0x12,
    // then 0x08. Commands that take a row address alone, such as block erase, set rowOnly.
    if (!rowOnly) {
        for (int c = 0; c < colBytes; ++c) {
            for (int n = 0; n < kSockets; ++n)
                bytes[n] = static_cast<std::uint16_t>((column >> (8 * c)) & 0xFFu);
            AddressCycle(bytes);
        }
    }
    // Rows differ between sockets, because bad-block translation can give each one another block
    // for the same logical number. Row 0x012345 in three cycles is sent as 0x45, 0x23, 0x01.
    for (int r = 0; r < rowBytes; ++r) {
        for (int n = 0; n < kSockets; ++n)
            bytes[n] = static_cast<std::uint16_t>((rows[n] >> (8 * r)) & 0xFFu);
        AddressCycle(bytes);
    }
}

// Engine parameters and defaults (when the FPGA has the engine) and the strobe pins; done by
// Initialize and again before every power-up.
void StdNand::SetUpBus() {
    // InitAPIParams throws for an address style above 7, so with the engine installed such a
    // device is refused here, before the pins are set up.
    if (m_pNandHw->SpeedUpInstalled()) {
        NAND_API_PARMS parms;
        InitAPIParams(&parms);
        m_pNandHw->SetFPGADefaults();
        m_pNandHw->SM_InitNandParameters(&parms);
    }
    m_pNandHw->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
}

// ---------------------------------------------------------------------------------------------
// Initialize and the job settings

// In this order: the bad-block tables, the bus object, the mark settings the scheme is built
// with, the scheme, the job settings, the work buffers, the scheme's mark style and the die
// table, the Hyper-Feed switch-off and the extra IDs. The order is the host's: event lines,
// refusals and heap requests come as it expects them.
void StdNand::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    // The tables are allocated before the base class is initialised, so m_flashapi_p must already
    // be set on entry. On a repeated Initialize, the tables, bus object, scheme and free-page maps
    // are found non-null and kept, while the settings are read again.
    InitBadBlockTables();
    ZVAlgorithm::Initialize();
    if (m_pNandHw == nullptr) m_pNandHw = NANDHardwareAPI::CreateObj();
    if (m_pNandHw->Initialize(m_flashapi_p, m_bDUTSpecificCE) != 0)
        Throw(EXC_CONFIG, __LINE__, "NandAPI initialize failed");
    // Must precede SetUpBus, which passes the busy-poll delay to the engine, and InitScheme, which
    // passes the bad-block limit to the scheme.
    InitMarkSettings();
    SetUpBus();
    InitScheme();
    InitJobSettings();
    InitWorkBuffers();
    InitMarkStyle();
    InitDies();
    InitPreProgFlags();
    InitReportSettings();
    InitHyperFeed();
    InitExtraIDs();
}

// The primary and secondary per-block socket-mask tables, kept for the life of the object.
void StdNand::InitBadBlockTables() {
    FlashProgAPI* api = m_flashapi_p;
    // One byte per device block, with bit n set when the block is bad in socket index n, so zero
    // means good everywhere. Entries found earlier survive a repeated Initialize because clearing
    // is tied to the allocation.
    if (m_PrimaryBadBlockInfo_p == nullptr) {
        m_PrimaryBadBlockInfo_p = static_cast<std::uint8_t*>(api->Malloc(m_DevBlocks));
        if (m_PrimaryBadBlockInfo_p == nullptr)
            Throw(EXC_GENERAL, __LINE__, "No enough memory m_PrimaryBadBlockInfo_p");
        std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    }
    if (m_SecondaryBadBlockInfo_p == nullptr) {
        m_SecondaryBadBlockInfo_p = static_cast<std::uint8_t*>(api->Malloc(m_DevBlocks));
        if (m_SecondaryBadBlockInfo_p == nullptr)
            Throw(EXC_GENERAL, __LINE__, "No enough memory m_SecondaryBadBlockInfo_p");
        std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    }
}

// Bad-block limit, mark position and mark mask (the scheme is built with them), and the
// busy-poll delay of the engine parameters.
void StdNand::InitMarkSettings() {
    // Small page means fewer than 1024 main words. Such 16-bit devices use the descriptor table,
    // which has to follow the position and mask settings.
    const bool smallPage16 = (m_DataWidth == 16) && (m_MainWords < 1024);
    std::uint32_t v = 0;
    // A limit equal to or above the number of device blocks is ignored, and the value from the
    // parameter record stays.
    if (SFValue("BB: max allowed", v) && v < m_DevBlocks) m_BlkBadMax = v;
    // The position must lie in the spare area and, on 16-bit small-page devices, index the
    // default descriptor it rebuilds.
    if (SFValue("BB: mark position", v) && v < m_SpareWords &&
        (!smallPage16 || v < kDefaultMarkCodes - 1)) {
        m_BadBlkmarkOffset = v;
        if (smallPage16) {
            // The last entry is reserved for the code 15, which is why the position must stay
            // below it. Position 5 gives 2 in entry 5, 15 in entry 32 and zero elsewhere.
            for (int i = 0; i < kDefaultMarkCodes - 1; ++i) default_BBmark_16bitsmallpage[i] = 0;
            default_BBmark_16bitsmallpage[kDefaultMarkCodes - 1] = 15;
            default_BBmark_16bitsmallpage[v] = 2;
            default_BBmark_holds_position = true;
        }
    }
    // Going back to the default first keeps a mask from an earlier Initialize from lasting when
    // the setting is no longer there.
    m_BBMarkCompMask = m_BBMarkDefaultMask;
    // A low half of 0xFFFF is not accepted as a mask, and 8-bit devices and devices with 8-bit
    // marks keep their default.
    if (SFValue("BB: mark mask", v) && (v & 0xFFFFu) != 0xFFFFu && m_DataWidth != 8 &&
        !m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = static_cast<std::uint16_t>(v);
        if (smallPage16) {
            for (int i = 0; i < kDefaultMarkCodes - 1; ++i) {
                // Even codes 2, 4, 6 and odd codes 1, 3, 5 are two kinds, and a code keeps its
                // kind while the mask picks the pair: with mask 0xFF00, code 2 becomes 4 and code
                // 1 becomes 3. Because every code of a kind is recognised, a table rewritten for
                // one mask can be rewritten for another. Masks other than these three leave the
                // codes as they are.
                std::uint16_t& c = default_BBmark_16bitsmallpage[i];
                const bool orCode = (c == 2 || c == 4 || c == 6);
                const bool andCode = (c == 1 || c == 3 || c == 5);
                if (!orCode && !andCode) continue;
                if (m_BBMarkCompMask == 0)
                    c = orCode ? 2 : 1;
                else if (m_BBMarkCompMask == 0xFF00)
                    c = orCode ? 4 : 3;
                else if (m_BBMarkCompMask == 0x00FF)
                    c = orCode ? 6 : 5;
            }
        }
    }
    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n",
              static_cast<int>(m_BlkBadMax), static_cast<int>(m_BadBlkmarkOffset),
              static_cast<unsigned>(m_BBMarkCompMask));

    const std::uint32_t delayCode = (m_pDevParms->ctrl_flags >> 8) & 0xFu;
    // The code n gives 50 * (2^n - 1) microseconds: 0 gives no delay, 1 gives 50, 3 gives 350.
    m_uSdelayBusyPoll = delayCode ? 50u * ((1u << delayCode) - 1u) : 0u;
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));
}

// The scheme chosen by the setting m_BBSettingName names, built once and kept.
void StdNand::InitScheme() {
    FlashProgAPI* api = m_flashapi_p;
    BadBlockMgr::GetAllBBSchemes();

    // The parameters are gathered for the first build; a later Initialize keeps the existing
    // scheme along with the values it was built from.
    if (m_bb_mgr_p == nullptr) {
        BadBlockMgr::BB_SCHEME_PARAMS params;
        params.dev_blks = m_DevBlocks;
        params.img_blks = m_ImgBlocks;
        params.pages_per_blk = m_PagesPerBlock;
        params.blk_bad_max = m_BlkBadMax;
        params.page_size = m_MainWords;
        params.spare_size = m_SpareWords;
        params.flashapi_p = api;
        params.dev_width = m_DataWidth;
        params.die_dev_start = static_cast<std::uint32_t>(m_DieDevStart);
        params.die_img_start = static_cast<std::uint32_t>(m_DieImgStart);
        params.die_dev_end = static_cast<std::uint32_t>(m_DieDevEnd);
        params.die_img_end = static_cast<std::uint32_t>(m_DieImgEnd);
        params.whole_dev_size = static_cast<std::uint32_t>(m_WholeDevSize);
        m_bb_mgr_p = BadBlockMgr::Construct(&params, m_BBSettingName);
        if (m_bb_mgr_p != nullptr) {
            // A scheme's own mark offset counts only when it lies in the spare area.
            const std::uint32_t off = m_bb_mgr_p->GetBadBlockMarkOffset();
            // The low byte is the offset, and a result of zero means that the scheme names none.
            // With 0x0105 and more than five spare words, the offset becomes 5. This runs after
            // InitMarkSettings, so the scheme's offset wins over the job's mark position.
            if (off != 0 && (off & 0xFFu) < m_SpareWords) m_BadBlkmarkOffset = off & 0xFFu;
            m_bb_mgr_p->Initialize();
            m_bb_mgr_p->NewImageDataNotify();
            // Set after both calls, so an exception from either leaves the flag false. A later
            // Initialize then finds a scheme object that is not ready and ends in the error below.
            m_bSchemeReady = true;
        }
    }
    if (!m_bSchemeReady) Throw(EXC_GENERAL, __LINE__, "Initialization failed");
}

// The job settings read once the scheme stands: image marks, error-bit allowances, OTP blank
// check, the handling type, "Fill00 to Initial BB", the ready bit and the verify settings.
void StdNand::InitJobSettings() {
    FlashProgAPI* api = m_flashapi_p;
    api->SysParamStrGet(19);

    std::uint32_t v = 1;
    // The check stays on unless the setting is present and zero; an absent setting leaves it on.
    m_bCheckImageBBMark = !(SFValue("Check BB Marker In DataFile", v) && v == 0);

    v = 0;
    if (SFValue("Error bits allowed in one page", v)) {
        // More than 14 bits is refused unless the FPGA version is one of these two, and more than
        // 254 also needs a non-zero allowance per sector from the bus object. So 20 passes on
        // 0xF116 and is refused on other versions.
        const std::uint16_t ver = m_pNandHw->FPGAVerGet();
        if (v > 14 && ver != 0xF116 && ver != 0xF117)
            Throw(EXC_GENERAL, __LINE__, "Error bits allowed per page exceeds maximum of 14");
        if (v > 254) {
            if (m_pNandHw->ErrBitsAllowedPerSectorGet() == 0)
                Throw(EXC_GENERAL, __LINE__, "Error bits allowed per page exceeds maximum of 254");
            EvtLog("We don't check SF <Error bits allowed in one page>");
        }
        EvtLog("Error bits allowed in one page=#%d", static_cast<int>(v));
    }
    m_PageErrBitsSetting = v;
    m_PageErrBitsAllowed = v;

    v = 0;
    // Zero counts as not set, so the large default stays in place for both a missing and a zero
    // setting.
    m_ChipErrBitsSetting = 0x0FFFFFFF;
    if (SFValue("Error bits allowed per chip", v) && v != 0) {
        m_ChipErrBitsSetting = v;
        EvtLog("Error bits allowed per chip=#%d", static_cast<int>(v));
    }

    v = 0;
    m_bForceOtpBlankCheck = SFValue("Force OTP Blank Check", v) && v != 0;
    if (m_bForceOtpBlankCheck) dbgprintf("Force OTP Blank Check Enabled \n");

    // The handling type is the value of the standard setting even where m_BBSettingName names
    // another one for the scheme: devices with their own scheme setting keep "Bad block
    // handling type" for what the algorithm itself does with bad blocks.
    v = 1;
    SFValue(BadBlockMgr::m_spec_func_BB_type, v);
    // Without the setting the type is 1. Type 0 selects no bad-block management, and with it a
    // full erase may include bad blocks.
    m_BBHandlingType = v;
    if (m_BBHandlingType == 0)
        dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");

    v = 0;
    m_bFill00InitialBB = SFValue("Fill00 to Initial BB", v) && v != 0;
    if (m_bFill00InitialBB) {
        // Filling blocks writes to the device, so the setting is refused outside a program job.
        if (api->JobTypeGet() != 1)
            Throw(EXC_GENERAL, __LINE__,
                  "\"Fill00 to Initial BB\" can only be used in Program Job");
        dbgprintf(
            "For intial bad blocks, Fill main area of the pages which exist BB mark to "
            "0x00\n");
    }

    // Register 13 belongs to socket index 0, 14 to index 1, and so on. GetDutsValue reads through
    // these, so it needs this step to have run.
    for (int n = 0; n < kSockets; ++n)
        m_pDutDataReg[n] = plat::Reg16(api->FPGARegPtrGet(13u + static_cast<std::uint32_t>(n)));

    // Bit 6 is the usual ready bit of the NAND status byte. When bit 23 of cmd_flags is set, bits
    // 20 to 22 give another bit number: 5 makes the mask 0x20. BusyWait builds its compare value
    // from this.
    m_ReadyBit = 0x40;
    if (m_pDevParms->cmd_flags & (1u << 23)) {
        m_ReadyBit = static_cast<std::uint16_t>(1u << ((m_pDevParms->cmd_flags >> 20) & 0x7u));
        dbgprintf("Ready Bit status is 0x%X\n", static_cast<unsigned>(m_ReadyBit));
    }

    v = 0;
    if (SFValue(strSFVerfiyAfterProg, v)) {
        EvtLog("%s=%d", strSFVerfiyAfterProg, static_cast<int>(v));
        // Values other than 0 and 1 are refused after the log line, so the log shows what was set.
        if (v > 1) ThrowF(EXC_GENERAL, __LINE__, "Unexpected setting for %s", strSFVerfiyAfterProg);
    }
    m_bVerifyAfterProg = (v == 1);
    m_VerifyLevelDiv = 1;
    // The assignment inside the call presets the default and passes the same variable by
    // reference.
    if (SFValue(strSFVerfiyLevel, v = 100)) {
        EvtLog("%s=%d", strSFVerfiyLevel, static_cast<int>(v));
        // Turns a level in percent into the divisor 100 / level, so 25 becomes 4. Other levels
        // stop the job instead of being rounded.
        switch (v) {
            case 10: m_VerifyLevelDiv = 10; break;
            case 25: m_VerifyLevelDiv = 4; break;
            case 50: m_VerifyLevelDiv = 2; break;
            case 100: m_VerifyLevelDiv = 1; break;
            default: ThrowF(EXC_GENERAL, __LINE__, "Unexpected setting for %s", strSFVerfiyLevel);
        }
    }
}

// The mark page, and the free-page maps when free pages are skipped.
void StdNand::InitWorkBuffers() {
    FlashProgAPI* api = m_flashapi_p;
    // One mark page for the life of the object, checked like the other buffers.
    if (m_pMarkBadPage == nullptr) {
        m_pMarkBadPage = static_cast<std::uint8_t*>(api->Malloc(m_PageBytes));
        if (m_pMarkBadPage == nullptr)
            Throw(EXC_GENERAL, __LINE__, "No enough memory m_pMarkBadPage");
    }
    // Refilled at each Initialize. On NAND a 1 bit leaves the cell as it is, so a page of 0xFF is
    // neutral until mark bytes are put into it.
    std::memset(m_pMarkBadPage, 0xFF, m_PageBytes);

    std::uint32_t v = 0;
    m_bSkipFreePages = SFValue("Skip Free Pages", v) && v != 0;
    v = 0;
    m_bSkipLastFreeSpace = SFValue("Skip Last Free Space", v) && v != 0;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        if (m_bSkipFreePages)
            dbgprintf(
                "Within a block, Free Pages which is filled with all 0xFF will skip "
                "programming\n");
        if (m_bSkipLastFreeSpace)
            dbgprintf(
                "Within a block, The last Free spaces which all pages are filled with all "
                "0xFF will skip programming\n");
        // One bit per page of the image, rounded up to whole bytes: 1001 pages need 126 bytes.
        const std::uint32_t bits = m_ImgBlocks * m_PagesPerBlock;
        // Either option allocates both maps, so code that works with one can count on the other
        // being there. Existing maps keep their contents.
        if (m_pPageFreeStatus == nullptr) {
            m_pPageFreeStatus = static_cast<std::uint8_t*>(api->Malloc((bits + 7u) / 8u));
            if (m_pPageFreeStatus == nullptr)
                Throw(EXC_GENERAL, __LINE__, "No enough space for m_pPageFreeStatus");
            std::memset(m_pPageFreeStatus, 0, (bits + 7u) / 8u);
        }
        if (m_pBlockLastFreeSpaceBgnPage == nullptr) {
            // One 16-bit page number per image block, hence twice the block count in bytes.
            // Filling with 0xFF makes each entry start as 0xFFFF.
            m_pBlockLastFreeSpaceBgnPage =
                static_cast<std::uint16_t*>(api->Malloc(m_ImgBlocks * 2u));
            if (m_pBlockLastFreeSpaceBgnPage == nullptr)
                Throw(EXC_GENERAL, __LINE__, "No enough space for m_pBlockLastFreeSpaceBgnPage");
            std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, m_ImgBlocks * 2u);
        }
    }
}

// "bad block detection" and the scheme's mark style it selects.
void StdNand::InitMarkStyle() {
    std::uint32_t v = 0;
    SFValue("bad block detection", v);
    m_BBDetection = v;
    m_BBMarkStyle = BBMARK_DEFAULT;
    if (m_BBDetection != 0) {
        // The scheme is asked for its style here, so it must already be built. A style outside the
        // three known ones stops the job, so that later steps do not have to handle it.
        m_BBMarkStyle = m_bb_mgr_p->BB_QueryStyle();
        EvtLog(
            "WARNNING! Use BBM specified BB mark style, this should normally only be for "
            "RE-PROGRAMMING!\n");
        EvtLog("Please NOT insert programmed chips and blank chips together!\n");
        switch (m_BBMarkStyle) {
            case BBMARK_DEFAULT:
                EvtLog("BBM Use BBMARK_DEFAULT BB mark style\n");
                if (m_pDevParms->layout_flags & (1u << 7))
                    EvtLog("value 0x00 of BB mark means bad block, otherwise good block\n");
                break;
            case BBMARK_PAGECHECK: EvtLog("BBM Use BBMARK_PAGECHECK BB mark style\n"); break;
            case BBMARK_TABLE: EvtLog("BBM Use BBMARK_TABLE BB mark style\n"); break;
            default: Throw(EXC_GENERAL, __LINE__, "Error: Unknown BB MARK STYLE");
        }
    }
}

// The one-die table of a device without die records, and the lines that describe the layout.
void StdNand::InitDies() {
    const std::uint32_t dies = DieCountFromFlags();
    if (m_pDieInfo == nullptr) {
        // Several dies need their own chip-enable pins and block ranges, which can come only from
        // die records, so there is no default to fall back on.
        if (dies > 1) Throw(EXC_GENERAL, __LINE__, "Error: No die info while die numbers > 1");
        m_DefaultDie = NandDieInfo{};
        m_DefaultDie.die_id = m_pDevParms->device_id;
        m_DefaultDie.ce_pin = m_pinCE;
        m_DefaultDie.first_block = 0;
        // The last block is inclusive, as BlockNumTranslate expects, so the single die takes in
        // each device block. The first block is 0, which makes subtracting it harmless.
        m_DefaultDie.last_block = m_DevBlocks - 1u;
        // Points into the object itself, so there is nothing to free, and a repeated Initialize
        // finds the pointer set and keeps the table.
        m_pDieInfo = &m_DefaultDie;
    }

    dbgprintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(dies));
    if (m_pDevParms->layout_flags & (1u << 12))
        dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if (m_pDevParms->layout_flags & (1u << 2)) dbgprintf("Force KVII to use std mode\n");
    if (m_PageBytes % 4u)
        dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_PageBytes));
    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf(
            "BBMDisturbBlankCheck return true, Please note it might not work properly while "
            "multi-die supportted!\n");
}

// Flags of the scheme's pre-programmed blocks, taken anew at every Initialize.
void StdNand::InitPreProgFlags() {
    FlashProgAPI* api = m_flashapi_p;
    const int preProg = static_cast<int>(m_bb_mgr_p->GetNumBlocksPreProg());
    if (preProg > 0) {
        // The number of pre-programmed blocks may have changed since the last Initialize, so the
        // old array is released instead of being reused.
        HostFree(m_pPreProgFlags);
        // The count kept is the allocated size, five above the number of blocks: 3 blocks give 8
        // bytes, all cleared.
        m_PreProgFlagCount = static_cast<std::uint32_t>(preProg) + 5u;
        m_pPreProgFlags = static_cast<std::uint8_t*>(api->Malloc(m_PreProgFlagCount));
        if (m_pPreProgFlags == nullptr)
            Throw(EXC_GENERAL, __LINE__, "No enough memory m_pPreProgFlags");
        std::memset(m_pPreProgFlags, 0, m_PreProgFlagCount);
        dbgprintf("#%d blocks needs to be pre-programmed!\n", preProg);
    }
}

// The address format of the reports, the safety ID check and hardware ECC.
void StdNand::InitReportSettings() {
    std::uint32_t v = 0;
    EvtLog("While an addressed error report, The address is formatted as:\n");
    // In this format, page 3 of block 5 reads 0x5003.
    EvtLog("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");

    m_bNoSafetyIDCheck = SFValue("forcely close safety ID check", v) && v != 0;
    if (m_bNoSafetyIDCheck)
        EvtLog(
            "safety ID check(what is designed to make sure the chip is properly working while "
            "detect BB) had been forcely closed, NOT recommend!\n");
    v = 0;
    // The value must be exactly 1, unlike the safety ID setting above, where any non-zero value
    // counts.
    m_bHardwareECC = SFValue("Hardware ECC", v) && v == 1;
}

// "extra ID: check extra IDs" and the values the ID check compares after the device ID.
void StdNand::InitExtraIDs() {
    std::uint32_t v = 0;
    m_NumExtraIDs = 0;
    // A count of zero or above kMaxExtraIDs turns the extra check off altogether; it is not cut to
    // the maximum.
    if (SFValue("extra ID: check extra IDs", v) && v >= 1 && v <= kMaxExtraIDs)
        m_NumExtraIDs = static_cast<int>(v);
    if (m_NumExtraIDs > 0) {
        char line[256];
        int len = std::snprintf(line, sizeof line, "check #%d extra IDs: ", m_NumExtraIDs);
        for (int i = 1; i <= m_NumExtraIDs; ++i) {
            // Setting names count from 1 while the array counts from 0. An ID whose setting is
            // missing is compared as 0xFFFF.
            char name[64];
            std::snprintf(name, sizeof name, "extra ID: %dth ID value", i);
            std::uint32_t id = 0xFFFF;
            SFValue(name, id);
            m_ExtraID[i - 1] = static_cast<std::uint16_t>(id);
            // Each ID adds up to seven characters, and len is subtracted from the buffer size, so
            // it must stay below 256. Keep that in mind when raising kMaxExtraIDs.
            len += std::snprintf(line + len, sizeof line - static_cast<std::size_t>(len), "_0x%X",
                                 static_cast<unsigned>(m_ExtraID[i - 1]));
        }
        m_flashapi_p->EvtLogPost(line);
    }
}

bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) {
    // The output pointer is optional and is cleared for every query, including the supported ones.
    if (out != nullptr) *out = nullptr;
    if (q == AlgorithmTypes::ALG_SUPPORT_PAGING) return true;
    if (q == AlgorithmTypes::ALG_SUPPORT_HF) {
        // The answer depends on the bus object, so asking before Initialize has created it is a
        // configuration error. The module's switch-off then takes precedence over what the
        // hardware supports.
        if (m_pNandHw == nullptr) Throw(EXC_CONFIG, __LINE__, nullptr);
        if (HyperFeedDisabled()) return false;
        return m_pNandHw->IsHFSupported();
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Device control primitives

int StdNand::BlkAddSet(std::uint8_t cmd, bool confirmAgain, std::uint32_t logBlk,
                       const std::uint32_t* dieBlk, std::uint32_t page, std::uint32_t timeout,
                       bool rowOnly) {
    // Waits for ready, resets if the device wants it, then sends command, address and, if asked,
    // the command again. It returns 1 when a reported time-out stops the operation and 0
    // otherwise. The logical block serves the failure report; the rows come from dieBlk, which
    // must already be translated.
    const std::uint32_t addr = DeviceAddrCompute(logBlk, page);
    if (BusyWait(static_cast<int>(timeout), AlgorithmTypes::READ, addr, true)) return 1;
    // 0x80 begins a page program, and 0x00 and 0x30 belong to a page read. The reset needs its own
    // wait, because a device that is still resetting would not take the command that follows.
    if ((m_bResetBeforeProgCmd && cmd == 0x80) ||
        (m_bResetBeforeReadCmd && (cmd == 0x00 || cmd == 0x30))) {
        CePulse();
        CommandCycle(0xFF);
        if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true)) return 1;
    }
    // Tested ahead of the command cycle, so no command goes out that AddressCycles would leave
    // without an address.
    if (m_AleStyle > 7) return 0;
    std::uint32_t rows[kSockets];
    // The row counts pages across the die: block 3 with 64 pages per block and page 5 gives 197,
    // or 0xC5. Page bits above 15 are dropped.
    for (int n = 0; n < kSockets; ++n) rows[n] = dieBlk[n] * m_PagesPerBlock + (page & 0xFFFFu);
    CommandCycle(cmd);
    // Bit 16 of cmd_flags asks for a chip-enable pulse between the command and its address.
    if (m_pDevParms->cmd_flags & (1u << 16)) CePulse();
    AddressCycles(rows, 0, rowOnly);
    // The wait sends the status command, after which a NAND device outputs status. Repeating 0x00
    // brings it back to data output.
    if (confirmAgain) {
        if (BusyWait(static_cast<int>(timeout), AlgorithmTypes::READ, addr, true)) return 1;
        CommandCycle(cmd);
    }
    return 0;
}

// Does the translation itself, for callers that do not already hold die block numbers, and then
// goes through the overload above.
int StdNand::BlkAddSet(std::uint8_t cmd, bool confirmAgain, std::uint32_t logBlk,
                       std::uint32_t page, std::uint32_t timeout, bool rowOnly) {
    std::uint32_t phys[kSockets];
    std::uint32_t dieBlk[kSockets];
    BlockNumTranslate(logBlk, phys, dieBlk, nullptr);
    return BlkAddSet(cmd, confirmAgain, logBlk, dieBlk, page, timeout, rowOnly);
}

int StdNand::BusyWait(int count, DEV_OP_E op, std::uint32_t addr, bool report) {
    // A count of zero or less skips the wait and counts as success.
    if (count <= 0) return 0;
    // Set mask bits are left out of the comparison, so the complement makes the ready bit the sole
    // one that counts: ready bit 0x40 gives mask 0xFFBF.
    CmpData().set(m_ReadyBit);
    CmpMask().set(static_cast<std::uint16_t>(~m_ReadyBit));
    CommandCycle(0x70);
    // The result names the sockets that were not ready in time; zero means that all were.
    const std::uint16_t busy =
        m_pNandHw->GangPoll(count, 10, (m_pDevParms->layout_flags & (1u << 1)) != 0);
    if (busy == 0) return 0;
    // Returns 1 only when the time-out is reported and the host does not want to go on. With
    // report false, a time-out still gives 0.
    if (report && MisCompare(op, static_cast<std::uint8_t>(busy), addr, 0) == 0) return 1;
    return 0;
}

int StdNand::ResetDie() {
    CePulse();
    CommandCycle(0xFF);
    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true)) return 1;
    // Block 0 of the die is addressed directly, without bad-block translation, so this works on
    // each die in the same way. The read leaves the die pointing at the start of its first page.
    const std::uint32_t zero[kSockets] = {0, 0, 0, 0};
    const int r = BlkAddSet(0x00, !TwoByteRead(), 0, zero, 0, m_read_timeout, false);
    CeSet(PIN_HIGH);
    return r;
}

// Stops at the first die that fails, but still goes back to die 0, so that m_pinCE and the
// record's device_id do not stay on the last die tried. Raising CE here also covers ResetDie
// returning early.
int StdNand::ResetDevice() {
    int r = 0;
    const std::uint32_t dies = DieCountFromFlags();
    for (std::uint32_t d = 0; d < dies && r == 0; ++d) {
        SwitchToDie(d, nullptr);
        r = ResetDie();
    }
    SwitchToDie(0, nullptr);
    CeSet(PIN_HIGH);
    return r;
}

bool StdNand::SetDutsState(std::uint32_t wanted) {
    if (m_pDevParms->ctrl_flags & (1u << 5)) GangWrite(0xFF);
    // Sockets that this method turned off are noted in m_SktSwitchedOff, and only those are turned
    // on again, so a socket that the host took out for another reason stays out. From active 0x0F,
    // wanted 0x05 disables indices 1 and 3 and notes 0x0A; a later 0x0F brings these two back. The
    // result is false when no socket is left active.
    std::uint32_t active = ActiveMask();
    for (int n = 0; n < kSockets; ++n) {
        const std::uint32_t bit = 1u << n;
        const std::uint16_t socket = static_cast<std::uint16_t>(4 - n);
        if ((wanted & bit) && !(active & bit) && (m_SktSwitchedOff & bit)) {
            m_flashapi_p->SktStateSet(SKT_ENABLE, socket);
            m_SktSwitchedOff &= ~bit;
            active |= bit;
            if (m_bDUTSpecificCE) CeSet(PIN_LOW);
        } else if (!(wanted & bit) && (active & bit)) {
            m_flashapi_p->SktStateSet(SKT_DISABLE, socket);
            m_SktSwitchedOff |= bit;
            active &= ~bit;
            if (m_bDUTSpecificCE) CePulse();
        }
    }
    return active != 0;
}

// Notes in wasOn which sockets it disabled, so that EnableDutsExcept can restore exactly those. It
// leaves m_SktSwitchedOff alone, so the two calls belong in pairs, with the same keepDut and
// array.
void StdNand::DisableAllDutsExcept(int keepDut, bool* wasOn) {
    for (int n = 0; n < kSockets; ++n) {
        wasOn[n] = false;
        const std::uint16_t socket = static_cast<std::uint16_t>(4 - n);
        if (n != keepDut && m_flashapi_p->SktInUseGet(socket)) {
            m_flashapi_p->SktStateSet(SKT_DISABLE, socket);
            wasOn[n] = true;
        }
    }
}

void StdNand::EnableDutsExcept(int keepDut, const bool* wasOn) {
    for (int n = 0; n < kSockets; ++n) {
        const std::uint16_t socket = static_cast<std::uint16_t>(4 - n);
        m_flashapi_p->SktInUseGet(socket);
        if (n != keepDut && wasOn[n]) m_flashapi_p->SktStateSet(SKT_ENABLE, socket);
    }
}

bool StdNand::SwitchToDie(std::uint32_t die, const std::uint32_t* dieOfSkt) {
    const std::uint32_t dies = DieCountFromFlags();
    // A single-die device needs no switching, so sockets, pins and device ID stay untouched and
    // dieOfSkt is ignored.
    if (dies == 1) return true;
    if (m_pDieInfo == nullptr || die >= dies) return false;
    // Has to come before m_pinCE changes: it deselects the previous die, which would otherwise
    // stay on the bus together with the new one.
    CeSet(PIN_HIGH);
    std::uint32_t wanted = 0xFF;
    if (dieOfSkt != nullptr) {
        // Keeps the sockets whose block lies in this die: dieOfSkt of {0, 1, 0, 0} and die 1 give
        // the mask 0x02. Without dieOfSkt, all sockets are wanted.
        wanted = 0;
        for (int n = 0; n < kSockets; ++n)
            if (dieOfSkt[n] == die) wanted |= 1u << n;
    }
    // With no socket left, the old die stays deselected and the pin and device ID are unchanged,
    // so the caller must not go on with this die.
    if (!SetDutsState(wanted)) return false;
    m_pinCE = m_pDieInfo[die].ce_pin;
    CeSet(PIN_LOW);
    // Updates the shared device record, so that ID checks made from it compare with the selected
    // die.
    m_pDevParms->device_id = static_cast<std::uint16_t>(m_pDieInfo[die].die_id & 0xFFFFu);
    return true;
}

// Lets a caller skip a die that no socket's block lies in. A single-die device, or a missing
// dieOfSkt, counts as a match.
bool StdNand::CheckDieExist(std::uint32_t die, const std::uint32_t* dieOfSkt) {
    if (DieCountFromFlags() > 1 && dieOfSkt != nullptr) {
        for (int n = 0; n < kSockets; ++n)
            if (dieOfSkt[n] == die) return true;
        return false;
    }
    return true;
}

// Gives each socket its physical block, its block within the die and its die number. With phys
// null the scheme is not asked and the logical number is used as it is. For a number outside both
// the program and read ranges, the entries of phys are input and must be filled by the caller. The
// result is 1 in every case.
int StdNand::BlockNumTranslate(std::uint32_t logBlk, std::uint32_t* phys, std::uint32_t* dieBlk,
                               std::uint32_t* dieOfSkt) {
    const bool inRange =
        logBlk < m_bb_mgr_p->NumBlocksProgGet() || logBlk < m_bb_mgr_p->NumBlocksReadGet();
    std::uint32_t p[kSockets];
    for (int n = 0; n < kSockets; ++n) {
        p[n] = (phys == nullptr || inRange) ? logBlk : phys[n];
        dieBlk[n] = p[n];
        if (phys != nullptr) phys[n] = p[n];
        if (dieOfSkt != nullptr) dieOfSkt[n] = 0;
    }
    // Each entry starts as the logical number, and the scheme can then put in a replacement per
    // socket.
    if (phys != nullptr && inRange) m_bb_mgr_p->BlockNumTranslate(logBlk, p);
    const std::uint32_t dies = DieCountFromFlags();
    const bool subtract = (m_pDevParms->layout_flags & (1u << 12)) != 0;
    for (int n = 0; n < kSockets; ++n) {
        if (phys != nullptr) phys[n] = p[n];
        if (m_pDieInfo == nullptr) {
            dieBlk[n] = p[n];
            continue;
        }
        for (std::uint32_t d = 0; d < dies; ++d) {
            // Both bounds are inclusive. With a die that covers blocks 4096 to 8191, block 4100
            // becomes 4 when bit 12 of layout_flags asks for die-relative numbers, and stays 4100
            // otherwise.
            if (p[n] >= m_pDieInfo[d].first_block && p[n] <= m_pDieInfo[d].last_block) {
                if (dieOfSkt != nullptr) dieOfSkt[n] = d;
                dieBlk[n] = subtract ? p[n] - m_pDieInfo[d].first_block : p[n];
                break;
            }
        }
    }
    return 1;
}

// Reports failing sockets to the host; a result of 0 tells the caller to stop, anything else to go
// on. A mask of 0x20 becomes 0x02, which is socket index 1.
std::uint8_t StdNand::MisCompare(DEV_OP_E op, std::uint8_t mask, std::uint32_t addr,
                                 std::uint16_t value) {
    // Engine time-out bits (4-7) name the same sockets as bits 0-3.
    const std::uint8_t sockets = static_cast<std::uint8_t>((mask | (mask >> 4)) & 0x0F);
    if (sockets == 0) return m_SktSwitchedOff != 0 ? 1 : 0;
    theLM_Phapi.SocketFailStatusSet(op, sockets, addr);
    const bool goOn = m_flashapi_p->SktFailReport(op, sockets, addr, value);
    // Sockets that SetDutsState has turned off still have work to do on another die, so the
    // operation goes on even if the host has none left to run now.
    if (m_SktSwitchedOff != 0) return 1;
    return goOn ? 1 : 0;
}

// 0xFF means that every active socket has data, 0 that there is none, and other values name the
// active sockets that have some. With data for indices 0 and 1, active mask 0x03 gives 0xFF and
// 0x07 gives 0x03. In common mode, the first pointer alone decides.
std::uint8_t StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, std::uint8_t* const* data) {
    if (mode == BadBlockMgr::DATA_COMMON) return data[0] != nullptr ? 0xFF : 0;
    std::uint32_t present = 0;
    for (int n = 0; n < kSockets; ++n)
        if (data[n] != nullptr) present |= 1u << n;
    if (present == 0x0F) return 0xFF;
    if (present == 0) return 0;
    const std::uint32_t active = ActiveMask();
    const std::uint32_t m = active & present;
    return m == active ? 0xFF : static_cast<std::uint8_t>(m);
}

int StdNand::GetBBMarkPages(int) {
    return m_MarkPageCount;
}

// Turns the index of a mark page into its page number; an index without an entry comes back
// unchanged. Callers should therefore keep j below GetBBMarkPages.
int StdNand::GetRealBBMarkPage(int, int j) {
    if (j < 0 || j > 3) {
        dbgprintf("GetRealBBMarkPage non right condition met!\n");
        return j;
    }
    if (j >= m_MarkPageCount) return j;
    return m_MarkPages[j];
}

// Reads the primary table; dut is the zero-based socket index, not the host's socket number.
bool StdNand::IsBlockBad(std::uint32_t blk, std::uint32_t dut) {
    if (blk >= m_DevBlocks) Throw(EXC_ASSERT, __LINE__, "assert failed: nBlockNum<m_DevBlocks");
    return (m_PrimaryBadBlockInfo_p[blk] >> dut) & 1u;
}

// Adds bits and clears none, so earlier findings stay. The table needs one byte for each device
// block, and inactive sockets are skipped.
void StdNand::AddNewBadBlocksToTable(std::uint8_t* table) {
    const std::uint32_t active = ActiveMask();
    for (int n = 0; n < kSockets; ++n) {
        if (!(active & (1u << n)) || m_pMarkBadList[n] == nullptr) continue;
        for (int i = 0; i < m_pMarkBadCount[n]; ++i) {
            const std::uint32_t b = m_pMarkBadList[n][i];
            // The scheme's numbers index the table only when they are device blocks.
            if (b >= m_DevBlocks) {
                dbgprintf("StdNand: block %u to mark bad on DUT%d is beyond the device\n",
                          static_cast<unsigned>(b), n + 1);
                continue;
            }
            table[b] = static_cast<std::uint8_t>(table[b] | (1u << n));
        }
    }
}

void StdNand::InitAPIParams(NAND_API_PARMS* p) {
    std::memset(p, 0, sizeof *p);
    // The size is in words and includes the spare area.
    p->PageSize = m_PageWords;
    // Must match the cycles that AddressCycles sends, since the engine and the hand-driven path
    // address the same device: style 3 has two column and three row cycles, hence 5.
    switch (m_AleStyle) {
        case 0: p->NumAddrBytes = 3; break;
        case 1:
        case 2:
        case 4: p->NumAddrBytes = 4; break;
        case 3:
        case 5:
        case 6:
        case 7: p->NumAddrBytes = 5; break;
        default: Throw(EXC_CONFIG, __LINE__, "m_AleStyle invalid");
    }
    p->TwoByteReadCmd = TwoByteRead() ? 1u : 0u;
    p->DataWidth = m_DataWidth;
    p->WaitStates = m_WaitStates;
    p->uSdelayBusyPoll = m_uSdelayBusyPoll;
}

void StdNand::GetDutsValue(std::uint16_t* out) {
    for (int n = 0; n < kSockets; ++n) out[n] = m_pDutDataReg[n].get();
}

void StdNand::_FLUSH_CACHE(std::uint32_t addr, std::uint32_t len) {
    // The upper half of the register selects a cache line of 16 or 32 bytes. A step longer than
    // the real line would leave lines in between unflushed.
    const std::uint32_t upper = plat::spr(287) >> 16;
    const std::uint32_t line = (upper == 80 || upper == 32) ? 16u : 32u;
    plat::dcacheFlush(addr, len, line);
}
