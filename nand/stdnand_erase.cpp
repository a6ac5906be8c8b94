// StdNand: erase, and what the first Program after power-up writes besides the image: new
// bad-block marks, zero-filled or fully marked bad blocks, and the scheme's pre-programmed
// blocks.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/stdnand.h"
#include "platform/ose/ose.h"


// ---------------------------------------------------------------------------------------------
// Erase

int StdNand::Erase() {
    SwitchToDie(0, nullptr);
    if ((m_pDevParms->layout_flags & 1u) == 0 && !m_bb_mgr_p->NeedBBMStyleErase())
        return EraseFullDevice();
    return EraseUsingBBM();
}

// The host's erase list, asked with the die start offset.
bool StdNand::EraseListed(std::uint32_t block) {
    return m_flashapi_p->BlockEnableGet(BLOCK_LIST_ERASE,
                                        block + static_cast<std::uint32_t>(m_DieStartOffset));
}

// With ctrl_flags bit 3 the dies are not reset after each block; one device reset ends the erase.
int StdNand::EraseClosingReset(int result) {
    if ((m_pDevParms->ctrl_flags & (1u << 3)) && ResetDevice() != 0) return 10;
    return result;
}

int StdNand::EraseFullDevice() {
    dbgprintf("StdNand::EraseFullDevice()\n");
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t progBlocks = m_bb_mgr_p->NumBlocksProgGet();
    CeSet(PIN_HIGH);
    int result = 0;
    const std::uint32_t dies = DieCountFromFlags();
    for (std::uint32_t d = 0; d < dies && result == 0; ++d) {
        SwitchToDie(d, nullptr);
        for (std::uint32_t b = m_pDieInfo[d].first_block;
             b <= m_pDieInfo[d].last_block && b < m_DevBlocks && result == 0; ++b) {
            if (b < progBlocks && !EraseListed(b)) continue;
            if (api->SysEvtChk() != 0) return 1;
            bool takenOut[kSockets] = {};
            if (m_BBHandlingType != 0) {
                for (int n = 0; n < kSockets; ++n) {
                    const std::uint16_t socket = static_cast<std::uint16_t>(4 - n);
                    if (IsBlockBad(b, static_cast<std::uint32_t>(n)) && api->SktInUseGet(socket)) {
                        api->SktStateSet(SKT_DISABLE, socket);
                        takenOut[n] = true;
                    }
                }
            }
            std::uint32_t dieBlk[kSockets];
            BlockNumTranslate(b, nullptr, dieBlk, nullptr);
            std::uint32_t phys[kSockets] = {b, b, b, b};
            // The sockets taken out are outside the active set, so no status poll or report of
            // this block names them and a go-on answer already leaves the result 0: every 10
            // here is a stop answer or a failed reset, which ends the erase.
            if (EraseBlock(b, dieBlk, phys) != 0) result = 10;
            for (int n = 0; n < kSockets; ++n)
                if (takenOut[n]) api->SktStateSet(SKT_ENABLE, static_cast<std::uint16_t>(4 - n));
        }
    }
    result = EraseClosingReset(result);
    SwitchToDie(0, nullptr);
    return result;
}

int StdNand::EraseUsingBBM() {
    dbgprintf("StdNand::EraseUsingBBM()\n");
    const std::uint32_t progBlocks = m_bb_mgr_p->NumBlocksProgGet();
    CeSet(PIN_LOW);
    static constexpr BlockLoop kLoop{10, BlockLoop::kEraseList | BlockLoop::kDieStartOffset};
    ImagePageInfo none = {};
    const int result = RunBlocks<kLoop>(none, 0, progBlocks, 0, [&](std::uint32_t l, BlockAt& at) {
        return EraseBlock(l, at.dieBlk, at.phys);
    });
    // A stop request ends the erase without the closing reset.
    if (result == 1) return result;
    return EraseClosingReset(result);
}

