#include "bbm/fs/UbiLayout.h"

#include <algorithm>
#include <cstring>

#include "bbm/codes/Bch.h"
#include "bbm/codes/UbiCodes.h"
#include "bbm/frames/PartitionBody.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace ubi {

namespace {

constexpr codes::Crc kCrc(codes::kCrc32LsbNoFinal);
constexpr std::uint32_t kEntryBytes = kMaxPartitions * 16;
constexpr std::uint32_t kTemplateStride = 2112;  // 260's templates, on every page size
constexpr std::uint32_t kZeroPageBytes = 2112;   // 253's one geometry: 2048 + 64, 64 pages
constexpr std::uint32_t kZeroPagesPerBlock = 64;
constexpr char kShortage[] = "Not enough blocks in partition %d on SKT %d \n";
constexpr char kNoMemory[] = "Malloc is not successful.";

void ReverseWords(std::uint8_t* p, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i + 4 <= bytes; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
}

}  // namespace

std::uint32_t HeaderCrc(const std::uint8_t* data, std::uint32_t bytes) { return kCrc(data, bytes); }

void BuildEcHeader(std::uint8_t* out, const std::uint8_t img_seq[4]) {
    std::memset(out, 0, kEcHeaderBytes);
    out[0] = 'U';
    out[1] = 'B';
    out[2] = 'I';
    out[3] = '#';
    out[4] = 1;
    BadBlockMgr::PutBE32(out + 16, kVidHeaderOffset);
    BadBlockMgr::PutBE32(out + 20, kDataOffset);
    std::memcpy(out + 24, img_seq, 4);
    BadBlockMgr::PutBE32(out + 60, HeaderCrc(out, 60));
}

void BuildZeroRecord(std::uint8_t* out, std::uint32_t page1, std::uint32_t page2) {
    static const std::uint8_t kHead[24] = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E,
                                           0x0F, 0x0E, 0x00, 0x00, 0x33, 0x00, 0x00, 0x00,
                                           0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
    std::memset(out, 0xFF, kZeroRecordBytes);
    std::memcpy(out, kHead, sizeof kHead);
    BadBlockMgr::PutLE32(out + 24, page1);
    BadBlockMgr::PutLE32(out + 28, page2);
    BadBlockMgr::PutLE32(out + 48, 0x400u);
}

}  // namespace ubi

using ubi::kMaxPartitions;
using ubi::kNoBlock;

BBMgr_UbiLayout::BBMgr_UbiLayout(const BB_SCHEME_PARAMS& p, const ubi::Variant& v)
    : BBMgr_Qualcomm(p), m_v(v) {}

BBMgr_UbiLayout::~BBMgr_UbiLayout() {
    dbgprintf("%s", m_v.dtor);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        FreeHostBuffer(m_dwBlockMap[s]);
        FreeHostBuffer(m_zero_page[s]);
    }
    for (std::uint32_t i = 0; i < kMaxPartitions; ++i) FreeHostBuffer(m_template[i]);
    FreeHostBuffer(m_blank);
}

void BBMgr_UbiLayout::Initialize() {
    BBMgr_Qualcomm::Initialize();
    dbgprintf("%s::Initialize\n", m_v.cls);
    for (ubi::BlankInfo& b : m_Blank_info) b = {0, 0};
    blankdatacheck = currentblocknum = 0;
    m_overflow = 0;
    if (m_v.zero_block &&
        (m_page_sz_bytes != ubi::kZeroPageBytes || m_mainarea_sz_bytes != 2048 ||
         m_pages_per_blk != ubi::kZeroPagesPerBlock))
        Throw(EXC_GENERAL, m_v.lines.count, m_v.file,
              "Image Error: only 2112-byte pages with 64 pages per block are supported.");
    // BCH-4 code bytes of sector j go to spare bytes 16 j + 9 .. 16 j + 15.
    if (m_v.templ == ubi::Template::BuiltWordReversed &&
        (m_mainarea_sz_bytes % codes::kUbiSectorBytes != 0 ||
         m_spare_sz_bytes < 16u * (m_mainarea_sz_bytes / codes::kUbiSectorBytes)))
        Throw(EXC_GENERAL, m_v.lines.count, m_v.file,
              "Image Error: page geometry does not hold the spare ECC.");
    ReadHeader();
    EditProgramList();
    MakeTemplates();
    dbgprintf("blankdatacheck == %d, currentblocknum == %d\n", static_cast<int>(blankdatacheck),
              static_cast<int>(currentblocknum));
}

