#include "bbm/remap/BBMgr_Monahans.h"

namespace {

const BBMgr_RelocTable::Names kNames = {
    "BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #%dByte\n",
    "BBMgr_Monahans_InternalECC: dtor\n", "..\\BBMgr_Monahans_InternalECC"};

}  // namespace

BBM_REGISTER_SCHEME(230, "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC",
                    &BBMgr_Monahans_InternalECC::Construct)

BBMgr_Monahans_InternalECC::BBMgr_Monahans_InternalECC(const BB_SCHEME_PARAMS& p)
    : BBMgr_Monahans(p, kNames) {}

BadBlockMgr* BBMgr_Monahans_InternalECC::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Monahans_InternalECC>(params);
}

std::uint8_t BBMgr_Monahans_InternalECC::QueryExpOnChipECCState(int) { return 0xF; }

void BBMgr_Monahans_InternalECC::AddSpareCode(std::uint32_t, std::uint8_t* page) {
    if (m_bUpdateEcc) EraseControllerEcc(page);
}