int StdNand::EraseBlock(std::uint32_t logBlk, std::uint32_t* dieBlk, std::uint32_t*) {
    CePulse();
    if (BlkAddSet(0x60, false, logBlk, dieBlk, 0, m_read_timeout, true) != 0) return 10;
    CommandCycle(0xD0);
    plat::spin(10);
    CommandCycle(0x70);
    const std::uint16_t expected = static_cast<std::uint16_t>(m_ReadyBit | 0x80);
    CmpData().set(expected);
    CmpMask().set(static_cast<std::uint16_t>(~(m_ReadyBit | 0x81)));
    std::uint16_t m = GangRead();
    if (m != 0 && m_pDevParms->erase_timeout > 1) {
        plat::spin(100);
        m = plat::pollUntil<std::uint16_t>(Gang().addr(), 0xFFFF, 0,
                                           m_pDevParms->erase_timeout - 1u, 100);
    }
    if (m != 0) {
        dbgprintf(
            "StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, "
            "DUT2=#%d, DUT3=#%d, DUT4=#%d\n",
            static_cast<int>(logBlk), static_cast<int>(dieBlk[0]), static_cast<int>(dieBlk[1]),
            static_cast<int>(dieBlk[2]), static_cast<int>(dieBlk[3]));
        if (MisCompare(AlgorithmTypes::ERASE, static_cast<std::uint8_t>(m), logBlk << 12,
                       expected) == 0)
            return 10;
    }
    if ((m_pDevParms->ctrl_flags & (1u << 3)) == 0 && ResetDie() != 0) return 10;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Bad-block marking

void StdNand::WriteNewBadBlocks() {
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    if (ResetDevice() != 0) Throw(EXC_GENERAL, __LINE__, "Unknown error calling ResetDie");
    const std::uint8_t active = ActiveMask();
    const int pages = (m_MarkBadNumPages < 0) ? 0
                      : (static_cast<std::uint32_t>(m_MarkBadNumPages) > m_PagesPerBlock)
                          ? static_cast<int>(m_PagesPerBlock)
                          : m_MarkBadNumPages;
    for (int n = 0; n < kSockets; ++n) {
        if (!(active & (1u << n)) || m_pMarkBadList[n] == nullptr) continue;
        for (int i = 0; i < m_pMarkBadCount[n]; ++i) {
            const std::uint32_t b = m_pMarkBadList[n][i];
            if (b >= m_DevBlocks) continue;
            if (m_pBBTableAtPowerUp != nullptr && (m_pBBTableAtPowerUp[b] & (1u << n))) continue;
            dbgprintf("DUT%d-%d, ", n, static_cast<int>(b));
            std::uint32_t dieBlk[kSockets];
            std::uint32_t dieOfSkt[kSockets];
            BlockNumTranslate(b, nullptr, dieBlk, dieOfSkt);
            ForEachDie(dieOfSkt, [&] {
                for (int p = 0; p < pages; ++p) {
                    bool wasOn[kSockets];
                    CeSet(PIN_HIGH);
                    DisableAllDutsExcept(n, wasOn);
                    CeSet(PIN_LOW);
                    if (BlkAddSet(0x80, false, b, dieBlk, static_cast<std::uint32_t>(p),
                                  m_pDevParms->prog_timeout, false) == 0) {
                        PageProgramGang(m_pMarkBadPage, m_PageWords);
                        CommandCycle(0x10);
                        plat::spin(10);
                        BusyWait(static_cast<int>(m_pDevParms->prog_timeout),
                                 AlgorithmTypes::PROGRAM, DeviceAddrCompute(b, p), true);
                        m_bMarksWritten = true;
                    }
                    CeSet(PIN_HIGH);
                    EnableDutsExcept(n, wasOn);
                    CeSet(PIN_LOW);
                }
                return 0;
            });
        }
    }
    dbgprintf("\n");
    if (ResetDevice() != 0) Throw(EXC_GENERAL, __LINE__, "Unknown error calling ResetDie");
}

void StdNand::FillBadBlock() {
    std::uint8_t* zeros = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(m_PageBytes));
    if (zeros == nullptr) Throw(EXC_GENERAL, __LINE__, "No Enough Memory!");
    std::memset(zeros, 0, m_PageBytes);
    const bool eraseFirst = m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1;
    const std::uint32_t dies = DieCountFromFlags();
    for (std::uint32_t d = 0; d < dies; ++d) {
        SwitchToDie(d, nullptr);
        for (std::uint32_t b = m_pDieInfo[d].first_block;
             b <= m_pDieInfo[d].last_block && b < m_DevBlocks; ++b) {
            if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
            std::uint32_t dieBlk[kSockets];
            BlockNumTranslate(b, nullptr, dieBlk, nullptr);
            if (eraseFirst) {
                BlkAddSet(0x60, false, b, dieBlk, 0, m_read_timeout, true);
                CommandCycle(0xD0);
                plat::spin(100);
            }
            for (int n = 0; n < kSockets; ++n) {
                if (!IsBlockBad(b, static_cast<std::uint32_t>(n))) continue;
                for (int page = 0; page < 2; ++page) {
                    PageProgramDut(n, b, dieBlk, page, zeros, m_PageWords);
                    CePulse();
                }
            }
        }
    }
    m_flashapi_p->Free(zeros);
}

