// StdNand: Read, blank check (plain and engine paths), Program and Verify on the Hyper-Feed
// engine, and the OTP area at the end of those operations.
//
// Hyper-Feed: the host's mass storage streams the image (every page with its spare area) into
// a 0x4800-byte ring of page RAM; the engine programs or compares each page from there. The
// loop keeps three positions in step: the fill level (how far the stream has been loaded), the
// required level (how far the pages started so far need it) and the read address of the next
// page. Blocks the host left out of its program list are streamed through all the same, so
// later blocks meet their own data.
#include <cstring>

#include "framework/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/stdnand.h"
#include "platform/ose/ose.h"

using AlgorithmTypes::DEV_OP_E;


// ---------------------------------------------------------------------------------------------
// Read

int StdNand::Read(ImagePageInfo& ipi) {
    const std::uint32_t start = ipi.start_blk;
    const std::uint32_t end = RangeEnd(ipi, m_bb_mgr_p->NumBlocksReadGet());
    dbgprintf("StdNand::Read()  blk %d to %d (paging end block is %d)\n", static_cast<int>(start),
              static_cast<int>(end) - 1, static_cast<int>(start + ipi.num_blks - 1u));
    m_bReadSincePowerUp = true;
    SwitchToDie(0, nullptr);
    CeSet(PIN_LOW);
    FlashProgAPI* api = m_flashapi_p;
    int result = 0;
    const std::uint32_t dies = DieCountFromFlags();
    for (std::uint32_t b = start; b < end && result == 0; ++b) {
        if (api->SysEvtChk() != 0) {
            result = 1;
            break;
        }
        std::uint32_t phys[kSockets];
        std::uint32_t dieBlk[kSockets];
        std::uint32_t dieOfSkt[kSockets];
        BlockNumTranslate(b, phys, dieBlk, dieOfSkt);
        for (std::uint32_t d = 0; d < dies && result == 0; ++d) {
            if (!CheckDieExist(d, dieOfSkt) || !SwitchToDie(d, dieOfSkt)) continue;
            for (std::uint32_t p = 0; p < m_PagesPerBlock && result == 0; ++p) {
                std::uint8_t* target = nullptr;
                const std::uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(b, p);
                m_bb_mgr_p->PageDataGetRead(b, p, target, ipi);
                if (target == nullptr) continue;
                api->SktModeSet(1);
                if (ReadPageCommand(b, dieBlk, p, false, true) != 0) {
                    result = 12;
                    break;
                }
                api->SktModeSet(2);
                SinglePortRead(target, words);
            }
        }
    }
    if (result == 0 && m_pOtpInfo != nullptr) result = ReadOTP(ipi);
    api->SktModeSet(1);
    if (ResetDevice() != 0) result = 12;
    api->SktModeSet(2);
    if (result == 0) m_bb_mgr_p->NewImageDataNotify();
    return result;
}

int StdNand::ReadSecProt() {
    SwitchToDie(0, nullptr);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Blank check

int StdNand::BlankCheck() {
    SwitchToDie(0, nullptr);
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
    if (!m_bb_mgr_p->BBMDisturbBlankCheck()) return;
    const std::uint32_t bytes = 2u * m_PageBytes;
    ipi.data_begin_p = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(bytes));
    if (ipi.data_begin_p == nullptr) Throw(EXC_GENERAL, __LINE__, "No Enough Memory!");
    // Only page 0 of each block is asked for; the window is the buffer and no more.
    ipi.data_end_p = ipi.data_begin_p + bytes - 1;
    ipi.num_blks = 1;
}

void StdNand::CloseBlankWindow(ImagePageInfo& ipi) {
    if (ipi.data_begin_p != nullptr) m_flashapi_p->Free(ipi.data_begin_p);
    ipi.data_begin_p = nullptr;
    ipi.data_end_p = nullptr;
}

