/*
 * Runs partitions given in pages on the block-based partition body. ReadSettings converts them to
 * blocks, EditProgramList trims the program list by one of three rules, and MapPartition places
 * the blocks, using pairs inside an optional special range. In the boot copy mode, Initialize also
 * fetches the image's first block into the host's workspace, and PageDataGet serves it for the
 * blocks up to the first partition's end. The Smp options given at construction choose among
 * these.
 */
#include "bbm/mpf/BBMgr_SkipMPF.h"

#include "framework/LM_Throw.h"

namespace {

constexpr std::uint32_t kRangeStart = 509;
constexpr std::uint32_t kRangeEnd = 3708;

}  // namespace

BBMgr_SkipMPF::BBMgr_SkipMPF(const BB_SCHEME_PARAMS& p, const Variant& variant, const Smp& smp)
    : BBMgr_PartitionBody(p, variant),
      m_smp(smp),
      m_num_parts(0),
      m_range_start(kRangeStart),
      m_range_end(kRangeEnd),
      m_pWorkArea(nullptr) {}

void BBMgr_SkipMPF::Initialize() {
    BBMgr_PartitionBody::Initialize();
    // PageDataGet serves the copy only once this has set m_pWorkArea.
    if (m_smp.list == Smp::List::BootCopy) CopyBootBlock();
}

void BBMgr_SkipMPF::ReadSettings() {
    if (m_smp.special_range) {
        // Set again on each read, so that a missing setting falls back to the default and not to
        // an earlier job's value.
        m_range_start = kRangeStart;
        m_range_end = kRangeEnd;
        unsigned long v = 0;
        if (m_prog_api_p->SFValueGet("SWP: Special Range Start Block", &v))
            m_range_start = static_cast<std::uint32_t>(v);
        if (m_prog_api_p->SFValueGet("SWP: Special Range End Block", &v))
            m_range_end = static_cast<std::uint32_t>(v);
        // Pairs need an even count: 509 to 3708 is 3200 blocks. A wrapped difference keeps its
        // parity, so the order test can follow.
        if (((m_range_end - m_range_start + 1u) & 1u) != 0)
            Fail(EXC_GENERAL, __LINE__, "The special Range must have even number of blocks!");
        // A range past the device (or ending before it starts) would pair blocks that are not there.
        if (m_range_start > m_range_end || m_range_end >= m_dev_blocks)
            Fail(EXC_GENERAL, __LINE__, "The special Range exceeds device size.");
    }
    const std::uint16_t here = static_cast<std::uint16_t>(__LINE__);
    SFValueGetPrivate("SMP Partition Number", &m_num_parts, here, variant().file);
    // Beyond the arrays; a boot copy needs its partition 1.
    if (m_num_parts > m_count || (m_smp.list == Smp::List::BootCopy && m_num_parts == 0))
        Fail(EXC_GENERAL, __LINE__, "Partition Number is invalid value.");
    // Clears all m_count entries, as those past m_num_parts must read as unused.
    for (std::uint32_t n = 0; n < m_count; ++n)
        m_part[n] = {partition::kUnused, partition::kUnused, 0, 0, 0};

    const std::uint64_t ppb = m_pages_per_blk;
    const std::uint64_t lastPage = m_dev_blocks * ppb - 1u;
    // Capped below kUnused, so that no accepted End can equal the unused marker.
    const std::uint32_t lastEnd =
        lastPage < partition::kUnused ? static_cast<std::uint32_t>(lastPage) : partition::kUnused - 1u;
    const partition::SettingLines lines = {here, here, here, here};
    const std::uint32_t read =
        partition::ReadPartitions(*this, partition::kSmpNames, lines, variant().file, lastEnd, m_part, m_num_parts);
    for (std::uint32_t n = 0; n < m_num_parts; ++n) {
        partition::Partition& p = m_part[n];
        // ReadPartitions returns how many it accepted, so index n == read is the first one it
        // refused.
        if (n == read || p.end / ppb >= m_dev_blocks)
            Fail(EXC_GENERAL, __LINE__, "Partition End Address exceeds device size.");
        // Start and End round down, Length rounds up: with 64 pages a block, Start 640, End 1279
        // and Length 100 become blocks 10 to 19, length 2 and size 10.
        p.start = static_cast<std::uint32_t>(p.start / ppb);
        p.end = static_cast<std::uint32_t>(p.end / ppb);
        p.length = static_cast<std::uint32_t>((p.length + ppb - 1u) / ppb);
        p.size = p.end - p.start + 1u;
        // The tail count would wrap; partition 1 of a boot copy takes its Length from its Size.
        const bool lengthUsed = !(n == 0 && m_smp.list == Smp::List::BootCopy);
        if (p.end < p.start || (lengthUsed && p.length > p.size))
            Fail(EXC_GENERAL, __LINE__, "Partition Length is invalid value.");
    }
}

// Takes the blocks behind each partition's data out of the program list, from index from on:
// blocks 10 to 19 with length 2 lose 19 down to 12. The list is not updated here; the caller does
// that.
void BBMgr_SkipMPF::DisableTails(std::uint32_t from) {
    for (std::uint32_t j = m_num_parts; j-- > from;) {
        const partition::Partition& p = m_part[j];
        // With Start 0 and Length 0 the first condition is always true for an unsigned b, so the
        // comparison with kUnused has to end the loop.
        for (std::uint32_t b = p.end; b >= p.start + p.length && b != partition::kUnused; --b)
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    }
}

