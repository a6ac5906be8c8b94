#include "bbm_fakes.h"

#include "framework/LM_Phapi.h"
#include "framework/ScratchHeap.h"

namespace bbm_test {

namespace {
constexpr std::uint32_t IMMR = 0xFA200000;
constexpr plat::addr_t BR0 = IMMR + 0x100;
constexpr plat::addr_t OR0 = IMMR + 0x104;
constexpr plat::addr_t BR3 = IMMR + 0x118;
constexpr plat::addr_t OR3 = IMMR + 0x11C;
}  // namespace

std::uint32_t RegFileBus::read(plat::addr_t a, unsigned bytes) {
    auto it = regs.find(a);
    const std::uint32_t v = it == regs.end() ? 0 : it->second;
    return bytes == 4 ? v : v & ((1u << (8 * bytes)) - 1);
}

void RegFileBus::write(plat::addr_t a, unsigned bytes, std::uint32_t v) {
    regs[a] = bytes == 4 ? v : v & ((1u << (8 * bytes)) - 1);
}

const char* FakeHost::SysParamStrGet(std::uint32_t index) {
    return index == 18 ? userImageSize.c_str() : "";
}

bool FakeHost::SktFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask,
                             std::uint32_t address, std::uint16_t value) {
    const std::size_t n = reports.size();
    reports.push_back(FailReport{op, mask, address, value});
    return n < reportAnswers.size() ? reportAnswers[n] : true;
}

bool FakeHost::SFValueGet(const char* name, unsigned long* value) {
    auto it = settings.find(name);
    if (it == settings.end()) return false;
    *value = it->second;
    return true;
}

void FakeHost::ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                              const char* msg) {
    throw HostThrow{code, line, file != nullptr ? file : "", msg != nullptr,
                    msg != nullptr ? msg : ""};
}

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
