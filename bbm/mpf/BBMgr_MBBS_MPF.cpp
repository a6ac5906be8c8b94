#include "bbm/mpf/BBMgr_MBBS_MPF.h"

#include <cstdio>

#include "framework/LM_Throw.h"

namespace {

using B = BBMgr_PartitionBody;

}  // namespace

const BBMgr_PartitionBody::Variant BBMgr_MBBS_MPF::kVariant = {
    "BBMgr_MBBS_MPF", "..\\BBMgr_MBBS_MPF",
    {"ALG_MBBS: Partition %d Start", nullptr, "ALG_MBBS: Partition %d Length", nullptr},
    kPartitions, B::List::Gaps, {true, partition::GapEdits::Update::EachIndex},
    /*page_size_check*/ false, /*refuse_data_overlap*/ false,
    {B::Descriptor::Kind::Settings, B::Descriptor::Entries::SpareBytes, 0, {}, {}},
    B::Special::Always, "Not enough blocks in partition %d on SKT %d \n"};

BBMgr_MBBS_MPF::BBMgr_MBBS_MPF(const BB_SCHEME_PARAMS& p, const Variant& variant)
    : BBMgr_PartitionBody(p, variant), m_BBSPartition{0, 1} {}

bool BBMgr_MBBS_MPF::BBMDisturbBlankCheck() { return true; }

bool BBMgr_MBBS_MPF::GetNumbered(const char* format, std::uint32_t n, std::uint32_t* out) {
    char name[64];
    std::snprintf(name, sizeof name, format, static_cast<int>(n));
    unsigned long v = 0;
    if (!m_prog_api_p->SFValueGet(name, &v)) return false;
    *out = static_cast<std::uint32_t>(v);
    return true;
}

void BBMgr_MBBS_MPF::ReadPartitionSettings() {
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        partition::Partition& p = m_part[n];
        std::uint32_t start = 0, length = 0, size = 0;
        if (!(GetNumbered("ALG_MBBS: Partition %d Start", n, &start) &&
              GetNumbered("ALG_MBBS: Partition %d Length", n, &length) &&
              GetNumbered("ALG_MBBS: Partition %d Size", n, &size))) {
            p = {partition::kUnused, partition::kUnused, partition::kUnused, partition::kUnused, 0};
            continue;
        }
        if (length > size) Fail(EXC_GENERAL, __LINE__, "Partition size too small for data.");
        if (n >= 2 && m_part[n - 1].start + m_part[n - 1].size > start)
            Fail(EXC_GENERAL, __LINE__, "Partition overlap.");
        // The maps have no entry past the device.
        if (static_cast<std::uint64_t>(start) + size > m_dev_blocks)
            Fail(EXC_GENERAL, __LINE__, "Partition End Address exceeds device size.");
        p = {start, start + size - 1u, length, size, 0};
    }
}

void BBMgr_MBBS_MPF::ReadSettings() {
    ReadPartitionSettings();
    for (std::uint32_t g = 0; g < 2; ++g) {
        m_BBSPartition[g] = g;
        GetNumbered("ALG_MBBS: BBS %d partition", g, &m_BBSPartition[g]);
    }
    m_prog_api_p->BlockEnableUpdate();
    const std::uint32_t b0 = m_BBSPartition[0], b1 = m_BBSPartition[1];
    if (b0 >= kPartitions || b1 >= kPartitions || b1 < b0)
        Fail(EXC_GENERAL, __LINE__, "BBS Partition index error.");
    // Groups 1 and 2 index the maps with every partition's blocks.
    for (std::uint32_t n = 0; n <= b1; ++n)
        if (!IsPartitionUsed(n)) Fail(EXC_GENERAL, __LINE__, "BBS Partition index error.");
    // An odd pair count would reach the block behind the partition.
    for (std::uint32_t n = b0 + 1u; n <= b1; ++n)
        if ((m_part[n].size & 1u) != 0) Fail(EXC_GENERAL, __LINE__, "BBS 2 must be aligned to 2.");
}

bool BBMgr_MBBS_MPF::MapKeptPlaces(std::uint32_t s, std::uint32_t n, partition::Walk::Mode mode) {
    const partition::Partition& p = m_part[n];
    partition::Walk w = partition::SkipWalk(p);
    w.mode = mode;
    const std::uint32_t placed = p.size == 0 ? 0
                                 : partition::WalkPartition(m_bad_blk_list[s], m_bad_blk_listed[s],
                                                            w, m_pBlockMap[s], m_dev_blocks);
    if (placed != 0) return true;
    partition::ReportShortage(*this, s, n, variant().shortage);
    return false;
}

void BBMgr_MBBS_MPF::MapSocket(std::uint32_t s) {
    if (!ClearSocketMap(s)) return;
    const std::uint32_t b0 = m_BBSPartition[0], b1 = m_BBSPartition[1];
    for (std::uint32_t n = 0; n <= b0; ++n)
        if (!MapKeptPlaces(s, n, partition::Walk::Mode::InPlace)) break;
    for (std::uint32_t n = b0 + 1u; n <= b1; ++n)
        if (!MapKeptPlaces(s, n, partition::Walk::Mode::PairsInPlace)) break;
    for (std::uint32_t n = b1 + 1u; n < kPartitions; ++n)
        if (IsPartitionUsed(n)) MapPartition(s, n);
}

BBM_REGISTER_SCHEME(243, "Multi bad block scheme multi partition style", BBMgr_MBBS_MPF::kVariant.file,
                    &BBMgr_MBBS_MPF::ConstructWith<BBMgr_MBBS_MPF::kVariant>)
