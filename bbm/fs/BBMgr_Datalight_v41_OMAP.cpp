#include <cstdio>

#include "bbm/fs/EccStoreFrom.h"
#include "bbm/fs/FfxBlockMap.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_FfxBlockMap::Names kNames = {"..\\BBMgr_Datalight_v41_OMAP", "BBMgrDatalight_v3: dtor\n"};
constexpr std::uint32_t kClearedByte = 3;  // spare byte the target's controller expects 0

}  // namespace

BBM_REGISTER_SCHEME(212, "FlashFX Pro 4.1 with OMAP", "..\\BBMgr_Datalight_v41_OMAP",
                    &BBMgrDatalight_v41_OMAP::Construct)

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& p)
    : BBMgrDatalight_v3(p, kNames) {
    dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() {
    dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n");
}

BadBlockMgr* BBMgrDatalight_v41_OMAP::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrDatalight_v41_OMAP>(params);
}

void BBMgrDatalight_v41_OMAP::Initialize() {
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    InitializeV3();
    m_OnChipECCBlocks = 4;
    unsigned long v = 0;
    if (m_prog_api_p->SFValueGet("OMAP ECC Block Cnt", &v)) m_OnChipECCBlocks = static_cast<std::uint32_t>(v);
    m_ECCStorePos = 2;
    fsfmt::ReadEccStoreFrom(*this, std::int64_t{m_spare_sz_bytes} - std::int64_t{m_mainarea_sz_bytes / 512u} * 3,
                            m_ECCStorePos);
    char line[112];
    std::snprintf(line, sizeof line, "OMAP ECC result store from #%d byte of spare area, 0 based.\n",
                  m_ECCStorePos);
    m_prog_api_p->EvtLogPost(line);
}

bool BBMgrDatalight_v41_OMAP::BadBlocksReadNotify() {
    const bool stop = BBMgrDatalight_v3::BadBlocksReadNotify();
    // Byte 3 of the target's little-endian view: its pair partner in a 16-bit buffer.
    const std::uint32_t at = kClearedByte ^ (m_dev_word_size == 2 ? 1u : 0u);
    if (at < m_spare_sz_bytes)
        for (auto& socket : m_pBMPPage)
            for (std::uint8_t* page : socket) page[m_mainarea_sz_bytes + at] = 0x00;
    return stop;
}

std::uint8_t BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int blk) {
    return blk < static_cast<std::int32_t>(m_OnChipECCBlocks) ? 0x0 : 0xF;
}
