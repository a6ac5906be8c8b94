#include "bbm/fs/DbbmHeader.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Crc.h"
#include "bbm/codes/SwEcc.h"
#include "bbm/fs/SocketReport.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr codes::Crc kCrc(codes::kCrc32);
const std::uint8_t kMagic[8] = {'d', 'B', 'B', 'M', '5', '.', '0', '0'};
const char* const kNoMemory = "NO enough memory gotten\n";
constexpr std::uint32_t kCrcAt = 44;

}  // namespace

BBMgr_Dbbm::BBMgr_Dbbm(const BB_SCHEME_PARAMS& p, const Variant& v) : BadBlockMgr(p, 0), m_variant(v) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_HeaderPhyBlockNext[s] = m_dev_blocks - 1u;
        m_HeaderPhyBlock[s] = v.search == Search::NextThenHeader ? m_dev_blocks - 2u : m_dev_blocks - 1u;
    }
}

BBMgr_Dbbm::~BBMgr_Dbbm() {
    dbgprintf(m_variant.dtor);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_pHeaderBuf[s]);
        FreeHostBuffer(m_pHeaderPageBuf[s]);
    }
}

void BBMgr_Dbbm::Initialize() {
    const std::uint32_t d = m_dev_blocks;
    std::uint32_t x = (d * m_variant.reservePer1024) >> 10;
    unsigned long v = 0;
    if (m_prog_api_p->SFValueGet("BB: max allowed", &v) && v < d) x = static_cast<std::uint32_t>(v);
    m_blk_bad_max = x;
    m_ReservedAreaBlocks = x + 2u;
    dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", static_cast<unsigned>(x),
              static_cast<unsigned>(m_ReservedAreaBlocks));
    m_SerialNumber = 0;
    if (m_prog_api_p->SFValueGet("Serial Number", &v)) m_SerialNumber = static_cast<std::uint32_t>(v);
    ReadMoreSettings();
    dbgprintf("Serial Number = 0x%X\n", static_cast<unsigned>(m_SerialNumber));

    BadBlockMgr::Initialize();
    m_HeaderBytes = kHeaderFixedBytes + 4u * m_ReservedAreaBlocks;
    // The header pages must stay inside the header block, and Q slots inside the device.
    if (m_ReservedAreaBlocks > d || m_HeaderBytes / m_mainarea_sz_bytes >= m_pages_per_blk)
        Throw(EXC_GENERAL, __LINE__, m_variant.file,
              "[BB: max allowed] too large, the header does not fit the header block\n");
    const std::uint32_t bytes = m_HeaderBytes + m_page_sz_bytes;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        HostBuffer(m_pHeaderBuf[s], bytes, EXC_GENERAL, __LINE__, m_variant.file, kNoMemory);
        HostBuffer(m_pHeaderPageBuf[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, m_variant.file, kNoMemory);
        std::memset(m_pHeaderBuf[s], 0xFF, bytes);
        std::memset(m_pHeaderPageBuf[s], 0xFF, m_page_sz_bytes);
    }

    const std::uint32_t hdr = HeaderLogicalBlock();
    char line[320];
    if (m_img_blocks < d) {
        std::snprintf(line, sizeof line,
                      "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d "
                      "blocks, Please note the block#%dth within your data file have to be empty, otherwise "
                      "this BBM CANNOT work properly!\n",
                      static_cast<int>(m_img_blocks), static_cast<int>(d), static_cast<int>(hdr));
        m_prog_api_p->EvtLogPost(line);
    }
    std::snprintf(line, sizeof line,
                  "Please note the blocks from #%d to #%d of data file will be truncated as this is bad "
                  "block reserved area!\n",
                  static_cast<int>(d - x), static_cast<int>(d - 1u));
    m_prog_api_p->EvtLogPost(line);
    for (std::uint32_t i = 0; i < x; ++i) {
        const std::uint32_t h = d - 1u - i;
        if (h < m_img_blocks && h != hdr) m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, h, false);
    }
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, hdr, true);
    m_prog_api_p->BlockEnableUpdate();
    m_prog_api_p->EvtLogPost("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

void BBMgr_Dbbm::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    const bool header = blk == HeaderLogicalBlock();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = blk;
        if (header) {
            phys[s] = m_HeaderPhyBlock[s];
            continue;
        }
        const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        for (std::uint32_t j = 0; list != nullptr && j < m_bad_blk_listed[s]; ++j)
            if (list[j].block == blk) {
                phys[s] = list[j].aux;
                break;
            }
    }
    if (header)
        dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n",
                  static_cast<int>(phys[0]), static_cast<int>(phys[1]), static_cast<int>(phys[2]),
                  static_cast<int>(phys[3]));
}

std::uint32_t BBMgr_Dbbm::NumBlocksProgGet() { return m_img_blocks; }

std::uint32_t BBMgr_Dbbm::NumBlocksReadGet() { return m_img_blocks; }

