/*
 * Maps logical to physical blocks separately for each socket and rebuilds the pages whose content
 * depends on that map. Initialize reads the settings and the tables in the image, checks them and
 * edits the program list. BadBlocksReadNotify judges the bad blocks of each socket and then fills
 * m_dwBlockMap through the FMD4 or the FMD5 path. BlockNumTranslate hands out that map, and
 * PageDataGet writes its blocks into header, space, list, pattern and mapping-table pages. Both
 * therefore depend on the maps of the last bad-block read, and for FMD5 also on m_dwRemapIdxMap
 * and the remap records.
 */
#include "bbm/fs/BBMgr_MTK_WCT.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbm/fs/MtkCommon.h"
#include "bbm/fs/SocketReport.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

using wctpages::kNone;

namespace {

const BBMgr_MTK_WCT::Variant kWct = {"BBMgr_MTK_WCT", "..\\BBMgr_MTK_WCT", false};

// Bits of a partition's Attribute setting, which can be combined: 0x21 asks for block-list pages
// that start at page 1 instead of page 0 when F() is 1. kFirstFs, kUImage, kListFromPage1, kRotate
// and kBImage act either under feature value 1 or in the V306 variant, as the tests at their uses
// show.
constexpr std::uint32_t kEnfb = 0x01, kResb = 0x02, kFirstFs = 0x04, kEntry0 = 0x08, kUImage = 0x10,
                        kListFromPage1 = 0x20, kRotate = 0x40, kBImage = 0x80;

}  // namespace

BBM_REGISTER_SCHEME(178, "MTK WCT/SE2/CS5 Style", "..\\BBMgr_MTK_WCT", &BBMgr_MTK_WCT::Construct)

BBMgr_MTK_WCT::BBMgr_MTK_WCT(const BB_SCHEME_PARAMS& p, const Variant& v) : BBMgr_Qualcomm(p), m_variant(v) {
    Debug("%s: ctor\n", m_variant.cls);
    // A file-system start equal to the device size stands for "no file system": every valid block
    // then compares as lying in the code area.
    m_FS_Start_L = m_dev_blocks;
}

// Buffers obtained through HostBuffer go back through FreeHostBuffer, those from new[] through
// delete[]. The two kinds must not be mixed when a member is added or its allocation changes.
BBMgr_MTK_WCT::~BBMgr_MTK_WCT() {
    Debug("%s: dtor\n", m_variant.cls);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_pRemapRecord[s]);
        delete[] m_BadBlksInRegion[s];
        delete[] m_pExData[s];
    }
    FreeHostBuffer(m_logical_remap_blk);
    delete[] m_pattern_data;
    delete[] m_mapTable;
}

BadBlockMgr* BBMgr_MTK_WCT::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_MTK_WCT>(params, kWct);
}

void BBMgr_MTK_WCT::Debug(const char* fmt, ...) const {
    va_list ap;
    va_start(ap, fmt);
    mtkfmt::VDebug(m_variant.v306, fmt, ap);
    va_end(ap);
}

void BBMgr_MTK_WCT::Refuse(std::uint16_t line, const char* fmt, std::uint32_t a, std::uint32_t b) const {
    mtkfmt::Refuse(*this, m_variant.file, line, fmt, a, b);
}

// The value of "missing" lets a caller tell an absent setting from one that is present with value
// 0; the file-system start block relies on this.
std::uint32_t BBMgr_MTK_WCT::Setting(const char* name, std::uint32_t missing) const {
    unsigned long v = 0;
    return m_prog_api_p->SFValueGet(name, &v) ? static_cast<std::uint32_t>(v) : missing;
}

// Reads image bytes into buf, whatever storage ImageRead hands back. The sum is formed in 64 bits,
// so an offset of 0xFFFFFFFC with 4 bytes gives 0x100000000 and is thrown instead of wrapping to
// 0. On 16-bit devices the byte pairs are swapped by default, so the little-endian readers work on
// the result; a caller that wants the bytes as the image holds them passes false.
void BBMgr_MTK_WCT::ReadImage(std::uint64_t offset, std::uint8_t* buf, std::uint32_t bytes, std::uint16_t line,
                              bool swap) const {
    if (offset + bytes > 0xFFFFFFFFu) Throw(EXC_ADDR_RANGE, line, m_variant.file, nullptr);
    const std::uint8_t* p = ImageRead(static_cast<std::uint32_t>(offset), buf, bytes, line, m_variant.file);
    if (p != buf) std::memmove(buf, p, bytes);
    if (swap && m_dev_word_size == 2) wctpages::SwapPairs(buf, bytes);
}

std::uint32_t BBMgr_MTK_WCT::ReadImage32(std::uint64_t offset, std::uint16_t line) const {
    std::uint8_t w[4];
    ReadImage(offset, w, 4, line);
    return GetLE32(w);
}

// ---- Initialize -----------------------------------------------------------------------------

