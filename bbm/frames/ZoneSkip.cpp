#include "bbm/frames/ZoneSkip.h"

#include <cstdio>

#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"

void ZoneSkip::SetZoneCount() { m_zone_count = static_cast<std::uint16_t>(m_dev_blocks >> 10); }

void ZoneSkip::RequireZone() {
    if (m_zone_count == 0)
        Throw(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), m_file,
              "Device does not contain the correct number of blocks for this method");
}

void ZoneSkip::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    std::uint32_t zone = 0, x = 0;
    FirstCandidate(blk, zone, x);
    SkipTranslate(x, phys, kZoneBlocks * zone);
    if (AnyPastDevice(*this, phys))
        Throw(EXC_ADDR_RANGE, static_cast<std::uint16_t>(__LINE__), m_file, nullptr);
}

std::uint32_t ZoneSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool ZoneSkip::ZoneCheck(std::uint32_t limit) {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (std::uint32_t z = 0; z < m_zone_count; ++z) {
            const std::uint32_t lo = kZoneBlocks * z;
            std::uint32_t count = 0;
            for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                const std::uint32_t b = m_bad_blk_list[s][i].block;
                if (b >= lo && b < lo + kZoneBlocks) ++count;
            }
            if (count <= limit) continue;
            char line[80];
            std::snprintf(line, sizeof line, "Too many bad blocks in DUT%d (Zone %d: %d blks)",
                          static_cast<int>(s + 1), static_cast<int>(z), static_cast<int>(count));
            m_prog_api_p->EvtLogPost(line);
            if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ,
                                             static_cast<std::uint8_t>(1u << s), 0, 1))
                stop = true;
            break;
        }
    }
    return stop;
}
