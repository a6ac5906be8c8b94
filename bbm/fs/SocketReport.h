// How the file-system schemes refuse a socket at power-up: the line to the event log, then the
// socket reported failed (read operation, value 1).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace fsfmt {

// True when the host answered stop.
inline bool PostAndReport(BadBlockMgr& m, std::uint32_t s, const char* line) {
    m.m_prog_api_p->EvtLogPost(line);
    return !m.m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
}

}  // namespace fsfmt
