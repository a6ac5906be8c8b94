#include "bbm/frames/PartitionBody.h"

#include <cstdio>

#include "ImagePageInfo.h"
#include "bbm/SpecialBBmark.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace partition {

namespace {

std::int64_t DataEnd(const Partition& p) { return static_cast<std::int64_t>(p.start) + p.length; }

}  // namespace

void DisableGaps(FlashProgAPI& host, const Partition* parts, std::uint32_t count,
                 std::uint32_t dev_blocks, const GapEdits& edits, std::uint32_t* gaps) {
    const std::int64_t dev = dev_blocks;
    std::int64_t lastUsed = -1;
    for (std::uint32_t n = 0; n < count; ++n)
        if (IsUsed(parts[n])) lastUsed = n;
    auto disable = [&host](std::int64_t b) {
        host.BlockEnableSet(BLOCK_LIST_PROGRAM, static_cast<std::uint32_t>(b), false);
    };
    for (std::int64_t n = static_cast<std::int64_t>(count) - 1; n >= 0; --n) {
        const Partition& p = parts[n];
        std::int64_t top = 0;
        std::int64_t gap = 0;
        if (!IsUsed(p)) {
            // Only the index right behind the last used partition carries the tail.
            if (n > 0 && n - 1 == lastUsed) {
                top = dev;
                gap = dev - DataEnd(parts[n - 1]);
            }
        } else {
            if (n == static_cast<std::int64_t>(count) - 1 && edits.tail_behind_last_index)
                for (std::int64_t b = dev - 1; b >= DataEnd(p); --b) disable(b);
            // Below the first used partition the gap reaches down to block 0.
            std::int64_t below = 0;
            for (std::int64_t q = n - 1; q >= 0; --q)
                if (IsUsed(parts[q])) {
                    below = DataEnd(parts[q]);
                    break;
                }
            top = p.start;
            gap = top - below;
        }
        if (gap < 0) gap = 0;
        const std::int64_t low = top - gap > 0 ? top - gap : 0;
        for (std::int64_t b = (top < dev ? top : dev) - 1; b >= low; --b) disable(b);
        if (gaps != nullptr) gaps[n] = static_cast<std::uint32_t>(gap);
        if (edits.update == GapEdits::Update::EachIndex) host.BlockEnableUpdate();
    }
    if (edits.update == GapEdits::Update::Once) host.BlockEnableUpdate();
}

DataOrder CheckDataOrder(const Partition* parts, std::uint32_t count, std::uint32_t dev_blocks) {
    const Partition* previous = nullptr;
    for (std::uint32_t n = 0; n < count; ++n) {
        const Partition& p = parts[n];
        if (!IsUsed(p)) continue;
        if (previous != nullptr && static_cast<std::int64_t>(p.start) < DataEnd(*previous))
            return {DataOrder::Overlap, n};
        if (DataEnd(p) > dev_blocks) return {DataOrder::PastDevice, n};
        previous = &p;
    }
    return {DataOrder::None, 0};
}

DataCheck EnableOnlyData(FlashProgAPI& host, const Partition* parts, std::uint32_t count,
                         std::uint32_t dev_blocks) {
    for (std::uint32_t b = 0; b < dev_blocks; ++b) host.BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    for (std::uint32_t n = 0; n < count; ++n) {
        const Partition& p = parts[n];
        if (!IsUsed(p)) continue;
        if (static_cast<std::int32_t>(p.start) < 0 || p.start > dev_blocks)
            return {DataCheck::StartInvalid, n};
        const std::int32_t stop = static_cast<std::int32_t>(p.start + p.length);
        if (stop < 0 || static_cast<std::uint32_t>(stop) > dev_blocks)
            return {DataCheck::LengthInvalid, n};
        for (std::uint32_t b = p.start; b < p.start + p.length; ++b)
            host.BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
    }
    return {DataCheck::None, 0};
}

std::uint32_t ReadPartitions(BadBlockMgr& m, const SettingNames& names, const SettingLines& lines,
                             const char* file, std::uint32_t last_end, Partition* parts,
                             std::uint32_t count) {
    char name[64];
    auto read = [&](const char* format, int n, std::uint32_t* value, std::uint16_t line) {
        std::snprintf(name, sizeof name, format, n);
        m.SFValueGetPrivate(name, value, line, file);
    };
    for (std::uint32_t n = 0; n < count; ++n) {
        Partition& p = parts[n];
        const int number = names.first + static_cast<int>(n);
        read(names.start, number, &p.start, lines.start);
        read(names.end, number, &p.end, lines.end);
        read(names.length, number, &p.length, lines.length);
        if (names.attribute != nullptr) read(names.attribute, number, &p.attribute, lines.attribute);
        p.size = p.end - p.start + 1u;
        if (p.end > last_end && p.end != kUnused) return n;
    }
    return count;
}