void StdNand::MarkBadBlock() {
    if (m_MainWords != 2048)
        Throw(EXC_CONFIG, __LINE__, "MarkBadBlock() can only run with large page device!");
    std::uint8_t* image = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(m_PageBytes));
    if (image == nullptr) Throw(EXC_GENERAL, __LINE__, "No Enough Memory!");
    std::memset(image, 0xFF, m_PageBytes);
    // Byte 5 of each 16-byte section of the spare area, inside the spare area on either width.
    const std::uint32_t spareStart = m_MainWords * (m_DataWidth / 8u);
    for (std::uint32_t off = spareStart + 5; off < m_PageBytes && off <= spareStart + 53; off += 16)
        image[off] = 0x00;
    const std::uint32_t dies = DieCountFromFlags();
    for (std::uint32_t d = 0; d < dies; ++d) {
        SwitchToDie(d, nullptr);
        for (std::uint32_t b = m_pDieInfo[d].first_block;
             b <= m_pDieInfo[d].last_block && b < m_DevBlocks; ++b) {
            if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
            std::uint32_t dieBlk[kSockets];
            BlockNumTranslate(b, nullptr, dieBlk, nullptr);
            for (int n = 0; n < kSockets; ++n) {
                if (!IsBlockBad(b, static_cast<std::uint32_t>(n))) continue;
                for (std::uint32_t p = 0; p < m_PagesPerBlock; ++p)
                    PageProgramDut(n, b, dieBlk, static_cast<int>(p), image, m_PageWords);
                CeSet(PIN_LOW);
            }
        }
    }
    m_flashapi_p->Free(image);
    ResetDevice();
    CeSet(PIN_LOW);
}

void StdNand::SetBadBlockMarks() {
    static const std::uint32_t badblocks[10] = {};
    const std::uint32_t num_bad_blocks = 0;
    if (num_bad_blocks > sizeof(badblocks) / sizeof(badblocks[0]))
        Throw(EXC_ASSERT, __LINE__,
              "assert failed: num_bad_blocks <= sizeof(badblocks)/sizeof(badblocks[0])");
    m_bb_mgr_p->NewDevicesNotify();
    BadBlockMemUpdate(m_PrimaryBadBlockInfo_p);
    for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
        if (m_PrimaryBadBlockInfo_p[b] != 0 &&
            m_bb_mgr_p->ReportBadBlock(m_PrimaryBadBlockInfo_p[b], b) != 0)
            Throw(EXC_GENERAL, __LINE__, "Unknown error calling ReportBadBlock");
    }
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify())
        Throw(EXC_GENERAL, __LINE__, "unexpected number or position of bad blocks see eventlog");
    Erase();
    CeSet(PIN_LOW);
    if (ResetDevice() != 0) Throw(EXC_GENERAL, __LINE__, "Unknown error calling ResetDie");
}

// ---------------------------------------------------------------------------------------------
// Pre-programmed blocks of the scheme

// Image position (bus words) and size of sector k.
std::uint64_t StdNand::SectorStart(std::uint32_t k, std::uint32_t& size) {
    size = 0;
    if (m_pDevSectors != nullptr) {
        // A device with an OTP area lists every sector index it uses. Otherwise the record
        // holds only the first and the last sector, so the array's sectors follow from the
        // geometry and indexes beyond the array are not described.
        if (m_pOtpInfo != nullptr) {
            const DEVSECTORS& e = m_pDevSectors[k];
            size = e.last - e.first + 1u;
            return e.first;
        }
        if (k >= m_DevBlocks) return 0;
        size = m_PagesPerBlock * m_PageWords;
        return static_cast<std::uint64_t>(m_pDevSectors[0].first) +
               static_cast<std::uint64_t>(k) * size;
    }
    const DEVSECTORGROUPS* g = GetDevSectorGroups();
    if (g == nullptr) return 0;
    std::uint32_t before = 0;
    for (int i = 0; g[i].num_sectors != 0 && g[i].sector_size != 0; ++i) {
        if (k < before + g[i].num_sectors) {
            size = g[i].sector_size;
            const std::uint64_t start =
                (static_cast<std::uint64_t>(g[i].start_hi) << 32) | g[i].start_lo;
            return start + static_cast<std::uint64_t>(k - before) * g[i].sector_size;
        }
        before += g[i].num_sectors;
    }
    return 0;
}