void BBMgr_SkipMPF::EditProgramList() {
    FlashProgAPI& host = *m_prog_api_p;
    switch (m_smp.list) {
        case Smp::List::Outside:
            // Without partitions there is no data to keep, so the whole device leaves the list.
            if (m_num_parts == 0) {
                for (std::uint32_t b = 0; b < m_dev_blocks; ++b)
                    host.BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
                host.BlockEnableUpdate();
                return;
            }
            partition::DisableGaps(host, m_part, m_count, m_dev_blocks,
                                   {true, partition::GapEdits::Update::Once}, m_gap_blks);
            return;
        case Smp::List::BootCopy: {
            // The first partition gets one block less than its size: blocks 0 to 3 enable 0, 1 and
            // 2, drop 3 and set length 3, which leaves one block to replace a bad one.
            partition::Partition& p = m_part[0];
            for (std::uint32_t b = p.start; b < p.end; ++b)
                host.BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
            host.BlockEnableSet(BLOCK_LIST_PROGRAM, p.end, false);
            p.length = p.size - 1u;
        }
            [[fallthrough]];
        case Smp::List::TailsFromSecond:
            // The partition at index 0 is left out: a boot copy has just settled it, and the other
            // mode keeps the host's state for it.
            DisableTails(1);
            host.BlockEnableUpdate();
            return;
    }
}

void BBMgr_SkipMPF::CopyBootBlock() {
    const std::uint64_t bytes = static_cast<std::uint64_t>(m_pages_per_blk) * m_page_sz_bytes;
    void* area = nullptr;
    // The comparison is made in 64 bits; once it passes, bytes fits in 32 bits and the cast below
    // loses nothing.
    const std::uint32_t have = m_prog_api_p->WorkspaceGet(&area);
    if (area == nullptr || have < bytes)
        Fail(EXC_GENERAL, __LINE__, "Work area is smaller than one block.");
    std::uint8_t* dest = static_cast<std::uint8_t*>(area);
    const std::uint32_t want = static_cast<std::uint32_t>(bytes);
    // A short copy would program partly stale boot blocks.
    if (m_prog_api_p->ImageBufGet(0, &dest, want) < want || dest == nullptr)
        Fail(EXC_GENERAL, __LINE__, "Boot block could not be read from the image.");
    // Keeps the pointer as ImageBufGet left it, since the call receives its address and may change
    // it. Nothing here frees it.
    m_pWorkArea = dest;
}

void BBMgr_SkipMPF::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                std::uint8_t* data[4], ImagePageInfo& ipi) {
    BBMgr_PartitionBody::PageDataGet(blk, page, mode, data, ipi);
    // Every image block up to the first partition's End gets the same copy; other blocks keep the
    // page fetched by the base class.
    if (m_smp.list != Smp::List::BootCopy || m_pWorkArea == nullptr || m_num_parts == 0 ||
        blk > m_part[0].end || !PageInBlock(page))
        return;
    std::uint8_t* copy = m_pWorkArea + static_cast<std::uint64_t>(page) * m_page_sz_bytes;
    // In common mode all sockets get the copy. Otherwise a null pointer stays null, so a socket
    // without data for this block does not gain any.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if (mode == DATA_COMMON || data[s] != nullptr) data[s] = copy;
    mode = DATA_PER_DUT;
}

bool BBMgr_SkipMPF::MapPartition(std::uint32_t s, std::uint32_t n) {
    const partition::Partition& p = m_part[n];
    // The pair walk applies only to a partition that holds the whole special range; others take
    // the ordinary walk.
    if (!m_smp.special_range || p.start > m_range_start || m_range_end > p.end)
        return BBMgr_PartitionBody::MapPartition(s, n);
    // Single steps up to the range, pairs from the running position through it, single steps
    // after; no walk passes End.
    const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
    const std::uint32_t listed = m_bad_blk_listed[s];
    std::uint32_t* map = m_pBlockMap[s];
    using W = partition::Walk;
    // The device position that each walk hands to the next. From Start 500, the 9 single blocks
    // before 509 leave it at 509, or at 510 if 503 is bad.
    std::uint32_t at = p.start;
    partition::WalkPartition(list, listed,
                             {W::Mode::Skip, false, at, p.end, p.start, m_range_start - p.start,
                              nullptr, nullptr},
                             map, m_dev_blocks, &at);
    const std::uint32_t inRange = m_range_end - m_range_start + 1u;
    // With the position at 510 and block 512 bad, 510 and 511 are used, 512 and 513 are skipped
    // together, and the next pair is 514 and 515.
    partition::WalkPartition(
        list, listed, {W::Mode::Pairs, false, at, p.end, m_range_start, inRange, nullptr, nullptr},
        map, m_dev_blocks, &at);
    // Nothing is left to place when the range ends at End. No later walk follows, so the position
    // is not returned.
    if (m_range_end < p.end)
        partition::WalkPartition(list, listed,
                                 {W::Mode::Skip, false, at, p.end, m_range_end + 1u,
                                  p.end - m_range_end, nullptr, nullptr},
                                 map, m_dev_blocks);
    // The good partners of bad blocks in skipped pairs are lost as well, so the listed count
    // alone can pass a partition whose last image blocks found no block: those fail it too.
    std::uint32_t& bad = m_bad_in_part[s * m_count + n];
    bad = partition::CountBad(list, listed, p.start, p.end);
    bool unplaced = false;
    // Only blocks that hold data must be placed. With 10 blocks to spare, 6 bad ones in 6
    // different pairs pass the count but cost 12 blocks, so the last 2 data blocks stay unmapped.
    for (std::uint32_t b = p.start; b < p.start + p.length; ++b) unplaced |= map[b] == kNoBlock;
    if (bad > p.size - p.length || unplaced) partition::ReportShortage(*this, s, n, variant().shortage);
    return true;
}