std::uint32_t CountBad(const BAD_BLK_ENTRY* list, std::uint32_t listed, std::uint32_t start,
                       std::uint32_t end) {
    std::uint32_t bad = 0;
    for (std::uint32_t i = 0; i < listed; ++i)
        if (list[i].block >= start && list[i].block <= end) ++bad;
    return bad;
}

bool ReportShortage(BadBlockMgr& m, std::uint32_t s, std::uint32_t n, const char* shortage) {
    char msg[100];
    std::snprintf(msg, sizeof msg, shortage, static_cast<int>(n),
                  static_cast<int>(BadBlockMgr::SocketNumChange(s + 1u)));
    m.m_prog_api_p->EvtLogPost(msg);
    return m.m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s),
                                         0, 1);
}

void DropUnmapped(std::uint32_t* const maps[4], std::uint32_t blk,
                  BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]) {
    std::uint8_t unmapped = 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (maps[s] != nullptr && maps[s][blk] == kUnused)
            unmapped = static_cast<std::uint8_t>(unmapped | 1u << s);
    if (unmapped == 0) return;  // the usual case: no register read
    unmapped = static_cast<std::uint8_t>(unmapped & ActiveDUTMaskGet());
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((unmapped >> s & 1u) == 0) continue;
        mode = BadBlockMgr::DATA_PER_DUT;
        data[s] = nullptr;
    }
}

TopTablePage TopTableBlockPage(std::uint32_t blk, std::uint32_t page, std::uint32_t dev_blocks,
                               BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]) {
    if (blk + 2u < dev_blocks || blk >= dev_blocks) return TopTablePage::Image;
    if (page != 0) {
        mode = BadBlockMgr::DATA_COMMON;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        return TopTablePage::Dropped;
    }
    mode = BadBlockMgr::DATA_PER_DUT;
    return TopTablePage::PageZero;
}

bool CheckPartition(BadBlockMgr& m, std::uint32_t s, std::uint32_t n, const Partition& p,
                    const char* shortage, const CheckLines& lines, const char* file,
                    std::uint32_t* bad, std::uint32_t most_bad) {
    return CheckPartition(m, s, n, p, shortage, lines, file, bad, m.m_bad_blk_list[s],
                          m.m_bad_blk_listed[s], most_bad);
}

bool CheckPartition(BadBlockMgr& m, std::uint32_t s, std::uint32_t n, const Partition& p,
                    const char* shortage, const CheckLines& lines, const char* file,
                    std::uint32_t* bad, const BAD_BLK_ENTRY* list, std::uint32_t listed,
                    std::uint32_t most_bad) {
    *bad = CountBad(list, listed, p.start, p.end);
    // Size from End and Start as numbers: an End below Start holds nothing.
    const std::int64_t size = static_cast<std::int64_t>(p.end) - p.start + 1;
    if (shortage != nullptr &&
        (static_cast<std::int64_t>(*bad) > size - static_cast<std::int64_t>(p.length) ||
         *bad > most_bad))
        ReportShortage(m, s, n, shortage);
    if (p.end >= m.m_dev_blocks)
        ExcErrorMsg(EXC_ASSERT, lines.end, file, "assert failed: endPart<m_dev_blocks");
    if (static_cast<std::int32_t>(p.start) < 0)
        ExcErrorMsg(EXC_ASSERT, lines.start, file, "assert failed: logBlock>=0");
    return p.end < m.m_dev_blocks && static_cast<std::int32_t>(p.start) >= 0;
}

