#include "bbm/remap/BBMgr_MTK_WSP.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Hamming.h"
#include "bbm/frames/BBMgr_XSR.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char* const kFile = "..\\BBMgr_MTK_WSP";
const char* const kBbtSizeName = "Bad Block Table Size";
const char* const kBitMaskSizeName = "Bit Mask Table Size";
constexpr std::uint32_t kLargeMain = 2048;   // main bytes the large-page code covers
constexpr std::uint32_t kLargeSpare = 64;    // spare bytes its eight fields reach
constexpr std::uint32_t kBitMaskPage = 3;
constexpr std::uint32_t kFirstTablePage = 4;

}  // namespace

BBM_REGISTER_SCHEME(148, "WSP NAND Training", "..\\BBMgr_MTK_WSP", &BBMgr_MTK_WSP::Construct)

BBMgr_MTK_WSP::BBMgr_MTK_WSP(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {
    dbgprintf("BBMgr_MTK_WSP::ctor\n");
}

BadBlockMgr* BBMgr_MTK_WSP::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_MTK_WSP>(params);
}

BBMgr_MTK_WSP::~BBMgr_MTK_WSP() {
    dbgprintf("BBMgr_MTK_WSP: dtor\n");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_bbt_buf[s];
        delete[] m_bitmask_buf[s];
        delete[] m_work_buf[s];
        m_bbt_buf[s] = m_bitmask_buf[s] = m_work_buf[s] = nullptr;
    }
}

void BBMgr_MTK_WSP::Initialize() {
    SFValueGetPrivate(kBbtSizeName, &m_usBBTSize, 203, kFile);
    SFValueGetPrivate(kBitMaskSizeName, &m_usBitMaskSize, 204, kFile);
    dbgprintf("m_usBBTSize = %u\n", static_cast<unsigned>(m_usBBTSize));
    dbgprintf("m_usBitMaskSize = %u\n", static_cast<unsigned>(m_usBitMaskSize));

    // The areas are checked before anything is sized from them: a table size near the device
    // size would otherwise wrap the RBA start and the list size.
    const std::uint64_t rba = std::uint64_t{m_usBBTSize} + 2u;
    if (m_img_blocks > m_dev_blocks) Throw(EXC_GENERAL, 244, kFile, "Image blks exceed device blks");
    if (m_usUBAStartNo >= m_dev_blocks) Throw(EXC_GENERAL, 247, kFile, "UBA area exceeds device size.");
    if (rba > m_dev_blocks) Throw(EXC_GENERAL, 250, kFile, "RBA area exceeds device size.");
    m_usRBABlkAmount = static_cast<std::uint32_t>(rba);
    m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
    if (m_usRBAStartNo <= m_usUBAStartNo)
        Throw(EXC_GENERAL, 261, kFile, "UBA start block is in RBA area.");
    // The table blocks are the image's last two blocks: a shorter image would wrap the count.
    if (m_img_blocks < m_usRBABlkAmount)
        Throw(EXC_GENERAL, __LINE__, kFile, "Image blks do not reach the RBA area.");
    // Pages above 512 words carry the code of 2048 main bytes in 64 spare bytes.
    if (m_page_size > 512 && (m_mainarea_sz_bytes < kLargeMain || m_spare_sz_bytes < kLargeSpare))
        Throw(EXC_GENERAL, __LINE__, kFile, "Page too small for the table page ECC.");
    // The mask is written over page 3's main area.
    if (m_usBitMaskSize > m_mainarea_sz_bytes)
        Throw(EXC_GENERAL, __LINE__, kFile, "Bit Mask Table Size exceeds the page.");

    m_blk_bad_max = m_usBBTSize;
    BadBlockMgr::Initialize();

    m_page_buf_bytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_bbt_buf[s] == nullptr) m_bbt_buf[s] = new std::uint8_t[m_usBBTSize + 1u];
        if (m_bitmask_buf[s] == nullptr) m_bitmask_buf[s] = new std::uint8_t[m_usBitMaskSize + 1u];
        if (m_work_buf[s] == nullptr) m_work_buf[s] = new std::uint8_t[m_page_buf_bytes];
        std::memset(m_bbt_buf[s], 0xFF, m_usBBTSize);
        std::memset(m_bitmask_buf[s], 0xFF, m_usBitMaskSize);
        std::memset(m_work_buf[s], 0xFF, m_page_buf_bytes);
    }
    m_usUBABlkAmount = m_img_blocks - m_usRBABlkAmount;

    // The replacement area is never programmed; the two table blocks are.
    for (std::uint32_t b = m_usRBAStartNo; b < m_dev_blocks - 2u; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    for (std::uint32_t b = m_dev_blocks - 2u; b < m_dev_blocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
    m_prog_api_p->BlockEnableUpdate();
}

std::uint32_t BBMgr_MTK_WSP::NumBlocksProgGet() { return m_dev_blocks; }

std::uint32_t BBMgr_MTK_WSP::NumBlocksReadGet() { return m_dev_blocks; }

std::uint32_t BBMgr_MTK_WSP::NumWordsProgPerPageGet(std::uint32_t blk, std::uint32_t) {
    return m_page_size + (m_prog_spare != 0 || blk >= m_usUBABlkAmount ? m_spare_sz_words : 0u);
}

std::uint32_t BBMgr_MTK_WSP::NumWordsReadPerPageGet(std::uint32_t, std::uint32_t) {
    return m_page_size + (m_prog_spare == 1 ? m_spare_sz_words : 0u);
}

void BBMgr_MTK_WSP::NewImageDataNotify() {}

bool BBMgr_MTK_WSP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return CalculateReplacementBlks();
}

