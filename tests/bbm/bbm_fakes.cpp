#include "bbm_fakes.h"

#include "framework/LM_Phapi.h"
#include "framework/ScratchHeap.h"

namespace bbm_test {

using fakes::BR0;
using fakes::BR3;
using fakes::IMMR;
using fakes::OR0;
using fakes::OR3;

BbmEnv::BbmEnv() : prevBus_(plat::installBus(&bus)) {
    theLM_Phapi = LM_Phapi();
    LM_Phapi::m_initialized = false;
    LM_Phapi::m_flashapi_p = nullptr;
    LM_Phapi::m_BBMgr_p = nullptr;
    pQXCurPtrNum = 0;
    bus.sprs[638] = IMMR;
    bus.regs[BR3] = 0xFA400001;
    bus.regs[OR3] = 0xFFFF0020;
    bus.regs[BR0] = 0xFF000001;
    bus.regs[OR0] = 0xFFF00000;
    setActive(0x0F);
    LM_Phapi::LMRegisterAPI(&host);
}

BbmEnv::~BbmEnv() {
    theLM_Phapi = LM_Phapi();
    LM_Phapi::m_initialized = false;
    LM_Phapi::m_flashapi_p = nullptr;
    LM_Phapi::m_BBMgr_p = nullptr;
    pQXCurPtrNum = 0;
    plat::installBus(prevBus_);
}

void BbmEnv::setActive(std::uint8_t dutMask) {
    bus.regs[FakeHost::regAddr(6)] = static_cast<std::uint32_t>(dutMask) << 12;
}

BadBlockMgr::BB_SCHEME_PARAMS Params(FlashProgAPI* api, std::uint32_t devBlocks,
                                     std::uint32_t imgBlocks, std::uint32_t maxBad,
                                     std::uint32_t pagesPerBlock, std::uint32_t mainWords,
                                     std::uint32_t spareWords, std::uint8_t width) {
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blks = devBlocks;
    p.img_blks = imgBlocks;
    p.pages_per_blk = pagesPerBlock;
    p.blk_bad_max = maxBad;
    p.page_size = mainWords;
    p.spare_size = spareWords;
    p.flashapi_p = api;
    p.dev_width = width;
    return p;
}

}  // namespace bbm_test
