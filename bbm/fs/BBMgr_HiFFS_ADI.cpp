#include "bbm/fs/BBMgr_HiFFS_ADI.h"

#include <cstdio>
#include <cstring>

#include "bbm/fs/HiffsMapPage.h"
#include "bbm/fs/SocketReport.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(163, "ADI With HiFFS System", "..\\BBMgr_HiFFS_ADI", &BBMgr_ADI_HiFFS::Construct)

namespace {

const char* const kVersionName = "HiFFS Version";
const char* const kBootCodeName = "BootCode SizeBlock";
constexpr std::uint32_t kSysParamEndian = 8;  // 0: 16-bit pages go out with each pair exchanged

}  // namespace

BBMgr_ADI_HiFFS::BBMgr_ADI_HiFFS(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {
    dbgprintf("BBMgr_ADI_HiFFS::ctor\n");
}

BBMgr_ADI_HiFFS::~BBMgr_ADI_HiFFS() {
    dbgprintf("BBMgr_ADI_HiFFS: dtor\n");
    FreeBuffers();
}

void BBMgr_ADI_HiFFS::FreeBuffers() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_rba_table[s];
        delete[] m_page_buf[s];
        delete[] m_boot_map[s];
        delete[] m_map_blocks[s];
        m_rba_table[s] = m_boot_map[s] = m_map_blocks[s] = nullptr;
        m_page_buf[s] = nullptr;
    }
    delete[] m_blank_page;
    m_blank_page = nullptr;
}

BadBlockMgr* BBMgr_ADI_HiFFS::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_ADI_HiFFS>(params);
}

void BBMgr_ADI_HiFFS::Initialize() {
    dbgprintf("BBMgr_ADI_HiFFS::Initialize\n");
    BadBlockMgr::Initialize();
    std::uint32_t version = 0;
    std::uint32_t boot_code = 0;
    SFValueGetPrivate(kVersionName, &version, __LINE__, HOST_FILE);
    SFValueGetPrivate(kBootCodeName, &boot_code, __LINE__, HOST_FILE);
    if (version == 0) version = 2;

    if (m_img_blocks > m_dev_blocks) Throw(EXC_GENERAL, 300, HOST_FILE, "Image blks exceed device blks");
    // The map copies are logical blocks U .. U + nmap - 1 and must meet the RBA start.
    if (m_img_blocks != m_dev_blocks) BB_THROW(EXC_GENERAL, "Image blks differ from device blks");
    // Counted wide: a large nmap would wrap the RBA start back into the device.
    if (std::uint64_t{m_blk_bad_max} + version > m_dev_blocks)
        Throw(EXC_GENERAL, 303, HOST_FILE, "RBA area exceeds device size.");
    // A map page is one 512-byte sector with its 16 spare bytes.
    if (m_mainarea_sz_bytes < hiffs::kMapPageBytes || m_spare_sz_bytes < 16)
        BB_THROW(EXC_GENERAL, "Page too small for the HiFFS map page.");
    // Logical block 7 has no boot block; it must stay out of the program list.
    if (boot_code >= kBootBlocks) BB_THROW(EXC_GENERAL, "BootCode SizeBlock exceeds the boot area.");

    m_map_copies = version;
    m_boot_code_blocks = boot_code;
    m_boot_size = kBootBlocks;
    m_reserve_size = m_blk_bad_max + m_map_copies;
    m_rba_table_len = m_reserve_size;
    m_rba_start = m_dev_blocks - m_reserve_size;
    m_user_blocks = m_img_blocks - m_reserve_size;
    m_page_bytes = m_page_sz_bytes;

    FreeBuffers();
    m_blank_page = new std::uint8_t[m_page_bytes];
    std::memset(m_blank_page, 0xFF, m_page_bytes);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_rba_table[s] = new std::uint32_t[m_rba_table_len];
        m_page_buf[s] = new std::uint8_t[m_page_bytes];
        m_boot_map[s] = new std::uint32_t[kBootBlocks];
        m_map_blocks[s] = new std::uint32_t[m_map_copies];
        std::memset(m_rba_table[s], 0xFF, 4u * m_rba_table_len);
        std::memset(m_page_buf[s], 0xFF, m_page_bytes);
        std::memset(m_boot_map[s], 0xFF, 4u * kBootBlocks);
        std::memset(m_map_blocks[s], 0xFF, 4u * m_map_copies);
    }

    for (std::uint32_t b = m_boot_code_blocks; b < kBootBlocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();
    for (std::uint32_t b = m_rba_start; b < m_rba_start + m_map_copies; ++b) {
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, b, true);
        dbgprintf("%d block of Map Blocks sets enabled for program\n", static_cast<int>(b));
    }
    m_prog_api_p->BlockEnableUpdate();
}