std::uint32_t WalkPartition(const BAD_BLK_ENTRY* list, std::uint32_t listed, const Walk& w,
                            std::uint32_t* map, std::uint32_t map_blocks, std::uint32_t* after) {
    if (after != nullptr) *after = w.first;
    if (w.first > w.last || w.blocks == 0) return 0;
    const bool pairs = w.mode == Walk::Mode::Pairs || w.mode == Walk::Mode::PairsInPlace;
    const std::uint64_t unit = pairs ? 2 : 1;
    const std::uint64_t units = (static_cast<std::uint64_t>(w.last) - w.first + 1u) / unit;
    std::int64_t k = w.downward ? static_cast<std::int64_t>(listed) - 1 : 0;
    // Whether a listed block lies in [lo, lo + unit - 1]; the cursor k follows the walk.
    auto bad = [&](std::uint64_t lo) {
        const std::uint64_t hi = lo + unit - 1u;
        if (!w.downward) {
            while (k < listed && list[k].block < lo) ++k;
            return k < listed && list[k].block <= hi;
        }
        while (k >= 0 && list[k].block > hi) --k;
        return k >= 0 && list[k].block >= lo;
    };
    std::uint32_t placed = 0;
    auto place = [&](std::uint64_t index, std::uint64_t phys) {
        const std::uint64_t logical =
            w.downward ? static_cast<std::uint64_t>(w.logical) + w.blocks - 1u - index
                       : static_cast<std::uint64_t>(w.logical) + index;
        const std::uint32_t b = static_cast<std::uint32_t>(phys);
        if (logical < map_blocks)
            map[logical] = w.to_device != nullptr ? w.to_device(b, w.ctx) : b;
        ++placed;
    };
    std::uint64_t next = 0;  // logical blocks passed, counted from the walk's start
    for (std::uint64_t u = 0; u < units && next < w.blocks; ++u) {
        const std::uint64_t lo = w.downward ? w.last - u * unit - (unit - 1u) : w.first + u * unit;
        const bool isBad = bad(lo);
        if (w.mode == Walk::Mode::InPlace || w.mode == Walk::Mode::PairsInPlace) {
            for (std::uint64_t j = 0; j < unit && next < w.blocks; ++j, ++next)
                if (!isBad) place(next, w.downward ? lo + unit - 1u - j : lo + j);
            continue;
        }
        if (isBad) continue;
        for (std::uint64_t j = 0; j < unit && next < w.blocks; ++j, ++next)
            place(next, w.downward ? lo + unit - 1u - j : lo + j);
        if (after != nullptr && !w.downward) *after = static_cast<std::uint32_t>(lo + unit);
    }
    return placed;
}

}  // namespace partition

// ---- the frame -------------------------------------------------------------------------------

namespace {

constexpr char kMallocMsg[] = "Malloc is not successful.";
constexpr char kWidthMsg[] = "device data width specified niether 16 nor 8!?";

}  // namespace

BBMgr_PartitionBody::BBMgr_PartitionBody(const BB_SCHEME_PARAMS& p, const Variant& variant)
    : BBMgr_Qualcomm(p),
      m_count(0),
      m_part(nullptr),
      m_bad_in_part(nullptr),
      m_gap_blks(nullptr),
      m_pSpecialBBmark(nullptr),
      m_mark_entries(0),
      m_pBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_variant(variant) {}

BBMgr_PartitionBody::~BBMgr_PartitionBody() {
    dbgprintf("%s: dtor\n", m_variant.class_name);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) FreeHostBuffer(m_pBlockMap[s]);
    FreeSpecialBBmark(m_prog_api_p, m_pSpecialBBmark);
    FreeHostBuffer(m_part);
    FreeHostBuffer(m_bad_in_part);
    FreeHostBuffer(m_gap_blks);
}

void BBMgr_PartitionBody::Fail(std::uint32_t code, std::uint16_t line, const char* msg) const {
    Throw(code, line, m_variant.file, msg);
}

void BBMgr_PartitionBody::TakeArrays(std::uint32_t count) {
    if (m_part != nullptr && count == m_count) return;
    FreeHostBuffer(m_part);
    FreeHostBuffer(m_bad_in_part);
    FreeHostBuffer(m_gap_blks);
    m_count = 0;
    HostBuffer(m_part, count * static_cast<std::uint32_t>(sizeof(partition::Partition)), EXC_GENERAL,
               __LINE__, m_variant.file, kMallocMsg);
    HostBuffer(m_bad_in_part, count * MAX_SOCKET_NUM * 4u, EXC_GENERAL, __LINE__, m_variant.file,
               kMallocMsg);
    HostBuffer(m_gap_blks, count * 4u, EXC_GENERAL, __LINE__, m_variant.file, kMallocMsg);
    m_count = count;
    for (std::uint32_t n = 0; n < count; ++n) {
        m_part[n] = {partition::kUnused, partition::kUnused, 0, 0, 0};
        m_gap_blks[n] = 0;
    }
    for (std::uint32_t i = 0; i < count * MAX_SOCKET_NUM; ++i) m_bad_in_part[i] = 0;
}

