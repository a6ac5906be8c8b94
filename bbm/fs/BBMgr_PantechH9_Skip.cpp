#include "bbm/fs/BBMgr_PantechH9_Skip.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/FsCodes.h"
#include "bbm/fs/SocketReport.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(118, "Pantech Bad Block Management", "..\\BBMgr_PantechH9_Skip",
                    &BBMgr_PantechH9_Skip::Construct)

namespace {

const char* const kBootName = "Pantech_Skip: Boot and DMSS Size (in blocks)";
const char* const kData1Name = "Pantech_Skip: Data 1 Size (in blocks)";
const char* const kData2Name = "Pantech_Skip: Data 2 Size (in blocks)";
const char* const m_nand_nfs_id = "OKNFS1S0";
const char* const m_OKNFS_SYS_VER = "OKNFS_SYS_FAT_100S";
const char* const kBeyondMsg = "Device Block in block map exceeds device FS start.";
constexpr std::uint32_t kLimits[3] = {384, 640, 1023};
constexpr std::uint32_t kRecordAt = 2560;
constexpr std::uint32_t kRecordStride = 2048;
constexpr std::uint32_t kRecordTail = 2040;
constexpr std::uint32_t kSectorBytes = 528;
constexpr std::uint32_t kSectorData = 512;
constexpr std::uint32_t kCoded = 520;

std::uint32_t Sixteenths(std::uint32_t blocks) { return blocks * 16u; }

}  // namespace

BBMgr_PantechH9_Skip::BBMgr_PantechH9_Skip(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {}

BBMgr_PantechH9_Skip::~BBMgr_PantechH9_Skip() { dbgprintf("BBMgr_PantechH9_Skip: dtor\n"); }

BadBlockMgr* BBMgr_PantechH9_Skip::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_PantechH9_Skip>(params);
}

void BBMgr_PantechH9_Skip::Initialize() {
    // The system block and its image are fixed 2112-byte pages over the fixed drives.
    if (m_page_sz_bytes != kPageBytes) BB_THROW(EXC_GENERAL, "Pantech_Skip needs pages of 2048 + 64 bytes.");
    if (m_dev_blocks < kMinBlocks) BB_THROW(EXC_GENERAL, "Pantech_Skip needs a device of 2048 blocks or more.");
    const char* const names[3] = {kBootName, kData1Name, kData2Name};
    const char* const over[3] = {"Too many bytes in Boot and DMSS Code", "Data 1 Size too large",
                                 "Data 2 Size too large"};
    const std::uint16_t lines[3] = {353, 358, 363};
    for (std::uint32_t d = 0; d < kDrives; ++d) {
        std::uint32_t v = 0;
        SFValueGetPrivate(names[d], &v, lines[d], HOST_FILE);
        if (v > kLimits[d]) Throw(EXC_GENERAL, lines[d], HOST_FILE, over[d]);
        m_size[d] = v;
    }
    m_drive_end[0] = 384;
    m_drive_end[1] = 1024;
    m_drive_end[2] = 2047;
    m_map.Take(*this, __LINE__, HOST_FILE);

    for (std::uint32_t b = m_size[0]; b < 384; ++b) m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    for (std::uint32_t b = 384 + m_size[1]; b < 1024; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    for (std::uint32_t b = 1024 + m_size[2]; b < 2047; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
    m_prog_api_p->BlockEnableUpdate();
    BadBlockMgr::Initialize();
    dbgprintf("Initialize Function Out\n");
}

std::uint32_t BBMgr_PantechH9_Skip::NumBlocksProgGet() {
    const std::uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < room ? m_img_blocks : room;
}

std::uint32_t BBMgr_PantechH9_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_PantechH9_Skip::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false, failed = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_bad_blk_listed[s] <= m_blk_bad_max) continue;
        char line[96];
        std::snprintf(line, sizeof line, "Reserved block array too small, need:%u blocks on DUT%u \n",
                      static_cast<unsigned>(m_bad_blk_listed[s]), static_cast<unsigned>(SocketNumChange(s + 1)));
        failed = true;
        if (fsfmt::PostAndReport(*this, s, line)) stop = true;
    }
    if (failed) return stop;
    return BMPBufferGenerate();
}

bool BBMgr_PantechH9_Skip::BMPBufferGenerate() {
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        init_system_block(s);
        fill_h9_system_parameters(s);
        MapBlocks(s);
        gen_nand_system_block_image(s);
        if (m_record_full) {
            // The record's closing id follows entry 506: a longer list would overwrite it.
            char line[96];
            std::snprintf(line, sizeof line, "Too many bad blocks for a drive record on DUT%u \n",
                          static_cast<unsigned>(SocketNumChange(s + 1)));
            if (fsfmt::PostAndReport(*this, s, line)) stop = true;
        }
    }
    return stop;
}

void BBMgr_PantechH9_Skip::init_system_block(std::uint32_t s) {
    m_system.Take(*this, kSystemBytes, __LINE__, HOST_FILE);
    m_image.Take(*this, kImageBytes, __LINE__, HOST_FILE);
    m_system.Blank(s);
    m_image.Blank(s);
    m_cur_system = m_system[s];
    m_record_full = false;
}

