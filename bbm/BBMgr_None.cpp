// "None": identity mapping; bad blocks are listed and posted but never fail a socket.
#include "bbm/BBMgr_None.h"

#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(0, "None", "..\\BBMgr_None", &BBMgr_None::Construct)

BBMgr_None::BBMgr_None(const BB_SCHEME_PARAMS& p, std::uint32_t bb_mark_offset)
    : BadBlockMgr(p, bb_mark_offset) {
    // Runs after the base constructor has stored the host pointer and the mark offset, so the
    // setting can replace the offset argument. The line passed is this one, which a failure then
    // reports.
    ReadMarkOffsetSetting(*this, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
}

void BBMgr_None::ReadMarkOffsetSetting(BadBlockMgr& mgr, std::uint16_t line, const char* file) {
    unsigned long value = 0;
    // A missing setting, or any value but 1, leaves the offset as it was. The 1 is a selector, not
    // an offset.
    if (mgr.m_prog_api_p->SFValueGet("Bad Block Marker Offset", &value) && value == 1) {
        // The alternative mark position exists only on 2048-word pages.
        if (mgr.m_page_size != 2048)
            mgr.Throw(EXC_GENERAL, line, file, "Invalid setting for \"BB Marker Offset\"");
        mgr.m_bb_mark_offset = 48;
    }
}

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_None>(params);
}

void BBMgr_None::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    // Fills all four entries, active socket or not, without a range check: block 5 gives 5, 5, 5,
    // 5.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = blk;
}

std::uint32_t BBMgr_None::NumBlocksProgGet() {
    return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}

std::uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

bool BBMgr_None::BadBlocksReadNotify() { return false; }