void BBMgr_MTK_WCT::Initialize() {
    // The order below matters: settings first, then the partition table that decides where code
    // ends, then the buffers, then the tables read from the image, and last the code part of the
    // program list, which needs the final m_FS_Start_L.
    BadBlockMgr::Initialize();
    Debug("BBMgr_MTK_WCT: Initialize\n");
    m_FMDVersion = Setting("FMD Version");
    m_ECCVersion = Setting("ECC Version");
    m_Feature = Setting("Feature set");
    m_MapTableOffset = Setting("Map Table Offset");
    Debug("m_Feature = 0x%4X\n", m_Feature);
    Debug("FMD Version = 0x%4X\n", m_FMDVersion);
    // Later steps set m_bHasFS to true but don't clear it, and m_UImageIndex is set for some
    // layouts only, so both must start from their neutral values on each run.
    m_bHasFS = false;
    m_FS_Start_L = m_dev_blocks;
    m_logical_blk_num = 0;
    m_region_num = 0;
    m_UImageIndex = -1;
    if (F() == 1) {
        const std::uint32_t ex = Setting("Ex-Header Block");
        // One setting packs two block numbers: 0x00060005 gives block 5 in m_ex_header0 and block
        // 6 in m_ex_header1.
        m_ex_header0 = static_cast<std::uint16_t>(ex);
        m_ex_header1 = static_cast<std::uint16_t>(ex >> 16);
        m_ex_addr = Setting("Ex-Header Addr");
        Debug("m_ex_header0 = 0x%4X\n", m_ex_header0);
        Debug("m_ex_header1 = 0x%4X\n", m_ex_header1);
        Debug("m_ex_addr = 0x%4X\n", m_ex_addr);
        // The 128 bytes must lie in the main areas of the block, at most across two pages.
        const wctpages::ExPlace x = wctpages::PlaceEx(m_ex_addr, m_mainarea_sz_bytes);
        if (m_ex_header0 >= m_dev_blocks || m_ex_header1 >= m_dev_blocks)
            Refuse(__LINE__, "Ex-Header Block 0x%X lies past the device.", ex);
        // When the bytes spill over, the following page has to exist too. With 64 pages per block,
        // page 63 is accepted if all 128 bytes fit in it and refused if they continue on page 64.
        if (x.page + (x.first < wctpages::kExBytes ? 1u : 0u) >= m_pages_per_blk)
            Refuse(__LINE__, "Ex-Header Addr 0x%X runs past the end of its block.", m_ex_addr);
    } else {
        // For feature values other than 1 the file system is described by settings instead of by
        // partitions. An absent start leaves the file system off, and a start equal to the device
        // size is still accepted.
        m_FS_Start_L = Setting("FielSystem Start Block", kUnused);
        if (m_FS_Start_L == kUnused) {
            m_FS_Start_L = m_dev_blocks;
        } else {
            m_bHasFS = true;
            if (m_FS_Start_L > m_dev_blocks) Refuse(__LINE__, "FielSystem Start Block %u exceeds device size.", m_FS_Start_L);
            // The first word of the map table is the number of logical file-system blocks; the
            // entries follow it from offset 4 on.
            m_logical_blk_num = ReadImage32(m_MapTableOffset, __LINE__);
            m_FS_Start_P = Setting("FielSystem Start Physical Block");
            m_FS_Num_P = Setting("FileSystem Physical number of Blocks");
            // Whole regions are counted, a remainder is dropped: with 256 blocks per region, 1000
            // blocks give 3 regions. For FMD5 the number is replaced later by the count of region
            // headers that MakeFSData finds.
            const std::uint32_t regions = m_FS_Num_P / kRegionBlocks;
            if (regions > kMaxRegions) Refuse(__LINE__, "FileSystem Physical number of Blocks %u exceeds the 256 regions.", m_FS_Num_P);
            m_region_num = static_cast<std::uint16_t>(regions);
        }
    }

    m_partitions = Setting("Max Partitions");
    if (m_partitions == 0) Throw(EXC_GENERAL, __LINE__, m_variant.file, "Image Error: Number of Partitions set to 0.");
    if (m_partitions > kParts) Refuse(__LINE__, "Max Partitions %u exceeds the 16 partitions.", m_partitions);
    // Every F: without a first file-system partition all partitions are code.
    m_num_code_partitions = m_partitions;
    bool fsFound = false;
    // All kParts entries are written, and those past Max Partitions become 0. Later code looks at
    // fixed entries such as start[1] and start[3] without asking how many partitions exist, so no
    // value of an earlier run may remain there.
    for (std::uint32_t i = 0; i < kParts; ++i) {
        std::uint32_t* members[4] = {m_dwPartitionStartBlock, m_dwPartitionSize, m_dwPartitionAttribute,
                                     m_dwPartitionMaxblocks};
        static const char* const kFields[4] = {"Start", "Size", "Attribute", "Max Blks"};
        for (std::uint32_t f = 0; f < 4; ++f) {
            members[f][i] = 0;
            if (i >= m_partitions) continue;
            char name[48];
            std::snprintf(name, sizeof name, "MTK Partition %u %s", static_cast<unsigned>(i), kFields[f]);
            members[f][i] = Setting(name);
        }
        if (i >= m_partitions) continue;
        if (m_dwPartitionStartBlock[i] != kUnused && m_dwPartitionStartBlock[i] > m_dev_blocks)
            Throw(EXC_GENERAL, __LINE__, m_variant.file, "Partition Address exceeds device size.");
        // The first partition with kFirstFs splits the table, and later ones with the bit change
        // nothing. If partition 5 of 7 is the first to carry it, partitions 0 to 4 are code and 5
        // and 6 are file system.
        if (F() == 1 && !fsFound && (m_dwPartitionAttribute[i] & kFirstFs) != 0) {
            fsFound = true;
            m_num_code_partitions = i;
            m_bHasFS = true;
        }
        Debug("m_dwPartitionMaxblocks[%d] = %4X, MFlash = %X\n", static_cast<int>(i), m_dwPartitionMaxblocks[i],
              m_dwPartitionAttribute[i] & kEnfb);
    }
    const std::uint32_t n = m_num_code_partitions;
    // Blocks in front of partition 0 count as header blocks. They are taken off the program list
    // below, and the mappers give them no physical block of their own.
    m_num_header_blks = m_dwPartitionStartBlock[0] == kUnused ? 0 : m_dwPartitionStartBlock[0];
    m_num_fs_partitions = m_partitions - n;
    Debug("max_partitions = %d, m_num_code_partitions = %d, m_num_fs_partitions = %d\n", static_cast<int>(m_partitions),
          static_cast<int>(n), static_cast<int>(m_num_fs_partitions));
    for (std::uint32_t i = 0; i < m_partitions; ++i) {
        if (m_dwPartitionStartBlock[i] == kUnused) continue;
        // Block lists and the space page name blocks start + 1 .. start + size of the map.
        if (std::uint64_t{m_dwPartitionStartBlock[i]} + m_dwPartitionSize[i] + 1u > m_dev_blocks)
            Refuse(__LINE__, "MTK Partition %u Size exceeds device size.", i);
    }
    if (F() == 1) {
        // The loop leaves out the last code partition, because that is where these images belong.
        // An earlier kUImage is accepted in the V306 variant alone, and there only if the last
        // code partition carries kBImage; its index is then kept for the space and list pages. If
        // several qualify, the last one is kept.
        for (std::uint32_t i = 0; i + 1 < n; ++i) {
            const std::uint32_t a = m_dwPartitionAttribute[i];
            if (m_variant.v306 && (a & kBImage) != 0)
                Throw(EXC_GENERAL, __LINE__, m_variant.file, "B-Image is not the last code image");
            if ((a & kUImage) == 0) continue;
            if (m_variant.v306 && (m_dwPartitionAttribute[n - 1] & kBImage) != 0) m_UImageIndex = static_cast<std::int32_t>(i);
            else Throw(EXC_GENERAL, __LINE__, m_variant.file, "U-Image is not the last code image");
        }
    }

    m_dwBlockMap.Take(*this, __LINE__, m_variant.file);
    m_pPageBuf.Take(*this, m_page_sz_bytes, __LINE__, m_variant.file);
    if (Fmd5()) m_dwRemapIdxMap.Take(*this, __LINE__, m_variant.file, "No memory for the remap index map");
    // FMD4 with feature value 1 is refused per socket at mapping; it reads no map table.
    const bool fmd4Fs = !Fmd5() && m_bHasFS && F() != 1;
    if (fmd4Fs) {
        // The template of the pattern pages is the image page directly in front of the map table.
        // Without this check the unsigned subtraction would wrap. With an offset of 0x20000 and
        // pages of 0x840 bytes the template is read from 0x1F7C0.
        if (m_MapTableOffset < m_page_sz_bytes)
            Refuse(__LINE__, "Map Table Offset 0x%X lies inside the first page.", m_MapTableOffset);
        if (m_pattern_data == nullptr) m_pattern_data = new std::uint8_t[m_page_sz_bytes];
        std::memset(m_pattern_data, 0xFF, m_page_sz_bytes);
        // Kept as the image holds it: built pages are swapped when they are built.
        ReadImage(m_MapTableOffset - m_page_sz_bytes, m_pattern_data, m_page_sz_bytes, __LINE__, false);
        Debug("Make m_pattern_data : %4X\n", m_MapTableOffset - m_page_sz_bytes);
    }

    FlashProgAPI* api = m_prog_api_p;
    for (std::uint32_t b = 0; b < m_num_header_blks; ++b) {
        api->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
        Debug("header_blk = %d does not programmed\n", static_cast<int>(b));
    }
    api->BlockEnableUpdate();

    if (m_bHasFS) {
        if (Fmd5()) {
            // With feature value 1 the logical start comes from the first file-system partition.
            // It has to be set before EditCodeList, which switches off the gap behind the last
            // code partition up to this block.
            if (F() == 1) m_FS_Start_L = m_dwPartitionStartBlock[n];
            Debug("Make MakeFSData\n");
            MakeFSData();
        } else if (fmd4Fs) {
            ReadMapTable();
            // One pattern block per region follows the logical data blocks. With start 100, 500
            // data blocks and 3 regions these are blocks 600 to 602; they are switched on here,
            // and everything from 603 on is switched off.
            const std::uint32_t base = m_FS_Start_L + m_logical_blk_num;
            for (std::uint32_t r = 0; r < m_region_num; ++r) {
                api->BlockEnableSet(BLOCK_LIST_PROGRAM, base + r, true);
                Debug("pattern block %d programmed\n", static_cast<int>(base + r));
            }
            api->BlockEnableUpdate();
            for (std::uint32_t b = base + m_region_num; b < m_dev_blocks; ++b) api->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
            api->BlockEnableUpdate();
        }
        Debug("Make m_dwReMapIndex\n");
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (Fmd5()) {
                // The extra record stays 0xFF: MapFileSystem5 stops at m_blk_bad_max records, so a
                // filled list still has an unused record behind it.
                HostBuffer(m_pRemapRecord[s], (m_blk_bad_max + 1u) * sizeof(wctpages::FmdRemapRecord), EXC_NO_MEMORY,
                           __LINE__, m_variant.file, "No memory for the remap records");
                std::memset(m_pRemapRecord[s], 0xFF, (m_blk_bad_max + 1u) * sizeof(wctpages::FmdRemapRecord));
                m_records[s] = 0;
            } else {
                delete[] m_BadBlksInRegion[s];
                // The counts start at zero, and the added element keeps the array valid to index
                // when there are no regions.
                m_BadBlksInRegion[s] = new std::uint32_t[m_region_num + 1u]();
            }
        }
    }
    EditCodeList();
    if (F() == 1)
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (m_pExData[s] == nullptr) m_pExData[s] = new std::uint8_t[wctpages::kExBytes];
            std::memset(m_pExData[s], m_variant.v306 ? 0xFF : 0x00, wctpages::kExBytes);
            if (m_variant.v306) break;  // V306: one scratch area
        }
    Debug("end of BBMgr_MTK_WCT: Initialize\n");
}

