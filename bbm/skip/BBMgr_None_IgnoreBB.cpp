#include "bbm/skip/BBMgr_None_IgnoreBB.h"

#include "bbm/BBMgr_None.h"
#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(273, "None_IgnoreBB", "..\\BBMgr_None_IgnoreBB",
                    &BBMgr_None_IgnoreBB::Construct)

BBMgr_None_IgnoreBB::BBMgr_None_IgnoreBB(const BB_SCHEME_PARAMS& p, std::uint32_t bb_mark_offset)
    : BadBlockMgr(p, bb_mark_offset) {
    BBMgr_None::ReadMarkOffsetSetting(*this, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
}

BadBlockMgr* BBMgr_None_IgnoreBB::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_None_IgnoreBB>(params);
}

BBMgr_None_IgnoreBB::~BBMgr_None_IgnoreBB() { dbgprintf("BBMgr_None_IgnoreBB: dtor\n"); }

void BBMgr_None_IgnoreBB::Initialize() {
    BadBlockMgr::Initialize();
    m_pBlockMap.Take(*this, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
}

bool BBMgr_None_IgnoreBB::BadBlocksReadNotify() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_pBlockMap.Identity(s);
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b < m_dev_blocks) m_pBlockMap[s][b] = 0;
        }
    }
    return false;
}

void BBMgr_None_IgnoreBB::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        phys[s] = blk < m_dev_blocks ? m_pBlockMap[s][blk] : blk;
}

std::uint32_t BBMgr_None_IgnoreBB::NumBlocksProgGet() {
    return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}

std::uint32_t BBMgr_None_IgnoreBB::NumBlocksReadGet() { return m_img_blocks; }

void BBMgr_None_IgnoreBB::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!Dropped(s, blk)) continue;
        data[s] = nullptr;
        mode = DATA_PER_DUT;
        if (page == 0)
            dbgprintf("   Drop Block %d, Skt %d\n", static_cast<int>(blk),
                      static_cast<int>(4u - s));
    }
}

void BBMgr_None_IgnoreBB::PageDataGetRead(std::uint32_t blk, std::uint32_t page,
                                          std::uint8_t*& dst, ImagePageInfo& ipi) {
    if (blk >= m_dev_blocks) {
        dst = nullptr;
        return;
    }
    BadBlockMgr::PageDataGetRead(blk, page, dst, ipi);
    // Before the first page of a read the sockets are still ganged and the register names no
    // socket: any active socket on which the block is bad may be the one read.
    std::uint16_t dut = 0;
    const bool single = theLM_Phapi.ActiveReadDUTGet(&dut);
    const std::uint8_t candidates =
        single ? static_cast<std::uint8_t>(1u << (dut - 1u)) : ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((candidates & (1u << s)) != 0 && Dropped(s, blk)) dst = nullptr;
}