// Socket selection of a block when the scheme takes part: 0 = skip the block, else the mask
// (0x0F = all sockets, nothing narrowed).
std::uint8_t StdNand::BlankSelect(ImagePageInfo& ipi, std::uint32_t block) {
    if (ipi.data_begin_p == nullptr) return 0x0F;
    const std::uint64_t off = static_cast<std::uint64_t>(block) * m_PagesPerBlock * m_PageBytes;
    ipi.image_offset = static_cast<std::uint32_t>(off);
    ipi.image_offset_hi = static_cast<std::uint32_t>(off >> 32);
    ipi.start_blk = block;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_COMMON;
    std::uint8_t* data[kSockets] = {};
    m_bb_mgr_p->PageDataGet(block, 0, mode, data, ipi);
    const std::uint8_t mask = static_cast<std::uint8_t>(CheckDutlife(mode, data) & 0x0F);
    if (mask == 0 || mask == 0x0F) return mask;
    if (!SetDutsState(mask)) {
        SetDutsState(0xFF);
        return 0;
    }
    return mask;
}

// The block loop of both blank-check paths: the host's program list, the stop request, the
// scheme's socket selection, then every page the path checks on each die of the block.
int StdNand::BlankBlocks(ImagePageInfo& ipi, std::uint32_t listOffset, std::uint32_t pages,
                         int (StdNand::*checkPage)(std::uint32_t, const std::uint32_t*,
                                                   std::uint32_t)) {
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t end = m_bb_mgr_p->NumBlocksProgGet();
    const std::uint32_t dies = DieCountFromFlags();
    int result = 0;
    for (std::uint32_t b = 0; b < end && result == 0; ++b) {
        if (!api->BlockEnableGet(BLOCK_LIST_PROGRAM, b + listOffset)) continue;
        if (api->SysEvtChk() != 0) return 1;
        const std::uint8_t mask = BlankSelect(ipi, b);
        if (mask == 0) continue;
        std::uint32_t phys[kSockets];
        std::uint32_t dieBlk[kSockets];
        std::uint32_t dieOfSkt[kSockets];
        BlockNumTranslate(b, phys, dieBlk, dieOfSkt);
        for (std::uint32_t d = 0; d < dies && result == 0; ++d) {
            if (!CheckDieExist(d, dieOfSkt) || !SwitchToDie(d, dieOfSkt)) continue;
            for (std::uint32_t p = 0; p < pages && result == 0; ++p)
                result = (this->*checkPage)(b, dieBlk, p);
        }
        if (mask != 0x0F) SetDutsState(0xFF);
    }
    return result;
}