// Loads the FMD4 placement table after checking its count against the device and the regions, so a
// bad count is refused before it sizes an allocation. The entries may repeat but must not
// decrease, because MapFileSystem4 walks the regions from front to back and doesn't return to an
// earlier one.
void BBMgr_MTK_WCT::ReadMapTable() {
    // FMD4: the count (m_logical_blk_num) and one packed position per logical file-system block.
    const std::uint64_t L = m_logical_blk_num, R = m_region_num;
    if (std::uint64_t{m_FS_Start_L} + L + R > m_dev_blocks)
        Refuse(__LINE__, "Map Table count %u exceeds device size.", m_logical_blk_num);
    if (std::uint64_t{m_FS_Start_P} + kRegionBlocks * R > m_dev_blocks)
        Refuse(__LINE__, "FileSystem Physical number of Blocks %u exceeds device size.", m_FS_Num_P);
    if (L > kRegionPositions * R)
        Refuse(__LINE__, "Map Table count %u exceeds the %u positions of the regions.", m_logical_blk_num,
               static_cast<std::uint32_t>(kRegionPositions * R));
    delete[] m_mapTable;
    m_mapTable = new std::uint32_t[m_logical_blk_num + 1u];
    m_mapEntries = m_logical_blk_num;
    for (std::uint32_t j = 0; j < m_logical_blk_num; ++j) {
        m_mapTable[j] = ReadImage32(std::uint64_t{m_MapTableOffset} + 4 + 4ull * j, __LINE__);
        if (j > 0 && m_mapTable[j] < m_mapTable[j - 1])
            Refuse(__LINE__, "Map Table entry %u goes back to an earlier position (%u).", j, m_mapTable[j]);
    }
}

// The last used partition in table order decides, not the highest address. MapCode4 uses the
// result to tell a missing code block, which fails the socket, from a missing block behind the
// code. Without any used partition the result is 0.
std::uint32_t BBMgr_MTK_WCT::CodeEnd() const {
    std::uint32_t end = 0;
    for (std::uint32_t i = 0; i < m_num_code_partitions; ++i)
        if (m_dwPartitionStartBlock[i] != kUnused) end = m_dwPartitionStartBlock[i] + m_dwPartitionSize[i];
    return end;
}

// Switches on the first block of each used code partition and switches off the gap behind its
// data. Start 10, size 4 and a next start of 20 turn blocks 14 to 19 off. With size 0 the gap
// begins at the start block itself, so that block is switched off again.
void BBMgr_MTK_WCT::EditCodeList() {
    FlashProgAPI* api = m_prog_api_p;
    const std::uint32_t n = m_num_code_partitions;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t start = m_dwPartitionStartBlock[i];
        if (start == kUnused) continue;
        api->BlockEnableSet(BLOCK_LIST_PROGRAM, start, true);
        Debug("m_dwPartitionStartBlock %d programmed\n", static_cast<int>(start));
        std::uint32_t next = i + 1 < n ? m_dwPartitionStartBlock[i + 1] : m_FS_Start_L;
        // An unused next partition has the start 0xFFFFFFFF; the limit keeps the loop inside the
        // device.
        if (next > m_dev_blocks) next = m_dev_blocks;
        for (std::uint32_t b = start + m_dwPartitionSize[i]; b < next; ++b) api->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
        Debug("part_end = %d ~ next_st = %d does not programmed\n", static_cast<int>(start + m_dwPartitionSize[i]),
              static_cast<int>(next));
        if (m_variant.v306 || i + 1 == n) api->BlockEnableUpdate();
    }
    if (m_variant.v306 || n == 0) api->BlockEnableUpdate();
}

// ---- FMD5 file-system regions ---------------------------------------------------------------

template <class Fn>
void BBMgr_MTK_WCT::ForDisks(Fn f) const {
    // With feature value 1 each used partition behind the code partitions is a disk of its own.
    // Otherwise there is a single disk, given by the file-system start and the count from the map
    // table.
    if (F() == 1) {
        for (std::uint32_t i = m_num_code_partitions; i < m_partitions; ++i)
            if (m_dwPartitionStartBlock[i] != kUnused) f(m_dwPartitionStartBlock[i], m_dwPartitionSize[i]);
    } else {
        f(m_FS_Start_L, m_logical_blk_num);
    }
}

// Walks the chain of region headers in the image and calls f for each. A region covers its leading
// blocks, one mapping-table block and its data blocks: with 2 leading and 100 data blocks that is
// 103, with the mapping table at first + 2 and data from first + 3. Since the span is at least 1,
// the walk advances even on an empty region. Region numbers run on across disks.
template <class Fn>
void BBMgr_MTK_WCT::ForRegions(Fn f) const {
    const std::uint64_t B = std::uint64_t{m_page_sz_bytes} * m_pages_per_blk;
    std::uint32_t region = 0;
    ForDisks([&](std::uint32_t start, std::uint32_t blocks) {
        Debug("disk_start = %d, disk_num_blks = %d, \n", static_cast<int>(start), static_cast<int>(blocks));
        std::uint64_t offset = 0;
        while (offset < blocks) {
            const std::uint32_t first = static_cast<std::uint32_t>(start + offset);
            std::uint8_t raw[wctpages::kRegionHeaderBytes];
            ReadImage(B * first, raw, sizeof raw, __LINE__);
            const wctpages::Fmd5RegionHeader h = wctpages::ReadRegionHeader(raw);
            const std::uint64_t span = std::uint64_t{h.leading} + h.dataBlkNum + 1u;
            if (first + span > m_dev_blocks)
                Refuse(__LINE__, "Region header in block %u spans blocks past the device.", first);
            // The limit also keeps the region number within the 8 bits that a remap record has for
            // it.
            if (region >= kMaxRegions) Refuse(__LINE__, "Region header in block %u exceeds the 256 regions.", first);
            f(region, first, h);
            ++region;
            offset += span;
            Debug("logical_blk_idx = %d \n", static_cast<int>(offset));
        }
    });
}

// Walks the regions twice: the first pass counts them and edits the program list, the second fills
// the list that could be sized only after counting. Leading blocks are switched off. The
// mapping-table block is switched on, because PageDataGet builds its pages for each socket.
void BBMgr_MTK_WCT::MakeFSData() {
    Debug("BBMgr_MTK_WCT: MakeFSData\n");
    FlashProgAPI* api = m_prog_api_p;
    std::uint32_t regions = 0;
    ForRegions([&](std::uint32_t, std::uint32_t first, const wctpages::Fmd5RegionHeader& h) {
        for (std::uint32_t b = 0; b < h.leading; ++b) api->BlockEnableSet(BLOCK_LIST_PROGRAM, first + b, false);
        if (!m_variant.v306) api->BlockEnableUpdate();
        api->BlockEnableSet(BLOCK_LIST_PROGRAM, first + h.leading, true);
        api->BlockEnableUpdate();
        ++regions;
    });
    m_region_num = static_cast<std::uint16_t>(regions);
    FreeHostBuffer(m_logical_remap_blk);
    HostBuffer(m_logical_remap_blk, (regions + 1u) * sizeof(RemapBlk), EXC_NO_MEMORY, __LINE__, m_variant.file,
               "No memory for the region list");
    // Unfilled entries stay 0xFF, including the one behind the last region, so their block number
    // can't match a real block.
    std::memset(m_logical_remap_blk, 0xFF, (regions + 1u) * sizeof(RemapBlk));
    Debug("region_num = %d \n", static_cast<int>(regions));
    ForRegions([&](std::uint32_t r, std::uint32_t first, const wctpages::Fmd5RegionHeader& h) {
        m_logical_remap_blk[r].log_blk_num = first + h.leading;
        m_logical_remap_blk[r].mapping_table_size = h.mappingTableSize;
        Debug("m_logical_remap_blk[%d].log_blk_num = %d \n", static_cast<int>(r), static_cast<int>(first + h.leading));
        Debug("m_logical_remap_blk[%d].mapping_table_size = %d \n", static_cast<int>(r),
              static_cast<int>(h.mappingTableSize));
    });
}

