#include "bbm/mpf/PartitionFrame.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbm/codes/Bch.h"
#include "bbm/frames/TableGang.h"
#include "bbm/tables/MtdBbt.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr char kMallocMsg[] = "Malloc is not successful.";
constexpr char kWidthMsg[] = "device data width specified nither 16 nor 8!?";
constexpr std::uint32_t kDescEntries = 64;

}  // namespace

BBMgr_MPF_Frame::BBMgr_MPF_Frame(const BB_SCHEME_PARAMS& p, const Variant& variant,
                                 const Frame& frame)
    : BBMgr_PartitionBody(p, variant),
      m_frame(frame),
      m_first(0),
      m_DebugLevel(1),
      m_NumPartsUsed(0),
      m_pBBTPage{nullptr, nullptr, nullptr, nullptr},
      m_pBBTInfo(nullptr),
      m_BBTFoundBlk{0, 0, 0, 0},
      m_BBTFoundIndex(-1),
      m_table_sockets(0),
      m_MsgBuf{} {}

BBMgr_MPF_Frame::~BBMgr_MPF_Frame() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) FreeHostBuffer(m_pBBTPage[s]);
    FreeHostBuffer(m_pBBTInfo);
}

void BBMgr_MPF_Frame::Post(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_MsgBuf, sizeof m_MsgBuf, format, args);
    va_end(args);
    m_prog_api_p->EvtLogPost(m_MsgBuf);
}

void BBMgr_MPF_Frame::Initialize() {
    unsigned long v = 0;
    switch (m_frame.first) {
        case FirstSetting::BbtEnabled:
            // Missing, or any value but 0: every used partition is an image partition.
            m_first = m_prog_api_p->SFValueGet("BBT Enabled", &v) && v == 0 ? 0u : 1u;
            break;
        case FirstSetting::KernelBlock:
            m_first = m_prog_api_p->SFValueGet("Kernel Block #", &v) ? static_cast<std::uint32_t>(v) : 50u;
            break;
        case FirstSetting::IntEccStart: {
            unsigned long d = 1;
            m_DebugLevel = m_prog_api_p->SFValueGet("Debug Messages in Eventlog", &d)
                               ? static_cast<std::uint32_t>(d) : 1u;
            m_first = m_prog_api_p->SFValueGet("Internal ECC Starting Block #", &v)
                          ? static_cast<std::uint32_t>(v) : 0u;
            break;
        }
        case FirstSetting::None:
            m_first = 0;
            m_DebugLevel = 0;
            break;
    }
    if (m_frame.first != FirstSetting::IntEccStart && m_frame.first != FirstSetting::None) {
        unsigned long d = 1;
        m_DebugLevel = m_prog_api_p->SFValueGet("Debug Messages in Eventlog", &d)
                           ? static_cast<std::uint32_t>(d) : 1u;
    }
    if (m_DebugLevel < m_frame.least_debug) m_DebugLevel = m_frame.least_debug;
    if (m_frame.first == FirstSetting::IntEccStart)
        Post("%s was built on %s %s  Int. ECC Block# :%d dbg:%d", m_frame.name, __DATE__, __TIME__,
             static_cast<int>(m_first), static_cast<int>(m_DebugLevel));
    else if (m_frame.first != FirstSetting::None)
        Post("%s was built on %s %s    Bbt-P?:%d dbg:%d", m_frame.name, __DATE__, __TIME__,
             static_cast<int>(m_first), static_cast<int>(m_DebugLevel));
    BBMgr_PartitionBody::Initialize();
    if (m_frame.read_back || m_frame.pre_programmed != 0) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
            if (m_pBBTPage[s] == nullptr)
                HostBuffer(m_pBBTPage[s], m_page_sz_bytes, EXC_GENERAL, __LINE__, variant().file,
                           kMallocMsg);
        if (m_pBBTInfo == nullptr) {
            HostBuffer(m_pBBTInfo, m_dev_blocks, EXC_GENERAL, __LINE__, variant().file, kMallocMsg);
            std::memset(m_pBBTInfo, 0, m_dev_blocks);
        }
    }
}

