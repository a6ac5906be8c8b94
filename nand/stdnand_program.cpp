// StdNand: Program and Verify over the plain register path and the state-machine engine.
//
// Per logical block the scheme names each socket's physical block; per page it gives the word
// count and the data (one page for all sockets, or one per socket, NULL = not on that socket).
// The program status of a page is polled just before the next page is addressed (or right after
// it with cmd_flags bit 12), so loading the next page overlaps the device's program time; a
// failure is reported with the address of the page whose status was read.
#include <cstring>

#include "framework/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/stdnand.h"
#include "platform/ose/ose.h"

using AlgorithmTypes::DEV_OP_E;

namespace {

// Highest logical block examined for free pages, for the life of the module.
std::uint32_t s_FreePageMarker = 0;


int BitCount(std::uint32_t v) {
    int n = 0;
    for (; v != 0; v &= v - 1u) ++n;
    return n;
}

}  // namespace

void StdNand::ResetFreePageMarker() {
    s_FreePageMarker = 0;
}

std::uint32_t GetNum512bPages(int bytes) {
    return static_cast<std::uint32_t>(bytes / 512 + ((bytes % 512) ? 1 : 0));
}

bool StdNand::StdPath() const {
    return (m_pDevParms->layout_flags & (1u << 2)) != 0 || !m_pNandHw->SpeedUpInstalled();
}

std::uint32_t StdNand::RangeEnd(const ImagePageInfo& ipi, std::uint32_t bound) const {
    const std::uint64_t want = static_cast<std::uint64_t>(ipi.start_blk) + ipi.num_blks;
    return want < bound ? static_cast<std::uint32_t>(want) : bound;
}

bool StdNand::IsMarkPage(std::uint32_t block, std::uint32_t page) {
    const int n = GetBBMarkPages(static_cast<int>(block));
    for (int k = 0; k < n; ++k)
        if (static_cast<std::uint32_t>(GetRealBBMarkPage(static_cast<int>(block), k)) == page)
            return true;
    return false;
}

const std::uint16_t* StdNand::ImageMarkDescriptor(std::uint32_t words) {
    const std::uint16_t* desc = SchemeMarkDescriptor();
    if (desc != nullptr) return desc;
    if (m_DataWidth == 16 && words < 1024) return DefaultBBmark16BitSmallPage();
    return nullptr;
}

