// "Techsonic Mode4 style": the bad-block table page ("NAND128MMODE4", one-byte count) on the first
// good block as an extra logical block after the image (see BBMgr_ModeTable.h).
#pragma once

#include "bbm/frames/BBMgr_ModeTable.h"

class BBMgr_MODE4 : public BBMgr_ModeTable {
public:
    using BBMgr_ModeTable::BBMgr_ModeTable;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // min(image blocks, cap), plus the table block when the offset is 0.
    std::uint32_t NumBlocksProgGet() override;
    const Layout& TableLayout() const override;
    ~BBMgr_MODE4() override;

    static constexpr const char* m_spec_func_offset = "device blocks offset";
};
