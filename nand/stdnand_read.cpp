// StdNand: Read, blank check (plain and engine paths), and the OTP area at the end of those
// operations and of Program and Verify.
#include <cstring>

#include "framework/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/stdnand.h"
#include "platform/ose/ose.h"

using AlgorithmTypes::DEV_OP_E;


// ---------------------------------------------------------------------------------------------
// Read

int StdNand::Read(ImagePageInfo& ipi) {
    // The array pages come first, then the OTP sectors, and the bad block manager hears of new
    // image data only when everything, including the closing reset, has succeeded.
    const std::uint32_t start = ipi.start_blk;
    const std::uint32_t end = RangeEnd(ipi, m_bb_mgr_p->NumBlocksReadGet());
    dbgprintf("StdNand::Read()  blk %d to %d (paging end block is %d)\n", static_cast<int>(start),
              static_cast<int>(end) - 1, static_cast<int>(start + ipi.num_blks - 1u));
    m_bReadSincePowerUp = true;
    SwitchToDie(0, nullptr);
    CeSet(PIN_LOW);
    FlashProgAPI* api = m_flashapi_p;
    static constexpr BlockLoop kLoop{12, 0};
    int result = RunBlocks<kLoop>(ipi, start, end, 0, [&](std::uint32_t b, BlockAt& at) {
        return ReadBlock(ipi, b, at.dieBlk);
    });
    if (result == 0 && m_pOtpInfo != nullptr) result = ReadOTP(ipi);
    // The reset is sent in mode 1, the mode ReadBlock also uses for commands, and mode 2 is put
    // back afterwards. It runs after a failed read too, and a failed reset sets the result to 12.
    api->SktModeSet(1);
    if (ResetDevice() != 0) result = 12;
    api->SktModeSet(2);
    if (result == 0) m_bb_mgr_p->NewImageDataNotify();
    return result;
}

// Every page the scheme gives a place in the host's window, read from the selected socket.
int StdNand::ReadBlock(ImagePageInfo& ipi, std::uint32_t b, const std::uint32_t* dieBlk) {
    FlashProgAPI* api = m_flashapi_p;
    for (std::uint32_t p = 0; p < m_PagesPerBlock; ++p) {
        std::uint8_t* target = nullptr;
        // The word count and target both come from the bad block manager, so the image layout is
        // decided there and not here. A target left null means the page has no place in the
        // window, and it is skipped without touching the device.
        const std::uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(b, p);
        m_bb_mgr_p->PageDataGetRead(b, p, target, ipi);
        if (target == nullptr) continue;
        // Commands go out in mode 1, while the data is fetched through the single-socket port in
        // mode 2. The switch is therefore repeated for each page, since the previous page left
        // mode 2 set.
        api->SktModeSet(1);
        if (ReadPageCommand(b, dieBlk, p, false, true) != 0) return 12;
        api->SktModeSet(2);
        SinglePortRead(target, words);
    }
    return 0;
}

int StdNand::ReadSecProt() {
    SwitchToDie(0, nullptr);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Blank check

int StdNand::BlankCheck() {
    SwitchToDie(0, nullptr);
    // OTP sectors are checked only after the array has passed. The last reset is likewise tried
    // only on success, so a failure code from an earlier step is kept.
    int result = StdPath() ? BlankCheck_Std() : BlankCheck_SM();
    if (result == 0 && m_pOtpInfo != nullptr) result = BlankCheckOTP();
    if (result == 0 && ResetDevice() != 0) result = 3;
    return result;
}

// The window through which a scheme that takes part in the blank check names its sockets.
void StdNand::OpenBlankWindow(ImagePageInfo& ipi) {
    ipi = ImagePageInfo{};
    ipi.stream_pos_hi = 0xFFFFFFFFu;
    ipi.stream_pos_lo = 0xFFFFFFFFu;
    // Leaving here keeps data_begin_p null, which is the sign BlankSelect uses to report all
    // sockets for every block.
    if (!m_bb_mgr_p->BBMDisturbBlankCheck()) return;
    const std::uint32_t bytes = 2u * m_PageBytes;
    ipi.data_begin_p = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(bytes));
    if (ipi.data_begin_p == nullptr) Throw(EXC_GENERAL, __LINE__, "No Enough Memory!");
    // Only page 0 of each block is asked for; the window is the buffer and no more.
    ipi.data_end_p = ipi.data_begin_p + bytes - 1;
    ipi.num_blks = 1;
}

