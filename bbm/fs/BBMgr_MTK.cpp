#include "bbm/fs/BBMgr_MTK.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbm/codes/MtkSpare.h"
#include "bbm/fs/MtkCommon.h"
#include "bbm/fs/SocketReport.h"
#include "bbm/fs/WctPages.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_MTK::Variant kFileTrans = {"BBMgr_MTK", "..\\BBMgr_MTK", false};

}  // namespace

BBM_REGISTER_SCHEME(99, "MTK File Trans format", "..\\BBMgr_MTK", &BBMgr_MTK::Construct)

BBMgr_MTK::BBMgr_MTK(const BB_SCHEME_PARAMS& p, const Variant& v) : BBMgr_Qualcomm(p), m_variant(v) {
    dbgprintf("%s: ctor\n", m_variant.cls);
    m_FS_Start = m_dev_blocks;
}

BBMgr_MTK::~BBMgr_MTK() {
    dbgprintf("%s: dtor\n", m_variant.cls);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_BadBlksInRegion[s];
        m_BadBlksInRegion[s] = nullptr;
    }
    delete[] m_placement;
}

BadBlockMgr* BBMgr_MTK::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_MTK>(params, kFileTrans);
}

void BBMgr_MTK::Debug(const char* fmt, ...) const {
    va_list ap;
    va_start(ap, fmt);
    mtkfmt::VDebug(m_variant.fdm45, fmt, ap);
    va_end(ap);
}

void BBMgr_MTK::Refuse(std::uint16_t line, const char* fmt, std::uint32_t a, std::uint32_t b) const {
    mtkfmt::Refuse(*this, m_variant.file, line, fmt, a, b);
}

// ---- Initialize -----------------------------------------------------------------------------

void BBMgr_MTK::Initialize() {
    BadBlockMgr::Initialize();
    static const char* const kFields[5] = {"Start", "Size", "CodeFlag", "MFlag", "Max blocks"};
    std::uint32_t* members[5] = {m_dwPartitionStartBlock, m_dwPartitionSize, m_dwPartitionCodeFlag,
                                 m_dwPartitionMFlag, m_dwPartitionMaxblocks};
    const std::uint32_t fields = m_variant.fdm45 ? 5 : 4;
    const std::uint16_t firstLine = m_variant.fdm45 ? 386 : 284;
    bool found = false;
    m_bHasFS = false;
    m_FS_Start = m_dev_blocks;
    m_Codepart_num = kParts;  // no file-system partition: every partition is code
    m_region_num = 0;
    m_logical_blk_num = 0;
    for (std::uint32_t i = 0; i < kParts; ++i) {
        for (std::uint32_t f = 0; f < fields; ++f) {
            char name[48];
            const char* field = m_variant.fdm45 && f == 3 ? "MRFlag" : kFields[f];
            std::snprintf(name, sizeof name, "MTK Partition %u %s", static_cast<unsigned>(i + 1), field);
            SFValueGetPrivate(name, &members[f][i], static_cast<std::uint16_t>(firstLine + f), m_variant.file);
        }
        if (IsPartitionUsed(i) && m_dwPartitionStartBlock[i] > m_dev_blocks)
            Throw(EXC_GENERAL, m_variant.fdm45 ? 393 : 290, m_variant.file, "Partition Address exceeds device size.");
        if (found || m_dwPartitionCodeFlag[i] != 0) continue;
        found = true;
        m_Codepart_num = i;
        if (!IsPartitionUsed(i)) continue;
        m_bHasFS = true;
        m_FS_Start = m_dwPartitionStartBlock[i];
        m_region_num = m_dwPartitionSize[i] >> 8;
        m_logical_blk_num = m_variant.fdm45 ? m_dwPartitionMaxblocks[i] : m_dwPartitionMFlag[i];
    }
    if (m_variant.fdm45) {
        SFValueGetPrivate("Version", &m_Version, 419, m_variant.file);
        SFValueGetPrivate("Feature set", &m_Feature, 420, m_variant.file);
    }
    Debug("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", static_cast<int>(m_region_num),
          static_cast<int>(m_logical_blk_num), static_cast<int>(m_Codepart_num));
    CheckLayout();

    m_dwBlockMap.Take(*this, __LINE__, m_variant.file);
    m_pPageBuf.Take(*this, m_page_sz_bytes, __LINE__, m_variant.file);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_BadBlksInRegion[s];
        m_BadBlksInRegion[s] = m_bHasFS ? new std::uint32_t[m_region_num + 1]() : nullptr;
    }
    EditProgramList();
}