void BBMgr_UbiLayout::ReadHeader() {
    const std::uint16_t line = m_v.lines.count;
    std::uint8_t buf[ubi::kEntryBytes];
    m_num_partitions = GetLE32(ImageRead(ubi::kCountOffset, buf, 4, line, m_v.file));
    dbgprintf("m_num_partitions = %d\n", static_cast<int>(m_num_partitions));
    // The table holds fifteen entries: a larger count is refused before any entry is read.
    if (m_num_partitions > kMaxPartitions)
        Throw(EXC_GENERAL, line, m_v.file, "Image Error: Number of Partitions exceeds 15.");
    if (m_num_partitions == 0)
        Throw(EXC_GENERAL, line, m_v.file, "Image Error: Number of Partitions set to 0.");
    std::uint8_t entries[ubi::kEntryBytes];
    std::memcpy(entries, ImageRead(ubi::kEntriesOffset, buf, ubi::kEntryBytes, line, m_v.file),
                ubi::kEntryBytes);
    if (m_dev_width == 16) codes::SwapBytePairs(entries, ubi::kEntryBytes);
    std::memcpy(IsUBIFS, ImageRead(ubi::kFlagsOffset, buf, kMaxPartitions, line, m_v.file),
                kMaxPartitions);
    for (std::uint32_t i = 0; i < kMaxPartitions; ++i) {
        const std::uint8_t* e = entries + 16 * i;
        m_entry[i] = {GetLE32(e), GetLE32(e + 4), GetLE32(e + 8), GetLE32(e + 12)};
    }
    // The first entry without data ends the table.
    std::uint64_t total = m_header_blocks;
    m_used = m_num_partitions;
    for (std::uint32_t i = 0; i < m_num_partitions; ++i) {
        const ubi::Entry& e = m_entry[i];
        dbgprintf("ubi: %d, LStart = %d, LSize = %d, PStart = %d, PSize = %d\n", static_cast<int>(i),
                  static_cast<int>(e.LStart), static_cast<int>(e.LSize), static_cast<int>(e.PStart),
                  static_cast<int>(e.PSize));
        if (e.LSize == 0) {
            m_used = i;
            break;
        }
        const std::uint64_t logical_end = std::uint64_t{e.LStart} + e.LSize + 1u;
        const std::uint64_t physical_end = std::uint64_t{e.PStart} + e.PSize;
        if (e.LSize > e.PSize)
            Throw(EXC_GENERAL, line, m_v.file, "Image Error: Partition LSize exceeds PSize.");
        if (logical_end > 0xFFFFFFFFu || physical_end > 0xFFFFFFFFu)
            Throw(EXC_GENERAL, line, m_v.file, "Image Error: Partition range wraps.");
        total += e.LSize;
        if (logical_end > m_img_blocks || total > m_img_blocks)
            Throw(EXC_GENERAL, line, m_v.file, "Image Error: Partition data exceed the image blocks.");
    }
    m_tot_img_blks = m_tot_real_img_blks = static_cast<std::uint32_t>(total);
    dbgprintf("m_tot_img_blks = %d\n", static_cast<int>(m_tot_img_blks));
    dbgprintf("m_tot_real_img_blks = %d\n", static_cast<int>(m_tot_real_img_blks));
}

