// "ECC store from" as the FlashFX 3.3 and 4.1 OMAP schemes read it: optional, taken when below
// the scheme's limit, otherwise a warning naming the largest value allowed.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bbm/BadBlockMgr.h"

namespace fsfmt {

inline void ReadEccStoreFrom(BadBlockMgr& m, std::int64_t limit, std::uint16_t& pos) {
    unsigned long v = 0;
    if (!m.m_prog_api_p->SFValueGet("ECC store from", &v)) return;
    if (static_cast<std::int64_t>(v) < limit) {
        pos = static_cast<std::uint16_t>(v);
        return;
    }
    char line[112];
    std::snprintf(line, sizeof line, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                  static_cast<int>(v), static_cast<int>(limit - 1));
    m.m_prog_api_p->EvtLogPost(line);
}

}  // namespace fsfmt