// Every value the settings give is checked against the device before a map is indexed with it.
void BBMgr_MTK::CheckLayout() const {
    const std::uint64_t dev = m_dev_blocks;
    const std::uint32_t fs = m_Codepart_num;
    const char* lField = m_variant.fdm45 ? "Max blocks" : "MFlag";
    for (std::uint32_t i = 0; i < m_Codepart_num && i < kParts; ++i) {
        if (!IsPartitionUsed(i)) continue;
        // Block lists name blocks start + 1 .. start + size; the FOTA pages the last block.
        const bool listed = m_dwPartitionMFlag[i] == 1 && m_dwPartitionCodeFlag[i] == 1;
        if (std::uint64_t{m_dwPartitionStartBlock[i]} + m_dwPartitionSize[i] + (listed ? 1u : 0u) > dev)
            Refuse(__LINE__, "MTK Partition %u Size exceeds device size.", i + 1);
    }
    if (!m_bHasFS) return;
    const std::uint64_t F = m_FS_Start, L = m_logical_blk_num, R = m_region_num;
    char msg[96];
    std::snprintf(msg, sizeof msg, "MTK Partition %%u %s exceeds device size.", lField);
    if (F + L + R + 1 > dev) Refuse(__LINE__, msg, fs + 1);
    if (F + kRegionBlocks * R > dev) Refuse(__LINE__, "MTK Partition %u Size exceeds device size.", fs + 1);
    if (L > kRegionPositions * R) {
        std::snprintf(msg, sizeof msg, "MTK Partition %%u %s exceeds the %%u positions of its regions.", lField);
        Refuse(__LINE__, msg, fs + 1, static_cast<std::uint32_t>(kRegionPositions * R));
    }
    if ((F + L + R + 1) * m_page_sz_bytes * m_pages_per_blk > 0xFFFFFFFFu)
        Refuse(__LINE__, "MTK Partition %u placement table lies beyond a 32-bit image offset.", fs + 1);
}

std::uint32_t BBMgr_MTK::CodeEnd() const {
    std::uint32_t end = 0;
    for (std::uint32_t k = 0; k < m_Codepart_num && k < kParts; ++k)
        if (IsPartitionUsed(k)) end = m_dwPartitionStartBlock[k] + m_dwPartitionSize[k];
    return end;
}

void BBMgr_MTK::EditProgramList() {
    FlashProgAPI* api = m_prog_api_p;
    const std::uint32_t codeEnd = CodeEnd();
    bool anyCode = false;
    for (std::uint32_t k = 0; k < m_Codepart_num && k < kParts; ++k) {
        if (!IsPartitionUsed(k)) continue;
        api->BlockEnableSet(BLOCK_LIST_PROGRAM, m_dwPartitionStartBlock[k], true);
        anyCode = true;
    }
    if (m_bHasFS) {
        const std::uint32_t H = m_FS_Start + m_logical_blk_num;
        for (std::uint32_t r = 0; r < m_region_num; ++r) api->BlockEnableSet(BLOCK_LIST_PROGRAM, H + r, true);
        if (anyCode)
            for (std::uint32_t b = codeEnd; b < m_FS_Start; ++b) api->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
        Debug("nBlk = %d, m_FS_Start = %d\n", static_cast<int>(codeEnd), static_cast<int>(m_FS_Start));
        for (std::uint32_t b = H + m_region_num; b < m_dev_blocks; ++b) api->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
        Debug("nBlk = %d, m_dev_blocks = %d\n", static_cast<int>(H + m_region_num), static_cast<int>(m_dev_blocks));
    }
    api->BlockEnableUpdate();
}

// ---- power-up -------------------------------------------------------------------------------

