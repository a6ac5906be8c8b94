#include "bbm/remap/BBMgr_PAN_No_Map.h"

#include <cstdio>

#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

const BBMgrPAN_No_Map::Row BBMgrPAN_No_Map::findNumBootBlocks[3] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

BBM_REGISTER_SCHEME(127, "PAN No Map style", "..\\BBMgr_PAN_No_Map", &BBMgrPAN_No_Map::Construct)

BBMgrPAN_No_Map::BBMgrPAN_No_Map(const BB_SCHEME_PARAMS& p)
    : BBMgrPAN_No_Map(p, "BBMgrPAN_No_Map: dtor\n", "..\\BBMgr_PAN_No_Map") {}

BBMgrPAN_No_Map::BBMgrPAN_No_Map(const BB_SCHEME_PARAMS& p, const char* dtor, const char* file)
    : BadBlockMgr(p), m_dtor(dtor), m_file(file) {
    const Row* row = nullptr;
    for (const Row& r : findNumBootBlocks)
        if (r.pageWords == m_page_size && r.pagesPerBlock == m_pages_per_blk) {
            row = &r;
            break;
        }
    if (row == nullptr)
        Throw(EXC_ADDR_RANGE, __LINE__, m_file, "Device with these parameters is not found in table");
    m_dwBootBlks = row->bootBlocks;
    m_dwReserveBlks = row->reserveBlocks;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_pdwBootMap[s] = new std::uint32_t[m_dwBootBlks];
        for (std::uint32_t b = 0; b < m_dwBootBlks; ++b) m_pdwBootMap[s][b] = b;
    }
}

BadBlockMgr* BBMgrPAN_No_Map::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrPAN_No_Map>(params);
}

BBMgrPAN_No_Map::~BBMgrPAN_No_Map() {
    dbgprintf("%s", m_dtor);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_pdwBootMap[s];
        m_pdwBootMap[s] = nullptr;
    }
}

void BBMgrPAN_No_Map::Initialize() {
    BadBlockMgr::Initialize();
    ReadSettings();
    // The reserve sits at the top of the boot area: a smaller device has no such blocks.
    if (m_dev_blocks < m_dwBootBlks)
        Throw(EXC_GENERAL, __LINE__, m_file, "Device is smaller than the boot area");
    for (std::uint32_t b = m_dwBootBlks - m_dwReserveBlks; b < m_dev_blocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();
}

std::uint32_t BBMgrPAN_No_Map::NumBlocksProgGet() {
    const std::uint32_t user = m_dwBootBlks - m_dwReserveBlks;
    return m_img_blocks < user ? m_img_blocks : user;
}

std::uint32_t BBMgrPAN_No_Map::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrPAN_No_Map::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    // The maps cover the boot area only.
    if (blk >= m_dwBootBlks) Throw(EXC_ADDR_RANGE, __LINE__, m_file, nullptr);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_pdwBootMap[s][blk];
}

bool BBMgrPAN_No_Map::ReportSocket(std::uint32_t s, const char* line) {
    m_prog_api_p->EvtLogPost(line);
    return !m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
}

bool BBMgrPAN_No_Map::CheckSocket(std::uint32_t s) {
    if (m_bad_blk_listed[s] <= m_dwReserveBlks) return false;
    char line[80];
    std::snprintf(line, sizeof line, "Too many bad blocks in SKT%d (%d bad blks)",
                  static_cast<int>(SocketNumChange(s + 1)), static_cast<int>(m_bad_blk_listed[s]));
    return ReportSocket(s, line);
}

bool BBMgrPAN_No_Map::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    const std::uint32_t N = m_dwBootBlks, user = N - m_dwReserveBlks;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (CheckSocket(s)) stop = true;
        const std::uint32_t n = m_bad_blk_listed[s];
        const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        std::uint32_t* map = m_pdwBootMap[s];
        for (std::uint32_t b = 0; b < N; ++b) map[b] = b;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t b = list[k].block;
            if (b >= user) continue;
            // The (k + 1)-th unlisted block counting down from N - 1.
            std::int64_t r = std::int64_t{N} - k - 1;
            for (std::uint32_t i = n; i-- > 0;)
                if (list[i].block < N && list[i].block >= r) --r;
            if (r < user) Throw(EXC_ADDR_RANGE, __LINE__, m_file, "Too many bad blocks in Device");
            map[b] = static_cast<std::uint32_t>(r);
        }
    }
    return stop;
}
