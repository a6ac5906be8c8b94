// "Mixed style Multiple Partition" (BBMgr_PhoenixSkipType): two fixed partitions, each skipped
// on its own through a per-socket block map rebuilt at every power-up.
//
//   partition 0: device blocks 0-7, logical blocks 0-3, up to 4 bad blocks;
//   partition 1: device blocks 8 to D - 1, logical blocks 4 to L + 3 (L = "Phoenix FileSystem
//   Partition Length", default D - B - 8), up to min(B, D - 8 - L) bad blocks when D - 8 - L is
//   below 20, else B.
//
// Initialize enables logical blocks 0 to L + 3 in the host's program list and disables the rest.
// A socket whose bad blocks in a partition leave fewer good blocks than the partition's logical
// blocks, or exceed its allowance, is reported; power-up goes on.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/SocketBuffers.h"

class BBMgr_PhoenixSkipType : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // The partition table, the program-list edits and the maps (545 when the host refuses one).
    // A length above D - 8 cannot be placed even on a device without bad blocks: 553.
    void Initialize() override;
    // out[s] = socket s's map entry; a logical block at or beyond the device: 40. Entries are
    // not checked against the device (see BadBlocksReadNotify).
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_Skip::BlockNumTranslate;
    // min(device blocks, image blocks); the program list limits what is programmed.
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    // The base judgement (true ends at once), then every socket's map and partition counts.
    // Returns false: an overflowing partition is reported, the host's answer is not used.
    bool BadBlocksReadNotify() override;
    ~BBMgr_PhoenixSkipType() override;

    static constexpr std::uint32_t kPartitions = 2;

    std::uint32_t m_PartStart[kPartitions] = {};
    std::uint32_t m_PartEnd[kPartitions] = {};
    std::uint32_t m_PartLength[kPartitions] = {};
    std::uint32_t m_PartMaxBad[kPartitions] = {};
    std::uint32_t m_BadBlksInPart[MAX_SOCKET_NUM][kPartitions] = {};
    SocketBlockMap m_pBlockMap;

private:
    void MapPartition(std::uint32_t s, std::uint32_t p);
};