bool BBMgr_MTK::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    m_refused = 0;
    if (m_bHasFS) {
        const std::uint32_t last = m_FS_Start + kRegionBlocks * m_region_num;  // one past
        const std::uint32_t allowance = kRegionPositions * m_region_num - m_logical_blk_num;  // checked >= 0
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            std::uint32_t count = 0;
            for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                const std::uint32_t b = m_bad_blk_list[s][i].block;
                if (b >= m_FS_Start && b < last) ++count;
            }
            if (count <= allowance) continue;
            m_refused |= 1u << s;
            char line[128];
            std::snprintf(line, sizeof line, "Found too many bad blocks in FS area: %u, on DUT%u, max allowed is %u \n",
                          static_cast<unsigned>(count), static_cast<unsigned>(SocketNumChange(s + 1)),
                          static_cast<unsigned>(allowance));
            if (fsfmt::PostAndReport(*this, s, line)) stop = true;
        }
    }
    if (!stop) stop = MapBlocks();
    return stop;
}

std::uint32_t BBMgr_MTK::SkipFrom(std::uint32_t s, std::uint32_t start, std::uint32_t k) const {
    std::uint32_t phys[4];
    SkipTranslate(start + k, phys, start);
    return phys[s];
}

void BBMgr_MTK::ReadPlacementTable() {
    delete[] m_placement;
    m_placement = nullptr;
    const std::uint32_t L = m_logical_blk_num;
    if (L == 0) return;
    m_placement = new std::uint32_t[L];
    const std::uint32_t at = (m_FS_Start + L + m_region_num) * m_pages_per_blk * m_page_sz_bytes;
    std::uint8_t word[4];
    for (std::uint32_t l = 0; l < L; ++l) {
        const std::uint8_t* p = ImageRead(at + 4 * l, word, 4, __LINE__, m_variant.file);
        m_placement[l] = GetLE32(p);
        if (l > 0 && m_placement[l] < m_placement[l - 1])
            Refuse(__LINE__, "Placement table entry %u goes back to an earlier position (%u).", l, m_placement[l]);
    }
}

bool BBMgr_MTK::MapBlocks() {
    if (m_bHasFS) ReadPlacementTable();
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_dwBlockMap.Reset(s);
        // A socket refused for its file-system bad blocks keeps no blocks.
        if ((m_refused >> s) & 1u) continue;
        bool fits = MapCode(s);
        if (fits && m_bHasFS) fits = MapFileSystem(s);
        if (fits) continue;
        char line[96];
        std::snprintf(line, sizeof line, "Code or file-system blocks run past the device end on DUT%u \n",
                      static_cast<unsigned>(SocketNumChange(s + 1)));
        m_dwBlockMap.Reset(s);
        if (fsfmt::PostAndReport(*this, s, line)) stop = true;
    }
    return stop;
}

bool BBMgr_MTK::MapCode(std::uint32_t s) {
    std::uint32_t* map = m_dwBlockMap[s];
    const std::uint32_t* start = m_dwPartitionStartBlock;
    std::uint32_t limit = m_FS_Start;
    std::uint32_t t = kParts, e = kParts;
    if (Fota()) {
        e = 2;
        while (e < kParts && m_dwPartitionCodeFlag[e] == 1) ++e;
        t = 2;
        while (t < e && m_dwPartitionMaxblocks[t] == 0) ++t;
        if (t < e && IsPartitionUsed(t) && start[t] < limit) limit = start[t];
    }
    // Blocks of the code partitions must land on the device; the rest below F may run off it.
    for (std::uint32_t i = 0; i < limit; ++i) {
        const std::uint32_t b = SkipFrom(s, 0, i);
        if (b >= m_dev_blocks) {
            if (i < CodeEnd()) return false;
            break;
        }
        map[i] = b;
    }
    // FOTA: each partition from t on behind its predecessor's reserved window.
    if (t >= e) return true;
    return wctpages::PlaceBehind(map, start, m_dwPartitionSize, m_dwPartitionMaxblocks, t, e, m_dev_blocks,
                                 [&](std::uint32_t c) { return SkipFrom(s, c, 0); });
}