bool BBMgr_MTK_WSP::CalculateReplacementBlks() {
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t n = m_bad_blk_listed[s];
        if (n > m_blk_bad_max) {
            if (reserve::ReportSocket(*this, s,
                                      "Reserved block array too small, need:%u blocks on DUT%u \n"))
                stop = true;
            continue;
        }
        std::uint8_t* mask = m_bitmask_buf[s];
        std::memset(mask, 0xFF, m_usBitMaskSize);
        m_table_blk[s][0] = reserve::NextUnlisted(*this, s, m_dev_blocks - 1u, -1);
        m_table_blk[s][1] = reserve::NextUnlisted(*this, s, m_table_blk[s][0] - 1u, -1);

        // Entries that the two tables cannot hold overflow them instead of running past.
        bool fits = true;
        std::uint32_t entries = 0;
        std::uint32_t u = m_usRBAStartNo;
        for (std::uint32_t i = 0; i < n; ++i) {
            BAD_BLK_ENTRY& e = m_bad_blk_list[s][i];
            if (e.block >= m_usRBAStartNo) {
                e.aux = e.block;
                continue;
            }
            u = reserve::NextUnlisted(*this, s, u, +1);
            if (e.block / 8u < m_usBitMaskSize)
                mask[e.block / 8u] = static_cast<std::uint8_t>(mask[e.block / 8u] & ~(1u << (e.block % 8u)));
            else
                fits = false;
            e.aux = u++;
            ++entries;
        }
        m_next_replacement[s] = u;
        if (std::uint64_t{entries} * 2u > m_usBBTSize) fits = false;
        if (u - 1u >= m_table_blk[s][1] || !fits) {
            if (reserve::ReportSocket(*this, s, "Bad block Table overflow : %u bad blocks on DUT%u \n"))
                stop = true;
            continue;
        }
        std::uint8_t* bbt = m_bbt_buf[s];
        std::memset(bbt, 0xFF, m_usBBTSize);
        std::uint32_t at = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b >= m_usRBAStartNo) continue;
            PutLE16(bbt + at, static_cast<std::uint16_t>(b));
            at += 2;
        }
    }
    return stop;
}

void BBMgr_MTK_WSP::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= NumBlocksProgGet()) Throw(EXC_ADDR_RANGE, 920, kFile, nullptr);
    if (blk >= m_dev_blocks - 2u) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            phys[s] = m_table_blk[s][blk == m_dev_blocks - 1u ? 0 : 1];
        return;
    }
    // The replacement area (never programmed) and the image blocks: their own number, or a
    // listed image block's replacement.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = blk;
        if (blk >= m_usUBABlkAmount) continue;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
            if (m_bad_blk_list[s][i].block == blk) {
                phys[s] = m_bad_blk_list[s][i].aux;
                break;
            }
    }
}

void BBMgr_MTK_WSP::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk > NumBlocksProgGet() || !PageInBlockBound(page))
        Throw(EXC_ADDR_RANGE, 758, kFile, nullptr);
    if (blk < m_usUBABlkAmount) return BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk < m_dev_blocks - 2u) {
        // Not in the program list; should it be asked for, no socket gets data.
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        return;
    }
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    const std::uint32_t h = HalfPage();
    const std::uint32_t slices = h != 0 ? (m_usBBTSize + h - 1u) / h : 0u;
    const bool table_page = page >= kFirstTablePage && page - kFirstTablePage < slices;
    if (page != 0 && page != kBitMaskPage && !table_page) return;
    if (page == kBitMaskPage)
        dbgprintf("Make BitMaskTable : blk = %u, page = %u\n", static_cast<unsigned>(blk),
                  static_cast<unsigned>(page));
    if (table_page)
        dbgprintf("Make BadBlkTable : blk = %u, page = %u\n", static_cast<unsigned>(blk),
                  static_cast<unsigned>(page));
    const std::uint8_t* image = data[0];
    const bool wide = m_dev_word_size == 2;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* work = m_work_buf[s];
        std::memset(work, 0xFF, m_page_buf_bytes);
        std::memcpy(work, image, m_page_sz_bytes);
        // 16-bit devices: the fields go into the exchanged page, which is exchanged back.
        if (wide) BBMgr_SwapEndian(work, m_page_buf_bytes, nullptr, 16);
        if (page == 0) {
            PutLE16(work + 12, static_cast<std::uint16_t>(m_next_replacement[s]));
        } else if (page == kBitMaskPage) {
            std::memcpy(work, m_bitmask_buf[s], m_usBitMaskSize);
        } else {
            const std::uint32_t j = page - kFirstTablePage;
            const std::uint32_t len = m_usBBTSize - j * h < h ? m_usBBTSize - j * h : h;
            std::memcpy(work, m_bbt_buf[s] + j * h, len);
        }
        if (m_page_size > 512) codes::UpdateECCLargeBlk(work, work + m_mainarea_sz_bytes);
        if (wide) BBMgr_SwapEndian(work, m_page_buf_bytes, nullptr, 16);
        data[s] = work;
    }
    mode = DATA_PER_DUT;
}