// Both pointers are cleared after the free, so a second call does nothing and BlankSelect goes
// back to its answer of 0x0F.
void StdNand::CloseBlankWindow(ImagePageInfo& ipi) {
    if (ipi.data_begin_p != nullptr) m_flashapi_p->Free(ipi.data_begin_p);
    ipi.data_begin_p = nullptr;
    ipi.data_end_p = nullptr;
}

// Socket selection of a block when the scheme takes part: 0 = skip the block, else the mask
// (0x0F = all sockets, nothing narrowed).
std::uint8_t StdNand::BlankSelect(ImagePageInfo& ipi, std::uint32_t block) {
    if (ipi.data_begin_p == nullptr) return 0x0F;
    // The first factor is widened so that the whole product is 64-bit. With 256 pages of 4096
    // bytes, block 4096 starts at 2^32: the low half is 0 and the high half 1, where 32-bit
    // arithmetic would wrap to 0.
    const std::uint64_t off = static_cast<std::uint64_t>(block) * m_PagesPerBlock * m_PageBytes;
    ipi.image_offset = static_cast<std::uint32_t>(off);
    ipi.image_offset_hi = static_cast<std::uint32_t>(off >> 32);
    ipi.start_blk = block;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_COMMON;
    std::uint8_t* data[kSockets] = {};
    m_bb_mgr_p->PageDataGet(block, 0, mode, data, ipi);
    // CheckDutlife turns the scheme's answer for page 0 into a mask, of which four bits count.
    // Masks 0 and 0x0F go back without a change of socket state. A partial one such as 0x05 is
    // applied first and is still in force on return.
    const std::uint8_t mask = static_cast<std::uint8_t>(CheckDutlife(mode, data) & 0x0F);
    if (mask == 0 || mask == 0x0F) return mask;
    // If the partial selection can't be set, the state goes back to 0xFF and the block is reported
    // as one to skip.
    if (!SetDutsState(mask)) {
        SetDutsState(0xFF);
        return 0;
    }
    return mask;
}

// The pages a blank-check path checks on one die of a block.
int StdNand::BlankBlock(std::uint32_t b, const std::uint32_t* dieBlk, std::uint32_t pages,
                        int (StdNand::*checkPage)(std::uint32_t, const std::uint32_t*,
                                                  std::uint32_t)) {
    // The first page that returns a nonzero code ends the block, and that code is passed up
    // unchanged.
    for (std::uint32_t p = 0; p < pages; ++p)
        if (const int r = (this->*checkPage)(b, dieBlk, p)) return r;
    return 0;
}

// Plain path: every word of the page through the FPGA compare against the erased value.
int StdNand::BlankPage_Std(std::uint32_t b, const std::uint32_t* dieBlk, std::uint32_t p) {
    if (ReadPageCommand(b, dieBlk, p, false, false) != 0) return 3;
    // Mask and expected value must be in place before the first GangRead, because each read
    // returns the outcome of the compare and not the data. Zero means no difference under the
    // mask.
    CmpMask().set(m_BBMarkDefaultMask);
    CmpData().set(0xFFFF);
    for (std::uint32_t w = 0; w < m_PageWords; ++w) {
        // A difference is not yet a failure: MisCompare gets the low byte and the word's address,
        // and only its return of 0 ends the check with 3. Otherwise the next word is read.
        const std::uint16_t v = GangRead();
        if (v == 0) continue;
        if (MisCompare(AlgorithmTypes::BLANKCHECK, static_cast<std::uint8_t>(v & 0xFF),
                       DeviceAddrCompute(b, p) + w, 0xFFFF) == 0)
            return 3;
    }
    return 0;
}

