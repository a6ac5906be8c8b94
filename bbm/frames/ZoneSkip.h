// Frame of the zone skip schemes: the device is cut into zones of 1024 blocks that hold 1000
// logical blocks each (version 1 gives zone 0 one more); the rest of a zone is its reserve. Bad
// blocks are skipped as in "Skip Bad Blocks", but counting starts at the zone's first block, so a
// bad block never moves another zone's logical blocks. A socket whose zone holds more bad blocks
// than its reserve allows is failed at power-up, one report per socket.
#pragma once

#include "bbm/BadBlockMgr.h"

class ZoneSkip : public BadBlockMgr {
public:
    // file: the registration's "..\Name", the file the frame's throws name.
    ZoneSkip(const BB_SCHEME_PARAMS& p, const char* file) : BadBlockMgr(p), m_file(file) {}

    // The zone's first candidate (FirstCandidate), then the skip translation from the zone's
    // first block; a block at or beyond the device on any socket, active or not, throws 40.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    // NumBlocksProgGet through the table.
    std::uint32_t NumBlocksReadGet() override;

    std::uint16_t m_zone_count = 0;  // whole 1024-block zones

protected:
    static constexpr std::uint32_t kZoneBlocks = 1024;

    const char* const m_file;

    // D >> 10, truncated to 16 bits.
    void SetZoneCount();
    // 553 when the device holds no whole zone.
    void RequireZone();
    // The zone of logical block blk and the physical block it lands on without bad blocks.
    virtual void FirstCandidate(std::uint32_t blk, std::uint32_t& zone, std::uint32_t& x) = 0;
    // The base check; then, unless it stopped power-up, each socket with more than `limit` listed
    // bad blocks in a whole zone posts "Too many bad blocks in DUT%d (Zone %d: %d blks)" and is
    // reported failed once (READ, its bit, 0, 1). True when power-up stops.
    bool ZoneCheck(std::uint32_t limit);
};