std::uint16_t StdNand::DataWord(const std::uint8_t* data, std::uint32_t w) const {
    if (m_DataWidth == 8) return data[w];
    std::uint16_t v;
    std::memcpy(&v, data + 2u * w, 2);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Program

int StdNand::Program(ImagePageInfo& ipi) {
    SwitchToDie(0, nullptr);
    const bool first = (m_FirstOpFlags & 1u) != 0;
    if (first && m_MarkBadAnswer == 0) WriteNewBadBlocks();
    if (ResetDevice() != 0) return 6;
    CeSet(PIN_LOW);
    if (first) {
        std::uint32_t fill = 0;
        SFValue("Fill bad block with zero", fill);
        if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = 1;
        if (fill == 1) FillBadBlock();
        std::uint32_t type = 0;
        SFValue(BadBlockMgr::m_spec_func_BB_type, type);  // as m_BBHandlingType
        if (type == 88) MarkBadBlock();
        const int pre = PreProgVeriBlocks();
        if (pre != 0) return pre;
    }
    const int result = RunPath(ipi, AlgorithmTypes::PROGRAM);
    m_FirstOpFlags = static_cast<std::uint8_t>(m_FirstOpFlags & ~1u);
    return result;
}

// The bus path of a Program or Verify request, then the OTP area and the closing reset.
int StdNand::RunPath(ImagePageInfo& ipi, DEV_OP_E op) {
    const bool program = op == AlgorithmTypes::PROGRAM;
    int result;
    if (StdPath())
        result = program ? Program_Std(ipi) : Verify_Std(ipi);
    else if (IsSupported(AlgorithmTypes::ALG_SUPPORT_HF, nullptr) && ipi.mode == IPI_MODE_HYPERFEED)
        result = PV_HF(ipi, op);
    else
        result = program ? Program_SM(ipi) : Verify_SM(ipi);
    if (result == 0 && m_pOtpInfo != nullptr) result = program ? ProgramOTP(ipi) : VerifyOTP(ipi);
    if (result == 0 && ResetDevice() != 0) result = program ? 6 : 11;
    return result;
}

int StdNand::Program_Std(ImagePageInfo& ipi) {
    const std::uint32_t start = ipi.start_blk;
    dbgprintf("StdNand::Program() blk %d to %d (same as paging end block)\n",
              static_cast<int>(start), static_cast<int>(start + ipi.num_blks - 1u));
    const std::uint32_t end = RangeEnd(ipi, m_bb_mgr_p->NumBlocksProgGet());
    int result = ResetDevice() != 0 ? 6 : 0;
    CeSet(PIN_LOW);
    m_bImageBBMarkChecked = false;
    m_bLastProgValid = false;
    static constexpr BlockLoop kLoop{6, BlockLoop::kProgramList | BlockLoop::kDieStartOffset |
                                            BlockLoop::kStopFirst | BlockLoop::kChipEcc};
    result = RunBlocks<kLoop>(ipi, start, end, result, [&](std::uint32_t b, BlockAt& at) {
        return ProgramBlock_Std(ipi, b, at.dieBlk);
    });
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = 6;
    if (result == 0) m_bImageBBMarkChecked = true;
    return result;
}

int StdNand::Program_SM(ImagePageInfo& ipi) {
    const std::uint32_t start = ipi.start_blk;
    const std::uint32_t end = RangeEnd(ipi, m_bb_mgr_p->NumBlocksProgGet());
    dbgprintf("StdNand::Program_SM() blk %d to %d (paging end block is %d)\n",
              static_cast<int>(start), static_cast<int>(end) - 1,
              static_cast<int>(start + ipi.num_blks - 1u));
    if (start >= end) return 0;
    int result = ResetDevice() != 0 ? 6 : 0;
    CeSet(PIN_LOW);
    if (m_flashapi_p->SysEvtChk() != 0) result = 1;
    GangRead();
    m_pNandHw->SM_Clear();
    m_pNandHw->SM_SetInterleavedVerify(m_bVerifyAfterProg);
    CmpMask().set(m_BBMarkDefaultMask);
    m_bEnginePath = true;
    m_bLastProgValid = false;
    static constexpr BlockLoop kLoop{6, BlockLoop::kProgramList | BlockLoop::kStopFirst |
                                            BlockLoop::kEngine | BlockLoop::kChipEcc};
    result = RunBlocks<kLoop>(ipi, start, end, result, [&](std::uint32_t b, BlockAt& at) {
        return ProgramBlock_SM(ipi, b, at.dieBlk);
    });
    m_pNandHw->SM_ResetSwitchMask();
    m_bEnginePath = false;
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = 6;
    return result;
}

// A block as the loop's descriptor opens it: the stop request and the host's list (in the
// order the descriptor asks), the scheme's socket selection, the translation, then the engine
// masks and the on-chip-ECC mask of the operations that take them.
StdNand::BlockOpen StdNand::OpenBlock(ImagePageInfo& ipi, const BlockLoop& loop,
                                      std::uint32_t b, BlockAt& at) {
    const std::uint32_t offset =
        loop.Has(BlockLoop::kDieStartOffset) ? static_cast<std::uint32_t>(m_DieStartOffset) : 0u;
    const bool stopFirst = loop.Has(BlockLoop::kStopFirst);
    if (stopFirst && m_flashapi_p->SysEvtChk() != 0) return BlockOpen::Stop;
    if (loop.Has(BlockLoop::kProgramList) || loop.Has(BlockLoop::kEraseList)) {
        const BLOCK_LIST_E list =
            loop.Has(BlockLoop::kEraseList) ? BLOCK_LIST_ERASE : BLOCK_LIST_PROGRAM;
        if (!m_flashapi_p->BlockEnableGet(list, b + offset)) return BlockOpen::Skip;
    }
    if (!stopFirst && m_flashapi_p->SysEvtChk() != 0) return BlockOpen::Stop;
    if (loop.Has(BlockLoop::kSchemeSockets)) {
        at.sockets = BlankSelect(ipi, b);
        if (at.sockets == 0) return BlockOpen::Skip;
    }
    BlockNumTranslate(b, at.phys, at.dieBlk, at.dieOfSkt);
    if (loop.Has(BlockLoop::kEngine)) m_pNandHw->SM_ResetSwitchMask();
    if (loop.Has(BlockLoop::kChipEcc)) SetChipECC(QueryExpOnChipECCState(static_cast<int>(b)));
    if (loop.Has(BlockLoop::kEngineCompare)) m_pNandHw->SM_SetSwitchMask(2, 1);
    return BlockOpen::Go;
}

// Sockets the scheme narrowed for the block are switched back on, after a failure too.
void StdNand::CloseBlock(const BlockLoop& loop, const BlockAt& at) {
    if (loop.Has(BlockLoop::kSchemeSockets) && at.sockets != 0x0F) SetDutsState(0xFF);
}

// One page as the scheme gives it, with the sockets that take it; false when none does. Pages
// to program have their bad-block marks checked while the image's marks are not yet known good.
bool StdNand::FetchPage(ImagePageInfo& ipi, std::uint32_t block, std::uint32_t page, PageData& pd,
                        bool checkMarks) {
    pd.words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
    pd.mode = BadBlockMgr::DATA_COMMON;
    for (std::uint8_t*& d : pd.data) d = nullptr;
    m_bb_mgr_p->PageDataGet(block, page, pd.mode, pd.data, ipi);
    pd.mask = static_cast<std::uint8_t>(CheckDutlife(pd.mode, pd.data) & 0x0F);
    if (pd.mask == 0) return false;
    if (checkMarks && m_bCheckImageBBMark && !m_bImageBBMarkChecked && IsMarkPage(block, page)) {
        // Only image data can carry a dumped mark: pages the scheme built itself (its tables,
        // its own copies) are left out of the check.
        std::uint8_t* fromImage[kSockets] = {};
        const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(ipi.data_begin_p);
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(ipi.data_end_p);
        bool any = false;
        for (int s = 0; s < kSockets; ++s) {
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(pd.data[s]);
            if (pd.data[s] != nullptr && at >= begin && at <= end) {
                fromImage[s] = pd.data[s];
                any = true;
            }
        }
        if (any)
            CheckImageBadBlkmark(pd.words, fromImage, pd.mode, block, page,
                                 ImageMarkDescriptor(pd.words));
    }
    return true;
}

// Polls the status of the page programmed last (or of page `page` of `block` when nothing was
// programmed since the operation began).
int StdNand::PollLastPage(std::uint32_t block, std::uint32_t* phys, std::uint32_t page) {
    if (m_bLastProgValid) return GetProgResult(m_LastProgBlock, phys, m_LastProgPage);
    return GetProgResult(block, phys, page);
}

void StdNand::NoteProgrammed(std::uint32_t block, std::uint32_t page, bool byEngine) {
    m_LastProgBlock = block;
    m_LastProgPage = page;
    m_bLastProgValid = true;
    m_bLastProgByEngine = byEngine;
}

int StdNand::ProgramBlock_Std(ImagePageInfo& ipi, std::uint32_t block, std::uint32_t* phys) {
    CheckBlockFreePages(ipi, block);
    const bool statusAfterPage = (m_pDevParms->cmd_flags & (1u << 12)) != 0;
    int result = 0;
    for (std::uint32_t p = 0; p < m_PagesPerBlock && result == 0; ++p) {
        if (SkipPageAsFree(block, p)) continue;
        PageData pd;
        if (!FetchPage(ipi, block, p, pd, true)) continue;
        // The previous page's status is read while every socket that programmed it is active.
        if (!statusAfterPage) {
            result = PollLastPage(block, phys, p);
            if (result != 0) break;
        }
        if (pd.mask != 0x0F) SetDutsState(pd.mask);
        if (BlkAddSet(0x80, false, block, phys, p, m_pDevParms->prog_timeout, false) != 0) {
            result = 2;
        } else {
            if (pd.mode == BadBlockMgr::DATA_COMMON)
                PageProgramGang(pd.data[0], pd.words);
            else if (pd.mode == BadBlockMgr::DATA_PER_DUT)
                PageProgramSet(pd.data, pd.words);
            CommandCycle(0x10);
            plat::spin(10);
            NoteProgrammed(block, p, false);
            if (statusAfterPage) result = GetProgResult(block, phys, p);
        }
        if (pd.mask != 0x0F) SetDutsState(0xFF);
    }
    return result;
}

int StdNand::ProgramBlock_SM(ImagePageInfo& ipi, std::uint32_t block, std::uint32_t* phys) {
    CheckBlockFreePages(ipi, block);
    m_pNandHw->SM_SetSwitchMask(2, 1);
    const std::uint32_t wordBytes = m_DataWidth / 8u;
    bool half = false;
    int result = 0;
    for (std::uint32_t p = 0; p < m_PagesPerBlock && result == 0; ++p) {
        if (SkipPageAsFree(block, p)) continue;
        PageData pd;
        if (!FetchPage(ipi, block, p, pd, true)) continue;
        unsigned long address[5] = {};
        GenerateDevAddr(phys, p, address);
        m_pNandHw->SM_SetNandAddr(address, half);
        if (pd.mode == BadBlockMgr::DATA_COMMON)
            m_pNandHw->CopyData2BRAM(pd.data[0], half, pd.words * wordBytes);
        // Waits for the page started before; the next page is already loaded.
        result = PollLastPage(block, phys, p);
        if (result != 0) break;
        if (pd.mask != 0x0F) SetDutsState(pd.mask);
        if (pd.mode == BadBlockMgr::DATA_COMMON) {
            m_pNandHw->SM_DataWriteBuff8(pd.words, half);
            NoteProgrammed(block, p, true);
        } else if (pd.mode == BadBlockMgr::DATA_PER_DUT) {
            m_pNandHw->SM_ResetSwitchMask();
            if (BlkAddSet(0x80, false, block, phys, p, m_pDevParms->prog_timeout, false) != 0) {
                result = 2;
            } else {
                PageProgramSet(pd.data, pd.words);
                CommandCycle(0x10);
                plat::spin(10);
                NoteProgrammed(block, p, false);
                if (BusyWait(static_cast<int>(m_pDevParms->prog_timeout), AlgorithmTypes::PROGRAM,
                             DeviceAddrCompute(block, p), true) != 0)
                    result = 2;
                m_pNandHw->SM_SetSwitchMask(2, 1);
            }
        }
        half = !half;
        if (pd.mask != 0x0F) SetDutsState(0xFF);
    }
    if (result == 0 && m_bLastProgValid)
        result = GetProgResult(m_LastProgBlock, phys, m_LastProgPage);
    m_pNandHw->SM_ResetSwitchMask();
    return result;
}

int StdNand::GetProgResult(std::uint32_t block, std::uint32_t*, std::uint32_t page) {
    const std::uint16_t expected = static_cast<std::uint16_t>(m_ReadyBit | 0x80);
    CmpData().set(expected);
    CmpMask().set(static_cast<std::uint16_t>(~(m_ReadyBit | 0x81)));
    std::uint8_t failed = 0;
    // A page the processor wrote has its status in the device, not in the engine.
    if (!m_bEnginePath || (m_bLastProgValid && !m_bLastProgByEngine)) {
        if (m_uSdelayBusyPoll != 0) plat::spin(static_cast<int>(10u * m_uSdelayBusyPoll));
        failed = StatusPoll();
    } else {
        failed = m_pNandHw->SM_ProgData_GetResult();
    }
    if (failed == 0) return 0;
    dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(block),
              static_cast<int>(page));
    if (MisCompare(AlgorithmTypes::PROGRAM, failed, DeviceAddrCompute(block, page),
                   CmpData().get()) == 0)
        return 6;
    return 0;
}