// Engine path: the page against the all-0xFF page in the first block-RAM half.
int StdNand::BlankPage_SM(std::uint32_t b, const std::uint32_t* dieBlk, std::uint32_t p) {
    // The engine gets the page address first and then compares main and spare words in one run.
    // BlankCheck_SM must have loaded the 0xFF page beforehand.
    unsigned long address[5] = {};
    GenerateDevAddr(dieBlk, p, address);
    m_pNandHw->SM_SetNandAddr(address, false);
    m_pNandHw->SM_DataCompareBuff8(m_MainWords + m_SpareWords, false, true);
    const std::uint8_t r = m_pNandHw->SM_VerData_GetResult();
    if (r == 0) return 0;
    dbgprintf("BlankCheck fail, blk %d, page %d\n", static_cast<int>(b), static_cast<int>(p));
    // The engine gives one result for the whole page, so the address reported is that of the page
    // start, not of the failing word. As in the plain path, a nonzero answer from MisCompare lets
    // the check go on.
    return MisCompare(AlgorithmTypes::BLANKCHECK, r, DeviceAddrCompute(b, p), 0xFFFF) == 0 ? 3 : 0;
}

int StdNand::BlankCheck_Std() {
    dbgprintf("StdNand::BlankCheck_Std()\n");
    ImagePageInfo ipi;
    OpenBlankWindow(ipi);
    SwitchToDie(0, nullptr);
    CeSet(PIN_LOW);
    static constexpr BlockLoop kLoop{3, BlockLoop::kProgramList | BlockLoop::kDieStartOffset |
                                            BlockLoop::kSchemeSockets};
    // The loop runs from block 0 to the programmable block count. The range is not taken from ipi,
    // which only serves the socket selection.
    int result = RunBlocks<kLoop>(ipi, 0, m_bb_mgr_p->NumBlocksProgGet(), 0,
                                  [&](std::uint32_t b, BlockAt& at) {
                                      return BlankBlock(b, at.dieBlk, m_PagesPerBlock,
                                                        &StdNand::BlankPage_Std);
                                  });
    if (ResetDevice() != 0) result = 3;
    CloseBlankWindow(ipi);
    return result;
}

int StdNand::BlankCheck_SM() {
    dbgprintf("StdNand::BlankCheck_SM()\n");
    ImagePageInfo ipi;
    OpenBlankWindow(ipi);
    // The divisor shortens the check to the leading pages of each block: 64 pages with a divisor
    // of 4 leaves pages 0 to 15.
    const std::uint32_t pages = m_PagesPerBlock / m_VerifyLevelDiv;
    if (pages != m_PagesPerBlock)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n",
                  static_cast<int>(pages));
    FlashProgAPI* api = m_flashapi_p;
    int result = ResetDevice() != 0 ? 3 : 0;
    // A pending system event takes precedence over a failed reset, so the result is then 1 and not
    // 3. Either way the window is released before leaving.
    if (api->SysEvtChk() != 0) result = 1;
    if (result != 0) {
        CloseBlankWindow(ipi);
        return result;
    }
    // Puts the engine and compare mask into their starting state. It runs before the block RAM is
    // filled and again afterwards, so the block loop begins from that state. The value from
    // GangRead is dropped.
    auto engineStart = [&]() {
        GangRead();
        CeSet(PIN_LOW);
        m_pNandHw->SM_Clear();
        m_pNandHw->SM_SetSwitchMask(2, 1);
        CmpMask().set(m_BBMarkDefaultMask);
    };
    engineStart();
    std::uint8_t* erased = static_cast<std::uint8_t*>(api->Malloc(m_PageBytes + 10u));
    // The window is freed before Throw, since control does not come back to the CloseBlankWindow
    // call at the end.
    if (erased == nullptr) {
        CloseBlankWindow(ipi);
        Throw(EXC_GENERAL, __LINE__, "No Enough Memory!");
    }
    std::memset(erased, 0xFF, m_PageBytes + 10u);
    // The erased page is loaded once and shared by every BlankPage_SM call, so nothing in the loop
    // may overwrite this block-RAM half. The host buffer can be freed as soon as the copy is made.
    m_pNandHw->CopyData2BRAM(erased, false, m_PageBytes);
    api->Free(erased);
    engineStart();
    static constexpr BlockLoop kLoop{3, BlockLoop::kProgramList | BlockLoop::kSchemeSockets};
    result = RunBlocks<kLoop>(ipi, 0, m_bb_mgr_p->NumBlocksProgGet(), 0,
                              [&](std::uint32_t b, BlockAt& at) {
                                  return BlankBlock(b, at.dieBlk, pages, &StdNand::BlankPage_SM);
                              });
    // Undoes the switch mask set in engineStart before the closing reset, whose failure again
    // replaces the result with 3.
    m_pNandHw->SM_ResetSwitchMask();
    if (ResetDevice() != 0) result = 3;
    CloseBlankWindow(ipi);
    return result;
}

