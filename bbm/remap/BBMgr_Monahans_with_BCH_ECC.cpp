#include "bbm/codes/BootRomBch.h"
#include "bbm/remap/BBMgr_Monahans.h"
#include "framework/LM_Throw.h"

namespace {

// The debug lines of "Monahans BBM", this registration's file.
const BBMgr_RelocTable::Names kNames = {"BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n",
                                        "BBMgr_Monahans: dtor\n", "..\\BBMgr_Monahans_with_BCH_ECC"};

}  // namespace

BBM_REGISTER_SCHEME(248, "Monahans with BCH ECC", "..\\BBMgr_Monahans_with_BCH_ECC",
                    &BBMgr_Monahans_with_BCH_ECC::Construct)

BBMgr_Monahans_with_BCH_ECC::BBMgr_Monahans_with_BCH_ECC(const BB_SCHEME_PARAMS& p)
    : BBMgr_Monahans(p, kNames) {}

BadBlockMgr* BBMgr_Monahans_with_BCH_ECC::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Monahans_with_BCH_ECC>(params);
}

void BBMgr_Monahans_with_BCH_ECC::Initialize() {
    BBMgr_Monahans::Initialize();
    // The parity covers 2080 bytes before spare byte 32: a smaller main area cannot hold them.
    if (m_bUpdateEcc && m_mainarea_sz_bytes + 32u < codes::kBootRomMessageBytes)
        Throw(EXC_GENERAL, __LINE__, m_names.file, "Only Large page devices supportted by this BBM now");
}

void BBMgr_Monahans_with_BCH_ECC::AddSpareCode(std::uint32_t, std::uint8_t* page) {
    if (!m_bUpdateEcc) return;
    if (m_dev_word_size != 2) return PutBootRomParity(page, page);
    // The device's byte order: a pair-exchanged copy of the buffer.
    std::uint8_t* scratch = nullptr;
    HostBuffer(scratch, m_page_sz_bytes, EXC_GENERAL, __LINE__, m_names.file,
               "No Enough memory allocated\n");
    BBMgr_SwapEndian(page, m_page_sz_bytes, scratch, 16);
    PutBootRomParity(page, scratch);
    FreeHostBuffer(scratch);
}
