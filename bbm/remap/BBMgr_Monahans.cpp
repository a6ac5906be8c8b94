#include "bbm/remap/BBMgr_Monahans.h"

#include "bbm/codes/Hamming.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_RelocTable::Names kNames = {"BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n",
                                        "BBMgr_Monahans: dtor\n", "..\\BBMgr_Monahans"};

const char* const kReservedName = "MON: Number of Reserved blocks";
const char* const kForceFillName = "MON: Force filling FF to reserved bad block tables";
const char* const kNextBlockName = "MON: Next Block of Reserved Area";
constexpr std::uint32_t kSpareBytes = 64;
constexpr std::uint32_t kSixByteAt = 40;  // spare offset of chunk 0's code

}  // namespace

BBM_REGISTER_SCHEME(108, "Monahans BBM", "..\\BBMgr_Monahans", &BBMgr_Monahans::Construct)

BBMgr_Monahans::BBMgr_Monahans(const BB_SCHEME_PARAMS& p) : BBMgr_Monahans(p, kNames) {}

BBMgr_Monahans::BBMgr_Monahans(const BB_SCHEME_PARAMS& p, const Names& names)
    : BBMgr_RelocTable(p, names) {}

BadBlockMgr* BBMgr_Monahans::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Monahans>(params);
}

void BBMgr_Monahans::Initialize() {
    dbgprintf(m_names.init, static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    AfterBaseInitialize();
    if (m_spare_sz_words * m_dev_word_size != kSpareBytes)
        Throw(EXC_GENERAL, __LINE__, m_names.file, "Only Large page devices supportted by this BBM now");

    m_dwReservedBlks = 16;
    unsigned long v = 0;
    if (!m_prog_api_p->SFValueGet(kReservedName, &v))
        Throw(EXC_GENERAL, __LINE__, m_names.file,
              "Missed Special Feature 'MON: Number of Reserved blocks'");
    if (v > m_dev_blocks)
        Throw(EXC_GENERAL, __LINE__, m_names.file,
              "the value of 'MON: Number of Reserved blocks' is over range!");
    m_dwReservedBlks = static_cast<std::uint32_t>(v);
    CheckTableFits(true);
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(m_dwReservedBlks));

    m_bUpdateEcc = 0;
    if (m_prog_api_p->SFValueGet(m_spec_func_spare_area_type, &v) && v != 0) {
        m_bUpdateEcc = 1;
        dbgprintf("Need to Update ECC field\n");
    }
    AfterSpareArea();
    m_bForceFillFF = 0;
    if (m_prog_api_p->SFValueGet(kForceFillName, &v) && v == 1) m_bForceFillFF = 1;
    m_dwReservedEnd = m_dev_blocks;
    if (m_prog_api_p->SFValueGet(kNextBlockName, &v)) {
        // An area past the device or below block 0 would hand out blocks that do not exist.
        if (v > m_dev_blocks || v < m_dwReservedBlks)
            Throw(EXC_GENERAL, __LINE__, m_names.file,
                  "the value of 'MON: Next Block of Reserved Area' is over range!");
        m_dwReservedEnd = static_cast<std::uint32_t>(v);
    }

    DisableReserve();
    AllocateTables();
}

std::uint32_t BBMgr_Monahans::SixByteChunks() const {
    std::uint32_t chunks = m_mainarea_sz_bytes / 512u;
    // Wider pages with 64 spare bytes: only the codes that fit are written.
    while (chunks > 0 && kSixByteAt + 6u * chunks > m_spare_sz_bytes) --chunks;
    return chunks;
}

void BBMgr_Monahans::PutSixBytes(std::uint8_t* page, std::uint32_t j, const std::uint8_t* ecc,
                                 bool inOrder) const {
    std::uint8_t* at = page + m_mainarea_sz_bytes + kSixByteAt + 6u * j;
    const std::uint32_t flip = m_dev_word_size == 2 && !inOrder ? 1u : 0u;
    for (std::uint32_t k = 0; k < 6; ++k) at[k ^ flip] = ecc[k];
}

void BBMgr_Monahans::EraseControllerEcc(std::uint8_t* page) const {
    std::uint8_t* spare = page + m_mainarea_sz_bytes;
    for (std::uint32_t j = 0; j < m_mainarea_sz_bytes / 512u && 16u * j + 16u <= m_spare_sz_bytes; ++j)
        for (std::uint32_t k = 8; k < 16; ++k) spare[16u * j + k] = 0xFF;
}

void BBMgr_Monahans::AddSpareCode(std::uint32_t, std::uint8_t* page) {
    if (!m_bUpdateEcc) return;
    std::uint8_t ecc[6];
    for (std::uint32_t j = 0; j < SixByteChunks(); ++j) {
        codes::ECC_Monahans_6BYTE(page + 512u * j, ecc, static_cast<std::uint8_t>(m_dev_word_size));
        PutSixBytes(page, j, ecc, false);
    }
}