// ---- power-up -------------------------------------------------------------------------------

void BBMgr_MTK_WCT::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    // MapFileSystem5 appends to the remap records without clearing them in the V306 variant, so
    // they have to be emptied here when new devices arrive. The other variant clears them at the
    // start of each mapping. The pointer is null for a layout without a file system.
    if (!m_variant.v306 || !Fmd5()) return;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pRemapRecord[s] == nullptr) continue;
        std::memset(m_pRemapRecord[s], 0xFF, (m_blk_bad_max + 1u) * sizeof(wctpages::FmdRemapRecord));
        m_records[s] = 0;
    }
}

// Besides reporting, marks the socket in m_refused, so the mappers leave it without blocks even
// when the answer isn't stop. Post reports without setting this mark.
bool BBMgr_MTK_WCT::Report(std::uint32_t s, const char* line) {
    m_refused |= 1u << s;
    return fsfmt::PostAndReport(*this, s, line);
}

// Judges all sockets before it acts on a stop, so each failing socket gets its own message.
// Mapping starts only if no report was answered stop; the extension data comes last because it
// names mapped blocks.
bool BBMgr_MTK_WCT::BadBlocksReadNotify() {
    Debug("BBMgr_MTK_WCT: BadBlocksReadNotify\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    m_refused = 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        char line[128];
        const unsigned dut = SocketNumChange(s + 1);
        if (m_bad_blk_listed[s] > m_blk_bad_max) {
            std::snprintf(line, sizeof line, "Found too many bad blocks: %u, on DUT%u, max allowed is %u \n",
                          static_cast<unsigned>(m_bad_blk_listed[s]), dut, static_cast<unsigned>(m_blk_bad_max));
            if (Report(s, line)) stop = true;
            continue;
        }
        if (!m_bHasFS || F() == 1) continue;
        std::uint32_t count = 0;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            // Subtracting after the lower bound is checked avoids the overflow that start plus
            // length could cause.
            if (b >= m_FS_Start_P && b - m_FS_Start_P < m_FS_Num_P) ++count;
        }
        // Refused at Initialize when negative for FMD4. FMD5 disks count their mapping-table
        // and leading blocks too; there the reserve walk judges the socket.
        const std::int64_t allowed = std::int64_t{m_region_num} * kRegionPositions - m_logical_blk_num;
        // Positions that no logical block needs are the spare for bad blocks. With 244 positions
        // per region, 4 regions give 976; 960 logical blocks then leave 16, and the 17th bad block
        // refuses the socket.
        if (allowed >= 0 && count > allowed) {
            std::snprintf(line, sizeof line, "Found too many bad blocks in FS area: %u, on DUT%u, max allowed is %d \n",
                          static_cast<unsigned>(count), dut, static_cast<int>(allowed));
            if (Report(s, line)) stop = true;
        }
    }
    if (stop) return stop;
    stop = Fmd5() ? FMD5MapBlocks() : FMD4MapBlocks();
    // The V306 variant has no stored extension data to prepare; it fills its scratch area while a
    // page is built.
    if (!stop && F() == 1 && !m_variant.v306) MakeExHeaderPage();
    return stop;
}

bool BBMgr_MTK_WCT::Listed(std::uint32_t s, std::uint32_t blk) const {
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
        if (m_bad_blk_list[s][i].block == blk) return true;
    return false;
}

// Looks up offset k counted from start, past the socket's bad blocks. The result can lie at or
// behind m_dev_blocks, so callers compare it before they store it in the map.
std::uint32_t BBMgr_MTK_WCT::SkipFrom(std::uint32_t s, std::uint32_t start, std::uint32_t k) const {
    std::uint32_t phys[4];
    SkipTranslate(start + k, phys, start);
    return phys[s];
}

bool BBMgr_MTK_WCT::Post(std::uint32_t s, const char* fmt, ...) {
    char line[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    return fsfmt::PostAndReport(*this, s, line);
}

namespace {

const char* const kPastDevice = "Code blocks run past the device end on DUT%u \n";
const char* const kFsStart = "FS Image start after %u, on DUT%u, currently %u \n";
const char* const kNoRemap = "Found too many bad blocks on DUT%u, Can not allocate FS remap block \n";

unsigned Dut(std::uint32_t s) { return static_cast<unsigned>(BadBlockMgr::SocketNumChange(s + 1)); }

}  // namespace

// ---- FMD4 -----------------------------------------------------------------------------------

bool BBMgr_MTK_WCT::MapCode4(std::uint32_t s, std::uint32_t* lastCode) {
    // Maps code in two stages: a plain skip from block 0 up to the first partition with a reserve,
    // then PlaceBehind for that partition and those after it. False means the code doesn't fit the
    // device. On success lastCode receives the highest physical block in use, against which the
    // caller checks the file-system start.
    std::uint32_t* map = m_dwBlockMap[s];
    const std::uint32_t n = m_num_code_partitions;
    const std::uint32_t* start = m_dwPartitionStartBlock;
    const std::uint32_t f = F();
    if (f == 0) return true;
    std::uint32_t j = n;
    // j becomes the first partition with a nonzero Max Blks, searched from partition 2 for feature
    // value 2 and from partition 4 otherwise. Feature value 3 keeps j at n, so its partitions are
    // all placed by the plain skip.
    if (f != 3) {
        for (j = f == 2 ? 2 : 4; j < n; ++j)
            if (m_dwPartitionMaxblocks[j] != 0) break;
    }
    std::uint32_t end = j < n ? start[j] : m_FS_Start_L;
    if (end > m_dev_blocks) end = m_dev_blocks;
    const std::uint32_t codeEnd = CodeEnd();
    for (std::uint32_t b = m_num_header_blks; b < end; ++b) {
        // Logical numbers count the header blocks, the skip doesn't: with 2 header blocks, logical
        // block 2 has k = 0. If partition 3 starts at block 20 under feature value 1, that block
        // has k = 18 + 5 = 23.
        std::uint32_t k = b - m_num_header_blks;
        if (f == 1 && n > 3 && start[3] != kUnused && b >= start[3]) k += 5;  // five good blocks stay free before partition 3
        const std::uint32_t x = SkipFrom(s, 0, k);
        if (x >= m_dev_blocks) {
            // Running out of device is an error only inside the code data; blocks between the end
            // of the code and the end of the range may stay unmapped.
            if (b < codeEnd) return false;
            break;
        }
        map[b] = x;
    }
    if (j < n && !wctpages::PlaceBehind(map, start, m_dwPartitionSize, m_dwPartitionMaxblocks, j, n, m_dev_blocks,
                                        [&](std::uint32_t c) { return SkipFrom(s, c, 0); }))
        return false;
    *lastCode = 0;
    // Unmapped blocks are left out because their marker would otherwise win the comparison.
    for (std::uint32_t b = 0; b < m_FS_Start_L; ++b)
        if (map[b] != kNone && map[b] > *lastCode) *lastCode = map[b];
    return true;
}

bool BBMgr_MTK_WCT::MapFileSystem4(std::uint32_t s) {
    // Turns each map table entry into a region and a place in it. An entry counts usable positions
    // across all regions; it selects the region, while the place is simply the next one after the
    // pattern block. With 244 positions per region and 4 bad blocks in region 0, the summed
    // capacities are 240 and 484: entry 239 falls in region 0 and entry 240 in region 1.
    std::uint32_t* map = m_dwBlockMap[s];
    std::uint32_t* bad = m_BadBlksInRegion[s];
    const std::uint32_t R = m_region_num, L = m_logical_blk_num;
    Debug("m_FS_Start_L  = %d, m_logical_blk_num = %d, m_FS_Start_P  = %d\n", static_cast<int>(m_FS_Start_L),
          static_cast<int>(L), static_cast<int>(m_FS_Start_P));
    for (std::uint32_t r = 0; r < R; ++r) {
        const std::uint32_t lo = m_FS_Start_P + kRegionBlocks * r;
        // The count stays in the member after mapping, because PageDataGet writes it into the
        // pattern page of the region.
        bad[r] = 0;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b >= lo && b - lo < kRegionBlocks) ++bad[r];
        }
    }
    bool patterned[kMaxRegions] = {};
    bool fits = true;
    auto pattern = [&](std::uint32_t v, const char* what) {
        // The pattern block takes offset 0 from the start of the region, which is why data blocks
        // are counted from t = 1. A failure is remembered in fits and returned at the end.
        const std::uint32_t b = SkipFrom(s, m_FS_Start_P + kRegionBlocks * v, 0);
        if (b >= m_dev_blocks) fits = false;
        else map[m_FS_Start_L + L + v] = b;
        patterned[v] = true;
        Debug("%sMake Pattern blk for region%d : %d ==> %d\n", what, static_cast<int>(v),
              static_cast<int>(m_FS_Start_L + L + v), static_cast<int>(b));
    };
    std::uint32_t u = 0, t = 0;
    for (std::uint32_t j = 0; j < L; ++j) {
        const std::uint32_t e = m_mapTable[j];
        std::uint32_t k = 0, capacity = 0;
        for (std::uint32_t r = 0; r < R; ++r) {
            // The bad count is capped so that a region with more bad blocks than positions adds 0
            // instead of wrapping to a huge capacity.
            capacity += kRegionPositions - (bad[r] < kRegionPositions ? bad[r] : kRegionPositions);
            if (capacity <= e) k = r + 1;
        }
        if (k >= R) Refuse(__LINE__, "Map Table entry %u reaches past the last region (capacity %u).", j, capacity);
        if (k > u) {
            t = 0;
            // Regions jumped over still need a pattern block. This covers those between u and k;
            // region 0, if the very first entry skips it, is caught by the loop at the end.
            for (std::uint32_t v = u + 1; v < k; ++v) pattern(v, "No DATA ");
        }
        if (t == 0) pattern(k, "");
        ++t;
        // The subtraction can't wrap: a region whose bad blocks use up all positions adds no
        // capacity, so the search above moves past it and k doesn't name it.
        if (t > kRegionPositions - bad[k])
            Refuse(__LINE__, "Map Table gives region %u more than its %u positions.", k, kRegionPositions - bad[k]);
        const std::uint32_t b = SkipFrom(s, m_FS_Start_P + kRegionBlocks * k, t);
        if (b >= m_dev_blocks) return false;
        map[m_FS_Start_L + j] = b;
        u = k;
    }
    // Every region gets its pattern block, also one that no logical block reached.
    for (std::uint32_t v = 0; v < R; ++v)
        if (!patterned[v]) pattern(v, "LAST ");
    return fits;
}