void BBMgr_MPF_Frame::ReadSettings() {
    char name[64];
    auto read = [&](const char* format, std::uint32_t n, std::uint32_t* value) {
        std::snprintf(name, sizeof name, format, static_cast<int>(n + 1u));
        SFValueGetPrivate(name, value, static_cast<std::uint16_t>(__LINE__), variant().file);
    };
    const partition::SettingNames& names = variant().names;
    for (std::uint32_t n = 0; n < m_count; ++n) {
        partition::Partition& p = m_part[n];
        read(names.start, n, &p.start);
        read(names.end, n, &p.end);
        read(names.length, n, &p.length);
        p.size = p.end - p.start + 1u;
        if (p.end == partition::kUnused) continue;
        if (p.end >= m_dev_blocks) {
            PartitionRefused(n, Refusal::EndPastDevice);
            Fail(EXC_GENERAL, __LINE__, "Partition End Address exceeds device size.");
        }
        if (p.end < p.start) {
            PartitionRefused(n, Refusal::EndBeforeStart);
            Fail(EXC_GENERAL, __LINE__, "Partition Start address exceeds end address.");
        }
        if (m_frame.length_test && p.size < p.length) {
            PartitionRefused(n, Refusal::LengthPastSize);
            Fail(EXC_GENERAL, __LINE__,
                 m_frame.part_wording ? "Partition length exceeds part size."
                                      : "Partition length exceeds partition size.");
        }
        if (n != 0 && p.start <= m_part[n - 1].end) Fail(EXC_GENERAL, __LINE__, "Partition overlap.");
    }
    m_NumPartsUsed = 0;
    for (std::uint32_t n = 0; n < m_count; ++n)
        if (IsPartitionUsed(n)) m_NumPartsUsed = n + 1u;
}

void BBMgr_MPF_Frame::EditProgramList() {
    FlashProgAPI& host = *m_prog_api_p;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) host.BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    // A used Start with an End of all ones passes the tests above: its blocks past the device
    // are left alone here and the mapping refuses it.
    auto enable = [&](std::uint64_t b) {
        if (b < m_dev_blocks) host.BlockEnableSet(BLOCK_LIST_PROGRAM, static_cast<std::uint32_t>(b), true);
    };
    for (std::uint32_t n = 0; n < m_NumPartsUsed; ++n) {
        const partition::Partition& p = m_part[n];
        if (!partition::IsUsed(p)) continue;
        if (IsImagePartition(n)) {
            for (std::uint64_t i = 0; i < p.length; ++i) enable(std::uint64_t(p.start) + i);
        } else {
            const std::uint32_t top = TableListBlocks(n);
            for (std::uint64_t i = 0; i < top && i <= p.end; ++i) enable(std::uint64_t(p.end) - i);
        }
    }
    host.BlockEnableUpdate();
}

void BBMgr_MPF_Frame::BuildDescriptor() {
    if (m_pSpecialBBmark != nullptr) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) Fail(EXC_GENERAL, __LINE__, kWidthMsg);
    unsigned long v = 0, o = 0, m = 0;
    m_prog_api_p->SFValueGet("Special BB Mark Valid", &v);
    m_prog_api_p->SFValueGet("Bad Block Marker Offset", &o);
    m_prog_api_p->SFValueGet("Bad Block Mark Masks", &m);
    // The offset's code would replace the end code or lie past the buffer.
    if (v != 0 && o >= kDescEntries - 1u)
        Fail(EXC_GENERAL, __LINE__, "Bad Block Marker Offset is invalid value.");
    const std::uint32_t offset = static_cast<std::uint32_t>(o);
    BBMarkCode codes[3];
    std::size_t n = 0;
    if (m_dev_word_size == 1) {
        codes[n++] = {m_page_size == 512 ? 5u : 0u, SBBM_LOW_AND};
        if (v != 0) codes[n++] = {offset, SBBM_LOW_AND};
    } else {
        const std::uint16_t code = v == 0   ? SBBM_WORD_AND
                                   : m == 1 ? SBBM_LOW_AND
                                   : m == 2 ? SBBM_HIGH_AND
                                            : SBBM_WORD_AND;
        codes[n++] = {0, code};
        if (m_page_size == 256) codes[n++] = {5, code};
        if (v != 0) codes[n++] = {offset, code};
    }
    const BBMarkCodes given(codes, n);
    const BBMarkDescSpec spec = {kDescEntries, kDescEntries - 1u, kDescEntries - 1u, given, given};
    // A host without memory leaves the scheme without a descriptor.
    if (BuildSpecialBBmark(m_prog_api_p, m_pSpecialBBmark, spec, m_dev_word_size) == BBMarkBuild::Built)
        m_mark_entries = kDescEntries;
}

