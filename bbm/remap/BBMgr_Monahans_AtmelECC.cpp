#include "bbm/codes/Hamming.h"
#include "bbm/remap/BBMgr_Monahans.h"

namespace {

// ID 286 shares these lines.
const BBMgr_RelocTable::Names kNames = {
    "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
    "BBMgr_Monahans_AtmelECC: dtor\n", "..\\BBMgr_Monahans_AtmelECC"};

}  // namespace

BBM_REGISTER_SCHEME(201, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC",
                    &BBMgr_Monahans_AtmelECC::Construct)

BBMgr_Monahans_AtmelECC::BBMgr_Monahans_AtmelECC(const BB_SCHEME_PARAMS& p)
    : BBMgr_Monahans(p, kNames) {}

BBMgr_Monahans_AtmelECC::BBMgr_Monahans_AtmelECC(const BB_SCHEME_PARAMS& p, const Names& names)
    : BBMgr_Monahans(p, names) {}

BadBlockMgr* BBMgr_Monahans_AtmelECC::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Monahans_AtmelECC>(params);
}

void BBMgr_Monahans_AtmelECC::AfterSpareArea() {
    m_bEccByteSwap = 0;
    unsigned long v = 0;
    if (m_prog_api_p->SFValueGet("ECC Byte Swap Enable", &v) && v != 0) m_bEccByteSwap = 1;
}

void BBMgr_Monahans_AtmelECC::AddSpareCode(std::uint32_t, std::uint8_t* page) {
    if (!m_bUpdateEcc) return;
    std::uint8_t ecc[6];
    for (std::uint32_t j = 0; j < SixByteChunks(); ++j) {
        codes::ECC_Monahans_2_3BByte(page + 512u * j, ecc);
        PutSixBytes(page, j, ecc, m_bEccByteSwap != 0);
    }
}
