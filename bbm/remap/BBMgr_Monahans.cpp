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

std::uint32_t reloc::ReadReservedCount(const BadBlockMgr& m, const char* file) {
    unsigned long v = 0;
    if (!m.m_prog_api_p->SFValueGet(kReservedName, &v))
        m.Throw(EXC_GENERAL, __LINE__, file, "Missed Special Feature 'MON: Number of Reserved blocks'");
    if (v > m.m_dev_blocks)
        m.Throw(EXC_GENERAL, __LINE__, file,
                "the value of 'MON: Number of Reserved blocks' is over range!");
    // The table (4 + 4R bytes) must leave room in the main area.
    if (4u * std::uint64_t{v} + 4u >= m.m_mainarea_sz_bytes)
        m.Throw(EXC_GENERAL, __LINE__, file, "No Enough space for the BB table\n");
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(v));
    return static_cast<std::uint32_t>(v);
}

void reloc::ReadReserveTail(const BadBlockMgr& m, const char* file, std::uint32_t reserved,
                            std::uint8_t& forceFill, std::uint32_t& end) {
    unsigned long v = 0;
    forceFill = 0;
    if (m.m_prog_api_p->SFValueGet(kForceFillName, &v) && v == 1) forceFill = 1;
    end = m.m_dev_blocks;
    if (m.m_prog_api_p->SFValueGet(kNextBlockName, &v)) {
        // An area past the device or below block 0 would hand out blocks that do not exist.
        if (v > m.m_dev_blocks || v < reserved)
            m.Throw(EXC_GENERAL, __LINE__, file,
                    "the value of 'MON: Next Block of Reserved Area' is over range!");
        end = static_cast<std::uint32_t>(v);
    }
}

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

    m_dwReservedBlks = reloc::ReadReservedCount(*this, m_names.file);
    unsigned long v = 0;

    m_bUpdateEcc = 0;
    if (m_prog_api_p->SFValueGet(m_spec_func_spare_area_type, &v) && v != 0) {
        m_bUpdateEcc = 1;
        dbgprintf("Need to Update ECC field\n");
    }
    AfterSpareArea();
    reloc::ReadReserveTail(*this, m_names.file, m_dwReservedBlks, m_bForceFillFF, m_dwReservedEnd);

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