bool BBMgr_MTK::MapFileSystem(std::uint32_t s) {
    std::uint32_t* map = m_dwBlockMap[s];
    const std::uint32_t F = m_FS_Start, R = m_region_num, L = m_logical_blk_num;
    const std::uint32_t H = F + L;
    std::uint32_t* bad = m_BadBlksInRegion[s];
    std::uint32_t capacity = 0;
    for (std::uint32_t r = 0; r < R; ++r) {
        std::uint32_t count = 0;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b >= F + kRegionBlocks * r && b < F + kRegionBlocks * (r + 1)) ++count;
        }
        bad[r] = count;
        Debug("m_BadBlksInRegion[%d][%d] = %d\n", static_cast<int>(s), static_cast<int>(r), static_cast<int>(count));
    }
    for (std::uint32_t r = 0; r < R; ++r) {
        const std::uint32_t b = SkipFrom(s, F + kRegionBlocks * r, 0);
        if (b >= m_dev_blocks) return false;
        map[H + r] = b;
        Debug("Make Pattern blk %d ==> %d\n", static_cast<int>(H + r), static_cast<int>(b));
    }
    // Capacities C[r]: the target region of entry v is the number of regions with C[r] <= v.
    std::uint32_t region = kUnused, c = 0;
    for (std::uint32_t l = 0; l < L; ++l) {
        const std::uint32_t v = m_placement[l];
        std::uint32_t j = 0;
        capacity = 0;
        for (std::uint32_t r = 0; r < R; ++r) {
            capacity += kRegionPositions - (bad[r] < kRegionPositions ? bad[r] : kRegionPositions);
            if (capacity <= v) j = r + 1;
        }
        if (j >= R)
            Refuse(__LINE__, "Placement table entry %u reaches past the last region (capacity %u).", l, capacity);
        if (j != region) c = 0;
        region = j;
        ++c;
        if (c > kRegionPositions - bad[j])
            Refuse(__LINE__, "Placement table gives region %u more than its %u positions.", j, kRegionPositions - bad[j]);
        const std::uint32_t b = SkipFrom(s, F + kRegionBlocks * j, c);
        if (b >= m_dev_blocks) return false;
        map[F + l] = b;
    }
    return true;
}

// ---- translation and pages ------------------------------------------------------------------

std::uint32_t BBMgr_MTK::Map(std::uint32_t s, std::uint32_t blk) const {
    const std::uint32_t* map = m_dwBlockMap[s];
    return map != nullptr && blk < m_dev_blocks ? map[blk] : SocketBlockMap::kNoBlock;
}

void BBMgr_MTK::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_dev_blocks) Throw(EXC_ADDR_RANGE, static_cast<std::uint16_t>(__LINE__), m_variant.file, nullptr);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = Map(s, blk);
        if (phys[s] == SocketBlockMap::kNoBlock)
            Debug("unused %d blk in %d has called\n", static_cast<int>(blk), static_cast<int>(s));
    }
}

std::uint32_t BBMgr_MTK::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

std::uint8_t* BBMgr_MTK::Copy(std::uint32_t s, const std::uint8_t* image) {
    std::uint8_t* buf = m_pPageBuf.Blank(s);
    std::memcpy(buf, image, m_page_sz_bytes);
    return buf;
}

void BBMgr_MTK::Finish(std::uint8_t* page, bool header, std::uint32_t value) const {
    const codes::MtkPageGeometry g{m_page_size, m_spare_sz_words, m_dev_word_size};
    if (m_variant.fdm45 && m_Version == 2) codes::SetSpareAreaValues_Ver2(g, page, page + m_mainarea_sz_bytes, header, value);
    else codes::SetSpareAreaValues(g, page, page + m_mainarea_sz_bytes, header, value);
}