bool BBMgr_MTK_WCT::FMD4MapBlocks() {
    Debug("BBMgr_MTK_WCT: FMD4MapBlocks\n");
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_dwBlockMap.Reset(s);
        if ((m_refused >> s) & 1u) continue;  // refused for its bad blocks: no blocks
        std::uint32_t last = 0;
        if (!MapCode4(s, &last)) {
            m_dwBlockMap.Reset(s);
            if (Post(s, kPastDevice, Dut(s))) stop = true;
            continue;
        }
        if (!m_bHasFS) continue;
        // Feature value 1 reads no physical file-system start; every socket is told, not only
        // the first.
        if (F() == 1) {
            if (fsfmt::PostAndReport(*this, s, "Format 3 does not use FMD4x \n")) stop = true;
            m_dwBlockMap.Reset(s);
            continue;
        }
        if (m_FS_Start_P < last) {
            if (Post(s, kFsStart, static_cast<unsigned>(m_FS_Start_P), Dut(s), static_cast<unsigned>(last))) stop = true;
            // The code map is kept here, while a socket whose blocks run past the device is reset
            // to no blocks at all.
            continue;
        }
        if (!MapFileSystem4(s)) {
            m_dwBlockMap.Reset(s);
            if (Post(s, kPastDevice, Dut(s))) stop = true;
        }
    }
    return stop;
}

// ---- FMD5 -----------------------------------------------------------------------------------