void BBMgr_UbiLayout::EditProgramList() {
    FlashProgAPI& host = *m_prog_api_p;
    host.BlockEnableSet(BLOCK_LIST_PROGRAM, 0, false);
    if (m_v.zero_block) host.BlockEnableSet(BLOCK_LIST_PROGRAM, 1, false);
    host.BlockEnableUpdate();
    std::uint64_t total = m_tot_img_blks;
    for (std::uint32_t i = 0; i < m_used; ++i) {
        if (!IsUbi(i)) continue;
        const ubi::Entry& e = m_entry[i];
        for (std::uint32_t b = e.LStart + 1u; b <= e.LStart + e.LSize; ++b)
            host.BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
        const std::uint64_t st = total;
        std::uint64_t end = st + (e.PSize - e.LSize);
        dbgprintf("ubi: %d, dwSt = %d, PSize = %d, LSize = %d, dwEnd = %d\n", static_cast<int>(i),
                  static_cast<int>(st), static_cast<int>(e.PSize), static_cast<int>(e.LSize),
                  static_cast<int>(end));
        if (m_v.overflow && end > m_img_blocks) {
            // Block 0 stands in for the run's last block only where that block is the device's
            // last: elsewhere it would land outside the partition.
            if (std::uint64_t{e.PStart} + e.PSize == m_dev_blocks) {
                m_overflow = 1;
                host.BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
                host.BlockEnableUpdate();
            }
            end = m_img_blocks;
        }
        if (st >= m_img_blocks) {
            ExcErrorMsg(EXC_ASSERT, m_v.lines.dwSt, m_v.file, "assert failed: dwSt < m_img_blocks");
            return;
        }
        if (m_v.overflow ? end > m_img_blocks : end >= m_img_blocks) {
            ExcErrorMsg(EXC_ASSERT, m_v.lines.dwEnd, m_v.file,
                        m_v.overflow ? "assert failed: dwEnd <= m_img_blocks"
                                     : "assert failed: dwEnd < m_img_blocks");
            return;
        }
        m_Blank_info[i] = {static_cast<std::uint32_t>(st), static_cast<std::uint32_t>(end)};
        for (std::uint64_t b = st; b < end; ++b)
            host.BlockEnableSet(BLOCK_LIST_PROGRAM, static_cast<std::uint32_t>(b), true);
        total += e.PSize - e.LSize;
        dbgprintf("m_Blank_info[%d] start = %d, end = %d\n", static_cast<int>(i),
                  static_cast<int>(st), static_cast<int>(end));
    }
    // A run cut at the image's end leaves the total beyond it.
    m_tot_img_blks = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, m_img_blocks));
    host.BlockEnableUpdate();
    for (std::uint32_t b = m_tot_img_blks; b < m_img_blocks; ++b)
        host.BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    host.BlockEnableUpdate();
    if (m_v.zero_block) {
        host.BlockEnableSet(BLOCK_LIST_PROGRAM, m_zero_block, true);
        host.BlockEnableUpdate();
    }
    dbgprintf("m_tot_img_blks = %d\n", static_cast<int>(m_tot_img_blks));
    dbgprintf("m_tot_real_img_blks = %d\n", static_cast<int>(m_tot_real_img_blks));
}

void BBMgr_UbiLayout::MakeTemplates() {
    const int line = __LINE__;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        HostBuffer(m_dwBlockMap[s], m_img_blocks * 4u, EXC_NO_MEMORY, line, m_v.file, ubi::kNoMemory);
        std::memset(m_dwBlockMap[s], 0xFF, std::size_t{m_img_blocks} * 4u);
        if (m_v.zero_block) {
            HostBuffer(m_zero_page[s], m_page_sz_bytes, EXC_NO_MEMORY, line, m_v.file, ubi::kNoMemory);
            std::memset(m_zero_page[s], 0xFF, m_page_sz_bytes);
        }
    }
    for (std::uint32_t i = 0; i < m_used; ++i) {
        if (IsUBIFS[i] != 1) {
            dbgprintf("UBIFSNONE[%d]\n", static_cast<int>(i));
            continue;
        }
        HostBuffer(m_template[i], m_page_sz_bytes, EXC_NO_MEMORY, line, m_v.file, ubi::kNoMemory);
        BuildTemplate(i);
    }
    HostBuffer(m_blank, m_page_sz_bytes, EXC_NO_MEMORY, line, m_v.file, ubi::kNoMemory);
    std::memset(m_blank, 0xFF, m_page_sz_bytes);
    dbgprintf(m_v.overflow ? "UBI Loading complete\n" : "UBI Loading complite\n");
}

