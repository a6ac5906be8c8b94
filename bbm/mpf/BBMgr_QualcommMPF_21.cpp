/*
 * Adapts the partition body to an image whose device data begins at an offset. PartitionsWanted
 * reads the partition count and the raw offset, and ReadSettings turns the offset into whole
 * blocks and reads the partitions. EditProgramList and WalkOf then add that block offset to each
 * Start on the image side only. The offset in blocks must therefore be settled before either of
 * them runs.
 */
#include "bbm/mpf/BBMgr_QualcommMPF_21.h"

#include <cstdio>

#include "framework/LM_Throw.h"

const BBMgr_PartitionBody::Variant BBMgr_QualcommMPF_21::kVariant =
    Family("BBMgr_QualcommMPF_21", "..\\BBMgr_QualcommMPF_21");

BadBlockMgr* BBMgr_QualcommMPF_21::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_QualcommMPF_21>(params);
}

std::uint32_t BBMgr_QualcommMPF_21::PartitionsWanted() {
    const char* file = variant().file;
    char msg[64];
    std::uint32_t count = 0;
    SFValueGetPrivate("QMP Max Partitions", &count, __LINE__, file);
    if (m_log_settings) {
        std::snprintf(msg, sizeof msg, "m_num_partitions = %d\n", static_cast<int>(count));
        m_prog_api_p->EvtLogPost(msg);
    }
    if (count == 0) Fail(EXC_GENERAL, __LINE__, "Image Error: Number of Partitions set to 0.");
    // The partition arrays are sized from it.
    if (count > m_dev_blocks)
        Fail(EXC_GENERAL, __LINE__, "Image Error: Number of Partitions exceeds device blocks.");
    SFValueGetPrivate("QMP Data Offset", &m_data_offset, __LINE__, file);
    if (m_log_settings) {
        std::snprintf(msg, sizeof msg, "m_data_offset = %d\n", static_cast<int>(m_data_offset));
        m_prog_api_p->EvtLogPost(msg);
    }
    return count;
}

void BBMgr_QualcommMPF_21::ReadSettings() {
    // The offset is in words with the spare area counted: 64 pages of 1024 + 32 words make 67584 a
    // block, so 135168 is 2 blocks and 135169 is refused. Testing for 0 first keeps the remainder
    // from dividing by zero.
    const std::uint32_t block = m_pages_per_blk * (m_page_size + m_spare_sz_words);
    if (block == 0 || m_data_offset % block != 0)
        Fail(EXC_GENERAL, __LINE__, "This algorithm only supports data beginning at a block offset.");
    m_data_offset_blks = m_data_offset / block;
    if (m_data_offset_blks > m_dev_blocks)
        Fail(EXC_GENERAL, __LINE__, "QMP Data Offset exceeds device size.");

    const std::uint16_t here = static_cast<std::uint16_t>(__LINE__);
    const partition::SettingLines lines = {here, here, here, here};
    // A copy, because the loop moves its first index and the variant's names are constant.
    partition::SettingNames names = variant().names;
    const int first = names.first;
    for (std::uint32_t n = 0; n < m_count; ++n) {
        // One partition at a time, so that its Length line comes before the next one is read.
        names.first = first + static_cast<int>(n);
        // A single partition is requested, so a result other than 1 means it was not accepted. The
        // throw waits until its Length has been posted.
        const bool inside = partition::ReadPartitions(*this, names, lines, variant().file,
                                                      m_dev_blocks - 1u, &m_part[n], 1) == 1;
        if (m_log_settings) {
            // Clears bit 31 in the stored partition, not just in the message: 0x80000010 becomes
            // 0x10 for later steps too.
            m_part[n].length &= 0x7FFFFFFFu;
            char msg[64];
            std::snprintf(msg, sizeof msg, "QMP Partition %d Length = 0x%x\n", static_cast<int>(n),
                          static_cast<unsigned>(m_part[n].length));
            m_prog_api_p->EvtLogPost(msg);
        }
        if (!inside) Fail(EXC_GENERAL, __LINE__, "Partition End Address exceeds device size.");
    }
}

void BBMgr_QualcommMPF_21::EditProgramList() {
    // Ascending, block by block: every block that holds no used partition's data leaves the list
    // (those below the offset among them); the blocks that do keep the host's state.
    const std::uint64_t dev = m_dev_blocks, off = m_data_offset_blks;
    // 64-bit sums keep offset + Start + Length from wrapping.
    std::uint64_t b = 0;
    while (b < dev) {
        // With offset 2 and partitions at Start 0, Length 3 and Start 10, Length 4, the data lie
        // in 2 to 4 and 12 to 15. Blocks 0, 1, 5 to 11 and 16 onward leave the list.
        std::uint64_t reach = b;  // the furthest data end among the partitions covering b
        std::uint64_t next = dev;  // the nearest data start above b
        for (std::uint32_t n = 0; n < m_count; ++n) {
            const partition::Partition& p = m_part[n];
            if (!partition::IsUsed(p) || p.length == 0) continue;
            const std::uint64_t lo = off + p.start, hi = lo + p.length;
            if (lo <= b && b < hi) reach = hi > reach ? hi : reach;
            else if (lo > b && lo < next) next = lo;
        }
        // Jumps over the data and scans again from its end, where an overlapping or adjoining
        // partition may continue.
        if (reach > b) {
            b = reach;
            continue;
        }
        for (; b < next; ++b)
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, static_cast<std::uint32_t>(b), false);
    }
    m_prog_api_p->BlockEnableUpdate();
}

partition::Walk BBMgr_QualcommMPF_21::WalkOf(std::uint32_t n) const {
    partition::Walk w = partition::SkipWalk(m_part[n]);
    // Only the image side moves: Start 10 with offset 2 reads from image block 12 while the device
    // walk still begins at block 10.
    w.logical = m_part[n].start + m_data_offset_blks;
    return w;
}

BBM_REGISTER_SCHEME(115, "Qualcomm Multiple Partition v2.1", BBMgr_QualcommMPF_21::kVariant.file,
                    &BBMgr_QualcommMPF_21::Construct)