// ---------------------------------------------------------------------------------------------
// OTP area

bool StdNand::OtpSelected(const NAND_OTP_SECTOR& e, const ImagePageInfo& ipi) {
    // The sum is 64-bit so that a range near the top of the 32-bit numbers can't wrap. The end is
    // exclusive: start 10 with 4 blocks selects sectors 10 to 13, and each must also be enabled in
    // the program list, even for read and verify.
    const std::uint64_t end = static_cast<std::uint64_t>(ipi.start_blk) + ipi.num_blks;
    return e.sector >= ipi.start_blk && e.sector < end &&
           m_flashapi_p->BlockEnableGet(BLOCK_LIST_PROGRAM, e.sector);
}

// Where OTP sector k lies in the host's window; the sector must lie inside it.
std::uint8_t* StdNand::OtpImagePosition(const ImagePageInfo& ipi, std::uint32_t k,
                                        std::uint32_t& size) {
    // SectorStart returns the start in words and fills in the size, also in words. Both are turned
    // into bytes before they are held against the window.
    const std::uint64_t start = SectorStart(k, size);
    std::uint32_t windowSize = 0;
    const std::uint64_t windowStart = SectorStart(ipi.start_blk, windowSize);
    const std::uint32_t wordBytes = m_DataWidth / 8u;
    if (size == 0) return ipi.data_begin_p;
    // This test must come before the subtraction below, which is unsigned and would wrap for a
    // sector ahead of the window.
    if (start < windowStart || ipi.data_begin_p == nullptr)
        Throw(EXC_ADDR_RANGE, __LINE__, nullptr);
    // On a 16-bit bus, a sector at word 0x1000 in a window starting at word 0x800 lies 0x1000
    // bytes in. With 0x400 words it needs a window of at least 0x1800 bytes.
    const std::uint64_t offset = (start - windowStart) * wordBytes;
    // data_end_p points at the last byte, not past it, hence the added 1. A sector may end exactly
    // on that byte.
    const std::uint64_t windowBytes =
        static_cast<std::uint64_t>(ipi.data_end_p - ipi.data_begin_p) + 1u;
    if (offset + static_cast<std::uint64_t>(size) * wordBytes > windowBytes)
        Throw(EXC_ADDR_RANGE, __LINE__, nullptr);
    return ipi.data_begin_p + offset;
}