void BBMgr_MPF_Frame::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_dev_blocks) Fail(EXC_CONFIG, __LINE__, "Wrong Block # Passed In");
    BBMgr_PartitionBody::BlockNumTranslate(blk, phys);
}

void BBMgr_MPF_Frame::MapSocket(std::uint32_t s) {
    std::uint32_t* map = m_pBlockMap[s];
    if (map == nullptr) return;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
    for (std::uint32_t n = 0; n < m_count; ++n) m_bad_in_part[s * m_count + n] = 0;
    for (std::uint32_t n = 0; n < m_NumPartsUsed; ++n) {
        if (!IsPartitionUsed(n)) continue;
        if (!IsImagePartition(n)) {
            MapTablePartition(s, n);
            continue;
        }
        const partition::Partition& p = m_part[n];
        // The body's walk never passes End: logical blocks a short socket cannot place get
        // no block (null pages) instead of their own number.
        if (p.end < m_dev_blocks && static_cast<std::int32_t>(p.start) >= 0)
            for (std::uint32_t b = p.start; b <= p.end; ++b) map[b] = kNoBlock;
        if (!MapPartition(s, n)) return;
    }
}

void BBMgr_MPF_Frame::MapTablePartition(std::uint32_t s, std::uint32_t n) {
    const partition::Partition& p = m_part[n];
    std::uint32_t& bad = m_bad_in_part[s * m_count + n];
    bad = partition::CountBad(m_bad_blk_list[s], m_bad_blk_listed[s], p.start, p.end);
    if (static_cast<std::int64_t>(bad) > static_cast<std::int64_t>(p.size) - p.length) {
        Post(variant().shortage, static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1u)));
        m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
    }
    // Main onto the highest good block of the partition, the mirror onto the next one below;
    // the walk passes list entries above End and never leaves the partition.
    std::uint32_t found[2] = {kNoBlock, kNoBlock};
    partition::Walk w = {partition::Walk::Mode::Skip, true, p.start, p.end, 0, 2, nullptr, nullptr};
    const bool inside = p.end < m_dev_blocks && p.start <= p.end;
    const std::uint32_t placed =
        inside ? partition::WalkPartition(m_bad_blk_list[s], m_bad_blk_listed[s], w, found, 2) : 0;
    // A downward walk of two puts the highest good block at index 1.
    const std::uint32_t main = placed >= 1 ? found[1] : kNoBlock;
    const std::uint32_t mirror = placed == 2 ? found[0] : kNoBlock;
    std::uint32_t* map = m_pBlockMap[s];
    map[m_dev_blocks - 1u] = main;
    if (m_dev_blocks >= 2) map[m_dev_blocks - 2u] = mirror;
    if (static_cast<std::int32_t>(p.end) <= static_cast<std::int32_t>(p.start) || main == kNoBlock) {
        Post("Too many bad (%d) blocks in partition %d on DUT%d", static_cast<int>(bad),
             static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1u)));
        m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), bad,
                                    kNoGoodTableBlock);
        return;
    }
    if (main != m_dev_blocks - 1u)
        Post("Mapped socket: %d  BB/PP-table blocks to: %d ", static_cast<int>(4u - s),
             static_cast<int>(main));
}

bool BBMgr_MPF_Frame::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t i = MAX_SOCKET_NUM; i-- > 0;)
        if ((active >> i & 1u) != 0)
            for (std::uint32_t n = 0; n < m_NumPartsUsed; ++n) PrintPartitionTable(i, n);
    for (std::uint32_t i = MAX_SOCKET_NUM; i-- > 0;) PrintMappedBlocks(i);
    return false;
}