void BBMgr_PartitionBody::Initialize() {
    BadBlockMgr::Initialize();
    TakeArrays(PartitionsWanted());
    ReadSettings();
    EditProgramList();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pBlockMap[s] != nullptr) continue;
        HostBuffer(m_pBlockMap[s], m_dev_blocks * 4u, EXC_GENERAL, __LINE__, m_variant.file,
                   kMallocMsg);
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_pBlockMap[s][b] = kNoBlock;
    }
    if (m_variant.page_size_check) {
        const std::uint32_t main = m_page_size * m_dev_word_size;
        if (main != 512 && main != 2048 && main != 4096 && main != 8192)
            Fail(EXC_GENERAL, __LINE__, "Page Size is not supported");
    }
    if (m_pSpecialBBmark == nullptr) BuildDescriptor();
}

void BBMgr_PartitionBody::ReadSettings() {
    const std::uint16_t here = static_cast<std::uint16_t>(__LINE__);
    const partition::SettingLines lines = {here, here, here, here};
    if (partition::ReadPartitions(*this, m_variant.names, lines, m_variant.file, m_dev_blocks - 1u,
                                  m_part, m_count) != m_count)
        Fail(EXC_GENERAL, __LINE__, "Partition End Address exceeds device size.");
    if (!m_variant.refuse_data_overlap) return;
    // The gap rule would count a negative gap. Ranges that overlap while their data do not
    // stay accepted: the later partition's map entries win there.
    const partition::DataOrder o = partition::CheckDataOrder(m_part, m_count, m_dev_blocks);
    if (o.fault == partition::DataOrder::Overlap)
        Fail(EXC_GENERAL, __LINE__, "Partition Start Address is invalid value.");
    if (o.fault == partition::DataOrder::PastDevice)
        Fail(EXC_GENERAL, __LINE__, "Partition Length is invalid value.");
}

void BBMgr_PartitionBody::EditProgramList() {
    if (m_variant.list == List::Gaps) {
        partition::DisableGaps(*m_prog_api_p, m_part, m_count, m_dev_blocks, m_variant.gaps,
                               m_gap_blks);
        return;
    }
    const partition::DataCheck c =
        partition::EnableOnlyData(*m_prog_api_p, m_part, m_count, m_dev_blocks);
    if (c.fault == partition::DataCheck::StartInvalid)
        Fail(EXC_GENERAL, __LINE__, "Partition Start Address is invalid value.");
    if (c.fault == partition::DataCheck::LengthInvalid)
        Fail(EXC_GENERAL, __LINE__, "Partition Length is invalid value.");
    m_prog_api_p->BlockEnableUpdate();
}

std::uint32_t BBMgr_PartitionBody::DescriptorEntries() const {
    const Descriptor& d = m_variant.descriptor;
    const std::uint32_t spare = m_spare_sz_words * m_dev_word_size;
    if (d.kind == Descriptor::Kind::Fixed || d.entries == Descriptor::Entries::Count) return d.count;
    if (d.entries == Descriptor::Entries::ByMainArea) {
        // Other main areas (8192 bytes among them) take the spare area's size.
        switch (m_page_size * m_dev_word_size) {
            case 512: return 16;
            case 2048: return 64;
            case 4096: return 224;
            default: return spare;
        }
    }
    return spare;
}

