#include "bbm/remap/BBMgr_BootRom.h"

#include "bbm/codes/BootRomBch.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_RelocTable::Names kNames = {"BBMgr_BootRom::Initialize () m_dev_word_size = #%dByte\n",
                                        "BBMgr_BootRom: dtor\n", "..\\BBMgr_BootRom"};

}  // namespace

BBM_REGISTER_SCHEME(225, "Boot Rom", "..\\BBMgr_BootRom", &BBMgr_BootRom::Construct)

BBMgr_BootRom::BBMgr_BootRom(const BB_SCHEME_PARAMS& p) : BBMgr_RelocTable(p, kNames) {
    m_dwReservedBlks = 2u * m_dev_blocks / 100u;
    m_dwReservedEnd = m_dev_blocks;
    m_dwRBAStartBlk = m_dev_blocks - m_dwReservedBlks;
}

BadBlockMgr* BBMgr_BootRom::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_BootRom>(params);
}

void BBMgr_BootRom::Initialize() {
    dbgprintf(m_names.init, static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    // The parity covers a 2048-byte main area and spare bytes 0-31.
    if (m_spare_sz_words * m_dev_word_size != 64 ||
        m_mainarea_sz_bytes + 32u < codes::kBootRomMessageBytes)
        Throw(EXC_GENERAL, __LINE__, m_names.file, "Only Large page devices supportted by this BBM now");

    unsigned long v = 0;
    if (!m_prog_api_p->SFValueGet(m_spec_func_RBA_size, &v))
        Throw(EXC_GENERAL, __LINE__, m_names.file, "Missed Special Feature 'RBA area: Number of blocks'");
    if (v > m_dev_blocks)
        Throw(EXC_GENERAL, __LINE__, m_names.file,
              "the value of 'RBA area: Number of blocks' is over range!");
    m_dwReservedBlks = static_cast<std::uint32_t>(v);
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(m_dwReservedBlks));
    // The table and the image's bytes after it share the page: a table past the main area would
    // run off the buffer.
    CheckTableFits(false);
    if (m_prog_api_p->SFValueGet("Reserved block direction", &v)) m_bReserveTopDown = v == 1 ? 1 : 0;
    if (m_prog_api_p->SFValueGet(m_spec_func_RBA_start, &v)) {
        m_dwRBAStartBlk = static_cast<std::uint32_t>(v);
        if (std::uint64_t{v} + m_dwReservedBlks < m_dev_blocks)
            m_dwReservedEnd = static_cast<std::uint32_t>(v + m_dwReservedBlks);
    }

    DisableReserve();
    AllocateTables();
}

void BBMgr_BootRom::NoteSocket(std::uint32_t s) {
    dbgprintf("m_usBadBlkFound[skt] %d", static_cast<int>(m_bad_blk_listed[s]));
}

void BBMgr_BootRom::WordSizeNotSupported() {
    Throw(EXC_GENERAL, __LINE__, m_names.file, "Not Supportted A\n");
}

void BBMgr_BootRom::AddSpareCode(std::uint32_t, std::uint8_t* page) {
    if (m_bBchEcc) PutBootRomParity(page, page);
}