// Plain path: every word of the page through the FPGA compare against the erased value.
int StdNand::BlankPage_Std(std::uint32_t b, const std::uint32_t* dieBlk, std::uint32_t p) {
    if (ReadPageCommand(b, dieBlk, p, false, false) != 0) return 3;
    CmpMask().set(m_BBMarkDefaultMask);
    CmpData().set(0xFFFF);
    for (std::uint32_t w = 0; w < m_PageWords; ++w) {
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
    unsigned long address[5] = {};
    GenerateDevAddr(dieBlk, p, address);
    m_pNandHw->SM_SetNandAddr(address, false);
    m_pNandHw->SM_DataCompareBuff8(m_MainWords + m_SpareWords, false, true);
    const std::uint8_t r = m_pNandHw->SM_VerData_GetResult();
    if (r == 0) return 0;
    dbgprintf("BlankCheck fail, blk %d, page %d\n", static_cast<int>(b), static_cast<int>(p));
    return MisCompare(AlgorithmTypes::BLANKCHECK, r, DeviceAddrCompute(b, p), 0xFFFF) == 0 ? 3 : 0;
}

int StdNand::BlankCheck_Std() {
    dbgprintf("StdNand::BlankCheck_Std()\n");
    ImagePageInfo ipi;
    OpenBlankWindow(ipi);
    SwitchToDie(0, nullptr);
    CeSet(PIN_LOW);
    int result = BlankBlocks(ipi, static_cast<std::uint32_t>(m_DieStartOffset), m_PagesPerBlock,
                             &StdNand::BlankPage_Std);
    if (ResetDevice() != 0) result = 3;
    CloseBlankWindow(ipi);
    return result;
}

int StdNand::BlankCheck_SM() {
    dbgprintf("StdNand::BlankCheck_SM()\n");
    ImagePageInfo ipi;
    OpenBlankWindow(ipi);
    const std::uint32_t pages = m_PagesPerBlock / m_VerifyLevelDiv;
    if (pages != m_PagesPerBlock)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n",
                  static_cast<int>(pages));
    FlashProgAPI* api = m_flashapi_p;
    int result = ResetDevice() != 0 ? 3 : 0;
    if (api->SysEvtChk() != 0) result = 1;
    if (result != 0) {
        CloseBlankWindow(ipi);
        return result;
    }
    auto engineStart = [&]() {
        GangRead();
        CeSet(PIN_LOW);
        m_pNandHw->SM_Clear();
        m_pNandHw->SM_SetSwitchMask(2, 1);
        CmpMask().set(m_BBMarkDefaultMask);
    };
    engineStart();
    std::uint8_t* erased = static_cast<std::uint8_t*>(api->Malloc(m_PageBytes + 10u));
    if (erased == nullptr) {
        CloseBlankWindow(ipi);
        Throw(EXC_GENERAL, __LINE__, "No Enough Memory!");
    }
    std::memset(erased, 0xFF, m_PageBytes + 10u);
    m_pNandHw->CopyData2BRAM(erased, false, m_PageBytes);
    api->Free(erased);
    engineStart();
    result = BlankBlocks(ipi, 0, pages, &StdNand::BlankPage_SM);
    m_pNandHw->SM_ResetSwitchMask();
    if (ResetDevice() != 0) result = 3;
    CloseBlankWindow(ipi);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Hyper-Feed

int StdNand::HF_Seek(std::uint64_t position, int& fillLevel, int& requiredLevel, int&,
                     std::uint32_t& readAddress) {
    m_pNandHw->SD_MassStorageWaitDone();
    std::uint64_t state = 0;
    std::uint64_t current = 0;
    std::uint64_t c = 0;
    m_flashapi_p->MassStorageCtrl(1, &state, &current, &c);
    if (state != 1) Throw(EXC_CONFIG, __LINE__, nullptr);
    if (current != position) {
        dbgprintf("StdNand::PV_HF: runnning Seek\n");
        std::uint64_t a = 1;
        std::uint64_t b = position;
        c = 0;
        if (!m_flashapi_p->MassStorageCtrl(3, &a, &b, &c)) Throw(EXC_HF_SEEK, __LINE__, nullptr);
    }
    fillLevel = 8192;
    requiredLevel = 0;
    readAddress = 0;
    if (m_pNandHw->HF_MassStorageGetCurrentBRAMBuffer() == 1) {
        fillLevel += 8192;
        requiredLevel += 8192;
        readAddress += 8192;
    }
    m_pNandHw->SD_MassStorageWaitDone();
    m_pNandHw->HF_MassStorageSetAddrWrapMode(1);
    m_pNandHw->HF_MassStorageSetBRAMAddr(static_cast<unsigned long>(fillLevel));
    return 1;
}

void StdNand::HFTopUp(HFRun& run) {
    if (run.fill >= run.required) return;
    const int n = (run.required - run.fill + 511) / 512;
    m_pNandHw->SD_MassStorageWaitDone();
    m_pNandHw->SD_MassStorageLoad(n);
    run.fill += 512 * n;
    run.loaded += n;
}

void StdNand::HFCheckLevels(const HFRun& run) {
    if (run.fill != run.required) {
        if (run.scratch != nullptr) m_flashapi_p->Free(run.scratch);
        Throw(EXC_ASSERT, __LINE__,
              "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
    }
}

// Reports the sockets that failed the page started before; answer 0 ends the run with the
// failure code except on a first pass, which always runs to the end and fails afterwards.
int StdNand::HFCollect(HFRun& run, std::uint32_t block, std::uint32_t page, const char* line) {
    const std::uint8_t r = m_pNandHw->SM_VerData_GetResult();
    if (r == 0) return 0;
    std::uint16_t m = r;
    if (run.op == AlgorithmTypes::VERIFY) m = ProcessVerifyBitFail(block, page, r, nullptr);
    const std::uint8_t sockets = static_cast<std::uint8_t>((m | (m >> 4)) & 0x0F);
    if (sockets == 0) return 0;
    dbgprintf(line, static_cast<int>(block), static_cast<int>(page));
    const bool goOn =
        m_flashapi_p->SktFailReport(run.op, sockets, DeviceAddrCompute(block, page), 0);
    if (goOn) return 0;
    if (run.firstPass) {
        run.firstPassFailed = true;
        return 0;
    }
    return run.failCode;
}

int StdNand::PV_HF(ImagePageInfo& ipi, DEV_OP_E op) {
    HFRun run;
    run.op = op;
    const char* name;
    switch (op) {
        case AlgorithmTypes::PROGRAM:
            run.failCode = 6;
            name = "Program";
            break;
        case AlgorithmTypes::VERIFY:
            run.failCode = 11;
            name = "Verify ";
            break;
        case AlgorithmTypes::BLANKCHECK:
            run.failCode = 11;
            name = "Blank  ";
            break;
        default: Throw(EXC_ASSERT, __LINE__, nullptr);
    }
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t start = ipi.start_blk;
    const std::uint32_t windowEnd = start + ipi.num_blks;
    const std::uint32_t end = RangeEnd(ipi, VerifyBound());
    dbgprintf("StdNand::PV_HF runs blk %d to %d (paging end block is %d)\n",
              static_cast<int>(start), static_cast<int>(end) - 1, static_cast<int>(windowEnd) - 1);

    const std::uint64_t imageOffset =
        (static_cast<std::uint64_t>(ipi.image_offset_hi) << 32) | ipi.image_offset;
    const std::uint64_t field =
        (static_cast<std::uint64_t>(ipi.stream_pos_hi) << 32) | ipi.stream_pos_lo;
    const std::uint64_t streamPos = (field == ~0ull) ? imageOffset : field;
    run.firstPass = streamPos != m_HFStreamPos;
    int unused = 0;
    HF_Seek(streamPos, run.fill, run.required, unused, run.read);

    int result = ResetDevice() != 0 ? run.failCode : 0;
    CeSet(PIN_LOW);
    if (api->SysEvtChk() != 0) result = 1;
    if (start < end)
        dbgprintf("StdNand::%s_HF() blk %d to %d\n", name, static_cast<int>(start),
                  static_cast<int>(end) - 1);
    m_pNandHw->SM_Clear();
    m_bEnginePath = true;

    const std::uint32_t pageBytes = m_PageBytes;
    const std::uint32_t dies = DieCountFromFlags();
    bool half = false;
    // A block left part-way (a per-socket page failed or was answered stop): the pages of it
    // that have not passed through page RAM yet, from this one on.
    bool leftEarly = false;
    std::uint32_t leftAtPage = 0;
    std::uint32_t b = start;
    for (; b < end && result == 0; ++b) {
        if (api->SysEvtChk() != 0) {
            result = 1;
            break;
        }
        if (!api->BlockEnableGet(BLOCK_LIST_PROGRAM, b)) {
            // Not programmed, but its bytes are in the stream: pass them through.
            for (std::uint32_t p = 0; p < m_PagesPerBlock; ++p) {
                run.required += static_cast<int>(pageBytes);
                HFTopUp(run);
                run.read += pageBytes;
            }
            HFCheckLevels(run);
            continue;
        }
        std::uint32_t spare = 0;
        if (op == AlgorithmTypes::VERIFY) {
            GangRead();
            m_PageErrBitsAllowed = PageAllowance(b);
            const std::uint32_t budget = static_cast<std::uint32_t>(
                m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(b)));
            for (int s = 0; s < kSockets; ++s) m_pdwErrorBitsAllowLeftInBlock[s] = budget;
            if (m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(b)) != 0) spare = m_SpareWords;
        }
        std::uint32_t phys[kSockets];
        std::uint32_t dieBlk[kSockets];
        std::uint32_t dieOfSkt[kSockets];
        BlockNumTranslate(b, phys, dieBlk, dieOfSkt);
        m_ChipECCMask = QueryExpOnChipECCState(static_cast<int>(b));
        for (std::uint32_t d = 0; d < dies && result == 0; ++d) {
            if (!CheckDieExist(d, dieOfSkt) || !SwitchToDie(d, dieOfSkt)) continue;
            GangRead();
            m_pNandHw->SM_SetSwitchMask(2, 0);
            CmpMask().set(m_BBMarkDefaultMask);
            run.required += static_cast<int>(pageBytes);
            HFTopUp(run);
            bool pending = false;
            std::uint32_t pendingPage = 0;
            std::uint32_t p = 0;
            for (; p < m_PagesPerBlock && result == 0; ++p) {
                const std::uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
                if (words != m_PageWords)
                    Throw(EXC_GENERAL, __LINE__, "HF des not support  partial page yet\n");
                BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_COMMON;
                std::uint8_t* data[kSockets] = {};
                m_bb_mgr_p->PageDataGet(b, p, mode, data, ipi);
                if (mode == BadBlockMgr::DATA_COMMON) {
                    const std::uint64_t off =
                        (static_cast<std::uint64_t>(b) * m_PagesPerBlock + p) * pageBytes -
                        imageOffset;
                    if (data[0] != ipi.data_begin_p + off) {
                        dbgprintf("This special BBM might can't run with HF\n");
                        Throw(EXC_GENERAL, __LINE__, "buf_p != data_pp[0]");
                    }
                } else if (mode == BadBlockMgr::DATA_PER_DUT) {
                    ImagePageInfo pseudo;
                    CreatePseudoImagePageInfo(pseudo, static_cast<int>(b), static_cast<int>(p));
                    BadBlockMgr::DATA_MODE_E mode2 = BadBlockMgr::DATA_COMMON;
                    std::uint8_t* data2[kSockets] = {};
                    m_bb_mgr_p->PageDataGet(b, p, mode2, data2, pseudo);
                    DestroyPseudoImagePageInfo(pseudo);
                } else {
                    Throw(EXC_GENERAL, __LINE__, nullptr);
                }
                unsigned long address[5] = {};
                GenerateDevAddr(dieBlk, p, address);
                m_pNandHw->SM_SetNandAddr(address, half);
                if (pending) {
                    result = HFCollect(run, b, pendingPage, "Prog/Verify fail @ blk %d, page %d\n");
                    pending = false;
                }
                m_pNandHw->SD_MassStorageWaitDone();
                if (mode == BadBlockMgr::DATA_COMMON) {
                    m_pNandHw->HF_StartOp(op, words - spare, run.read, true, run.firstPass, half);
                    pending = true;
                    pendingPage = p;
                } else {
                    m_pNandHw->SM_ResetSwitchMask();
                    int r = 0;
                    if (op == AlgorithmTypes::PROGRAM) {
                        // A page that cannot be set up ends the operation with its own code.
                        if (BlkAddSet(0x80, false, b, dieBlk, p, m_pDevParms->prog_timeout,
                                      false) != 0) {
                            r = run.failCode;
                        } else {
                            PageProgramSet(data, words);
                            CommandCycle(0x10);
                            plat::spin(10);
                            if (BusyWait(static_cast<int>(m_pDevParms->prog_timeout),
                                         AlgorithmTypes::PROGRAM, DeviceAddrCompute(b, p),
                                         true) != 0)
                                r = run.failCode;
                        }
                    } else {
                        r = ReadPageCommand(b, dieBlk, p, false, true) != 0 ? run.failCode : 0;
                        if (r == 0) r = PageVerifySet(b, p, data, words - spare);
                    }
                    if (r != 0 && result == 0) result = r;
                    m_pNandHw->SM_SetSwitchMask(2, 0);
                }
                if (p + 1u != m_PagesPerBlock) {
                    run.required += static_cast<int>(pageBytes);
                    HFTopUp(run);
                }
                run.read += pageBytes;
                half = !half;
            }
            if (pending && result == 0)
                result =
                    HFCollect(run, b, pendingPage, "Final Prog/Verify fail @ blk %d, page %d\n");
            else if (pending)
                m_pNandHw->SM_VerData_GetResult();
            if (p < m_PagesPerBlock) {
                leftEarly = true;
                leftAtPage = p;
            } else {
                HFCheckLevels(run);
            }
            m_pNandHw->SM_ResetSwitchMask();
        }
    }

    if (leftEarly) --b;
    if (run.firstPass && b < windowEnd) {
        dbgprintf("StdNand::%s_HF() blk %d to %d - Calc CRC\n", name, static_cast<int>(b),
                  static_cast<int>(windowEnd) - 1);
        // The pages are only drained through page RAM here; copying them over the start of the
        // host's window would leave the window holding other pages' data.
        run.scratch = static_cast<std::uint8_t*>(api->Malloc(pageBytes));
        if (run.scratch == nullptr) Throw(EXC_GENERAL, __LINE__, "No Enough Memory!");
        for (; b < windowEnd; ++b) {
            // The block left part-way already has its next page in page RAM.
            const std::uint32_t from = leftEarly ? leftAtPage : 0;
            leftEarly = false;
            if (from == 0) {
                run.required += static_cast<int>(pageBytes);
                HFTopUp(run);
            }
            for (std::uint32_t p = from; p < m_PagesPerBlock; ++p) {
                if (p + 1u != m_PagesPerBlock) {
                    run.required += static_cast<int>(pageBytes);
                    HFTopUp(run);
                }
                m_pNandHw->HF_CopyBRAMBuffer(run.scratch, pageBytes, run.read, true);
                run.read += pageBytes;
            }
            HFCheckLevels(run);
        }
        api->Free(run.scratch);
        run.scratch = nullptr;
    }

    m_pNandHw->SD_MassStorageWaitDone();
    m_pNandHw->HF_MassStorageSetAddrWrapMode(0);
    m_pNandHw->SD_MassStorageSetNumPages(16);
    m_pNandHw->SM_ResetSwitchMask();
    m_bEnginePath = false;
    m_HFStreamPos = streamPos;
    if (run.loaded != 0) {
        std::uint64_t a = 1;
        std::uint64_t pos = streamPos + 512ull * static_cast<std::uint64_t>(run.loaded);
        std::uint64_t c = 0;
        api->MassStorageCtrl(2, &a, &pos, &c);
    }
    if (result == 0 && run.firstPassFailed) result = run.failCode;
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = run.failCode;
    return result;
}