std::uint32_t BBMgr_ADI_HiFFS::NumBlocksProgGet() { return m_img_blocks - m_blk_bad_max; }

std::uint32_t BBMgr_ADI_HiFFS::NumBlocksReadGet() { return m_img_blocks - m_blk_bad_max; }

std::uint32_t BBMgr_ADI_HiFFS::NumWordsProgPerPageGet(std::uint32_t blk, std::uint32_t) {
    return m_page_size + (m_prog_spare != 0 || blk >= m_user_blocks ? m_spare_sz_words : 0u);
}

void BBMgr_ADI_HiFFS::NewImageDataNotify() {}

bool BBMgr_ADI_HiFFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    char line[160];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t listed = m_bad_blk_listed[s];
        const unsigned user = static_cast<unsigned>(SocketNumChange(s + 1));
        if (listed > m_blk_bad_max) {
            std::snprintf(line, sizeof line, "Found too many bad blocks: %u, on DUT%u, max allowed is %u \n",
                          static_cast<unsigned>(listed), user, static_cast<unsigned>(m_blk_bad_max));
            if (fsfmt::PostAndReport(*this, s, line)) stop = true;
            continue;
        }
        std::uint32_t in_boot = 0;
        for (std::uint32_t i = 0; i < listed; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b > 0 && b < kBootBlocks) ++in_boot;
        }
        if (in_boot > kBootBlocks - m_boot_code_blocks) {
            std::snprintf(line, sizeof line,
                          "There are too many bad blocks in boot partition on the device need:%u blocks of "
                          "padding on DUT%u \n",
                          static_cast<unsigned>(kBootBlocks - m_boot_code_blocks), user);
            if (fsfmt::PostAndReport(*this, s, line)) stop = true;
        }
    }
    if (stop) return true;
    BootLoaderBlockMapGenerate();
    return BMPBufferGenerate();
}

void BBMgr_ADI_HiFFS::BootLoaderBlockMapGenerate() {
    dbgprintf("BBMgr_ADI_HiFFS::BootLoaderBlockMapGenerate()\n");
    if (m_dev_blocks == 0) BB_THROW(EXC_ASSERT, "assert failed: endPart<m_dev_blocks");
    for (std::uint32_t i = 0; i + 1u < kBootBlocks; ++i) {
        std::uint32_t phys[4];
        SkipTranslate(i, phys, 0);
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_boot_map[s][i] = phys[s];
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_boot_map[s][kBootBlocks - 1u] = 0xFFFFFFFFu;
}

bool BBMgr_ADI_HiFFS::BMPBufferGenerate() {
    dbgprintf("BBMgr_ADI_HiFFS::BMPBufferGenerate()\n");
    bool stop = false;
    const std::uint32_t n = m_rba_table_len;
    const std::uint32_t last_user = m_dev_blocks - m_blk_bad_max;  // the walk's upper bound
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t* table = m_rba_table[s];
        std::uint32_t* maps = m_map_blocks[s];
        BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        const std::uint32_t listed = m_bad_blk_listed[s];
        for (std::uint32_t k = 0; k < n; ++k) table[k] = hiffs::kFree;
        for (std::uint32_t i = 0; i < m_map_copies; ++i) maps[i] = m_rba_start + i;

        // The map-table blocks move up past the bad ones.
        for (std::uint32_t l = 0; l < listed; ++l) {
            const std::uint32_t b = list[l].block;
            for (std::uint32_t i = 0; i < m_map_copies; ++i) {
                if (maps[i] != b) continue;
                if (b - m_rba_start < n) table[b - m_rba_start] = hiffs::kBadReserved;
                for (std::uint32_t k = i; k < m_map_copies; ++k) ++maps[k];
                break;
            }
        }
        for (std::uint32_t i = 0; i < m_map_copies; ++i)
            if (maps[i] - m_rba_start < n) table[maps[i] - m_rba_start] = hiffs::kMapBlock;

        // Replacements from the device's last block down.
        const std::uint32_t top_map = maps[m_map_copies - 1u];
        std::int64_t pos = static_cast<std::int64_t>(n) - 1;
        std::uint32_t nb = 0, nr = 0;
        char line[96];
        std::snprintf(line, sizeof line, "Reserved block array too small, need:%u blocks on DUT%u \n",
                      static_cast<unsigned>(listed), static_cast<unsigned>(s + 1));
        if (listed > m_blk_bad_max && fsfmt::PostAndReport(*this, s, line)) stop = true;
        for (std::uint32_t j = 0; j < listed && list[j].block <= last_user; ++j) {
            const std::uint32_t b = list[j].block;
            if (b < kBootBlocks) {
                ++nb;
                continue;
            }
            bool below = false;
            for (std::uint32_t l = listed; l-- > 0;) {
                if (list[l].block != m_dev_blocks - 1u - (j - nb) - nr) continue;
                ++nr;
                if (pos <= 0) below = true;
                else table[pos--] = hiffs::kBadReserved;
            }
            const std::uint32_t r = m_dev_blocks - 1u - (j - nb) - nr;
            // A walk that reaches the map-table blocks would hand them out as replacements.
            if (below || r <= top_map || (b < last_user && pos < 0)) {
                if (fsfmt::PostAndReport(*this, s, line)) stop = true;
                break;
            }
            list[j].aux = r;
            if (b < last_user) table[pos--] = b;
        }
    }
    return stop;
}

