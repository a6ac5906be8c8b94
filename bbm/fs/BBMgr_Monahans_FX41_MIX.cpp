#include <cstdio>

#include "bbm/fs/FxComposite.h"
#include "framework/LM_Throw.h"

namespace {

const BBMgr_FxComposite::Names kNames = {
    "..\\BBMgr_Monahans_FX41_MIX", "BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n",
    "BBMgr_Monahans_FX41_MIX: dtor\n", "Monahans not contructed", 108};

}  // namespace

BBM_REGISTER_SCHEME(236, "Monahans_FX41_MIX", "..\\BBMgr_Monahans_FX41_MIX", &BBMgr_Monahans_FX41_MIX::Construct)

BBMgr_Monahans_FX41_MIX::BBMgr_Monahans_FX41_MIX(const BB_SCHEME_PARAMS& p) : BBMgr_FxComposite(p, kNames) {}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Monahans_FX41_MIX>(params);
}

void BBMgr_Monahans_FX41_MIX::ReadSettings() {
    unsigned long v = 0;
    m_MonahansBlocks = 6;
    if (m_prog_api_p->SFValueGet("MONFX41_MIX: Monahans blocks", &v)) m_MonahansBlocks = static_cast<std::uint32_t>(v);
    m_ReservedBlocks = m_MonahansBlocks - 1u;
    if (m_prog_api_p->SFValueGet("MON: Number of Reserved blocks", &v)) m_ReservedBlocks = static_cast<std::uint32_t>(v);
    char line[160];
    std::snprintf(line, sizeof line,
                  "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks "
                  "for BB(at the end of the chip)\n",
                  static_cast<int>(m_MonahansBlocks), static_cast<int>(m_ReservedBlocks));
    m_prog_api_p->EvtLogPost(line);
    // A reserve larger than the device leaves no area; Initialize refuses it.
    if (m_ReservedBlocks > m_dev_blocks) m_ReservedBlocks = m_dev_blocks;
}

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = blk;
    if (blk < m_MonahansBlocks)
        m_pFrontBBM->BlockNumTranslate(blk, phys);
    else if (blk < FxEnd())
        FxTranslate(blk - m_MonahansBlocks, phys);
    else
        BB_THROW(EXC_GENERAL, "BlockNumTranslate() blk over range!");
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) {
    int r = BadBlockMgr::ReportBadBlock(socket_mask, blk);
    if (r != 0) return r;
    // The front scheme hears of every bad block; the FlashFX scheme of those in its area.
    r = m_pFrontBBM->ReportBadBlock(socket_mask, blk);
    if (blk >= m_MonahansBlocks && blk < FxEnd()) r = m_pFXBBM->ReportBadBlock(socket_mask, blk - m_MonahansBlocks);
    return r;
}

std::uint8_t BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int blk) {
    return blk < static_cast<std::int64_t>(m_MonahansBlocks) ? 0x0 : 0xF;
}
