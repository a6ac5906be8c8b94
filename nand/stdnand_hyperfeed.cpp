// StdNand: Program and Verify on the Hyper-Feed engine, and the Hyper-Feed switch-off decided at
// Initialize.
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

namespace {

// Hyper-Feed switch-off: once refused, refused while the module is loaded.
bool bDisable_HF = false;

}  // namespace

bool StdNand::HyperFeedDisabled() {
    return bDisable_HF;
}

void StdNand::ResetHyperFeedSwitch() {
    bDisable_HF = false;
}

// The reasons that switch Hyper-Feed off for the life of the module, each with its line, then
// the warning of a path that cannot check the image's marks.
void StdNand::InitHyperFeed() {
    FlashProgAPI* api = m_flashapi_p;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        bDisable_HF = true;
        EvtLog("Disable HF as Skip Free Pages enabled.\n");
    }
    const std::uint32_t progBlocks = m_bb_mgr_p->NumBlocksProgGet();
    for (std::uint32_t b = 0; b < progBlocks; ++b) {
        if (api->BlockEnableGet(BLOCK_LIST_PROGRAM,
                                b + static_cast<std::uint32_t>(m_DieStartOffset)) &&
            QueryExpOnChipECCState(static_cast<int>(b)) != 0) {
            bDisable_HF = true;
            EvtLog("Disable HF as On-Chip ECC enabled.\n");
            break;
        }
    }
    if (DieCountFromFlags() > 1) {
        bDisable_HF = true;
        EvtLog("Disable HF as Multi-Dies not supported yet\n");
    }
    std::uint32_t v = 0;
    if (SFValue("Disable Hyper-Feed", v) && v != 0) {
        bDisable_HF = true;
        EvtLog("Disable HF as special feature disabled it\n");
    }
    if (IsSupported(AlgorithmTypes::ALG_SUPPORT_HF, nullptr)) {
        EvtLog("WARNNING: Hyper-Feed can't fully support checking BB mark within data file\n");
        EvtLog("Hyper-Feed can be disabled via speical feature [Disable Hyper-Feed]\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Pseudo image window of one page (Hyper-Feed per-socket pages)

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& ipi, int blk, int page) {
    std::uint8_t* buf = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(m_PageBytes));
    if (buf == nullptr) Throw(EXC_ASSERT, __LINE__, "assert failed: impi.beg_data_p != NULL");
    std::memset(buf, 0xDE, m_PageBytes);
    const std::uint64_t off =
        (static_cast<std::uint64_t>(blk) * m_PagesPerBlock + static_cast<std::uint64_t>(page)) *
        m_PageBytes;
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", blk, page, static_cast<unsigned>(off));
    ipi = ImagePageInfo{};
    ipi.data_begin_p = buf;
    ipi.data_end_p = buf + m_PageBytes - 1;
    ipi.image_offset = static_cast<std::uint32_t>(off);
    ipi.start_blk = static_cast<std::uint32_t>(blk);
    ipi.num_blks = 1;
    ipi.host_field0 = 0;
    ipi.host_field1 = 1;
    ipi.host_field2 = 1;
    ipi.host_field3 = 1;
    ipi.host_field4 = 0;
    ipi.image_offset_hi = static_cast<std::uint32_t>(off >> 32);
    ipi.mode = 1;
    ipi.stream_pos_hi = static_cast<std::uint32_t>(off >> 32);
    ipi.stream_pos_lo = static_cast<std::uint32_t>(off);
    return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& ipi) {
    std::uint8_t* buf = ipi.data_begin_p;
    if (buf == nullptr) return;
    int head = 0;
    int tail = 0;
    for (std::uint32_t i = 0; i < 8 && i < m_PageBytes; ++i) {
        if (buf[i] == 0xDE) ++head;
        if (buf[m_PageBytes - 1u - i] == 0xDE) ++tail;
    }
    if (head >= 8 || tail >= 8) {
        m_flashapi_p->Free(buf);
        ipi.data_begin_p = nullptr;
        ipi.data_end_p = nullptr;
        Throw(EXC_CONFIG, __LINE__, "HF not compatible with this BBM\n");
    }
    m_flashapi_p->Free(buf);
    ipi.data_begin_p = nullptr;
    ipi.data_end_p = nullptr;
}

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

