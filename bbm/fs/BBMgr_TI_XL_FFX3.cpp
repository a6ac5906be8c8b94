#include <cstdio>
#include <cstring>

#include "bbm/fs/FfxBlockMap.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_FfxBlockMap::Names kNames = {"..\\BBMgr_TI_XL_FFX3", "BBMgr_TI_XL_FFX3: dtor\n"};
const char* const kOrder = "Image 1 followed by 2 then File System";
const char* const kTooManyInImage =
    "There are too many bad blocks in Image %d on the device need:%d blocks of padding on DUT%d \n";
constexpr std::uint32_t kEntries = 1024;  // the entry array the target's tool keeps
constexpr std::uint32_t kMaxMain = 32 + 4 * kEntries;

const char* const kSettings[5] = {
    "TI Parition: 1st Image Start Block",         "TI Partition: 2nd Image Start Block",
    "TI Partition: FS Image Start Block",         "TI Partition: 1st Image Code Size (blocks)",
    "TI Partition: 2nd Image Code Size (blocks)",
};

}  // namespace

BBM_REGISTER_SCHEME(141, "TI X-Loader and FFX3.0", "..\\BBMgr_TI_XL_FFX3", &BBMgr_TI_XL_FFX3::Construct)

BBMgr_TI_XL_FFX3::BBMgr_TI_XL_FFX3(const BB_SCHEME_PARAMS& p) : BBMgr_FfxBlockMap(p, kNames) {}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() {
    for (auto& map : m_pImageBlockMap) FreeHostBuffer(map);
}

BadBlockMgr* BBMgr_TI_XL_FFX3::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_TI_XL_FFX3>(params);
}

void BBMgr_TI_XL_FFX3::Initialize() {
    BadBlockMgr::Initialize();
    std::uint32_t* const members[5] = {&m_Image1Start, &m_Image2Start, &m_FSStartBlock,
                                       &m_Image1Size, &m_Image2Size};
    const std::uint32_t defaults[5] = {0, 53, 165, 52, 56};
    for (unsigned i = 0; i < 5; ++i) {
        *members[i] = defaults[i];
        unsigned long v = 0;
        if (m_prog_api_p->SFValueGet(kSettings[i], &v)) *members[i] = static_cast<std::uint32_t>(v);
    }
    char line[96];
    std::snprintf(line, sizeof line, "1st ptn, start at blk #%d, total #%d blks\n",
                  static_cast<int>(m_Image1Start), static_cast<int>(m_Image1Size));
    m_prog_api_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, "2nd ptn, start at blk #%d, total #%d blks\n",
                  static_cast<int>(m_Image2Start), static_cast<int>(m_Image2Size));
    m_prog_api_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, "FFX ptn, start at blk #%d\n", static_cast<int>(m_FSStartBlock));
    m_prog_api_p->EvtLogPost(line);

    // Each code image must fit in its region and the file system must start on the device.
    const std::uint64_t end1 = std::uint64_t{m_Image1Start} + m_Image1Size;
    const std::uint64_t end2 = std::uint64_t{m_Image2Start} + m_Image2Size;
    if (!(m_Image1Start < m_Image2Start && m_Image2Start < m_FSStartBlock) || end1 > m_Image2Start ||
        end2 > m_FSStartBlock || m_FSStartBlock >= m_dev_blocks)
        Throw(EXC_GENERAL, __LINE__, kNames.file, kOrder);
    if (m_mainarea_sz_bytes > kMaxMain)
        Throw(EXC_GENERAL, __LINE__, kNames.file, "Page too large for the block map.");
    m_Image1Padding = m_Image2Start - m_Image1Start - m_Image1Size;
    m_Image2Padding = m_FSStartBlock - m_Image2Start - m_Image2Size;

    for (auto& map : m_pImageBlockMap)
        HostBuffer(map, m_dev_blocks * 4u, EXC_GENERAL, __LINE__, kNames.file, "Malloc is not successful.");
    for (std::uint32_t b = static_cast<std::uint32_t>(end1); b < m_Image2Start; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    for (std::uint32_t b = static_cast<std::uint32_t>(end2); b < m_FSStartBlock; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);

    for (auto& n : m_bad_blk_listed) n = 0;
    SetUpArea(m_blk_bad_max);
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_FSStartBlock) {
        BBMgr_FfxBlockMap::BlockNumTranslate(blk, phys);
        return;
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t* map = m_pImageBlockMap[s];
        phys[s] = map[blk] != kFree ? map[blk] : map[m_FSStartBlock - 1u];
    }
}

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_stop = false;
    m_reported = 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t bad1 = 0, bad2 = 0;
        for (std::uint32_t j = 0; j < m_bad_blk_listed[s]; ++j) {
            const std::uint32_t b = m_bad_blk_list[s][j].block;
            if (b <= m_Image2Start) ++bad1;
            else if (b <= m_FSStartBlock) ++bad2;
        }
        char line[112];
        const std::uint32_t n = SocketNumChange(s + 1u);
        if (bad1 > m_Image1Padding)
            std::snprintf(line, sizeof line, kTooManyInImage, 1, static_cast<int>(m_Image1Padding), static_cast<int>(n));
        else if (bad2 > m_Image2Padding)
            std::snprintf(line, sizeof line, kTooManyInImage, 2, static_cast<int>(m_Image2Padding), static_cast<int>(n));
        else
            continue;
        ReportLine(s, line);
    }
    if (m_stop) return true;
    MapBlocks();
    return BMPBufferGenerate() || m_stop;
}