void BBMgr_ADI_HiFFS::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (blk < kBootBlocks) {
            phys[s] = m_boot_map[s] != nullptr ? m_boot_map[s][blk] : blk;
        } else if (blk >= m_rba_start && blk < m_rba_start + m_map_copies) {
            phys[s] = m_map_blocks[s] != nullptr ? m_map_blocks[s][blk - m_rba_start] : blk;
            dbgprintf("map blk = %d, translated_block_nums = %d\n", static_cast<int>(blk), static_cast<int>(phys[s]));
        } else {
            phys[s] = blk;
            for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                if (m_bad_blk_list[s][i].block != blk) continue;
                if (m_bad_blk_list[s][i].aux != 0) phys[s] = m_bad_blk_list[s][i].aux;
                dbgprintf("skt : %d bad blk = %d, translated_block_nums = %d\n", static_cast<int>(s),
                          static_cast<int>(blk), static_cast<int>(phys[s]));
                break;
            }
        }
    }
}

void BBMgr_ADI_HiFFS::SetSpareAreaValues(const std::uint8_t* main, std::uint8_t* spare) {
    hiffs::SetSpareAreaValues(main, spare, m_dev_word_size);
}

void BBMgr_ADI_HiFFS::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk < m_user_blocks) {
        BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
        return;
    }
    const std::uint32_t copy = blk - m_user_blocks;
    if (copy >= m_map_copies)
        Throw(EXC_ASSERT, 781, HOST_FILE, "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
    if (!PageInBlock(page)) BB_THROW(EXC_ADDR_RANGE, nullptr);
    const std::uint32_t pages_per_copy = (m_rba_table_len + hiffs::kEntriesPerPage - 1u) / hiffs::kEntriesPerPage;
    if (std::uint64_t{page} * hiffs::kEntriesPerPage >= m_rba_table_len) {
        mode = DATA_COMMON;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_blank_page;
        return;
    }
    mode = DATA_PER_DUT;
    const std::uint32_t sequence = page + copy * pages_per_copy;
    dbgprintf("map blk = %d, dwSequence = %d\n", static_cast<int>(blk), static_cast<int>(sequence));
    const bool swap = m_dev_word_size == 2 && m_prog_api_p->SysParamGet(kSysParamEndian) == 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* buf = m_page_buf[s];
        std::memset(buf, 0xFF, m_page_bytes);
        hiffs::HIFFS_MAP_PAGE(buf, sequence, page, m_rba_table[s], m_rba_table_len);
        SetSpareAreaValues(buf, buf + m_mainarea_sz_bytes);
        if (swap) BBMgr_SwapEndian(buf, m_page_bytes, nullptr, 16);
        data[s] = buf;
    }
}