void BBMgr_UbiLayout::BuildTemplate(std::uint32_t i) {
    const std::uint16_t line = m_v.lines.count;
    std::uint8_t* page = m_template[i];
    const std::uint32_t pb = m_page_sz_bytes;
    auto copy_in = [&](std::uint32_t offset) {
        const std::uint8_t* p = ImageRead(offset, page, pb, line, m_v.file);
        if (p != page) std::memmove(page, p, pb);
    };
    switch (m_v.templ) {
        case ubi::Template::ImagePage: copy_in(pb * (i + 1u)); return;
        case ubi::Template::ImageAt2112: copy_in(ubi::kTemplateStride * (i + 1u)); return;
        case ubi::Template::BuiltWordReversed:
        case ubi::Template::BuiltBigEndian: break;
    }
    // The partition's first data block carries its own header: its sequence number is kept.
    const std::uint64_t at = (std::uint64_t{m_entry[i].LStart} + 1u) * m_pages_per_blk * pb + 24u;
    if (at > 0xFFFFFFFFu - 4u)
        Throw(EXC_GENERAL, line, m_v.file, "Image Error: Partition start beyond the image.");
    std::uint8_t buf[4];
    const std::uint8_t* seq = ImageRead(static_cast<std::uint32_t>(at), buf, 4, line, m_v.file);
    dbgprintf("UBI[%d]'s img_seq = %02X%02X%02X%02X\n", static_cast<int>(i), seq[0], seq[1], seq[2],
              seq[3]);
    std::memset(page, 0xFF, pb);
    if (m_v.templ == ubi::Template::BuiltWordReversed) {
        // The target stores every word byte-reversed: the sequence bytes stand as read there.
        const std::uint8_t reversed[4] = {seq[3], seq[2], seq[1], seq[0]};
        ubi::BuildEcHeader(page, reversed);
        ubi::ReverseWords(page, ubi::kEcHeaderBytes);
    } else {
        ubi::BuildEcHeader(page, seq);
    }
    SpareCode(page);
    if (m_dev_width == 16) codes::SwapBytePairs(page, pb);
}

void BBMgr_UbiLayout::SpareCode(std::uint8_t* page) const {
    std::uint8_t* spare = page + m_mainarea_sz_bytes;
    const std::uint32_t sectors = m_mainarea_sz_bytes / codes::kUbiSectorBytes;
    for (std::uint32_t j = 0; j < sectors; ++j) {
        const std::uint8_t* sector = page + codes::kUbiSectorBytes * j;
        if (m_v.templ == ubi::Template::BuiltWordReversed)
            codes::UbiBch4Sector(sector, spare + 16u * j + 9u);
        else if (m_v.templ == ubi::Template::BuiltBigEndian)
            codes::UbiBch8Sector(sector, spare + 12u + 13u * j);
    }
}

std::uint32_t BBMgr_UbiLayout::NumBlocksProgGet() { return m_img_blocks; }

bool BBMgr_UbiLayout::BadBlocksReadNotify() {
    dbgprintf("%s::BadBlocksReadNotify\n", m_v.cls);
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    blankdatacheck = currentblocknum = 0;
    dbgprintf("blankdatacheck == %d, currentblocknum == %d\n", 0, 0);
    return stop;
}