void BBMgr_MPF_Frame::PrintPartitionTable(std::uint32_t s, std::uint32_t n) {
    if (n == 0) Post("Skt P StartB EndB Size BB");
    const partition::Partition& p = m_part[n];
    if (!partition::IsUsed(p)) return;
    Post("%3X %1X %4d %4d %4d %4d", 4u - s, static_cast<unsigned>(n), static_cast<int>(p.start),
         static_cast<int>(p.end), static_cast<int>(p.length),
         static_cast<int>(m_bad_in_part[s * m_count + n]));
}

void BBMgr_MPF_Frame::PrintMappedBlocks(std::uint32_t s) {
    if (m_pBlockMap[s] == nullptr || m_bad_blk_list[s] == nullptr) return;
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        if (b >= m_dev_blocks) continue;
        const std::uint32_t to = m_pBlockMap[s][b];
        const bool inPlace = to == b;
        if (m_frame.mapped != Mapped::Always && inPlace) {
            if (m_frame.mapped == Mapped::NotUsed || m_DebugLevel > 1)
                Post("SKT:%d, Blocks mapped %d --> Not used", static_cast<int>(4u - s), static_cast<int>(b));
            continue;
        }
        Post("SKT:%d, Blocks mapped %d --> %d", static_cast<int>(4u - s), static_cast<int>(b),
             static_cast<int>(to));
    }
}

std::uint32_t BBMgr_MPF_Frame::GetPreProgBlock(std::uint32_t, std::uint32_t* aux) {
    BlockNumTranslate(m_dev_blocks - 1u, aux);
    Post("PreProgram (BB-table) Block # %d ", static_cast<int>(m_dev_blocks - 1u));
    return m_dev_blocks - 1u;
}

int BBMgr_MPF_Frame::BB_TableQueryPage(int index, int& blk, int& page) {
    if (index < 0 || index >= 4 || m_dev_blocks < 4) return 0;
    blk = static_cast<int>(m_dev_blocks) - 4 + index;
    page = 0;
    return 1;
}

int BBMgr_MPF_Frame::BB_InitialHandleBBMark() {
    m_BBTFoundIndex = -1;
    if (m_pBBTInfo != nullptr) std::memset(m_pBBTInfo, 0, m_dev_blocks);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_BBTFoundBlk[s] = 0;
    m_table_sockets = 0;
    return 1;
}

void BBMgr_MPF_Frame::ReadPageBytes(std::uint32_t s, const std::uint16_t* words) {
    // The bytes as they were programmed (the words in host order, as the algorithm writes a
    // page), then the writer's pair swap undone on a 16-bit bus. A high-byte-first image of the
    // words would equal them only on a big-endian host.
    std::uint8_t* page = m_pBBTPage[s];
    for (std::uint32_t k = 0; k < m_page_sz_bytes; ++k)
        page[k] = codes::mtd::EntryByte(words, k, m_dev_word_size);
    if (m_dev_word_size == 2) codes::SwapBytePairs(page, m_page_sz_bytes);
}

int BBMgr_MPF_Frame::BB_GetBadBlockInfo(std::uint8_t* table) {
    if (!m_frame.read_back || table == nullptr || m_pBBTInfo == nullptr || m_BBTFoundIndex == -1)
        return 0;
    return tablegang::Deliver(*this, m_BBTFoundBlk, m_BBTFoundIndex, m_pBBTInfo, table,
                              m_table_sockets);
}

int BBMgr_MPF_Frame::ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) {
    const std::uint16_t rest = static_cast<std::uint16_t>(socket_mask & ~m_table_sockets);
    if (rest == 0) return 0;
    return BadBlockMgr::ReportBadBlock(rest, blk);
}

int BBMgr_MPF_Frame::ReportBackBadBlock(std::uint8_t* table) {
    if (table == nullptr || m_table_sockets == 0 || m_pBBTInfo == nullptr) return 0;
    tablegang::MergeBack(table, m_pBBTInfo, m_dev_blocks, m_table_sockets);
    return 0;
}

void BBMgr_MPF_Frame::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    // Sockets that carried a table are listed from it, in ascending order as the reports are.
    if (m_table_sockets == 0 || m_pBBTInfo == nullptr) return;
    tablegang::Replay(*this, m_pBBTInfo, m_dev_blocks, m_table_sockets);
}