// Command 70h and up to prog_timeout reads under the status compare; the sockets still
// differing (0 = every active socket shows the expected status).
std::uint8_t StdNand::StatusPoll() {
    CommandCycle(0x70);
    const std::uint16_t m = m_pNandHw->GangPoll(static_cast<int>(m_pDevParms->prog_timeout), 10,
                                                (m_pDevParms->layout_flags & (1u << 1)) != 0);
    return static_cast<std::uint8_t>(m & 0xFF);
}

int StdNand::ProgStatusCheck() {
    const std::uint16_t expected = static_cast<std::uint16_t>(m_ReadyBit | 0x80);
    CmpData().set(expected);
    CmpMask().set(static_cast<std::uint16_t>(~(m_ReadyBit | 0x81)));
    const std::uint8_t failed = StatusPoll();
    if (failed != 0 && MisCompare(AlgorithmTypes::PROGRAM, failed, 0, CmpData().get()) == 0)
        return 6;
    return 0;
}

void StdNand::PageProgramGang(std::uint8_t* data, std::uint32_t words) {
    if (m_DataWidth == 16) {
        m_pNandHw->DataWriteBuff16(reinterpret_cast<unsigned short*>(data), words);
        return;
    }
    if (m_pDevParms->cmd_flags & (1u << 4)) {
        plat::IrqMask masked;
        m_pNandHw->DataWriteBuff8(data, words);
    } else {
        m_pNandHw->DataWriteBuff8(data, words);
    }
}

