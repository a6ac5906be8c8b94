#include "bbm/frames/BBMgr_ModeTable.h"

#include <cstdio>
#include <cstring>

#include "ImagePageInfo.h"
#include "framework/LM_Throw.h"

BBMgr_ModeTable::~BBMgr_ModeTable() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_table_page[s];
        m_table_page[s] = nullptr;
    }
}

void BBMgr_ModeTable::Initialize() {
    BadBlockMgr::Initialize();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (m_table_page[s] == nullptr) m_table_page[s] = new std::uint8_t[m_page_sz_bytes];
    unsigned long value = 0;
    if (m_prog_api_p->SFValueGet(TableLayout().offset_name, &value))
        m_dev_blocks_offset = static_cast<std::uint32_t>(value);
}

void BBMgr_ModeTable::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (IsTableBlock(blk))
        BlockNumTranslate(0, phys, 0);
    else
        BlockNumTranslate(blk + m_dev_blocks_offset + 1u, phys, 0);
}

std::uint32_t BBMgr_ModeTable::NumBlocksReadGet() { return ImageBlocksPlaced(); }

void BBMgr_ModeTable::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk > NumBlocksProgGet() || !PageInBlockBound(page)) BB_THROW(EXC_ADDR_RANGE, nullptr);
    if (IsTableBlock(blk)) {
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_table_page[s];
        return;
    }
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
}

bool BBMgr_ModeTable::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) BuildTable(s);
    return false;
}

void BBMgr_ModeTable::BuildTable(std::uint32_t s) {
    const std::uint32_t n = m_bad_blk_listed[s];
    // The target reads one page; a longer table would run past the page buffer.
    if (TableBytes(n) > m_page_sz_bytes) {
        char msg[120];
        std::snprintf(msg, sizeof msg,
                      "Bad block table of Skt%u needs %u bytes, more than one page (%u bytes)",
                      static_cast<unsigned>(SocketNumChange(s + 1u)),
                      static_cast<unsigned>(TableBytes(n)),
                      static_cast<unsigned>(m_page_sz_bytes));
        BB_THROW(EXC_GENERAL, msg);
    }
    std::uint8_t* p = m_table_page[s];
    std::memset(p, 0xFF, m_page_sz_bytes);
    std::memcpy(p, TableLayout().header, 13);
    p[13] = 0x00;
    p[14] = 0xFF;
    p[15] = 0xFF;
    std::uint32_t at = 16;
    if (TableLayout().count == Count::TwoBytes) {
        PutLE16(p + at, static_cast<std::uint16_t>(n + 1u));
        at += 2;
    } else {
        p[at++] = static_cast<std::uint8_t>(n + 1u);
    }
    p[at++] = 0x00;
    p[at++] = 0x00;
    for (std::uint32_t i = 0; i < n; ++i, at += 2)
        PutLE16(p + at, static_cast<std::uint16_t>(m_bad_blk_list[s][i].block));
}