void BBMgr_PantechH9_Skip::fill_h9_system_parameters(std::uint32_t s) {
    std::uint8_t* sb = m_system[s];
    const std::size_t ver = std::strlen(m_OKNFS_SYS_VER) + 1;
    std::memcpy(sb, m_OKNFS_SYS_VER, ver);
    std::memcpy(sb + 15872, m_OKNFS_SYS_VER, ver);
    PutLE32(sb + 512, 3);
    PutLE32(sb + 516, 13);
    PutLE32(sb + 520, 11);
    const std::uint32_t at[3] = {528, 692, 856};
    const std::uint32_t start[3] = {16, Sixteenths(384), Sixteenths(1024)};
    const std::uint32_t size[3] = {Sixteenths(384) - 16, Sixteenths(640), Sixteenths(1024)};
    for (std::uint32_t d = 0; d < kDrives; ++d) {
        PutLE32(sb + at[d], 0x00010001u);
        PutLE32(sb + at[d] + 4, start[d]);
        PutLE32(sb + at[d] + 8, size[d]);
        std::uint8_t* rec = sb + kRecordAt + kRecordStride * d;
        std::memcpy(rec, m_nand_nfs_id, 8);
        PutLE32(rec + 8, 0);
        std::memcpy(rec + kRecordTail, m_nand_nfs_id, 8);
    }
}

std::uint32_t BBMgr_PantechH9_Skip::getLogicalPartion(std::uint32_t block) {
    return block >= 1024 ? 2u : block >= 384 ? 1u : 0u;
}

bool BBMgr_PantechH9_Skip::add_bad_block(std::uint32_t drive, std::uint32_t block) {
    dbgprintf("add_bad_block drive = %d, bad_block = %d\n", static_cast<int>(drive), static_cast<int>(block));
    std::uint8_t* rec = m_cur_system + kRecordAt + kRecordStride * drive;
    const std::uint32_t count = GetLE32(rec + 8);
    if (count >= kRecordEntries) {
        m_record_full = true;
        return false;
    }
    PutLE32(rec + 12 + 4 * count, Sixteenths(block));
    PutLE32(rec + 8, count + 1u);
    return true;
}

void BBMgr_PantechH9_Skip::MapBlocks(std::uint32_t s) {
    dbgprintf("MapBlocks Function In Socket Count = %d\n", static_cast<int>(s));
    std::uint32_t* map = m_map[s];
    m_map.Reset(s);
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    auto bad = [&](std::uint32_t b) {
        for (std::uint32_t i = 0; i < listed; ++i)
            if (list[i].block == b) return true;
        return false;
    };
    // Places logical first .. first + count - 1 on the good blocks from first on; returns the
    // block after the last one placed.
    auto place = [&](std::uint32_t first, std::uint32_t count) {
        std::uint32_t phys = first;
        for (std::uint32_t l = first; l < first + count; ++l) {
            while (phys < m_dev_blocks && bad(phys)) {
                add_bad_block(getLogicalPartion(phys), phys);
                ++phys;
            }
            if (phys >= m_dev_blocks) BB_THROW(EXC_ADDR_RANGE, nullptr);
            map[l] = phys++;
        }
        return phys;
    };
    if (place(0, m_size[0]) > 384) Throw(EXC_GENERAL, 667, HOST_FILE, kBeyondMsg);
    if (place(384, m_size[1]) > 1024) Throw(EXC_GENERAL, 706, HOST_FILE, kBeyondMsg);
    const std::uint32_t n = NumBlocksProgGet();
    if (n > 1024) place(1024, n - 1024);
}

void BBMgr_PantechH9_Skip::shm_gen_ecc520(const std::uint8_t* data, std::uint8_t* ecc) {
    codes::Rs10ReflectedEcc(data, kCoded, ecc);
}

void BBMgr_PantechH9_Skip::gen_nand_system_block_image(std::uint32_t s) {
    const std::uint8_t* sb = m_system[s];
    std::uint8_t* img = m_image[s];
    for (std::uint32_t i = 0; i < kSystemPages; ++i) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::uint8_t sector[kCoded];
            std::memcpy(sector, sb + 2048 * i + kSectorData * k, kSectorData);
            std::memset(sector + kSectorData, 0xFF, kCoded - kSectorData);
            // Pages 0 and 1 carry bytes 2000-2003 of their 2048 in the first sector's spare.
            if (i < 2 && k == 0) std::memcpy(sector + kSectorData, sb + 2048 * i + 2000, 4);
            if (i < 2 && k == 3) std::memset(sector + 464, 0xFF, 4);
            std::uint8_t* out = img + kPageBytes * i + kSectorBytes * k;
            for (std::uint32_t w = 0; w < kCoded; w += 4)
                for (std::uint32_t j = 0; j < 4; ++j) out[w + j] = sector[w + 3 - j];
            shm_gen_ecc520(out, out + kCoded);
        }
    }
}

void BBMgr_PantechH9_Skip::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t* map = m_map[s];
        const std::uint32_t p = map != nullptr && blk < m_map.Entries() ? map[blk] : SocketBlockMap::kNoBlock;
        if (p == SocketBlockMap::kNoBlock)
            Throw(EXC_GENERAL, 439, HOST_FILE, "A bad block (unused) padding sector is being translated.");
        phys[s] = p;
    }
}

void BBMgr_PantechH9_Skip::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                       std::uint8_t* data[4], ImagePageInfo& ipi) {
    const std::uint64_t offset = (std::uint64_t{blk} * m_pages_per_blk + page) * m_page_sz_bytes;
    if (offset >= std::uint64_t{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes || blk > NumBlocksProgGet() ||
        page > m_pages_per_blk)
        Throw(EXC_ADDR_RANGE, 481, HOST_FILE, nullptr);
    dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", static_cast<int>(blk), static_cast<int>(page));
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk == 0 && page < kSystemPages && m_image[0] != nullptr) {
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_image[s] + kPageBytes * page;
    }
}