void StdNand::PageProgramSet(std::uint8_t* const* data, std::uint32_t words) {
    plat::Reg16 ovr = m_pNandHw->DataOverrideReg();
    for (std::uint32_t w = 0; w < words; ++w) {
        for (int s = 0; s < kSockets; ++s)
            m_pNandHw->SktAddrReg(s).set(data[s] != nullptr ? DataWord(data[s], w) : 0);
        const std::uint16_t saved = ovr.get();
        ovr.set(0xFFFF);
        Gang().set(0);
        ovr.set(saved);
        for (int s = 0; s < kSockets; ++s) m_pNandHw->SktAddrReg(s).set(0);
    }
}

int StdNand::PageProgramDut(int dut, std::uint32_t block, const std::uint32_t* phys, int page,
                            std::uint8_t* data, std::uint32_t words) {
    CeSet(PIN_HIGH);
    bool wasOn[kSockets];
    DisableAllDutsExcept(dut, wasOn);
    CePulse();
    int result = 0;
    if (BlkAddSet(0x80, false, block, phys, static_cast<std::uint32_t>(page),
                  m_pDevParms->prog_timeout, false) != 0) {
        result = 2;
    } else if (m_flashapi_p->SysEvtChk() != 0) {
        result = 1;
    } else {
        PageProgramGang(data, words);
        CommandCycle(0x10);
        plat::spin(10);
        BusyWait(static_cast<int>(m_pDevParms->prog_timeout), AlgorithmTypes::PROGRAM,
                 DeviceAddrCompute(block, static_cast<std::uint32_t>(page)), false);
    }
    for (int s = 0; s < kSockets; ++s)
        if (wasOn[s]) m_flashapi_p->SktStateSet(SKT_ENABLE, static_cast<std::uint16_t>(4 - s));
    CePulse();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Free pages

int StdNand::CheckBlockFreePages(ImagePageInfo& ipi, std::uint32_t block) {
    if (block < s_FreePageMarker) {
        ++s_FreePageMarker;
        return 1;
    }
    s_FreePageMarker = block;
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    // The maps cover the image's blocks only.
    if (block >= m_ImgBlocks || m_pPageFreeStatus == nullptr) return 1;
    for (std::uint32_t p = 0; p < m_PagesPerBlock; ++p) {
        const std::uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(block, p);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_COMMON;
        std::uint8_t* data[kSockets] = {};
        m_bb_mgr_p->PageDataGet(block, p, mode, data, ipi);
        if (mode == BadBlockMgr::DATA_COMMON && data[0] != nullptr)
            CheckPageFree(data[0], block, p, words);
    }
    if (m_bSkipLastFreeSpace && m_pBlockLastFreeSpaceBgnPage != nullptr) {
        for (std::uint32_t p = m_PagesPerBlock; p-- > 0;) {
            const std::uint32_t i = block * m_PagesPerBlock + p;
            if (!(m_pPageFreeStatus[i / 8u] & (1u << (i % 8u)))) break;
            m_pBlockLastFreeSpaceBgnPage[block] = static_cast<std::uint16_t>(p);
        }
    }
    return 1;
}

bool StdNand::SkipPageAsFree(std::uint32_t block, std::uint32_t page) {
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return false;
    if (block >= m_ImgBlocks || m_pPageFreeStatus == nullptr) return false;
    if (m_bSkipFreePages) {
        const std::uint32_t i = block * m_PagesPerBlock + page;
        return (m_pPageFreeStatus[i / 8u] & (1u << (i % 8u))) != 0;
    }
    return m_pBlockLastFreeSpaceBgnPage != nullptr && page >= m_pBlockLastFreeSpaceBgnPage[block];
}

int StdNand::CheckPageFree(const std::uint8_t* data, std::uint32_t block, std::uint32_t page,
                           std::uint32_t words) {
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    if (block >= m_ImgBlocks || m_pPageFreeStatus == nullptr || data == nullptr) return 1;
    const std::uint32_t bytes = words * (m_DataWidth / 8u);
    for (std::uint32_t i = 0; i < bytes; ++i)
        if (data[i] != 0xFF) return 1;
    const std::uint32_t i = block * m_PagesPerBlock + page;
    m_pPageFreeStatus[i / 8u] =
        static_cast<std::uint8_t>(m_pPageFreeStatus[i / 8u] | (1u << (i % 8u)));
    return 1;
}

std::uint8_t StdNand::QueryExpOnChipECCState(int block) {
    std::uint8_t m = m_bb_mgr_p->QueryExpOnChipECCState(block);
    if (m_bHardwareECC) m = static_cast<std::uint8_t>(m | 0x0F);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Verify

std::uint32_t StdNand::VerifyBound() {
    const std::uint32_t* op = m_flashapi_p->CurOpPtrGet();
    if (op != nullptr && *op == 13) return m_bb_mgr_p->NumBlocksReadGet();
    return m_bb_mgr_p->NumBlocksProgGet();
}

int StdNand::Verify(ImagePageInfo& ipi) {
    SwitchToDie(0, nullptr);
    const int result = RunPath(ipi, AlgorithmTypes::VERIFY);
    m_FirstOpFlags = static_cast<std::uint8_t>(m_FirstOpFlags & ~2u);
    return result;
}

int StdNand::VerifySecProt() {
    SwitchToDie(0, nullptr);
    return 0;
}

int StdNand::Verify_Std(ImagePageInfo& ipi) {
    const std::uint32_t start = ipi.start_blk;
    dbgprintf("StdNand::Verify() blk %d to %d (same as paging end block)\n",
              static_cast<int>(start), static_cast<int>(start + ipi.num_blks - 1u));
    const std::uint32_t end = RangeEnd(ipi, VerifyBound());
    CeSet(PIN_LOW);
    if (m_ChipErrBitsSetting > 0 && m_ChipErrBitsSetting < 0x0FFFFFFF) {
        dbgprintf("Error bits allowed per chip needs to run with FPGA.\n");
        Throw(EXC_CONFIG, __LINE__, "Error bits allowed per chip not supported on KVI");
    }
    int result = 0;
    static constexpr BlockLoop kLoop{
        11, BlockLoop::kProgramList | BlockLoop::kDieStartOffset | BlockLoop::kChipEcc};
    result = RunBlocks<kLoop>(ipi, start, end, result, [&](std::uint32_t b, BlockAt& at) {
        return VerifyBlock_Std(ipi, b, at.dieBlk);
    });
    if (ResetDevice() != 0) result = 11;
    return result;
}

int StdNand::ReadPageCommand(std::uint32_t block, const std::uint32_t* phys, std::uint32_t page,
                             bool maskIrq, bool reconfirm) {
    if (!TwoByteRead())
        return BlkAddSet(0x00, true, block, phys, page, m_read_timeout, false) != 0 ? 2 : 0;
    int r;
    if (maskIrq) {
        plat::IrqMask masked;
        r = BlkAddSet(0x00, false, block, phys, page, m_read_timeout, false);
        if (r == 0) CommandCycle(0x30);
    } else {
        r = BlkAddSet(0x00, false, block, phys, page, m_read_timeout, false);
        if (r == 0) CommandCycle(0x30);
    }
    if (r != 0) return 2;
    if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ,
                 DeviceAddrCompute(block, page), true) != 0)
        return 2;
    CommandCycle(0x00);
    if (reconfirm && (m_pDevParms->cmd_flags & (1u << 4))) CommandCycle(0x30);
    plat::spin(10);
    return 0;
}

