#include "bbm/codes/Hamming.h"
#include "bbm/remap/BBMgr_Monahans.h"

namespace {

const BBMgr_RelocTable::Names kNames = {
    "BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #%dByte\n",
    "BBMgr_Monahans_InternalECC_V2: dtor\n", "..\\BBMgr_Monahans_InternalECC_V2"};

}  // namespace

BBM_REGISTER_SCHEME(233, "Monahans with InternalECC V2", "..\\BBMgr_Monahans_InternalECC_V2",
                    &BBMgr_Monahans_InternalECC_V2::Construct)

BBMgr_Monahans_InternalECC_V2::BBMgr_Monahans_InternalECC_V2(const BB_SCHEME_PARAMS& p)
    : BBMgr_Monahans(p, kNames) {}

BadBlockMgr* BBMgr_Monahans_InternalECC_V2::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Monahans_InternalECC_V2>(params);
}

void BBMgr_Monahans_InternalECC_V2::AfterBaseInitialize() {
    m_dwOmapEccBlkCnt = 1;
    unsigned long v = 0;
    if (m_prog_api_p->SFValueGet("OMAP ECC Block Cnt", &v)) m_dwOmapEccBlkCnt = static_cast<std::uint32_t>(v);
}

std::uint8_t BBMgr_Monahans_InternalECC_V2::QueryExpOnChipECCState(int blk) {
    return blk >= static_cast<std::int32_t>(m_dwOmapEccBlkCnt) ? 0xF : 0;
}

void BBMgr_Monahans_InternalECC_V2::AddSpareCode(std::uint32_t s, std::uint8_t* page) {
    if (!m_bUpdateEcc) return;
    if (static_cast<std::int32_t>(m_dwOmapEccBlkCnt) > 0)
        BBMgr_Monahans::AddSpareCode(s, page);
    else
        EraseControllerEcc(page);
}
