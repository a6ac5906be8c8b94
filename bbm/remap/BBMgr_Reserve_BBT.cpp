/*
 * Adds one check to the Monahans scheme: a socket whose bad-block list contains kCheckedBlock is
 * logged and reported as failed. CheckLists goes through the sockets one by one and returns
 * whether the run must stop.
 */
#include <cstdio>

#include "bbm/remap/BBMgr_Monahans.h"

namespace {

// The AtmelECC class's debug lines, this registration's file.
const BBMgr_RelocTable::Names kNames = {
    "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
    "BBMgr_Monahans_AtmelECC: dtor\n", "..\\BBMgr_Reserve_BBT"};

}  // namespace

BBM_REGISTER_SCHEME(286, "BBM_Reserve_BBT", "..\\BBMgr_Reserve_BBT", &BBMgr_Reserve_BBT::Construct)

BBMgr_Reserve_BBT::BBMgr_Reserve_BBT(const BB_SCHEME_PARAMS& p) : BBMgr_Monahans(p, kNames) {
    m_dwReservedBlks = 80;  // Initialize reads the count afresh
}

BadBlockMgr* BBMgr_Reserve_BBT::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Reserve_BBT>(params);
}

bool BBMgr_Reserve_BBT::CheckLists() {
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        bool bad = false;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s] && !bad; ++i)
            bad = m_bad_blk_list[s][i].block == kCheckedBlock;
        if (!bad) continue;
        char line[48];
        // The message spells the block number out while the test above uses kCheckedBlock, so the
        // two have to be changed together.
        std::snprintf(line, sizeof line, "Block 4015 is bad on Skt%d \n",
                      static_cast<int>(SocketNumChange(s + 1)));
        m_prog_api_p->EvtLogPost(line);
        // A false result from the report asks for a stop, but the remaining sockets are still
        // checked first.
        if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1))
            stop = true;
    }
    return stop;
}