std::uint32_t StdNand::PageAllowance(std::uint32_t block) {
    const std::uint32_t scheme =
        static_cast<std::uint32_t>(m_bb_mgr_p->ErrorBitsAllowedPerPage(static_cast<int>(block)));
    return scheme < m_PageErrBitsSetting ? scheme : m_PageErrBitsSetting;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& ipi, std::uint32_t block, std::uint32_t* phys) {
    m_PageErrBitsAllowed = PageAllowance(block);
    if (static_cast<std::uint32_t>(
            m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(block))) < 0x0FFFFFFFu) {
        dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        Throw(EXC_CONFIG, __LINE__, "TotallyErrorBitsAllowedInBlock not supported on KVI");
    }
    const std::uint32_t spare =
        QueryExpOnChipECCState(static_cast<int>(block)) != 0 ? m_SpareWords : 0;
    const bool maskIrq = (m_pDevParms->layout_flags & (1u << 30)) != 0;
    int result = 0;
    for (std::uint32_t p = 0; p < m_PagesPerBlock && result == 0; ++p) {
        PageData pd;
        if (!FetchPage(ipi, block, p, pd, false)) continue;
        if (pd.mask != 0x0F) SetDutsState(pd.mask);
        const std::uint32_t n = pd.words > spare ? pd.words - spare : 0;
        if (ReadPageCommand(block, phys, p, maskIrq, true) != 0)
            result = 2;
        else if (pd.mode == BadBlockMgr::DATA_COMMON)
            result = PageVerifyGang(block, p, pd.data[0], n);
        else if (pd.mode == BadBlockMgr::DATA_PER_DUT)
            result = PageVerifySet(block, p, pd.data, n);
        if (pd.mask != 0x0F) SetDutsState(0xFF);
    }
    if ((m_pDevParms->ctrl_flags & (1u << 4)) && ResetDie() != 0) result = 11;
    return result;
}

