#include "bbm/remap/BBMgr_GBBM2.h"

#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(33, "Samsung GBBM2", "..\\BBMgr_GBBM2", &BBMgr_GBBM2::Construct)

namespace {

using V = BBMgr_XSR::Variant;
using S = BBMgr_XSR::Site;

constexpr V kGbbm2 = {
    "BBMgr_GBBM2: dtor\n",
    "..\\BBMgr_GBBM2",
    V::kOsSettings | V::kEnableLogical,
    {{S::Unlocked, 334},       {S::RbaCount, 337},       {S::RbaStart, 395},
     {S::RbaSize, 398},        {S::UbaStart, 403},       {S::OsStart, 408},
     {S::OsCount, 410},        {S::ImgBlks, 423},        {S::UbaExceeds, 426},
     {S::RbaExceeds, 429},     {S::RbaNotAtEnd, 440},    {S::UbaInRba, 444},
     {S::UnlockedBelow, 447},  {S::UnlockedOverlaps, 450}, {S::GenUnderDev, 1039},
     {S::GenNotDefined, 1043}, {S::Overflow, 1163},      {S::NotSpecial, 1315},
     {S::PageRange, 1468},     {S::PageMgmt, 1484},      {S::Page2048, 1678},
     {S::PageUnderDev, 1682},  {S::PageNotDefined, 1686}, {S::XlateRange, 1715},
     {S::XlateMgmt, 1725},     {S::XlateEffective, 1762}}};

}  // namespace

BBMgr_GBBM2::BBMgr_GBBM2(const BB_SCHEME_PARAMS& p) : BBMgr_XSR(p, kGbbm2) {}

BadBlockMgr* BBMgr_GBBM2::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_GBBM2>(params);
}

void BBMgr_GBBM2::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                              std::uint8_t* data[4], ImagePageInfo& ipi) {
    const int d = PageTarget(blk, page);
    if (d < 0) return BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (Small()) return Gbbm2SmallPage(d, blk, page, mode, data, ipi);
    if (m_page_size != 1024) PageSizeFault();
    if (d == 1 || page > 1) return HandBlank(mode, data, DATA_PER_DUT);
    std::uint8_t* image = nullptr;
    if (d == 2 && page == 0) {
        std::uint8_t* common[4] = {nullptr, nullptr, nullptr, nullptr};
        BadBlockMgr::PageDataGet(blk, page, mode, common, ipi);
        image = common[0];
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (page == 0)
            AssembleOver(s, image, d == 0 ? 0u : 2u);
        else
            AssembleGbbm2Map(s, d == 0 ? 3u : 4u);
    }
    HandWork(mode, data);
}
