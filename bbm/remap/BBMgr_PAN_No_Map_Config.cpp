/*
 * Fails a socket when too many of its listed bad blocks lie in the boot area, below m_dwBootBlks.
 * The allowance starts as m_dwReserveBlks and ReadSettings replaces it only when the setting can
 * be read, so ReadSettings has to run before CheckSocket for the setting to count.
 */
#include <cstdio>

#include "bbm/remap/BBMgr_PAN_No_Map.h"

BBM_REGISTER_SCHEME(169, "PAN No Map Config style", "..\\BBMgr_PAN_No_Map_Config",
                    &BBMgrPAN_No_Map_Config::Construct)

BBMgrPAN_No_Map_Config::BBMgrPAN_No_Map_Config(const BB_SCHEME_PARAMS& p)
    : BBMgrPAN_No_Map(p, "BBMgrPAN_No_Map_Config: dtor\n", "..\\BBMgr_PAN_No_Map_Config"),
      m_dwAllowBadBlks(m_dwReserveBlks) {}

BadBlockMgr* BBMgrPAN_No_Map_Config::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrPAN_No_Map_Config>(params);
}

void BBMgrPAN_No_Map_Config::ReadSettings() {
    unsigned long v = 0;
    if (m_prog_api_p->SFValueGet("# of Allowable Bad Blocks in Boot Area", &v))
        m_dwAllowBadBlks = static_cast<std::uint32_t>(v);
}

bool BBMgrPAN_No_Map_Config::CheckSocket(std::uint32_t s) {
    std::uint32_t inside = 0;
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
        if (m_bad_blk_list[s][i].block < m_dwBootBlks) ++inside;
    // The allowance itself still passes: with 2 allowed, 2 bad boot blocks return false and 3 are
    // reported.
    if (inside <= m_dwAllowBadBlks) return false;
    char line[96];
    std::snprintf(line, sizeof line, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                  static_cast<int>(SocketNumChange(s + 1)), static_cast<int>(inside));
    return ReportSocket(s, line);
}