bool BBMgr_MTK_WCT::MapCode5(std::uint32_t s) {
    // Places code with the list of physical blocks in the image's map table. Partition 0 is placed
    // by skipping from block 0; its last block is then looked up in the table, and the later
    // partitions take the entries behind it. For each of their blocks idx keeps the table index,
    // which Named returns for the pages built later.
    std::uint32_t* map = m_dwBlockMap[s];
    std::uint32_t* idx = m_dwRemapIdxMap[s];
    const std::uint32_t* start = m_dwPartitionStartBlock;
    const std::uint32_t n = m_num_code_partitions;
    const wctpages::PageBytes g = Geo();
    const std::uint64_t imageBytes = std::uint64_t{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes;
    auto entry = [&](std::uint32_t i) {
        // The table offset counts main-area bytes, so it is converted to an image offset that
        // steps over the spare areas.
        const std::uint64_t at = wctpages::MainToImage(std::uint64_t{m_MapTableOffset} + 4 + 4ull * i, g);
        if (at + 4 > imageBytes) Refuse(__LINE__, "Map Table entry %u lies past the image.", i);
        const std::uint32_t v = ReadImage32(at, __LINE__);
        if (v >= m_dev_blocks) Refuse(__LINE__, "Map Table entry %u names block %u past the device.", i, v);
        return v;
    };
    if (start[0] == kUnused) return true;
    for (std::uint32_t k = 0; k < m_dwPartitionSize[0]; ++k) {
        const std::uint32_t b = SkipFrom(s, 0, k);
        if (b >= m_dev_blocks) return false;
        map[m_num_header_blks + k] = b;
    }
    std::uint32_t x = 0;
    if (m_dwPartitionSize[0] != 0) {
        // The search has no limit of its own: if the block isn't in the table, entry refuses as
        // soon as x leaves the image.
        const std::uint32_t want = map[m_num_header_blks + m_dwPartitionSize[0] - 1];
        while (entry(x) != want) ++x;
        ++x;
    }
    for (std::uint32_t i = 1; i < n; ++i) {
        if (start[i] == kUnused) continue;
        if (i >= 2 && m_dwPartitionMaxblocks[i - 1] != 0 && start[i - 1] != kUnused) {
            // The partition before this one has a reserve, so this one starts behind the whole
            // reserve and not behind the used entries. Index 20 with Max Blks 10 continues at
            // entry 30, however many entries were taken.
            x = idx[start[i - 1]] + m_dwPartitionMaxblocks[i - 1];
            if (start[i - 1] + m_dwPartitionSize[i - 1] == start[3]) x += 5;
        }
        for (std::uint32_t b = start[i]; b < start[i] + m_dwPartitionSize[i]; ++b) {
            // Entries that name a listed bad block are passed over. If the table goes on with 8,
            // 9, 10 and block 9 is bad, two logical blocks get 8 and 10, and their indices differ
            // by 2.
            std::uint32_t v = entry(x);
            while (Listed(s, v)) v = entry(++x);
            map[b] = v;
            idx[b] = x++;
        }
        const std::uint32_t size = m_dwPartitionSize[i];
        // Moves the first block of the partition to its end: 8, 9, 10 becomes 9, 10, 8. The
        // indices turn with the map, so pages that name blocks by index still agree with it.
        if (m_variant.v306 && (m_dwPartitionAttribute[i] & kRotate) != 0 && size > 1) {
            const std::uint32_t b0 = start[i], m0 = map[b0], i0 = idx[b0];
            for (std::uint32_t b = b0; b + 1 < b0 + size; ++b) {
                map[b] = map[b + 1];
                idx[b] = idx[b + 1];
            }
            map[b0 + size - 1] = m0;
            idx[b0 + size - 1] = i0;
        }
    }
    return true;
}

bool BBMgr_MTK_WCT::MapFileSystem5(std::uint32_t s) {
    // Takes the data blocks of each region from the region's own table and replaces bad ones from
    // the reserve entries of the same group. Each table entry holds the block above the low 8 bits
    // and the group in them: 0x00012C03 is block 300 in group 3. False means a report was answered
    // stop, not that a block is missing, so its meaning differs from that of MapFileSystem4.
    std::uint32_t* map = m_dwBlockMap[s];
    wctpages::FmdRemapRecord* rec = m_pRemapRecord[s];
    if (!m_variant.v306) {
        std::memset(rec, 0xFF, (m_blk_bad_max + 1u) * sizeof(wctpages::FmdRemapRecord));
        m_records[s] = 0;
    }
    const std::uint64_t B = std::uint64_t{m_page_sz_bytes} * m_pages_per_blk;
    bool stop = false, first = true;
    ForRegions([&](std::uint32_t g, std::uint32_t firstBlk, const wctpages::Fmd5RegionHeader& h) {
        Debug("Region.GroupNum = %d\n", static_cast<int>(h.groupNum));
        Debug("PhysicalBlkNum = %d, DataBlknum = %d\n", static_cast<int>(h.physicalBlkNum), static_cast<int>(h.dataBlkNum));
        Debug("RvdBlkStartLogAddr = %d, RvdBlkStartAddr = %d\n", static_cast<int>(h.rvdBlkStartLogAddr),
              static_cast<int>(h.rvdBlkStartAddr));
        // The group number indexes cursor, which has 256 elements, and GroupNum is a divisor
        // below, so 0 has to be refused as well.
        if (h.groupNum == 0 || h.groupNum > 256) Refuse(__LINE__, "Region %u GroupNum %u is not 1 .. 256.", g, h.groupNum);
        if (h.physicalBlkNum > m_dev_blocks || h.dataBlkNum > h.physicalBlkNum || h.rvdBlkStartAddr > h.physicalBlkNum)
            Refuse(__LINE__, "Region %u physical-block table (%u entries) does not fit the device.", g, h.physicalBlkNum);
        auto entry = [&](std::uint32_t i) {
            const std::uint32_t v = ReadImage32(B * firstBlk + wctpages::kRegionHeaderBytes + 4ull * i, __LINE__);
            if ((v >> 8) >= m_dev_blocks) Refuse(__LINE__, "Region %u table entry %u names a block past the device.", g, i);
            return v;
        };
        std::uint32_t cursor[256];
        // Each group searches the shared reserve with its own cursor. A cursor moves forward only,
        // so a reserve entry isn't handed out twice within its group.
        for (std::uint32_t a = 0; a < h.groupNum; ++a) cursor[a] = h.rvdBlkStartAddr;
        for (std::uint32_t j = 0; j < h.dataBlkNum; ++j) {
            const std::uint32_t e = entry(j);
            const std::uint32_t log = firstBlk + h.leading + 1 + j;
            std::uint32_t blk = e >> 8;
            const std::uint32_t a = e & 0xFFu;
            if (a >= h.groupNum) Refuse(__LINE__, "Region %u data block %u names a group past GroupNum.", g, j);
            // A replacement can be bad too, so the search repeats until a good block is found.
            // Every replacement tried is recorded, and the tries count against m_blk_bad_max.
            while (Listed(s, blk)) {
                std::uint32_t& c = cursor[a];
                while (c < h.physicalBlkNum && (entry(c) & 0xFFu) != a) ++c;
                if (c >= h.physicalBlkNum || m_records[s] >= m_blk_bad_max) {
                    if (Post(s, kNoRemap, Dut(s)))
                        stop = true;
                    return;
                }
                blk = entry(c) >> 8;
                // The last two values are the row of the reserve entry, counted from 1 and from 0.
                // Table index 130 with 4 groups gives 33 and 32.
                rec[m_records[s]++] = {static_cast<std::uint8_t>(g), static_cast<std::uint16_t>(j), static_cast<std::uint8_t>(a),
                                       static_cast<std::uint16_t>(c / h.groupNum + 1), static_cast<std::uint16_t>(c / h.groupNum)};
                ++c;
            }
            map[log] = blk;
            // The start of the file system is checked once per socket, on the first data block of
            // the first region.
            if (first && j == 0 && blk < m_FS_Start_P && Post(s, kFsStart, static_cast<unsigned>(m_FS_Start_P), Dut(s), static_cast<unsigned>(blk))) stop = true;
        }
        first = false;
        // The mapping-table block: the highest good table entry of group 0 above the reserve in use.
        std::uint32_t y = h.physicalBlkNum;
        // Searches down from the end of the table while the group 0 reserve is used up from the
        // other side, and gives up where the two meet. With 256 entries and cursor[0] at 250 the
        // rounds start at entries 255 down to 251.
        while (true) {
            if (y == 0 || cursor[0] >= y - 1) {
                if (Post(s, kNoRemap, Dut(s)))
                    stop = true;
                break;
            }
            --y;
            std::uint32_t e = entry(y);
            while (Listed(s, e >> 8) && y > 0) e = entry(--y);
            Debug("physical_blk = %d  \n", static_cast<int>(e >> 8));
            // The inner loop can end at entry 0 with a block that is still bad, so the block is
            // tested again before it is used.
            if (Listed(s, e >> 8) || (e & 0xFFu) != 0) continue;
            map[firstBlk + h.leading] = e >> 8;
            Debug("FS map block : m_dwBlockMap[%d][%d] = %d  \n", static_cast<int>(s),
                  static_cast<int>(firstBlk + h.leading), static_cast<int>(e >> 8));
            break;
        }
    });
    return !stop;
}

bool BBMgr_MTK_WCT::FMD5MapBlocks() {
    Debug("BBMgr_MTK_WCT: FMD5MapBlocks\n");
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_dwBlockMap.Reset(s);
        m_dwRemapIdxMap.Reset(s);
        if ((m_refused >> s) & 1u) continue;  // refused for its bad blocks: no blocks
        if (!MapCode5(s)) {
            m_dwBlockMap.Reset(s);
            if (Post(s, kPastDevice, Dut(s))) stop = true;
            continue;
        }
        if (m_bHasFS && !MapFileSystem5(s)) stop = true;
    }
    return stop;
}

// ---- extension data -------------------------------------------------------------------------

void BBMgr_MTK_WCT::ReadExSource(std::uint8_t* ex) const {
    // Collects the 128 bytes in up to two reads, because the spare area lies between the main
    // areas of two pages. With 2048 main bytes and an address of 2000, 48 bytes come from the
    // first page and 80 from the start of the next.
    const std::uint64_t B = std::uint64_t{m_page_sz_bytes} * m_pages_per_blk;
    const wctpages::ExPlace x = wctpages::PlaceEx(m_ex_addr, m_mainarea_sz_bytes);
    const std::uint64_t at = B * m_ex_header0 + std::uint64_t{x.page} * m_page_sz_bytes;
    ReadImage(at + x.offset, ex, x.first, __LINE__);
    if (x.first < wctpages::kExBytes) ReadImage(at + m_page_sz_bytes, ex + x.first, wctpages::kExBytes - x.first, __LINE__);
}

// The socket's blocks into 128 extension bytes.
void BBMgr_MTK_WCT::FillEx(std::uint32_t s, std::uint8_t* ex) const {
    // Names ten blocks from f on and the last block of partition 1; places behind that last block
    // get kNone. With partition 1 at block 4, size 6 and a nonzero m_ex_header0, these are blocks
    // 4 to 9 followed by four times kNone.
    const std::uint32_t f = m_ex_header0 != 0 ? m_dwPartitionStartBlock[1] : 0;
    const std::uint32_t last = m_dwPartitionStartBlock[1] + m_dwPartitionSize[1] - 1;
    std::uint32_t blocks[10];
    for (std::uint32_t k = 0; k < 10; ++k) blocks[k] = f + k <= last ? Named(s, f + k) : kNone;
    wctpages::MakeExData(ex, blocks, Named(s, last));
}