int StdNand::PreProgVeriBlocks() {
    const int count = static_cast<int>(m_bb_mgr_p->GetNumBlocksPreProg());
    if (count < 1) return 0;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");
    SwitchToDie(0, nullptr);
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t blockBytes = m_PageBytes * m_PagesPerBlock;
    const char* sizeText = api->SysParamStrGet(18);
    const std::uint64_t imageSize = sizeText ? std::strtoull(sizeText, nullptr, 10) : 0;

    ImagePageInfo ipi = {};
    ipi.data_begin_p = static_cast<std::uint8_t*>(api->Malloc(blockBytes));
    if (ipi.data_begin_p == nullptr) Throw(EXC_GENERAL, __LINE__, "No Enough Memory!");
    ipi.data_end_p = ipi.data_begin_p + blockBytes - 1;
    ipi.num_blks = 1;
    ipi.stream_pos_hi = 0xFFFFFFFFu;
    ipi.stream_pos_lo = 0xFFFFFFFFu;

    int result = 0;
    for (int k = 0; k < static_cast<int>(m_bb_mgr_p->GetNumBlocksPreProg()) && result == 0; ++k) {
        std::uint32_t phys[kSockets] = {};
        const std::uint32_t blk = m_bb_mgr_p->GetPreProgBlock(static_cast<std::uint32_t>(k), phys);
        EvtLog("PreProgVeriBlocks() LogicBlock %d, ImageSize 0x%X", static_cast<int>(blk),
               static_cast<unsigned>(imageSize));
        std::uint32_t size = 0;
        const std::uint64_t pos = SectorStart(blk, size);
        if (pos + size > imageSize) {
            std::memset(ipi.data_begin_p, 0xFF, blockBytes);
        } else if (api->BlockEnableGet(BLOCK_LIST_PROGRAM, blk)) {
            std::uint32_t offset;
            if (m_DataWidth % 8u != 0) {
                dbgprintf(
                    "STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe "
                    "cause problem\n");
                offset = static_cast<std::uint32_t>(pos / 8u * m_DataWidth);
            } else {
                offset = static_cast<std::uint32_t>(pos * (m_DataWidth / 8u));
            }
            std::uint8_t* dest = ipi.data_begin_p;
            if (api->ImageBufGet(offset, &dest, blockBytes) < blockBytes) {
                api->Free(ipi.data_begin_p);
                Throw(EXC_CONFIG, __LINE__, "ImageBufGet Failed");
            }
            if (dest != ipi.data_begin_p) std::memmove(ipi.data_begin_p, dest, blockBytes);
            api->BlockEnableSet(BLOCK_LIST_PROGRAM, blk, false);
            if (m_pPreProgFlags != nullptr && static_cast<std::uint32_t>(k) < m_PreProgFlagCount)
                m_pPreProgFlags[k] = 1;
        } else {
            continue;
        }
        if (api->SysEvtChk() != 0) {
            result = 1;
            break;
        }
        ipi.start_blk = blk;
        const std::uint64_t imageOffset = static_cast<std::uint64_t>(blk) * blockBytes;
        ipi.image_offset = static_cast<std::uint32_t>(imageOffset);
        ipi.image_offset_hi = static_cast<std::uint32_t>(imageOffset >> 32);
        std::uint32_t dieBlk[kSockets];
        std::uint32_t dieOfSkt[kSockets];
        // The scheme named the physical blocks; a block number outside its range keeps them.
        const std::uint32_t outside = 0xFFFFFFFFu;
        BlockNumTranslate(outside, phys, dieBlk, dieOfSkt);
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(blk)));
        result = ForEachDie(dieOfSkt, [&] {
            if (ProgramBlock_Std(ipi, blk, dieBlk) != 0) return 6;
            return VerifyBlock_Std(ipi, blk, dieBlk) != 0 ? 11 : 0;
        });
    }
    api->Free(ipi.data_begin_p);
    if (result == 0) {
        result = ProgStatusCheck();
        if (result == 0) {
            SwitchToDie(0, nullptr);
            if (ResetDevice() != 0) result = 6;
            CeSet(PIN_LOW);
        }
    }
    return result;
}

void StdNand::PreProgVeriBlocksFlagRestore() {
    const std::uint32_t count = m_bb_mgr_p->GetNumBlocksPreProg();
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t scratch[kSockets] = {};
        const std::uint32_t blk = m_bb_mgr_p->GetPreProgBlock(k, scratch);
        if (blk < m_ImgBlocks && m_pPreProgFlags != nullptr && k < m_PreProgFlagCount &&
            m_pPreProgFlags[k]) {
            m_flashapi_p->BlockEnableSet(BLOCK_LIST_PROGRAM, blk, true);
            m_pPreProgFlags[k] = 0;
        }
    }
}