void BBMgr_UbiLayout::MapBlocks() {
    dbgprintf("%s::MapBlocks \n", m_v.cls);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) MapSocket(s);
}

void BBMgr_UbiLayout::MapSocket(std::uint32_t s) {
    std::uint32_t* map = m_dwBlockMap[s];
    if (map == nullptr) return;
    std::memset(map, 0xFF, std::size_t{m_img_blocks} * 4u);
    if (m_v.zero_block) BuildZeroPage(s);
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    std::uint32_t after[kMaxPartitions] = {};
    // Each walk stays inside [PStart, PStart + PSize) and the device: a socket short of good
    // blocks leaves its partition's last blocks without one instead of taking the next
    // partition's.
    auto last_of = [&](const ubi::Entry& e) {
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{e.PStart} + e.PSize, m_dev_blocks) - 1u);
    };
    for (std::uint32_t i = 0; i < m_used; ++i) {
        const ubi::Entry& e = m_entry[i];
        const std::uint64_t end = std::uint64_t{e.PStart} + e.PSize;
        const std::uint64_t outside = end > m_dev_blocks ? end - std::max<std::uint64_t>(e.PStart, m_dev_blocks) : 0;
        const std::uint64_t missing = partition::CountBad(list, listed, e.PStart, static_cast<std::uint32_t>(end - 1u)) + outside;
        if (missing > e.PSize - e.LSize) partition::ReportShortage(*this, s, i, ubi::kShortage);
        const std::uint64_t logical_end = std::uint64_t{e.LStart} + e.LSize + 1u;
        if (logical_end >= m_dev_blocks) {
            ExcErrorMsg(EXC_ASSERT, m_v.lines.endPart, m_v.file, "assert failed: endPart<m_dev_blocks");
            return;
        }
        after[i] = e.PStart;
        if (e.PStart >= m_dev_blocks) continue;
        dbgprintf("part: %d, logBlock = %d, logEnd = %d, PhyBlock = %d, phyEnd = %d\n", static_cast<int>(i),
                  static_cast<int>(e.LStart + 1u), static_cast<int>(logical_end), static_cast<int>(e.PStart),
                  static_cast<int>(last_of(e) + 1u));
        const partition::Walk w{partition::Walk::Mode::Skip, false, e.PStart, last_of(e), e.LStart + 1u, e.LSize,
                                nullptr, nullptr};
        partition::WalkPartition(list, listed, w, map, m_img_blocks, &after[i]);
    }
    for (std::uint32_t i = 0; i < m_used; ++i) {
        const ubi::BlankInfo& run = m_Blank_info[i];
        const ubi::Entry& e = m_entry[i];
        if (!IsUbi(i) || run.dwEnd <= run.dwSt || e.PStart >= m_dev_blocks) continue;
        dbgprintf("ubi: %d, dwSt = %d, dwNextSt = %d\n", static_cast<int>(i), static_cast<int>(run.dwSt),
                  static_cast<int>(run.dwEnd));
        const partition::Walk w{partition::Walk::Mode::Skip, false, after[i], last_of(e), run.dwSt,
                                run.dwEnd - run.dwSt, nullptr, nullptr};
        partition::WalkPartition(list, listed, w, map, m_img_blocks);
    }
    if (m_overflow) map[0] = listed == 0 ? m_dev_blocks - 1u : kNoBlock;
    if (m_v.zero_block) map[m_zero_block] = 0;
}

void BBMgr_UbiLayout::BuildZeroPage(std::uint32_t s) {
    std::uint8_t* page = m_zero_page[s];
    if (page == nullptr) return;
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    auto first_page = [&](const ubi::Entry& e) {
        const std::uint32_t below = e.PStart == 0 ? 0 : partition::CountBad(list, listed, 0, e.PStart - 1u);
        return (e.PStart + below) * ubi::kZeroPagesPerBlock;
    };
    std::memset(page, 0xFF, m_page_sz_bytes);
    ubi::BuildZeroRecord(page, first_page(m_entry[1]), first_page(m_entry[2]));
    SpareCode(page);
}

