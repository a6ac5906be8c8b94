#include "bbm/skip/BBMgr_Skip_BBT.h"

#include <cstring>

#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(247, "Skip BBT", "..\\BBMgr_Skip_BBT", &BBMgr_Skip_BBT::Construct)

BadBlockMgr* BBMgr_Skip_BBT::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Skip_BBT>(params);
}

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip_BBT::Initialize() {
    BadBlockMgr::Initialize();
    m_map_entries = m_dev_blocks - m_blk_bad_max;
    unsigned long value = m_dev_blocks;
    m_prog_api_p->SFValueGet("Special partition end block", &value);
    m_end_block = static_cast<std::uint16_t>(value);
    for (std::uint32_t b = m_end_block; b < m_dev_blocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
    m_prog_api_p->BlockEnableUpdate();
    m_map.Take(*this, 2u * m_map_entries + 2u, static_cast<std::uint16_t>(__LINE__), HOST_FILE,
               "No memory for the block maps");
    m_page.Take(*this, m_page_sz_bytes + 100u, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
}

bool BBMgr_Skip_BBT::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    mapblock();
    return stop;
}

int BBMgr_Skip_BBT::mapblock() {
    std::uint32_t phys[4];
    for (std::uint32_t i = 0; i < m_map_entries; ++i) {
        BBMgr_Skip::BlockNumTranslate(i, phys);
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            PutBE16(m_map[s] + 2u * i, static_cast<std::uint16_t>(phys[s]));
    }
    return 1;
}

void BBMgr_Skip_BBT::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk != 0) return;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) BuildMapPage(s, page);
    m_page.HandOut(mode, data);
}

void BBMgr_Skip_BBT::BuildMapPage(std::uint32_t s, std::uint32_t page) {
    std::uint8_t* buf = m_page.Blank(s);
    const std::uint32_t perPage = m_mainarea_sz_bytes / 2u;
    const std::uint32_t listed = m_bad_blk_listed[s];
    const std::uint32_t shown = m_map_entries > listed ? m_map_entries - listed : 0u;
    const std::uint64_t first = static_cast<std::uint64_t>(page) * perPage;
    if (first >= shown) return;
    const std::uint64_t left = shown - first;
    const std::uint32_t n = left < perPage ? static_cast<std::uint32_t>(left) : perPage;
    std::memcpy(buf, m_map[s] + 2u * first, 2u * n);
}