int StdNand::Verify_SM(ImagePageInfo& ipi) {
    const std::uint32_t pages = m_PagesPerBlock / m_VerifyLevelDiv;
    const std::uint32_t start = ipi.start_blk;
    const std::uint32_t end = RangeEnd(ipi, VerifyBound());
    dbgprintf("StdNand::Verify_SM() blk %d to %d (paging end block is %d)\n",
              static_cast<int>(start), static_cast<int>(end) - 1,
              static_cast<int>(start + ipi.num_blks - 1u));
    if (pages != m_PagesPerBlock)
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n",
                  static_cast<int>(pages));
    if (start >= end) return 0;
    const std::uint32_t* op = m_flashapi_p->CurOpPtrGet();
    if (m_bVerifyAfterProg && op != nullptr && *op == 10) {
        dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
        return 0;
    }
    int result = ResetDevice() != 0 ? 11 : 0;
    if (m_flashapi_p->SysEvtChk() != 0) result = 1;
    GangRead();
    CeSet(PIN_LOW);
    m_pNandHw->SM_Clear();
    m_pNandHw->SM_SetSwitchMask(2, 1);
    CmpMask().set(m_BBMarkDefaultMask);
    m_bEnginePath = true;
    static constexpr BlockLoop kLoop{11, BlockLoop::kProgramList | BlockLoop::kEngine |
                                             BlockLoop::kChipEcc | BlockLoop::kEngineCompare};
    result = RunBlocks<kLoop>(ipi, start, end, result, [&](std::uint32_t b, BlockAt& at) {
        return VerifyBlock_SM(ipi, b, at.dieBlk);
    });
    m_pNandHw->SM_ResetSwitchMask();
    m_bEnginePath = false;
    if (ResetDevice() != 0) result = 11;
    return result;
}

// Result of the engine compare started last; reports the failing sockets.
int StdNand::CollectEngineCompare(std::uint32_t block, std::uint32_t page) {
    const std::uint8_t r = m_pNandHw->SM_VerData_GetResult();
    if (r == 0) return 0;
    const std::uint16_t m = ProcessVerifyBitFail(block, page, r, nullptr);
    if (m == 0) return 0;
    dbgprintf("Verify fail, blk %d, page %d\n", static_cast<int>(block), static_cast<int>(page));
    if (MisCompare(AlgorithmTypes::VERIFY, static_cast<std::uint8_t>(m),
                   DeviceAddrCompute(block, page), CmpData().get()) == 0)
        return 11;
    return 0;
}

int StdNand::VerifyBlock_SM(ImagePageInfo& ipi, std::uint32_t block, std::uint32_t* phys) {
    m_PageErrBitsAllowed = PageAllowance(block);
    const std::uint32_t blockBudget = static_cast<std::uint32_t>(
        m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(block)));
    for (int s = 0; s < kSockets; ++s) m_pdwErrorBitsAllowLeftInBlock[s] = blockBudget;
    const std::uint32_t pages = m_PagesPerBlock / m_VerifyLevelDiv;
    const std::uint32_t spare =
        QueryExpOnChipECCState(static_cast<int>(block)) != 0 ? m_SpareWords : 0;
    const std::uint32_t wordBytes = m_DataWidth / 8u;
    bool half = false;
    bool pending = false;
    std::uint32_t pendingPage = 0;
    int result = 0;
    for (std::uint32_t p = 0; p < pages && result == 0; ++p) {
        PageData pd;
        if (!FetchPage(ipi, block, p, pd, false)) continue;
        const std::uint32_t n = pd.words > spare ? pd.words - spare : 0;
        unsigned long address[5] = {};
        GenerateDevAddr(phys, p, address);
        m_pNandHw->SM_SetNandAddr(address, half);
        if (pd.mode == BadBlockMgr::DATA_COMMON)
            m_pNandHw->CopyData2BRAM(pd.data[0], half, pd.words * wordBytes);
        // The page compared before is judged before this page narrows the sockets: with a
        // socket switched off the host's stop answer would not count, and the switch may write
        // the data port while the engine still compares.
        if (pending) {
            result = CollectEngineCompare(block, pendingPage);
            pending = false;
        }
        if (pd.mask != 0x0F) SetDutsState(pd.mask);
        if (pd.mode == BadBlockMgr::DATA_COMMON) {
            m_pNandHw->SM_DataCompareBuff8(n, half, true);
            pending = true;
            pendingPage = p;
        } else if (pd.mode == BadBlockMgr::DATA_PER_DUT) {
            m_pNandHw->SM_ResetSwitchMask();
            int r = ReadPageCommand(block, phys, p, false, true);
            if (r == 0) r = PageVerifySet(block, p, pd.data, n);
            if (r != 0 && result == 0) result = r;
            m_pNandHw->SM_SetSwitchMask(2, 1);
        }
        half = !half;
        if (pd.mask != 0x0F) SetDutsState(0xFF);
    }
    if (pending) {
        // After a failure the host stopped on, the last compare is waited for but not judged:
        // the job has ended, and the closing reset must not meet a running engine.
        if (result == 0)
            result = CollectEngineCompare(block, pendingPage);
        else
            (void)m_pNandHw->SM_VerData_GetResult();
    }
    return result;
}

void StdNand::GenerateDevAddr(const std::uint32_t* phys, std::uint32_t page,
                              unsigned long* address) {
    if (m_AleStyle > 7) return;
    std::uint32_t rows[kSockets];
    for (int s = 0; s < kSockets; ++s) rows[s] = phys[s] * m_PagesPerBlock + page;
    auto cycle = [&](int byte) {
        unsigned long w = 0;
        for (int s = 0; s < kSockets; ++s)
            w |= static_cast<unsigned long>((rows[s] >> (8 * byte)) & 0xFFu) << (8 * s);
        return w;
    };
    if (m_AleStyle <= 1) {
        address[0] = 0;
        address[1] = cycle(0);
        address[2] = cycle(1);
        address[3] = cycle(2);
        address[4] = 0;
    } else {
        address[0] = 0;
        address[1] = 0;
        address[2] = cycle(0);
        address[3] = cycle(1);
        address[4] = cycle(2);
    }
}