// ---------------------------------------------------------------------------------------------
// OTP area

bool StdNand::OtpSelected(const NAND_OTP_SECTOR& e, const ImagePageInfo& ipi) {
    const std::uint64_t end = static_cast<std::uint64_t>(ipi.start_blk) + ipi.num_blks;
    return e.sector >= ipi.start_blk && e.sector < end &&
           m_flashapi_p->BlockEnableGet(BLOCK_LIST_PROGRAM, e.sector);
}

// Where OTP sector k lies in the host's window; the sector must lie inside it.
std::uint8_t* StdNand::OtpImagePosition(const ImagePageInfo& ipi, std::uint32_t k,
                                        std::uint32_t& size) {
    const std::uint64_t start = SectorStart(k, size);
    std::uint32_t windowSize = 0;
    const std::uint64_t windowStart = SectorStart(ipi.start_blk, windowSize);
    const std::uint32_t wordBytes = m_DataWidth / 8u;
    if (size == 0) return ipi.data_begin_p;
    if (start < windowStart || ipi.data_begin_p == nullptr)
        Throw(EXC_ADDR_RANGE, __LINE__, nullptr);
    const std::uint64_t offset = (start - windowStart) * wordBytes;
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
    if (ResetDie() != 0) return failCode;
    if (firstOfRead) api->DelayUS(50000);
    CeSet(PIN_LOW);
    const int entries = m_pOtpInfo->entry_len > 14 ? 14 : m_pOtpInfo->entry_len;
    for (int i = 0; i < entries; ++i) CommandCycle(m_pOtpInfo->entry_cmd[i]);
    CommandCycle(program ? 0x80 : 0x00);
    if (m_pDevParms->cmd_flags & (1u << 16)) CePulse();
    std::uint32_t rows[kSockets];
    for (int s = 0; s < kSockets; ++s) rows[s] = phys[s] * m_PagesPerBlock + (e.page & 0xFFFFu);
    AddressCycles(rows, e.column, false);
    if (!program) {
        if (m_pOtpInfo->flags & 1u) CommandCycle(m_pOtpInfo->read_confirm_cmd);
        CeSet(PIN_LOW);
        api->DelayMS(5);
        return 0;
    }
    CeSet(PIN_LOW);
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
    static const int kFailCodes[] = {3, 6, 11, 12};
    const int failCode = kFailCodes[static_cast<int>(op)];
    FlashProgAPI* api = m_flashapi_p;
    int result = 0;
    const std::uint32_t dies = DieCountFromFlags();
    for (int i = 0; i < m_pOtpInfo->count && result == 0; ++i) {
        const NAND_OTP_SECTOR& e = m_pOtpInfo->sectors[i];
        std::uint32_t size = 0;
        std::uint8_t* image = nullptr;
        if (op == OtpOp::BlankCheck) {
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
        BlockNumTranslate(e.block, nullptr, dieBlk, dieOfSkt);
        for (std::uint32_t d = 0; d < dies && result == 0; ++d) {
            if (!CheckDieExist(d, dieOfSkt) || !SwitchToDie(d, dieOfSkt)) continue;
            if (op == OtpOp::Program) {
                result = OtpAccess(e, dieBlk, true, image, size, false, failCode);
                continue;
            }
            result = OtpAccess(e, dieBlk, false, nullptr, 0, op == OtpOp::Read && i == 0, failCode);
            if (result != 0) break;
            if (op == OtpOp::Read) {
                // A window of OTP sectors alone has read no array page: the host may still be
                // in gang mode, where the single port returns no socket's data.
                api->SktModeSet(2);
                SinglePortRead(image, size);
                continue;
            }
            const AlgorithmTypes::DEV_OP_E reportOp =
                op == OtpOp::Verify ? AlgorithmTypes::VERIFY : AlgorithmTypes::BLANKCHECK;
            const std::uint32_t address = (e.page | (dieBlk[0] << 12)) + e.column;
            CmpMask().set(m_BBMarkDefaultMask);
            if (op == OtpOp::BlankCheck) CmpData().set(0xFFFF);
            for (std::uint32_t w = 0; w < size; ++w) {
                const std::uint16_t expected = op == OtpOp::Verify ? DataWord(image, w) : 0xFFFF;
                if (op == OtpOp::Verify) CmpData().set(expected);
                const std::uint16_t m = GangRead();
                if (m != 0 && MisCompare(reportOp, static_cast<std::uint8_t>(m), address + w,
                                         expected) == 0) {
                    result = failCode;
                    break;
                }
            }
        }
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
    for (std::uint32_t w = 0; w < words; ++w) {
        const std::uint16_t v = single.get();
        if (m_DataWidth == 8)
            dst[w] = static_cast<std::uint8_t>(v);
        else
            std::memcpy(dst + 2u * w, &v, 2);
    }
}
