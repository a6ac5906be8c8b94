// The "SMP" partition schemes: partitions given in pages ("SMP Partition n Start" and End:
// the blocks that hold those pages; Length rounded up to whole blocks), "SMP Partition Number"
// of them (at most the Variant's count, 28 or 16), each skip-mapped on the partition body's walk.
// Registrations choose the partition count, the program-list rule, a boot-block copy served for
// partition 1 and a block range mapped in pairs.
#pragma once

#include <cstdint>

#include "bbm/frames/PartitionBody.h"

namespace partition {
inline constexpr SettingNames kSmpNames = {"SMP Partition %d Start", "SMP Partition %d End",
                                           "SMP Partition %d Length", nullptr};
}

class BBMgr_SkipMPF : public BBMgr_PartitionBody {
public:
    struct Smp {
        enum class List : std::uint8_t {
            Outside,         // the tails and every block outside the partitions off
            TailsFromSecond, // the tails of partitions 2 .. Number off; the rest as the host has it
            BootCopy,        // TailsFromSecond, and partition 1 is Start .. End - 1 holding copies
                             // of the image's first block, End kept spare
        };
        List list;
        bool special_range;  // "SWP: Special Range Start/End Block" mapped in pairs
    };

    BBMgr_SkipMPF(const BB_SCHEME_PARAMS& p, const Variant& variant, const Smp& smp);
    template <const Variant& V, const Smp& S>
    static BadBlockMgr* ConstructWith(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_SkipMPF>(params, V, S);
    }

    void Initialize() override;
    // BootCopy: every socket's page of a block up to partition 1's End is that page of the
    // image's first block (sockets without a block still get none).
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;

    std::uint32_t NumParts() const { return m_num_parts; }
    std::uint32_t SpecialRangeStart() const { return m_range_start; }
    std::uint32_t SpecialRangeEnd() const { return m_range_end; }

protected:
    void ReadSettings() override;
    void EditProgramList() override;
    bool MapPartition(std::uint32_t s, std::uint32_t n) override;

private:
    void DisableTails(std::uint32_t from);
    void CopyBootBlock();

    Smp m_smp;
    std::uint32_t m_num_parts;
    std::uint32_t m_range_start;
    std::uint32_t m_range_end;
    std::uint8_t* m_pWorkArea;  // the host's work area (BootCopy)
};