// Judges bit-error counts against the page, block and chip allowances and charges them once.
std::uint16_t StdNand::ProcessVerifyBitFail(std::uint32_t block, std::uint32_t page,
                                            std::uint16_t result, const int* counts) {
    std::uint32_t n[kSockets] = {};
    bool judge[kSockets] = {};
    std::uint16_t mask;
    unsigned char sectors[16][4] = {};
    const bool engineForm = (counts == nullptr);
    if (engineForm) {
        const std::uint32_t v = m_pNandHw->GetBitErrStatus(
            sectors, static_cast<unsigned short>(m_MainWords * m_DataWidth / 8u),
            static_cast<unsigned short>(m_SpareWords * m_DataWidth / 8u));
        if (v == 0) return result;
        mask = result;
        const bool wide = m_pNandHw->HasBitErrRecords();
        for (int s = 0; s < kSockets; ++s) {
            if (!(result & (1u << s)) || (result & (1u << (s + 4)))) continue;
            judge[s] = true;
            n[s] = wide ? (v >> (8 * s)) & 0xFFu : (v >> (4 * s)) & 0xFu;
        }
    } else {
        mask = 0;
        for (int s = 0; s < kSockets; ++s) {
            if (counts[s] <= 0) continue;
            judge[s] = true;
            n[s] = static_cast<std::uint32_t>(counts[s]);
        }
    }
    for (int s = 0; s < kSockets; ++s) {
        if (!judge[s]) continue;
        const int skt = 4 - s;
        const bool pagePass = n[s] <= m_PageErrBitsAllowed;
        const bool blockPass = n[s] <= m_pdwErrorBitsAllowLeftInBlock[s];
        const bool chipPass = static_cast<std::int32_t>(n[s]) <= m_pErrorBitsAllowLeftPerChip[s];
        if (pagePass && blockPass && chipPass) {
            mask = static_cast<std::uint16_t>(mask & ~(1u << s));
            dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)\n",
                      static_cast<int>(block), static_cast<int>(page), skt, static_cast<int>(n[s]));
        } else {
            mask = static_cast<std::uint16_t>(mask | (1u << s));
            if (!pagePass)
                EvtLog(
                    "Verify blk %d page %d - fail Skt%d (%d bit-errors) - PageErrorBitsAllowed "
                    "%d\n",
                    static_cast<int>(block), static_cast<int>(page), skt, static_cast<int>(n[s]),
                    static_cast<int>(m_PageErrBitsSetting));
            if (!blockPass)
                EvtLog(
                    "Verify blk %d page %d - fail Skt%d (%d bit-errors) - "
                    "m_pdwErrorBitsAllowLeftInBlock left #%d\n",
                    static_cast<int>(block), static_cast<int>(page), skt, static_cast<int>(n[s]),
                    static_cast<int>(m_pdwErrorBitsAllowLeftInBlock[s]));
            if (!chipPass)
                EvtLog(
                    "Verify blk %d page %d - fail Skt%d (%d bit-errors) - "
                    "m_pErrorBitsAllowLeftPerChip left #%d\n",
                    static_cast<int>(block), static_cast<int>(page), skt, static_cast<int>(n[s]),
                    static_cast<int>(m_pErrorBitsAllowLeftPerChip[s]));
        }
        if (m_pdwErrorBitsAllowLeftInBlock[s] >= n[s]) {
            m_pdwErrorBitsAllowLeftInBlock[s] -= n[s];
        } else {
            EvtLog(
                "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left "
                "allowed in this block)\n",
                static_cast<int>(block), static_cast<int>(page), skt, static_cast<int>(n[s]),
                static_cast<int>(m_pdwErrorBitsAllowLeftInBlock[s]));
            m_pdwErrorBitsAllowLeftInBlock[s] = 0;
        }
        m_pErrorBitsAllowLeftPerChip[s] -= static_cast<std::int32_t>(n[s]);
        if (n[s] >= 1 && n[s] <= 4) ++m_BitErrStats[s][n[s] - 1];
    }
    const std::uint8_t perSector = m_pNandHw->ErrBitsAllowedPerSectorGet();
    if (engineForm && m_pNandHw->HasBitErrRecords() && perSector > 0) {
        const std::uint32_t sectorCount = m_MainWords * m_DataWidth / 8u / 512u;
        for (int s = 0; s < kSockets; ++s) {
            if (!judge[s]) continue;
            for (std::uint32_t k = 0; k < sectorCount && k < 16; ++k) {
                if (sectors[k][s] > perSector) {
                    mask = static_cast<std::uint16_t>(mask | (1u << s));
                    EvtLog(
                        "Verify blk %d page %d sector %d - fail Skt%d (%d bit-errors)- "
                        "ErrBitsAllowedPerSector %d\n",
                        static_cast<int>(block), static_cast<int>(page), static_cast<int>(k), 4 - s,
                        static_cast<int>(sectors[k][s]), static_cast<int>(perSector));
                    break;
                }
            }
        }
    }
    return mask;
}

