#include "bbm/remap/BBMgr_MTK_Android_NAND_6516.h"

#include <cstdio>
#include <cstring>

#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(238, "MTK Android Nand Writer 6516", "..\\BBMgr_MTK_Android_NAND_6516",
                    &BBMgr_MTK6516::Construct)

const char BBMgr_MTK6516::MARK[41] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

namespace {

const char* const kMarkPosName = "BB: mark position";
const char* const kNoMemory = "No memory for the bad block list pages";

}  // namespace

BBMgr_MTK6516::BBMgr_MTK6516(const BB_SCHEME_PARAMS& p) : BBMgr_Skip(p) {}

BadBlockMgr* BBMgr_MTK6516::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_MTK6516>(params);
}

BBMgr_MTK6516::~BBMgr_MTK6516() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) FreeHostBuffer(m_pBBList[s]);
    FreeHostBuffer(m_mark_page);
    FreeHostBuffer(m_blank_page);
    dbgprintf("BBMgr_MTK6516: dtor\n");
}

void BBMgr_MTK6516::Initialize() {
    BadBlockMgr::Initialize();
    unsigned long v = 0;
    m_markPos = 0;
    if (m_prog_api_p->SFValueGet(kMarkPosName, &v)) m_markPos = v == 0x0FFFFFFFu ? 24u : static_cast<std::uint32_t>(v);
    // The mark byte is written into the re-mark pages: it must lie in the page.
    if (std::uint64_t{m_mainarea_sz_bytes} + 2u * std::uint64_t{m_markPos} >= m_page_sz_bytes)
        BB_THROW(EXC_GENERAL, "BB: mark position lies outside the page.");
    if (4u * std::uint64_t{m_blk_bad_max} > m_page_sz_bytes)
        BB_THROW(EXC_GENERAL, "Bad block list exceeds the list page.");
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (m_pBBList[s] == nullptr) {
            HostBuffer(m_pBBList[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kNoMemory);
            std::memset(m_pBBList[s], 0, m_page_sz_bytes);
        }
    HostBuffer(m_mark_page, m_page_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kNoMemory);
    HostBuffer(m_blank_page, m_page_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE, kNoMemory);
    std::memset(m_blank_page, 0xFF, m_page_sz_bytes);
    std::memset(m_mark_page, 0xFF, m_page_sz_bytes);
    std::memcpy(m_mark_page, MARK, sizeof MARK);
    m_mark_page[m_mainarea_sz_bytes + 2u * m_markPos] = 0;
    if (m_dev_word_size == 2) SwapBuff(m_mark_page, sizeof MARK);

    m_lastBlk = NumBlocksProgGet() - 1u;
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_lastBlk, true);
    m_prog_api_p->BlockEnableUpdate();
    dbgprintf("BBMgr_MTK6516::Initialize\n");
}

std::uint32_t BBMgr_MTK6516::NumBlocksProgGet() { return SkipBlockCount(*this) + 1u; }

std::uint32_t BBMgr_MTK6516::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_MTK6516::NeedBBMStyleErase() { return true; }

void BBMgr_MTK6516::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    BlockNumTranslate(blk, phys, 0);
}

void BBMgr_MTK6516::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t start) {
    if (blk == m_lastBlk) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dev_blocks - 1u;
        return;
    }
    SkipTranslate(blk, phys, start);
    if (AnyPastDevice(*this, phys)) Throw(EXC_ADDR_RANGE, 365, HOST_FILE, nullptr);
}

void BBMgr_MTK6516::SwapBuff(std::uint8_t* buf, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; i += 2) {
        const std::uint8_t a = buf[i];
        buf[i] = buf[i + 1u];
        buf[i + 1u] = a;
    }
}

bool BBMgr_MTK6516::BadBlocksReadNotify() {
    m_bSetBBTable = 0;
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    dbgprintf("MARK = %s\n", MARK);
    // A socket whose last image block lands on the re-mark block would lose that block.
    if (m_lastBlk > 0) {
        std::uint32_t phys[4];
        SkipTranslate(m_lastBlk - 1u, phys, 0);
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (phys[s] + 1u < m_dev_blocks) continue;
            char msg[80];
            std::snprintf(msg, sizeof msg, "Image blocks reach the re-mark block on DUT%d",
                          static_cast<int>(SocketNumChange(s + 1u)));
            m_prog_api_p->EvtLogPost(msg);
            if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1))
                stop = true;
        }
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* list = m_pBBList[s];
        std::memset(list, 0, m_page_sz_bytes);
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s] && 4u * (i + 1u) <= m_page_sz_bytes; ++i)
            PutBE32(list + 4u * i, m_bad_blk_list[s][i].block);
    }
    m_bSetBBTable = 1;
    dbgprintf("m_bSetBBTable = %d\n", static_cast<int>(m_bSetBBTable));
    return stop;
}

void BBMgr_MTK6516::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                std::uint8_t* data[4], ImagePageInfo& ipi) {
    // A short image ends before the re-mark block, which holds no image data of its own.
    if (blk != m_lastBlk || blk < m_img_blocks) BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk != m_lastBlk) return;
    if (!PageInBlock(page)) BB_THROW(EXC_ADDR_RANGE, nullptr);
    const std::uint32_t p = m_pages_per_blk;
    std::uint8_t* one = m_blank_page;
    if (page == 0 || page == 1 || page + 4u == p || page + 2u == p) {
        one = m_mark_page;
    } else if (page + 1u == p) {
        if (m_bSetBBTable == 0) {
            if (blk < m_img_blocks) return;  // the image page, unchanged
        } else {
            mode = DATA_PER_DUT;
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBBList[s];
            return;
        }
    }
    mode = DATA_COMMON;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = one;
}