void BBMgr_PartitionBody::BuildDescriptor() {
    const Descriptor& d = m_variant.descriptor;
    if (d.kind == Descriptor::Kind::None) return;
    const std::uint32_t e = DescriptorEntries();
    if (e == 0) return;
    BBMarkCode codes[3];
    std::size_t n = 0;
    // Positions that would reach the end code on a tiny spare area are left out.
    auto put = [&](std::uint32_t at, std::uint16_t code) {
        if (at + 1u < e) codes[n++] = {at, code};
    };
    std::uint32_t end = e - 1u;
    BBMarkCodes given;
    if (d.kind == Descriptor::Kind::Fixed) {
        const MarkCodes& c = m_dev_word_size == 1 ? d.narrow : d.wide;
        given = c.codes;
        end = c.end;
    } else if (d.kind == Descriptor::Kind::Position) {
        const bool narrow = m_dev_word_size == 1;
        const std::uint32_t fallback = narrow && m_page_size == 512 ? 5u : 0u;
        unsigned long pos = fallback;
        m_prog_api_p->SFValueGet("BB Mark position", &pos);
        const unsigned long at = narrow || d.position_in_words ? pos : pos / 2u;
        // The position's code would replace the end code or lie past the buffer.
        if (at >= e - 1u) Fail(EXC_GENERAL, __LINE__, "BB Mark position is invalid value.");
        put(narrow ? fallback : 0u, narrow ? SBBM_LOW_AND : SBBM_WORD_AND);
        put(static_cast<std::uint32_t>(at), narrow ? SBBM_LOW_AND : SBBM_WORD_AND);
    } else {
        unsigned long v = 0, o = 0, m = 0;
        m_prog_api_p->SFValueGet("Special BB Mark Valid", &v);
        m_prog_api_p->SFValueGet("Bad Block Marker Offset", &o);
        m_prog_api_p->SFValueGet("Bad Block Mark Masks", &m);
        // The offset's code would replace the end code or lie past the buffer.
        if (v != 0 && o >= e - 1u)
            Fail(EXC_GENERAL, __LINE__, "Bad Block Marker Offset is invalid value.");
        const std::uint32_t offset = static_cast<std::uint32_t>(o);
        const bool small = m_page_size * m_dev_word_size == 512;
        if (m_dev_word_size == 1) {
            put(0, SBBM_LOW_AND);
            if (small) put(5, SBBM_LOW_AND);
            if (v != 0) put(offset, SBBM_LOW_AND);
        } else {
            const std::uint16_t code = v == 0   ? SBBM_WORD_AND
                                       : m == 1 ? SBBM_LOW_AND
                                       : m == 2 ? SBBM_HIGH_AND
                                                : SBBM_WORD_AND;
            put(0, code);
            if (small) put(5, code);
            if (v != 0) put(offset, code);
        }
    }
    if (d.kind != Descriptor::Kind::Fixed) given = BBMarkCodes(codes, n);
    const BBMarkDescSpec spec = {e, end, end, given, given};
    switch (BuildSpecialBBmark(m_prog_api_p, m_pSpecialBBmark, spec,
                               m_dev_word_size == 1 || m_dev_word_size == 2 ? m_dev_word_size : 0)) {
        case BBMarkBuild::Built: m_mark_entries = e; return;
        case BBMarkBuild::Kept: return;
        case BBMarkBuild::NoMemory: Fail(EXC_GENERAL, __LINE__, kMallocMsg);
        case BBMarkBuild::WidthRefused: Fail(EXC_GENERAL, __LINE__, kWidthMsg);
        case BBMarkBuild::BadSpec:  // a fixed descriptor naming a position past its entries
            Fail(EXC_ASSERT, __LINE__, "assert failed: descriptor codes inside its entries");
    }
}

// ---- operations ------------------------------------------------------------------------------

void BBMgr_PartitionBody::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_dev_blocks) Fail(EXC_ADDR_RANGE, __LINE__, nullptr);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        phys[s] = m_pBlockMap[s] != nullptr ? m_pBlockMap[s][blk] : kNoBlock;
}

std::uint32_t BBMgr_PartitionBody::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_PartitionBody::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (blk < m_dev_blocks) partition::DropUnmapped(m_pBlockMap, blk, mode, data);
}

bool BBMgr_PartitionBody::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    return false;
}

void BBMgr_PartitionBody::MapBlocks() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) MapSocket(s);
}

bool BBMgr_PartitionBody::ClearSocketMap(std::uint32_t s) {
    std::uint32_t* map = m_pBlockMap[s];
    if (map == nullptr) return false;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
    for (std::uint32_t n = 0; n < m_count; ++n) m_bad_in_part[s * m_count + n] = 0;
    return true;
}

void BBMgr_PartitionBody::MapSocket(std::uint32_t s) {
    if (!ClearSocketMap(s)) return;
    for (std::uint32_t n = 0; n < m_count; ++n)
        if (IsPartitionUsed(n) && !MapPartition(s, n)) return;
}

bool BBMgr_PartitionBody::MapPartition(std::uint32_t s, std::uint32_t n) {
    const std::uint16_t here = static_cast<std::uint16_t>(__LINE__);
    const BadList bad = BadListOf(s);
    if (!partition::CheckPartition(*this, s, n, m_part[n], ShortageLine(n), {here, here},
                                   m_variant.file, &m_bad_in_part[s * m_count + n], bad.list,
                                   bad.listed))
        return false;
    partition::WalkPartition(bad.list, bad.listed, WalkOf(n), m_pBlockMap[s], m_dev_blocks);
    return true;
}

bool BBMgr_PartitionBody::HasSpecialBBmark() {
    switch (m_variant.special) {
        case Special::Always: return true;
        case Special::Never: return false;
        case Special::AboveSmallPage: return m_page_size > 512;
        case Special::UpToSmallPage: return m_page_size <= 512;
    }
    return false;
}

std::uint16_t* BBMgr_PartitionBody::GetSpecialBBmark() { return m_pSpecialBBmark; }
