// Up to 16 partitions ("ALG_MBBS: Partition %d Start / Length / Size", numbered from 0) in three
// groups, each a mode of the partition body's walk: partitions 0 .. B0 keep places (a bad block
// is a hole), B0 + 1 .. B1 keep places by pairs (a pair with a bad block is a hole of two),
// B1 + 1 .. 15 skip. B0 and B1 from "ALG_MBBS: BBS %d partition" (defaults 0 and 1). Sockets
// without a block for a logical block get null pages, and the blank check leaves them out too.
// Later table schemes derive from it and keep the groups.
#pragma once

#include <cstdint>

#include "bbm/frames/PartitionBody.h"

class BBMgr_MBBS_MPF : public BBMgr_PartitionBody {
public:
    static constexpr std::uint32_t kPartitions = 16;

    BBMgr_MBBS_MPF(const BB_SCHEME_PARAMS& p, const Variant& variant);
    template <const Variant& V>
    static BadBlockMgr* ConstructWith(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_MBBS_MPF>(params, V);
    }

    bool BBMDisturbBlankCheck() override;  // 1
    // The last partition of group 1 (g = 0) and of group 2 (g = 1).
    std::uint32_t GroupEnd(std::uint32_t g) const { return m_BBSPartition[g]; }

    // The variant of the scheme registered here.
    static const Variant kVariant;

protected:
    std::uint32_t PartitionsWanted() override { return kPartitions; }
    void ReadSettings() override;
    // Partitions 0 .. 15 from "ALG_MBBS: Partition %d Start / Length / Size" (a partition is
    // defined only with all three), refusing Length above Size, overlap from partition 2 on and
    // a partition past the device.
    void ReadPartitionSettings();
    // The numbered setting `format` with n; false (out untouched) when missing.
    bool GetNumbered(const char* format, std::uint32_t n, std::uint32_t* out);
    void MapSocket(std::uint32_t s) override;
    // One group-1 or group-2 partition on socket s in its place-keeping mode; false (after the
    // shortage line and report) when no block or pair of it is good.
    bool MapKeptPlaces(std::uint32_t s, std::uint32_t n, partition::Walk::Mode mode);

    std::uint32_t m_BBSPartition[2];
};
