// "Techsonic Mode5 style": the bad-block table page ("NAND002GMODE5", 16-bit count) on the first
// good block (see BBMgr_ModeTable.h). An image smaller than the capacity gives its own last
// block to the table: Mode5 images carry that block as the table's place. Initialize enables
// the table block in the host's program and erase lists.
#pragma once

#include "bbm/frames/BBMgr_ModeTable.h"

class BBMgr_MODE5 : public BBMgr_ModeTable {
public:
    using BBMgr_ModeTable::BBMgr_ModeTable;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // The shared Initialize, then logical block NumBlocksProgGet() - 1 enabled in both host
    // lists and the lists committed.
    void Initialize() override;
    // Image blocks when fewer than cap; otherwise cap, plus the table block when the offset is 0.
    std::uint32_t NumBlocksProgGet() override;
    const Layout& TableLayout() const override;
    ~BBMgr_MODE5() override;

    static constexpr const char* m_spec_func_offset = "device blocks offset";
};