void BBMgr_MTK_WCT::MakeExHeaderPage() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        ReadExSource(m_pExData[s]);
        FillEx(s, m_pExData[s]);
    }
}

// ---- translation and pages ------------------------------------------------------------------

std::uint32_t BBMgr_MTK_WCT::Block(std::uint32_t s, std::uint32_t blk) const {
    // A null map or a block past the device counts as unmapped, so callers can pass computed block
    // numbers without checking them.
    const std::uint32_t* map = m_dwBlockMap[s];
    return map != nullptr && blk < m_dev_blocks ? map[blk] : kNone;
}

std::uint32_t BBMgr_MTK_WCT::Named(std::uint32_t s, std::uint32_t blk) const {
    // FMD4 pages name physical blocks, while FMD5 pages name the index in the map table. Page
    // builders that use this method work for both.
    if (!Fmd5()) return Block(s, blk);
    const std::uint32_t* idx = m_dwRemapIdxMap[s];
    return idx != nullptr && blk < m_dev_blocks ? idx[blk] : kNone;
}

void BBMgr_MTK_WCT::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_dev_blocks) Throw(EXC_ADDR_RANGE, static_cast<std::uint16_t>(__LINE__), m_variant.file, nullptr);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = Block(s, blk);
    if (phys[0] == kNone) Debug("unused %d blk has called\n", static_cast<int>(blk));
}

std::uint32_t BBMgr_MTK_WCT::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

// Gives the socket its own copy of a page, in the byte order the page builders expect. On 16-bit
// devices this swaps the pairs, so each page started here must be swapped back before it is handed
// out, which Finish does.
std::uint8_t* BBMgr_MTK_WCT::Start(std::uint32_t s, const std::uint8_t* src) {
    std::uint8_t* buf = m_pPageBuf.Blank(s);
    std::memcpy(buf, src, m_page_sz_bytes);
    if (m_dev_word_size == 2) wctpages::SwapPairs(buf, m_page_sz_bytes);
    return buf;
}

void BBMgr_MTK_WCT::Finish(std::uint8_t* page, wctpages::PageKind kind, std::uint32_t value) const {
    // The spare area is computed from the main area in unswapped order, so it has to come before
    // the swap.
    wctpages::SetSpare(Geo(), m_ECCVersion, kind, !Fmd5(), value, page, page + m_mainarea_sz_bytes);
    if (m_dev_word_size == 2) wctpages::SwapPairs(page, m_page_sz_bytes);
}

// True when the last code partition is the flagged image; the V306 variant looks for kBImage
// there, the other one for kUImage.
bool BBMgr_MTK_WCT::UImage() const {
    const std::uint32_t n = m_num_code_partitions;
    return n > 0 && (m_dwPartitionAttribute[n - 1] & (m_variant.v306 ? kBImage : kUImage)) != 0;
}

// True when the kept U-Image partition is one that the entry counts would include. The counts then
// drop by one, and the space page names this partition in its slot instead.
bool BBMgr_MTK_WCT::UCounted() const {
    const std::uint32_t n = m_num_code_partitions;
    const std::int32_t limit = static_cast<std::int32_t>(UImage() ? n - 1 : n);
    return m_variant.v306 && F() == 1 && m_UImageIndex > 0 && m_UImageIndex < limit;
}

void BBMgr_MTK_WCT::BuildSpace(std::uint32_t s, std::uint8_t* buf) const {
    using namespace wctpages;
    // Fills the space page with the first, last and reserve-end block of each partition. A flagged
    // last partition moves from the entries to the slot: under feature value 1 with 7 code
    // partitions, the entries cover partitions 3 to 5 and the count is 3. The V306 variant keeps
    // the first 8 slot bytes for the U-Image partition and puts the last partition behind them.
    const std::uint32_t n = m_num_code_partitions;
    const std::uint32_t* start = m_dwPartitionStartBlock;
    const std::uint32_t first = F() == 1 ? 3 : 2;
    std::uint32_t limit = n, count = n - first;
    std::uint8_t slot[16];
    std::memset(slot, 0xFF, sizeof slot);
    // A size of 0 yields the start block, because start - 1 would belong to the partition before.
    auto lastOf = [&](std::uint32_t i) { return start[i] + (m_dwPartitionSize[i] == 0 ? 0 : m_dwPartitionSize[i] - 1); };
    if (F() == 1 && UImage()) {
        limit = n - 1;
        count = n - 4;
        if (UCounted()) --count;
        std::uint8_t* at = slot;
        if (m_variant.v306) {
            if (UCounted()) {
                const std::uint32_t u = static_cast<std::uint32_t>(m_UImageIndex);
                PutLE32(slot, Named(s, start[u]));
                PutLE32(slot + 4, Named(s, lastOf(u)));
            }
            at = slot + 8;
        }
        PutLE32(at, Named(s, start[n - 1]));
        PutLE32(at + 4, Named(s, lastOf(n - 1)));
    }
    SpaceEntry entries[kSpaceEntries];
    for (std::uint32_t e = 0; e < kSpaceEntries; ++e) {
        const std::uint32_t i = first + e;
        SpaceEntry& x = entries[e];
        x.used = i < limit && i < kParts && start[i] != kUnused &&
                 !(m_variant.v306 && static_cast<std::int32_t>(i) == m_UImageIndex);
        if (!x.used) continue;
        x.first = Named(s, start[i]);
        x.last = Named(s, lastOf(i));
        // The reserve end is derived from the first block: first 20 with Max Blks 10 gives 29.
        // Without a reserve it equals the last used block.
        x.reserveLast = m_dwPartitionMaxblocks[i] != 0 ? x.first + m_dwPartitionMaxblocks[i] - 1 : x.last;
    }
    MakeSpacePage(buf, count, entries, slot);
}

void BBMgr_MTK_WCT::BuildList(std::uint32_t s, std::uint8_t* buf) const {
    using namespace wctpages;
    const std::uint32_t n = m_num_code_partitions;
    const std::uint32_t* start = m_dwPartitionStartBlock;
    const std::uint32_t first = F() == 3 ? 1 : 2;
    std::uint32_t limit = n, count = n - first;
    if (F() == 1 && UImage()) {
        limit = n - 1;
        count = n - 3;
        if (UCounted()) --count;
    }
    ListEntry entries[kListEntries];
    std::uint32_t entry0 = kNone;
    for (std::uint32_t e = 0; e < kListEntries; ++e) {
        const std::uint32_t i = first + e;
        ListEntry& x = entries[e];
        // The U-Image partition keeps its place in the list but writes no block. In the other
        // variant the index stays -1 and matches no partition.
        if (m_variant.v306 && static_cast<std::int32_t>(i) == m_UImageIndex) {
            x = {false, 0, ListTag::None};
            continue;
        }
        const std::uint32_t a = i < kParts ? m_dwPartitionAttribute[i] : 0;
        // Under feature value 1 the first listed partition gets block 0 instead of its start; its
        // first block is the one that carries the list pages.
        const bool named = i < limit && start[i] != kUnused && !(F() == 1 && i == first);
        x.writeBlock = true;
        x.block = named ? Named(s, start[i]) : 0;
        // ENFB wins if both bits are set.
        x.tag = (a & kEnfb) != 0 ? ListTag::ENFB : (a & kResb) != 0 ? ListTag::RESB : ListTag::None;
        if (named && (a & kEntry0) != 0) entry0 = x.block;
    }
    MakeListPage(buf, entries, count, 4, entry0);
}

bool BBMgr_MTK_WCT::BuildBlockList(std::uint32_t blk, std::uint32_t page, std::uint32_t s, std::uint8_t* buf,
                                   std::uint32_t from) {
    // Finds the partition that starts at blk and has block lists, then names its blocks from the
    // second one on. False leaves the page as the image has it.
    const std::uint32_t* start = m_dwPartitionStartBlock;
    for (std::uint32_t i = from; i < m_num_code_partitions; ++i) {
        const std::uint32_t a = m_dwPartitionAttribute[i];
        const bool lists = (a & kEnfb) != 0 || (m_variant.v306 && F() == 1 && (a & kRotate) != 0);
        if (start[i] != blk || !lists) continue;
        std::uint32_t p = page;
        if (F() == 1 && (a & kListFromPage1) != 0) {
            // The list is shifted by one page here: page 0 stays as it is, and page 1 carries the
            // first list page.
            if (page == 0) return false;
            p = page - 1;
        }
        return wctpages::MakeBlockListPage(buf, m_mainarea_sz_bytes, p, m_dwPartitionSize[i],
                                           [&](std::uint32_t k) { return Named(s, start[i] + 1 + k); });
    }
    return false;
}