void BBMgr_UbiLayout::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = m_dwBlockMap[s] != nullptr && blk < m_img_blocks ? m_dwBlockMap[s][blk] : kNoBlock;
        const bool trace = m_v.zero_block ? blk > 0 && blk < 30
                                          : m_v.blank_tracking && blk + 10u > m_tot_img_blks && blk < m_tot_img_blks;
        if (trace)
            dbgprintf("skt = %d, blk = %d, actual blk = %d\n", static_cast<int>(s), static_cast<int>(blk),
                      static_cast<int>(phys[s]));
    }
}

bool BBMgr_UbiLayout::ImageBlank(const std::uint8_t* page) const {
    return page != nullptr && m_blank != nullptr && std::memcmp(page, m_blank, m_page_sz_bytes) == 0;
}

// The page on each socket whose block exists, none on the others.
void BBMgr_UbiLayout::Serve(std::uint8_t* page, const bool* mapped, DATA_MODE_E& mode, std::uint8_t* data[4]) {
    mode = DATA_PER_DUT;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = mapped[s] ? page : nullptr;
}

void BBMgr_UbiLayout::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& ipi) {
    mode = DATA_COMMON;
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    const std::uint8_t* image = data[0];
    auto none = [&] {
        mode = DATA_COMMON;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    };
    bool mapped[MAX_SOCKET_NUM];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        mapped[s] = m_dwBlockMap[s] != nullptr && m_dwBlockMap[s][blk] != kNoBlock;
    auto log_skips = [&] {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            if (!mapped[s])
                dbgprintf("Skip to program on skt %d: block_num == %d && page_num == %d\n", static_cast<int>(s),
                          static_cast<int>(blk), static_cast<int>(page));
    };
    if (blk == m_zero_block && m_v.zero_block) {
        if (page != 0) return none();
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            dbgprintf("zero block : block_num == %d && page_num == %d on Skt = %d\n", static_cast<int>(blk),
                      static_cast<int>(page), static_cast<int>(s));
            data[s] = m_zero_page[s];
        }
        return;
    }
    if (blk == 0 && m_overflow) {
        // Block 0 takes the place of the last spare block of the run that was cut.
        for (std::uint32_t i = 0; i < m_used && page == 0; ++i)
            if (IsUbi(i) && m_Blank_info[i].dwSt <= m_img_blocks - 1u && m_img_blocks - 1u < m_Blank_info[i].dwEnd) {
                log_skips();
                return Serve(m_template[i], mapped, mode, data);
            }
        return none();
    }
    for (std::uint32_t i = 0; i < m_used; ++i) {
        if (!IsUbi(i) || blk < m_Blank_info[i].dwSt || blk >= m_Blank_info[i].dwEnd) continue;
        if (page != 0 || (m_v.blank_tracking && !ImageBlank(image))) return none();
        log_skips();
        return Serve(m_template[i], mapped, mode, data);
    }
    for (std::uint32_t i = 0; i < m_used; ++i) {
        const ubi::Entry& e = m_entry[i];
        if (blk <= e.LStart || blk > e.LStart + e.LSize) continue;
        if (m_v.blank_tracking && IsUBIFS[i] == 1) {
            if (currentblocknum != blk) blankdatacheck = currentblocknum = 0;
            if (page == 0 && ImageBlank(image)) {
                for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_template[i];
                blankdatacheck = 1;
                currentblocknum = blk;
            } else if (blankdatacheck == 1 && currentblocknum == blk && page != 0) {
                return none();
            }
        }
        break;
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (!mapped[s] && data[s] != nullptr)
            dbgprintf("Skip to program : block_num == %d && page_num == %d on Skt = %d\n", static_cast<int>(blk),
                      static_cast<int>(page), static_cast<int>(s));
    partition::DropUnmapped(m_dwBlockMap, blk, mode, data);
}