int StdNand::OtpAccess(const NAND_OTP_SECTOR& e, const std::uint32_t* phys, bool program,
                       const std::uint8_t* data, std::uint32_t size, bool firstOfRead,
                       int failCode) {
    FlashProgAPI* api = m_flashapi_p;
    CeSet(PIN_LOW);
    // Each access starts from a reset die and then sends the entry commands again, so no access
    // relies on the mode left by the one before. This reset is the method's one failure exit.
    if (ResetDie() != 0) return failCode;
    if (firstOfRead) api->DelayUS(50000);
    CeSet(PIN_LOW);
    // At most 14 entry commands are sent, whatever length the table gives.
    const int entries = m_pOtpInfo->entry_len > 14 ? 14 : m_pOtpInfo->entry_len;
    for (int i = 0; i < entries; ++i) CommandCycle(m_pOtpInfo->entry_cmd[i]);
    // 0x80 opens a page program and 0x00 a page read, as in the usual NAND command set. Devices
    // with bit 16 of cmd_flags get a CE pulse between this command and the address.
    CommandCycle(program ? 0x80 : 0x00);
    if (m_pDevParms->cmd_flags & (1u << 16)) CePulse();
    std::uint32_t rows[kSockets];
    // The row counts pages from the start of the device, separately for each socket because their
    // physical blocks may differ. Block 2 with 64 pages per block and page 3 gives row 131.
    for (int s = 0; s < kSockets; ++s) rows[s] = phys[s] * m_PagesPerBlock + (e.page & 0xFFFFu);
    AddressCycles(rows, e.column, false);
    // A read stops once the page has been requested and the fixed 5 ms have passed. The caller
    // then clocks out the data, so no other command may come between.
    if (!program) {
        if (m_pOtpInfo->flags & 1u) CommandCycle(m_pOtpInfo->read_confirm_cmd);
        CeSet(PIN_LOW);
        api->DelayMS(5);
        return 0;
    }
    CeSet(PIN_LOW);
    // The data must go in after the address and before the confirm command. The size is in bus
    // words, which is why the bus width picks the write call.
    if (size != 0) {
        if (m_DataWidth == 8)
            m_pNandHw->DataWriteBuff8(const_cast<std::uint8_t*>(data), size);
        else
            m_pNandHw->DataWriteBuff16(
                reinterpret_cast<unsigned short*>(const_cast<std::uint8_t*>(data)), size);
    }
    if (m_pOtpInfo->flags & 2u) CommandCycle(m_pOtpInfo->prog_confirm_cmd);
    CeSet(PIN_LOW);
    api->DelayMS(5);
    return 0;
}