bool BBMgr_Dbbm::IsHeaderPage(std::uint32_t blk, std::uint32_t page) const {
    return blk == HeaderLogicalBlock() && page <= m_HeaderBytes / m_mainarea_sz_bytes;
}

void BBMgr_Dbbm::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                             std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (!IsHeaderPage(blk, page)) return;
    const std::uint8_t* image = data[0];
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* buf = m_pHeaderPageBuf[s];
        if (buf == nullptr || m_pHeaderBuf[s] == nullptr) Throw(EXC_GENERAL, __LINE__, m_variant.file, kNoMemory);
        std::memcpy(buf, image, m_page_sz_bytes);
        std::memcpy(buf, m_pHeaderBuf[s] + page * m_mainarea_sz_bytes, m_mainarea_sz_bytes);
        data[s] = buf;
    }
}

bool BBMgr_Dbbm::Pass(std::uint32_t s, std::int64_t& v, std::int64_t* also) const {
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t n = m_bad_blk_listed[s];
    bool matched = false;
    if (m_variant.search == Search::NextThenHeader) {
        for (std::uint32_t j = 0; j < n; ++j)
            if (list[j].block == v) {
                --v;
                matched = true;
            }
        return matched;
    }
    // From the last entry to the first; a pass whose last match is the lowest entry does not
    // count as matched, as the target's tools walk it.
    for (std::uint32_t j = n; j-- > 0;)
        if (list[j].block == v) {
            --v;
            if (also != nullptr) --*also;
            matched = j != 0;
        }
    return matched;
}

void BBMgr_Dbbm::Fail(std::uint32_t s, const char* format, std::uint32_t value, bool& stop) {
    char line[96];
    std::snprintf(line, sizeof line, format, static_cast<int>(value));
    if (fsfmt::PostAndReport(*this, s, line)) stop = true;
}

bool BBMgr_Dbbm::SearchHeaderBlocks(std::uint32_t s, bool& stop) {
    const std::int64_t floor = std::int64_t{m_dev_blocks} - m_blk_bad_max;  // D - X
    const char* const kNoNext = "FAILED to found m_HeaderPhyBlockNext at dut%d";
    const char* const kNoHeader = "FAILED to found m_HeaderPhyBlock at dut%d";
    std::int64_t first = std::int64_t{m_dev_blocks} - 1;
    std::int64_t hdr = first;
    bool matched;
    do {
        matched = Pass(s, first, &hdr);
    } while (matched && first > floor);
    bool failed = matched && first <= floor;
    if (failed) Fail(s, kNoNext, s, stop);
    std::int64_t second = first - 1;
    do {
        matched = Pass(s, second, nullptr);
    } while (matched && second >= floor);
    if (matched && second < floor) {
        Fail(s, kNoHeader, s, stop);
        failed = true;
    }
    if (m_variant.search == Search::NextThenHeader) {
        m_HeaderPhyBlockNext[s] = static_cast<std::uint32_t>(first);
        m_HeaderPhyBlock[s] = static_cast<std::uint32_t>(second);
    } else {
        m_HeaderPhyBlock[s] = static_cast<std::uint32_t>(hdr);
        m_HeaderPhyBlockNext[s] = static_cast<std::uint32_t>(second);
    }
    return failed;
}

void BBMgr_Dbbm::Replace(std::uint32_t s, bool& stop, bool reported) {
    BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t n = m_bad_blk_listed[s];
    const std::int64_t d = m_dev_blocks;
    const std::int64_t floor = d - m_blk_bad_max;
    const std::int64_t lowest = d - m_ReservedAreaBlocks;  // slot Q
    const std::int64_t a = m_HeaderPhyBlockNext[s], b = m_HeaderPhyBlock[s];
    std::int64_t c = d;
    for (std::uint32_t j = 0; j < n; ++j) {
        if (list[j].block > floor) {
            list[j].aux = list[j].block;
            continue;
        }
        --c;
        for (bool moved = true; moved;) {
            moved = false;
            if (c == a) --c, moved = true;
            if (c == b) --c, moved = true;
            for (std::uint32_t k = n; k-- > 0;)
                if (list[k].block == c) --c, moved = true;
        }
        // A candidate below the header's last slot is an image block: it cannot stand in.
        if (c < lowest) {
            list[j].aux = list[j].block;
            if (!reported) {
                char line[96];
                std::snprintf(line, sizeof line, "FAILED to found a reserve block for block %d at dut%d",
                              static_cast<int>(list[j].block), static_cast<int>(s));
                if (fsfmt::PostAndReport(*this, s, line)) stop = true;
            }
            reported = true;
            continue;
        }
        list[j].aux = static_cast<std::uint32_t>(c);
    }
}

bool BBMgr_Dbbm::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM && !stop; ++s) {
        const bool reported = SearchHeaderBlocks(s, stop);
        if (!stop) Replace(s, stop, reported);
    }
    if (stop) return true;
    return BMPBufferGenerate();
}