bool BBMgr_MTK_WCT::BuildEx(std::uint32_t blk, std::uint32_t page, std::uint32_t s, std::uint8_t* buf) {
    (void)blk;
    const wctpages::ExPlace x = wctpages::PlaceEx(m_ex_addr, m_mainarea_sz_bytes);
    const std::uint32_t rest = wctpages::kExBytes - x.first;
    // The second page counts only if bytes remain for it; otherwise an unchanged page would be
    // handled as built.
    if (page != x.page && !(rest > 0 && page == x.page + 1)) return false;
    if (!m_variant.v306) {
        const std::uint8_t* ex = m_pExData[s];
        if (page == x.page) std::memcpy(buf + x.offset, ex, x.first);
        else std::memcpy(buf, ex + x.first, rest);
        return true;
    }
    // V306: the block's own bytes, the first part from this page and the rest from the next.
    std::uint8_t* ex = m_pExData[0];
    if (page == x.page) {
        std::memcpy(ex, buf + x.offset, x.first);
        // FillEx runs again for every socket and page, because the sockets share this one scratch
        // area and it may still hold the blocks of another socket.
        FillEx(s, ex);
        std::memcpy(buf + x.offset, ex, x.first);
    } else {
        std::memcpy(ex + x.first, buf, rest);
        FillEx(s, ex);
        std::memcpy(buf, ex + x.first, rest);
    }
    return true;
}

bool BBMgr_MTK_WCT::BuildCode(std::uint32_t blk, std::uint32_t page, std::uint32_t s, std::uint8_t* buf) {
    using wctpages::PageKind;
    // Decides by block and page which code page to build; false means the page isn't one of these.
    // The order of the tests matters: the header page comes first, since feature value 0 has that
    // page alone, and the extension blocks come before the list pages.
    const std::uint32_t* start = m_dwPartitionStartBlock;
    const std::uint32_t f = F();
    if (blk == m_num_header_blks && page == 0) {
        Debug("blk == 0 &&  page_num == 0\n");
        std::uint16_t blocks[6];
        for (std::uint32_t k = 1; k <= 6; ++k) {
            const std::uint32_t b = m_num_header_blks + k;
            // Places at or behind partition 1 are written as 0. With no header blocks and
            // partition 1 at block 4, the six values are the blocks of 1, 2 and 3 and then three
            // zeros.
            blocks[k - 1] = static_cast<std::uint16_t>(b < start[1] ? Block(s, b) : 0u);
        }
        std::uint32_t x = 0;
        if (f == 1) {
            if (m_variant.v306) {
                std::uint8_t ex[wctpages::kExBytes];
                std::memset(ex, 0xFF, sizeof ex);
                // The value has to match the extension bytes that BuildEx will write for this
                // socket, so they are worked out again in a local buffer; the shared scratch area
                // can't be relied on here.
                ReadExSource(ex);
                FillEx(s, ex);
                x = wctpages::ExDataXor(ex);
            } else {
                x = wctpages::ExDataXor(m_pExData[s]);
            }
        }
        wctpages::MakeHeaderPage(buf, blocks, f == 1, x);
        Finish(buf, PageKind::Data, 0);
        return true;
    }
    if (blk >= m_FS_Start_L || f == 0) return false;
    const std::uint32_t lists = f == 1 ? 2 : 1;  // the partition whose first block holds the list pages
    if (f == 1 && (blk == m_ex_header0 || blk == m_ex_header1)) {
        if (!BuildEx(blk, page, s, buf)) return false;
        Finish(buf, PageKind::Data, 0);
        return true;
    }
    if (blk == start[lists]) {
        // Feature value 3 has one list page, in the last page of the block; feature values 1 and 2
        // use pages 0 to 2 for list header, space and list.
        if (f == 3) {
            if (page != m_pages_per_blk - 1) return false;
            BuildList(s, buf);
        } else if (page == 0) {
            wctpages::MakeListHeaderPage(buf);
            // This page doesn't go through Finish, so the swap that undoes the one in Start has to
            // be done here.
            if (m_dev_word_size == 2) wctpages::SwapPairs(buf, m_page_sz_bytes);
            return true;
        } else if (page == 1) {
            BuildSpace(s, buf);
        } else if (page == 2) {
            BuildList(s, buf);
        } else {
            return false;
        }
        Finish(buf, PageKind::Data, 0);
        return true;
    }
    // The last argument is the first partition that may have block lists: 2 for feature value 3, 3
    // for feature value 2 and 4 otherwise.
    if (!BuildBlockList(blk, page, s, buf, f == 3 ? 2 : f == 2 ? 3 : 4)) return false;
    Finish(buf, PageKind::Data, 0);
    return true;
}

void BBMgr_MTK_WCT::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    mode = DATA_COMMON;
    if (blk >= m_dev_blocks || m_dwBlockMap[0] == nullptr) return;
    // Kept before the loop, because data[0] is replaced as soon as the page of socket 0 is built
    // and the other sockets still need the image page.
    const std::uint8_t* image = data[0];
    const std::uint32_t base = m_FS_Start_L + m_logical_blk_num;
    std::int32_t region = -1;
    // A page belongs to the mapping table if it begins inside the table's size: with 2048 main
    // bytes and a size of 5000 these are pages 0, 1 and 2.
    if (m_bHasFS && Fmd5() && m_logical_remap_blk != nullptr)
        for (std::uint32_t r = 0; r < m_region_num; ++r)
            if (m_logical_remap_blk[r].log_blk_num == blk &&
                std::uint64_t{page} * m_mainarea_sz_bytes < m_logical_remap_blk[r].mapping_table_size)
                region = static_cast<std::int32_t>(r);
    bool built = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        bool mine = false;
        std::uint8_t* buf = nullptr;
        if (region >= 0 && m_pRemapRecord[s] != nullptr) {
            buf = Start(s, image);
            Debug("block_num = %d page_num = %d is m_logical_remap_blk[%d].log_blk_num\n", static_cast<int>(blk),
                  static_cast<int>(page), static_cast<int>(region));
            if (!wctpages::PatchMappingTablePage(buf, m_mainarea_sz_bytes, page,
                                                 m_logical_remap_blk[region].mapping_table_size,
                                                 static_cast<std::uint32_t>(region), m_pRemapRecord[s], m_records[s]))
                Refuse(__LINE__, "Region %u mapping table size %u puts a slot outside its page.",
                       static_cast<std::uint32_t>(region), m_logical_remap_blk[region].mapping_table_size);
            Finish(buf, wctpages::PageKind::Map, 0);
            mine = true;
        } else if (m_bHasFS && !Fmd5() && F() != 1 && blk >= base && blk < base + m_region_num && page == 0) {
            // The pattern page starts from the template read in Initialize and not from the image
            // page of this block. Its value depends on the socket's bad blocks in the region, so
            // the page differs between sockets.
            buf = Start(s, m_pattern_data);
            const std::uint32_t value = m_BadBlksInRegion[s][blk - base] + 12;
            wctpages::MakePatternPage(buf, value);
            Finish(buf, wctpages::PageKind::Map, value);
            mine = true;
        } else {
            buf = Start(s, image);
            mine = BuildCode(blk, page, s, buf);
        }
        // Block and page decide whether a page is built, so the first socket's answer serves for
        // all of them, and an ordinary page keeps the common data.
        if (!mine) break;
        built = true;
        data[s] = buf;
    }
    if (built) mode = DATA_PER_DUT;
    // A socket with no block for this logical block does not program it.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (Block(s, blk) != kNone) continue;
        mode = DATA_PER_DUT;
        data[s] = nullptr;
    }
}