// One walk over the OTP sector table for each of the four OTP operations: the entry's
// selection, its image position, the access on each die that holds its block, then the
// operation's own data phase.
int StdNand::OtpRun(ImagePageInfo* ipi, OtpOp op) {
    if (m_pOtpInfo == nullptr || m_pOtpInfo->count <= 0) return 0;
    static const char* const kLines[] = {nullptr, "StdNand::ProgramOTP() sector #%d\n",
                                         "StdNand_MT29FOTP::VerifyOTP() sector #%d\n",
                                         "StdNand::ReadOTP() sector #%d\n"};
    // Both tables are indexed by the operation, so their order must match the values of OtpOp.
    static const int kFailCodes[] = {3, 6, 11, 12};
    const int failCode = kFailCodes[static_cast<int>(op)];
    FlashProgAPI* api = m_flashapi_p;
    int result = 0;
    for (int i = 0; i < m_pOtpInfo->count && result == 0; ++i) {
        const NAND_OTP_SECTOR& e = m_pOtpInfo->sectors[i];
        std::uint32_t size = 0;
        std::uint8_t* image = nullptr;
        if (op == OtpOp::BlankCheck) {
            // The blank check has no host window and ipi is null here, so selection rests on the
            // program list alone, unless the force flag takes in every sector. SectorStart is
            // called just for the size.
            if (!api->BlockEnableGet(BLOCK_LIST_PROGRAM, e.sector) && !m_bForceOtpBlankCheck)
                continue;
            SectorStart(e.sector, size);
        } else {
            if (!OtpSelected(e, *ipi)) continue;
            dbgprintf(kLines[static_cast<int>(op)], i);
            image = OtpImagePosition(*ipi, e.sector, size);
        }
        std::uint32_t dieBlk[kSockets];
        std::uint32_t dieOfSkt[kSockets];
        // The sector number places the entry in the image, while the separate block number is the
        // one translated into physical blocks and dies.
        BlockNumTranslate(e.block, nullptr, dieBlk, dieOfSkt);
        result = ForEachDie(dieOfSkt, [&] {
            // Programming has no data phase of its own here, since OtpAccess already sends the
            // words. The other operations continue below with the page ready to be clocked out.
            if (op == OtpOp::Program) return OtpAccess(e, dieBlk, true, image, size, false, failCode);
            const int r =
                OtpAccess(e, dieBlk, false, nullptr, 0, op == OtpOp::Read && i == 0, failCode);
            if (r != 0) return r;
            if (op == OtpOp::Read) {
                // A window of OTP sectors alone has read no array page: the host may still be
                // in gang mode, where the single port returns no socket's data.
                api->SktModeSet(2);
                SinglePortRead(image, size);
                return 0;
            }
            const AlgorithmTypes::DEV_OP_E reportOp =
                op == OtpOp::Verify ? AlgorithmTypes::VERIFY : AlgorithmTypes::BLANKCHECK;
            // The reported address is built from the first socket's block: block 3, page 2 and
            // column 0 give 0x3002, and the word index is added to that.
            const std::uint32_t address = (e.page | (dieBlk[0] << 12)) + e.column;
            CmpMask().set(m_BBMarkDefaultMask);
            if (op == OtpOp::BlankCheck) CmpData().set(0xFFFF);
            for (std::uint32_t w = 0; w < size; ++w) {
                const std::uint16_t expected = op == OtpOp::Verify ? DataWord(image, w) : 0xFFFF;
                // Verify loads the expected word before each read, as it changes from word to
                // word. The blank check sets 0xFFFF once before the loop.
                if (op == OtpOp::Verify) CmpData().set(expected);
                const std::uint16_t m = GangRead();
                if (m != 0 && MisCompare(reportOp, static_cast<std::uint8_t>(m), address + w,
                                         expected) == 0)
                    return failCode;
            }
            return 0;
        });
    }
    return result;
}

int StdNand::ProgramOTP(ImagePageInfo& ipi) {
    return OtpRun(&ipi, OtpOp::Program);
}
int StdNand::VerifyOTP(ImagePageInfo& ipi) {
    return OtpRun(&ipi, OtpOp::Verify);
}
int StdNand::ReadOTP(ImagePageInfo& ipi) {
    return OtpRun(&ipi, OtpOp::Read);
}

int StdNand::BlankCheckOTP() {
    // The same test stands in OtpRun; here it also keeps the two log lines from appearing when
    // there is no OTP table.
    if (m_pOtpInfo == nullptr || m_pOtpInfo->count <= 0) return 0;
    dbgprintf("StdNand::BlankCheckOTP()\n");
    const int result = OtpRun(nullptr, OtpOp::BlankCheck);
    dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
    return result;
}

// Words of the selected socket from the single-socket port, in image layout (the low byte of
// each read on an 8-bit bus).
void StdNand::SinglePortRead(std::uint8_t* dst, std::uint32_t words) {
    plat::Reg16 single = m_pNandHw->SinglePort();
    // On an 8-bit bus dst receives one byte per word, otherwise two, so 1056 words fill 2112
    // bytes. The caller must provide that room. The copy by memcpy places no alignment demand on
    // dst.
    for (std::uint32_t w = 0; w < words; ++w) {
        const std::uint16_t v = single.get();
        if (m_DataWidth == 8)
            dst[w] = static_cast<std::uint8_t>(v);
        else
            std::memcpy(dst + 2u * w, &v, 2);
    }
}