// One page of a block on the current die: the scheme's page checked against the stream, its
// address to the engine, the result of the page started before collected, then the page
// started from page RAM (the image's own page) or written or compared by the processor (a
// per-socket page); the next page's bytes are asked of the stream. Gives the run's result.
int StdNand::HFPage(HFRun& run, ImagePageInfo& ipi, std::uint32_t b, std::uint32_t p,
                    const std::uint32_t* dieBlk, int result) {
    const std::uint32_t pageBytes = m_PageBytes;
    const std::uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
    if (words != m_PageWords) Throw(EXC_GENERAL, __LINE__, "HF des not support  partial page yet\n");
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_COMMON;
    std::uint8_t* data[kSockets] = {};
    m_bb_mgr_p->PageDataGet(b, p, mode, data, ipi);
    if (mode == BadBlockMgr::DATA_COMMON) {
        const std::uint64_t off =
            (static_cast<std::uint64_t>(b) * m_PagesPerBlock + p) * pageBytes - run.imageOffset;
        if (data[0] != ipi.data_begin_p + off) {
            dbgprintf("This special BBM might can't run with HF\n");
            Throw(EXC_GENERAL, __LINE__, "buf_p != data_pp[0]");
        }
    } else if (mode == BadBlockMgr::DATA_PER_DUT) {
        // The stream fills page RAM, not the host's window, so per-socket pages taken from the
        // window would carry whatever it holds. Asked again with a one-page window of a fill
        // pattern, a scheme that builds its pages itself writes over the pattern; one that left
        // it at either end hands out window bytes and cannot run here. The pages written or
        // compared are those of the first answer.
        ImagePageInfo pseudo;
        CreatePseudoImagePageInfo(pseudo, static_cast<int>(b), static_cast<int>(p));
        BadBlockMgr::DATA_MODE_E probeMode = BadBlockMgr::DATA_COMMON;
        std::uint8_t* probe[kSockets] = {};
        m_bb_mgr_p->PageDataGet(b, p, probeMode, probe, pseudo);
        DestroyPseudoImagePageInfo(pseudo);
    } else {
        Throw(EXC_GENERAL, __LINE__, nullptr);
    }
    unsigned long address[5] = {};
    GenerateDevAddr(dieBlk, p, address);
    m_pNandHw->SM_SetNandAddr(address, run.half);
    if (run.pending) {
        result = HFCollect(run, b, run.pendingPage, "Prog/Verify fail @ blk %d, page %d\n");
        run.pending = false;
    }
    m_pNandHw->SD_MassStorageWaitDone();
    if (mode == BadBlockMgr::DATA_COMMON) {
        m_pNandHw->HF_StartOp(run.op, words - run.spare, run.read, true, run.firstPass, run.half);
        run.pending = true;
        run.pendingPage = p;
    } else {
        m_pNandHw->SM_ResetSwitchMask();
        int r = 0;
        if (run.op == AlgorithmTypes::PROGRAM) {
            // A page that cannot be set up ends the operation with its own code.
            if (BlkAddSet(0x80, false, b, dieBlk, p, m_pDevParms->prog_timeout, false) != 0) {
                r = run.failCode;
            } else {
                PageProgramSet(data, words);
                CommandCycle(0x10);
                plat::spin(10);
                if (BusyWait(static_cast<int>(m_pDevParms->prog_timeout), AlgorithmTypes::PROGRAM,
                             DeviceAddrCompute(b, p), true) != 0)
                    r = run.failCode;
            }
        } else {
            r = ReadPageCommand(b, dieBlk, p, false, true) != 0 ? run.failCode : 0;
            if (r == 0) r = PageVerifySet(b, p, data, words - run.spare);
        }
        if (r != 0 && result == 0) result = r;
        m_pNandHw->SM_SetSwitchMask(2, 0);
    }
    if (p + 1u != m_PagesPerBlock) {
        run.required += static_cast<int>(pageBytes);
        HFTopUp(run);
    }
    run.read += pageBytes;
    run.half = !run.half;
    return result;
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

    run.imageOffset = (static_cast<std::uint64_t>(ipi.image_offset_hi) << 32) | ipi.image_offset;
    const std::uint64_t field =
        (static_cast<std::uint64_t>(ipi.stream_pos_hi) << 32) | ipi.stream_pos_lo;
    const std::uint64_t streamPos = (field == ~0ull) ? run.imageOffset : field;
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
        run.spare = 0;
        if (op == AlgorithmTypes::VERIFY) {
            GangRead();
            m_PageErrBitsAllowed = PageAllowance(b);
            const std::uint32_t budget = static_cast<std::uint32_t>(
                m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(b)));
            for (int s = 0; s < kSockets; ++s) m_pdwErrorBitsAllowLeftInBlock[s] = budget;
            if (m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(b)) != 0)
                run.spare = m_SpareWords;
        }
        std::uint32_t phys[kSockets];
        std::uint32_t dieBlk[kSockets];
        std::uint32_t dieOfSkt[kSockets];
        BlockNumTranslate(b, phys, dieBlk, dieOfSkt);
        m_ChipECCMask = QueryExpOnChipECCState(static_cast<int>(b));
        result = ForEachDie(dieOfSkt, [&] {
            GangRead();
            m_pNandHw->SM_SetSwitchMask(2, 0);
            CmpMask().set(m_BBMarkDefaultMask);
            run.required += static_cast<int>(pageBytes);
            HFTopUp(run);
            run.pending = false;
            int r = 0;
            std::uint32_t p = 0;
            for (; p < m_PagesPerBlock && r == 0; ++p) r = HFPage(run, ipi, b, p, dieBlk, r);
            if (run.pending && r == 0)
                r = HFCollect(run, b, run.pendingPage, "Final Prog/Verify fail @ blk %d, page %d\n");
            else if (run.pending)
                m_pNandHw->SM_VerData_GetResult();
            if (p < m_PagesPerBlock) {
                leftEarly = true;
                leftAtPage = p;
            } else {
                HFCheckLevels(run);
            }
            m_pNandHw->SM_ResetSwitchMask();
            return r;
        });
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