// The pages of the code area; false when (blk, page) is not one of them.
bool BBMgr_MTK::BuildCodePage(std::uint32_t blk, std::uint32_t page, std::uint32_t s, std::uint8_t* buf) {
    using namespace wctpages;
    const std::uint32_t* start = m_dwPartitionStartBlock;
    const std::uint32_t n = m_Codepart_num;
    auto tag = [&](std::uint32_t j) {
        if (m_dwPartitionMFlag[j] == 1) return ListTag::ENFB;
        return m_variant.fdm45 && m_dwPartitionMFlag[j] == 2 ? ListTag::RESB : ListTag::None;
    };
    auto first = [&](std::uint32_t j) {
        return j < n && IsPartitionUsed(j) && start[j] < m_dev_blocks ? Map(s, start[j]) : 0u;
    };
    if (blk == 0 && page == 0) {
        std::uint16_t blocks[6];
        for (std::uint32_t j = 1; j <= 6; ++j)
            blocks[j - 1] = static_cast<std::uint16_t>(j < m_dwPartitionSize[0] ? Map(s, j) : 0u);
        MakeHeaderPage(buf, blocks, false, 0);
        Finish(buf, false, 0);
        return true;
    }
    if (IsPartitionUsed(1) && blk == start[1]) {
        if (Fota() && page <= 2) {
            if (page == 0) {
                MakeListHeaderPage(buf);
                return true;
            }
            if (page == 1) {
                SpaceEntry entries[kSpaceEntries];
                for (std::uint32_t j = 2; j < 16; ++j) {
                    SpaceEntry& x = entries[j - 2];
                    x.used = j < n && IsPartitionUsed(j);
                    if (!x.used) continue;
                    const std::uint32_t size = m_dwPartitionSize[j];
                    x.first = Map(s, start[j]);
                    x.last = Map(s, start[j] + (size == 0 ? 0 : size - 1));
                    x.reserveLast = m_dwPartitionMaxblocks[j] != 0 ? x.first + m_dwPartitionMaxblocks[j] - 1 : x.last;
                }
                std::uint8_t slot[16];
                std::memset(slot, 0xFF, sizeof slot);
                MakeSpacePage(buf, n - 2, entries, slot);
            } else {
                ListEntry entries[kListEntries];
                for (std::uint32_t j = 2; j < 12; ++j) entries[j - 2] = {true, first(j), tag(j)};
                MakeListPage(buf, entries, n - 2, 4);
            }
            Finish(buf, false, 0);
            return true;
        }
        if (!Fota() && page == m_pages_per_blk - 1) {
            ListEntry entries[kListEntries];
            for (std::uint32_t j = 1; j <= 10; ++j) entries[j - 1] = {true, first(j), tag(j)};
            MakeListPage(buf, entries, n - 1, m_variant.fdm45 ? 4 : 2);
            Finish(buf, false, 0);
            return true;
        }
    }
    for (std::uint32_t i = 0; i < n && i < kParts; ++i) {
        if (!IsPartitionUsed(i) || start[i] != blk || m_dwPartitionMFlag[i] != 1 || m_dwPartitionCodeFlag[i] != 1)
            continue;
        const bool built = MakeBlockListPage(buf, m_page_size, page, m_dwPartitionSize[i],
                                             [&](std::uint32_t k) { return Map(s, start[i] + 1 + k); });
        if (built) Finish(buf, false, 0);
        return built;
    }
    return false;
}

void BBMgr_MTK::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                            ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk >= m_dev_blocks || m_dwBlockMap[0] == nullptr) return;
    const std::uint8_t* image = data[0];
    const std::uint32_t H = m_FS_Start + m_logical_blk_num;
    bool built = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* buf = Copy(s, image);
        bool mine = false;
        if (blk < m_FS_Start) {
            mine = BuildCodePage(blk, page, s, buf);
        } else if (m_bHasFS && blk >= H && blk < H + m_region_num && page == 0) {
            const std::uint32_t r = blk - H;
            const std::uint32_t value = m_BadBlksInRegion[s][r] + 12;
            Debug("m_BadBlksInRegion[%d][%d] = %d (%d)\n", static_cast<int>(s), static_cast<int>(r),
                  static_cast<int>(m_BadBlksInRegion[s][r]), static_cast<int>(value));
            wctpages::MakePatternPage(buf, value);
            Finish(buf, true, value);
            mine = true;
        } else if (blk == 0 && page == 0) {
            mine = BuildCodePage(blk, page, s, buf);
        }
        if (!mine) break;
        built = true;
        data[s] = buf;
    }
    if (built) mode = DATA_PER_DUT;
    // A socket with no block for this logical block does not program it.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (Map(s, blk) != SocketBlockMap::kNoBlock) continue;
        mode = DATA_PER_DUT;
        data[s] = nullptr;
    }
}