void BBMgr_TI_XL_FFX3::MapBlocks() {
    struct Range {
        std::uint32_t from, to;  // logical blocks
        bool skip;               // placed on the good blocks from `from`, else padding (block 0)
        std::uint32_t limit;     // first block the range must not reach
        int image;               // image named when it does
    };
    const std::uint32_t end1 = m_Image1Start + m_Image1Size;
    const std::uint32_t end2 = m_Image2Start + m_Image2Size;
    const Range ranges[5] = {
        {0, m_Image1Start, true, m_Image1Start, 1},
        {m_Image1Start, end1, true, m_Image2Start, 1},
        {end1, m_Image2Start, false, 0, 0},
        {m_Image2Start, end2, true, m_FSStartBlock, 2},
        {end2, m_FSStartBlock, false, 0, 0},
    };
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t* map = m_pImageBlockMap[s];
        std::memset(map, 0xFF, m_dev_blocks * 4u);
        const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        const std::uint32_t listed = m_bad_blk_listed[s];
        std::uint32_t j = 0;
        for (const Range& r : ranges) {
            std::uint32_t x = r.from;
            for (std::uint32_t k = r.from; k < r.to; ++k) {
                if (!r.skip) {
                    map[k] = 0;
                    continue;
                }
                // Listed blocks below x (in a padding region) are passed, never looked at again.
                while (j < listed && list[j].block < x) ++j;
                while (j < listed && list[j].block == x) ++x, ++j;
                if (x >= r.limit) {
                    // A region whose good blocks run out would overwrite the next region: the
                    // socket is reported and the rest of the region goes nowhere (block 0).
                    if (!(m_reported >> s & 1u)) {
                        char line[112];
                        std::snprintf(line, sizeof line, kTooManyInImage, r.image,
                                      static_cast<int>(r.image == 2 ? m_Image2Padding : m_Image1Padding),
                                      static_cast<int>(SocketNumChange(s + 1u)));
                        ReportLine(s, line);
                    }
                    map[k] = 0;
                    continue;
                }
                map[k] = x++;
            }
        }
    }
}

bool BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
    TakeWork();
    const std::uint32_t d = m_dev_blocks - m_FSStartBlock;
    const std::uint16_t r16 = static_cast<std::uint16_t>((d * 3u) >> 7);
    Header h{};
    h.uba = d - r16;
    InsertParityBit(h.uba, 1, 31);
    h.blockSize = static_cast<std::uint16_t>(m_page_size * m_pages_per_blk);
    InsertParityBit(h.blockSize, 1, 15);
    h.rba = r16;
    InsertParityBit(h.rba, 1, 15);
    const MapPlan plan = {Walk::Sequential, true, m_FSStartBlock, true};
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        CheckListFits(s, m_RBABlocks);
        if (GenerateMap(s, plan)) BuildBmpPages(s, h);
    }
    ReleaseWork();
    return m_stop;
}