bool BBMgr_Dbbm::BMPBufferGenerate() {
    const std::uint32_t d = m_dev_blocks;
    const std::uint32_t q = m_ReservedAreaBlocks;
    const std::uint32_t m = m_mainarea_sz_bytes;
    std::uint8_t log2 = 1;
    for (std::uint64_t t = 2; m > t; t *= 2) ++log2;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* h = m_pHeaderBuf[s];
        if (h == nullptr) Throw(EXC_GENERAL, __LINE__, m_variant.file, kNoMemory);
        std::memset(h, 0xFF, m_HeaderBytes);
        std::memcpy(h, kMagic, sizeof kMagic);
        PutLE32(h + 8, m_SerialNumber);
        PutLE32(h + 12, 12);
        PutLE16(h + 16, static_cast<std::uint16_t>(m_pages_per_blk));
        h[18] = log2;
        h[19] = 0;
        PutLE16(h + 20, static_cast<std::uint16_t>(q));
        PutLE16(h + 22, 0);
        PutLE32(h + 24, d - q);
        PutLE32(h + 28, q);
        PutLE32(h + 32, 1);
        PutLE32(h + 36, m_HeaderPhyBlockNext[s] & 0x00FFFFFFu);
        PutLE32(h + 40, 0);
        PutLE32(h + kCrcAt, 0);
        // Slot k (1 .. Q) describes reserve block D - k.
        auto put = [&](std::uint32_t block, std::uint32_t value) {
            if (block < d && d - block >= 1u && d - block <= q) PutLE32(h + kCrcAt + 4u * (d - block), value);
        };
        const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        for (std::uint32_t j = 0; list != nullptr && j < m_bad_blk_listed[s]; ++j)
            put(list[j].aux, list[j].block);
        put(m_HeaderPhyBlock[s], m_HeaderPhyBlock[s] | kHeaderFlag);
        put(m_HeaderPhyBlockNext[s], m_HeaderPhyBlockNext[s] | kHeaderFlag);
        PutLE32(h + kCrcAt, kCrc(h, m_HeaderBytes));
        if (m_dev_word_size == 2) BBMgr_SwapEndian(h, m_HeaderBytes, nullptr, 0);
    }
    return false;
}

bool BBMgr_Dbbm::PutTag(std::uint8_t* page, bool tera) const {
    std::uint8_t* sp = page + m_mainarea_sz_bytes;
    // A spare shorter than the tag keeps what fits.
    auto put = [&](std::uint32_t i, std::uint8_t v) {
        if (i < m_spare_sz_bytes) sp[i] = v;
    };
    const std::uint8_t tag[5] = {0x42, 0x64, 0xD9, 0x12, 0x0F};
    std::uint32_t first = 0, fromImage = 5, pair = 11;
    if (m_mainarea_sz_bytes == 2048) {
        first = 2;
        fromImage = 0;
        pair = 44;
        put(1, 0x0F);
        for (std::uint32_t i = 0; i < 4; ++i) put(first + i, tag[i]);
    } else if (m_mainarea_sz_bytes == 512) {
        for (std::uint32_t i = 0; i < 5; ++i) put(i, tag[i]);
    } else {
        return false;
    }
    if (tera) {
        put(fromImage, 0xFF);
        put(pair, 0xC2);
        put(pair + 1u, 0xC2);
    }
    return true;
}

void BBMgr_Dbbm::PutSectorEcc(std::uint8_t* page, std::uint32_t e) const {
    std::uint8_t* sp = page + m_mainarea_sz_bytes;
    for (std::uint32_t j = 0; j < Sectors() && e + 3u * j + 3u <= m_spare_sz_bytes; ++j)
        codes::SwEccStore(codes::NANDCalcSwEcc(page + 512u * j, 512), sp + e + 3u * j);
}

void BBMgr_Dbbm::PutTagEcc(std::uint8_t* page, std::uint32_t at) const {
    std::uint8_t* sp = page + m_mainarea_sz_bytes;
    if (at + 2u > m_spare_sz_bytes) return;
    std::uint8_t tag[512];
    std::memset(tag, 0xFF, sizeof tag);
    std::memcpy(tag, sp, m_mainarea_sz_bytes == 512 ? 8u : 32u);
    const std::uint32_t t = ~codes::NANDCalcSwEcc(tag, sizeof tag);
    sp[at] = static_cast<std::uint8_t>(t);
    sp[at + 1u] = static_cast<std::uint8_t>(((t >> 12) & 0x0Fu) | ((t >> 12) & 0xF0u));
}

void BBMgr_Dbbm::PutHeaderSpare(std::uint8_t* data[4], bool tera, std::uint32_t e, std::uint32_t code,
                                const char* msg) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* p = data[s];
        if (m_dev_word_size == 2) BBMgr_SwapEndian(p, 0, nullptr, 0);
        if (!PutTag(p, tera)) Throw(code, __LINE__, m_variant.file, msg);
        PutSectorEcc(p, e);
        if (!tera) PutTagEcc(p, e + 3u * Sectors());
        if (m_dev_word_size == 2) BBMgr_SwapEndian(p, 0, nullptr, 0);
    }
}
