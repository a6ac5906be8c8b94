#include "bbm/frames/TableGang.h"

#include <cstdio>
#include <cstring>

#include "framework/LM_Phapi.h"

namespace tablegang {

int Deliver(BadBlockMgr& m, const std::uint32_t found_block[BadBlockMgr::MAX_SOCKET_NUM], int index,
            const std::uint8_t* bb_table, std::uint8_t* table, std::uint8_t& sockets,
            const char* mixed_line) {
    std::uint8_t found = 0;
    for (std::uint32_t s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
        if (found_block[s] != 0) found = static_cast<std::uint8_t>(found | 1u << s);
    const std::uint8_t active = ActiveDUTMaskGet();
    char msg[100];
    for (std::uint32_t s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
        if ((active >> s & 1u) == 0 || (found >> s & 1u) != 0) continue;
        if (mixed_line != nullptr)
            std::snprintf(msg, sizeof msg, mixed_line, static_cast<unsigned>(4u - s), 1u << s,
                          static_cast<unsigned>(index));
        else
            std::snprintf(msg, sizeof msg, "Fresh and Reprogram devices are mixed %x",
                          static_cast<unsigned>(index));
        m.m_prog_api_p->EvtLogPost(msg);
        m.m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s),
                                      kMixedAddress, 1);
    }
    sockets = found;
    std::memcpy(table, bb_table, m.m_dev_blocks);
    const std::uint8_t fresh = static_cast<std::uint8_t>(ActiveDUTMaskGet() & ~found & 0x0F);
    return fresh == 0 ? 1 : 0;
}

void MergeBack(std::uint8_t* table, const std::uint8_t* bb_table, std::uint32_t blocks,
               std::uint8_t sockets) {
    const std::uint8_t keep = static_cast<std::uint8_t>(~sockets);
    for (std::uint32_t b = 0; b < blocks; ++b)
        table[b] = static_cast<std::uint8_t>((table[b] & keep) | (bb_table[b] & sockets));
}

void Replay(BadBlockMgr& m, const std::uint8_t* bb_table, std::uint32_t blocks,
            std::uint8_t sockets) {
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::uint16_t bits = static_cast<std::uint16_t>(bb_table[b] & sockets);
        if (bits != 0) m.BadBlockMgr::ReportBadBlock(bits, b);
    }
}

}  // namespace tablegang
