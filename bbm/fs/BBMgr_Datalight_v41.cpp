#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "bbm/codes/Hamming.h"
#include "bbm/fs/FfxBlockMap.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_FfxBlockMap::Names kNames = {"..\\BBMgr_Datalight_v41", "BBMgrDatalight_v3: dtor\n"};
constexpr std::uint32_t kSector = 512;

}  // namespace

BBM_REGISTER_SCHEME(210, "Datalight FlashFX Pro 4.1", "..\\BBMgr_Datalight_v41",
                    &BBMgrDatalight_v41::Construct)

BBMgrDatalight_v41::BBMgrDatalight_v41(const BB_SCHEME_PARAMS& p) : BBMgrDatalight_v3(p, kNames) {
    dbgprintf("BBMgrDatalight_v41 construct\n");
}

BBMgrDatalight_v41::~BBMgrDatalight_v41() { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

BadBlockMgr* BBMgrDatalight_v41::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrDatalight_v41>(params);
}

void BBMgrDatalight_v41::Initialize() {
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    InitializeV3();
    m_ECC1Pos = 12;
    m_ECC2Pos = 8;
    unsigned long v = 0;
    // A copy must leave room for its three bytes; otherwise the default stays.
    const std::uint64_t last = m_spare_sz_bytes >= 3 ? m_spare_sz_bytes - 3u : 0u;
    if (m_prog_api_p->SFValueGet("ECC1 store from", &v) && m_spare_sz_bytes >= 3 && v <= last)
        m_ECC1Pos = static_cast<std::uint16_t>(v);
    if (m_prog_api_p->SFValueGet("ECC2 store from", &v) && m_spare_sz_bytes >= 3 && v <= last)
        m_ECC2Pos = static_cast<std::uint16_t>(v);
    m_BlockStatusPos = static_cast<std::uint16_t>(m_ECC2Pos - 1u);
    if (m_prog_api_p->SFValueGet("Hardware ECC", &v) && v == 1) {
        m_bHWECC = 1;
        m_BlockStatusPos = 3;
    }
    if (m_prog_api_p->SFValueGet("Block Status Position", &v))
        m_BlockStatusPos = static_cast<std::uint16_t>(v);

    char line[112];
    if (m_bHWECC)
        std::snprintf(line, sizeof line, "HW ECC will be used for the header.");
    else
        std::snprintf(line, sizeof line,
                      "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.",
                      m_ECC1Pos, m_ECC2Pos);
    m_prog_api_p->EvtLogPost(line);
    if (m_BlockStatusPos < m_spare_sz_bytes) {
        std::snprintf(line, sizeof line,
                      "Block Status is stored at #%dth byte of spare area, 0 based. will be updated",
                      m_BlockStatusPos);
        m_prog_api_p->EvtLogPost(line);
    }
    if (m_prog_api_p->SFValueGet("FlashFX: Header ECC", &v) && v == 0) m_bHeaderECC = 0;
}

bool BBMgrDatalight_v41::BadBlocksReadNotify() {
    const bool stop = BBMgrDatalight_v3::BadBlocksReadNotify();
    // The spare is built once per power-up, into the map pages the copies are served from.
    if (m_bHeaderECC)
        for (auto& socket : m_pBMPPage)
            for (std::uint8_t* page : socket) AddSpare(page);
    return stop;
}

void BBMgrDatalight_v41::AddSpare(std::uint8_t* p) {
    const std::uint32_t main = m_mainarea_sz_bytes;
    const std::uint32_t spare = m_spare_sz_bytes;
    // The status byte as programmed; the code bytes in the target's little-endian view.
    if (m_BlockStatusPos < spare) p[main + m_BlockStatusPos] = 0x0F;
    if (m_bHWECC) return;
    if (m_dev_word_size == 2) BBMgr_SwapEndian(p, 0, nullptr, 0);
    const std::uint32_t gap = static_cast<std::uint32_t>(std::abs(int{m_ECC1Pos} - int{m_ECC2Pos}));
    for (std::uint32_t j = 0; kSector * j < main; ++j) {
        const std::uint32_t o = 3u * j;
        if (o + 3u > gap) break;
        const std::uint32_t e = codes::DclEccGenerate(p + kSector * j, kSector);
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(e >> 14), static_cast<std::uint8_t>(e >> 6),
                                       static_cast<std::uint8_t>((e << 2) | 3u)};
        for (const std::uint32_t at : {std::uint32_t{m_ECC1Pos} + o, std::uint32_t{m_ECC2Pos} + o})
            if (spare >= 3 && at <= spare - 3u)
                for (std::uint32_t b = 0; b < 3; ++b) p[main + at + b] = bytes[b];
    }
    if (m_dev_word_size == 2) BBMgr_SwapEndian(p, 0, nullptr, 0);
}
