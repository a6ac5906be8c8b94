// "Boot Rom" (ID 225): the relocation table (RelocTable.h) with R from "RBA area: Number of
// blocks", the area placed by "RBA area: Start block", replacements down from E - 1 or, with
// "Reserved block direction" other than 1, up from S; the table page always carries the boot-ROM
// BCH parity of its first 2080 bytes as the buffer holds them, reversed at spare 32-61.
#pragma once

#include "bbm/remap/RelocTable.h"

class BBMgr_BootRom : public BBMgr_RelocTable {
public:
    explicit BBMgr_BootRom(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;

    std::uint8_t m_bBchEcc = 1;

protected:
    void AddSpareCode(std::uint32_t s, std::uint8_t* page) override;
    void NoteSocket(std::uint32_t s) override;
    void WordSizeNotSupported() override;
};