// Counts, for one page read on all sockets, each socket's differing bits against one image page
// and judges them once (a passing socket with its page total, so its errors are charged too);
// reports the failing sockets once with the page address.
int StdNand::PageVerifyGang(std::uint32_t block, std::uint32_t page, std::uint8_t* data,
                            std::uint32_t words) {
    CmpMask().set(m_BBMarkDefaultMask);
    std::uint16_t mask;
    int counts[kSockets] = {};
    std::uint32_t failPos[kSockets] = {};
    if (m_PageErrBitsAllowed == 0) {
        mask = (m_DataWidth == 8)
                   ? m_pNandHw->DataCompareBuff8(data, words)
                   : m_pNandHw->DataCompareBuff16(reinterpret_cast<unsigned short*>(data), words);
        mask &= 0x0F;
    } else {
        const std::uint16_t bitsMask = (m_DataWidth == 8) ? 0x00FF : 0xFFFF;
        const std::uint16_t ignored = m_BBMarkDefaultMask;
        plat::Reg16 cmp = CmpData();
        for (std::uint32_t w = 0; w < words; ++w) {
            const std::uint16_t expected = DataWord(data, w);
            cmp.set(expected);
            const std::uint16_t m = GangRead();
            if ((m & 0x0F) == 0) continue;
            for (int s = 0; s < kSockets; ++s) {
                // Counting stops once a socket is above: it is judged with its count there.
                if (!(m & (1u << s)) ||
                    static_cast<std::uint32_t>(counts[s]) > m_PageErrBitsAllowed)
                    continue;
                const std::uint16_t got = m_pDutDataReg[s].get();
                counts[s] += BitCount(static_cast<std::uint32_t>(
                    (got ^ expected) & bitsMask & static_cast<std::uint16_t>(~ignored)));
                if (static_cast<std::uint32_t>(counts[s]) > m_PageErrBitsAllowed) failPos[s] = w;
            }
        }
        mask = ProcessVerifyBitFail(block, page, 0, counts);
    }
    if (mask == 0) return 0;
    const bool stop = MisCompare(AlgorithmTypes::VERIFY, static_cast<std::uint8_t>(mask),
                                 DeviceAddrCompute(block, page), CmpData().get()) == 0;
    if (m_PageErrBitsAllowed != 0) {
        for (int s = 0; s < kSockets; ++s)
            if (mask & (1u << s))
                EvtLog(
                    "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, "
                    "page=#%d\n",
                    s, counts[s], static_cast<int>(failPos[s]), static_cast<int>(block),
                    static_cast<int>(page));
    }
    return stop ? 11 : 0;
}

// Each socket compared with its own expected page. The sockets that go above an allowance at a
// word are judged and reported together there; each socket's bit errors are charged once, with
// its count at that word, or with the page's total when it passes.
int StdNand::PageVerifySet(std::uint32_t block, std::uint32_t page, std::uint8_t* const* data,
                           std::uint32_t words) {
    CmpMask().set(m_BBMarkDefaultMask);
    plat::Reg16 modeReg = theLM_Phapi.m_ModeReg;
    const std::uint16_t bitsMask = (m_DataWidth == 8) ? 0x00FF : 0xFFFF;
    int counts[kSockets] = {};
    bool over[kSockets] = {};
    std::uint16_t expected[kSockets];
    for (std::uint32_t w = 0; w < words; ++w) {
        for (int s = 0; s < kSockets; ++s) {
            expected[s] = data[s] != nullptr ? DataWord(data[s], w) : 0;
            m_pNandHw->SktAddrReg(s).set(expected[s]);
        }
        const std::uint16_t savedMode = modeReg.get();
        modeReg.set(static_cast<std::uint16_t>(savedMode | 0x8u));
        const std::uint16_t m = GangRead();
        modeReg.set(savedMode);
        for (int s = 0; s < kSockets; ++s) m_pNandHw->SktAddrReg(s).set(0);
        if ((m & 0x0F) == 0) continue;
        int judged[kSockets] = {};
        bool any = false;
        for (int s = 0; s < kSockets; ++s) {
            if (!(m & (1u << s)) || data[s] == nullptr || over[s]) continue;
            counts[s] += BitCount(
                static_cast<std::uint32_t>((m_pDutDataReg[s].get() ^ expected[s]) & bitsMask));
            if (static_cast<std::uint32_t>(counts[s]) > m_PageErrBitsAllowed ||
                static_cast<std::uint32_t>(counts[s]) > m_pdwErrorBitsAllowLeftInBlock[s] ||
                counts[s] > m_pErrorBitsAllowLeftPerChip[s]) {
                over[s] = true;
                judged[s] = counts[s];
                any = true;
            }
        }
        if (any && ReportSetFailure(block, page, judged, w) != 0) return 11;
    }
    int passing[kSockets] = {};
    for (int s = 0; s < kSockets; ++s)
        if (!over[s]) passing[s] = counts[s];
    return ReportSetFailure(block, page, passing, words > 0 ? words - 1u : 0u);
}

// Judges the sockets with a count; the failing ones get their event lines and one report.
int StdNand::ReportSetFailure(std::uint32_t block, std::uint32_t page, const int* counts,
                              std::uint32_t word) {
    const std::uint16_t failed = ProcessVerifyBitFail(block, page, 0, counts);
    if (failed == 0) return 0;
    if (m_PageErrBitsAllowed != 0)
        for (int s = 0; s < kSockets; ++s)
            if (failed & (1u << s))
                EvtLog("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, "
                       "page =#%d\n",
                       s, counts[s], static_cast<int>(word),
                       static_cast<int>(block), static_cast<int>(page));
    return MisCompare(AlgorithmTypes::VERIFY, static_cast<std::uint8_t>(failed),
                      DeviceAddrCompute(block, page) + word, 0) == 0
               ? 11
               : 0;
}
