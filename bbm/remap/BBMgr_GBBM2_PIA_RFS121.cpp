#include "bbm/remap/BBMgr_GBBM2_PIA_RFS121.h"

#include <cstring>

#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using V = BBMgr_XSR::Variant;
using S = BBMgr_XSR::Site;

constexpr V kPia = {
    "BBMgr_GBBM2_PIA_RFS121: dtor\n",
    "..\\BBMgr_GBBM2_PIA_RFS121",
    V::k22 | V::kPartScan | V::kLpcbFieldFirst | V::kReadMgmt | V::kEnableRba | V::kLarge2048,
    {{S::PartId, 617},         {S::PartAttr, 618},         {S::PartStart, 619},
     {S::PartLength, 620},     {S::Unlocked, 328},         {S::RbaCount, 331},
     {S::RbaStart, 380},       {S::RbaSize, 383},          {S::UbaStart, 388},
     {S::ImgBlks, 408},        {S::UbaExceeds, 411},       {S::RbaExceeds, 414},
     {S::RbaNotAtEnd, 425},    {S::UbaInRba, 429},         {S::UnlockedBelow, 432},
     {S::UnlockedOverlaps, 435}, {S::PartFormat, 828},     {S::GenUnderDev, 1132},
     {S::GenNotDefined, 1136}, {S::Overflow, 1268},        {S::NotSpecial, 1428},
     {S::PageRange, 1819},     {S::PageMgmt, 1835},        {S::PageUnderDev, 2312},
     {S::PageNotDefined, 2316}, {S::XlateRange, 2346},     {S::XlateMgmt, 2356},
     {S::XlateEffective, 2395}},
    "BBMgr_GBBM2_PIA_RFS121::ctor\n",
    V::LargeEcc::Hamming4};

}  // namespace

BBM_REGISTER_SCHEME(77, "Samsung GBBM2.2 For PIA File", "..\\BBMgr_GBBM2_PIA_RFS121",
                    &BBMgr_GBBM2_PIA_RFS121::ConstructWith<kPia>)

BBMgr_GBBM2_PIA_RFS121::BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_PARAMS& p, const Variant& variant)
    : BBMgr_XSR(p, variant) {
    if (variant.ctor_line != nullptr) dbgprintf("%s", variant.ctor_line);
}

void BBMgr_GBBM2_PIA_RFS121::PageDataGet(std::uint32_t blk, std::uint32_t page,
                                         DATA_MODE_E& mode, std::uint8_t* data[4],
                                         ImagePageInfo& ipi) {
    const int d = PageTarget(blk, page);
    if (d < 0) return BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    int role = d;
    if (ManagementBlocks() == 3) {
        role = d + 2;
    } else if (d < 2) {
        return HandBlank(mode, data, DATA_COMMON);
    }
    if (role == 3 || role == 5) return HandBlank(mode, data, DATA_PER_DUT);
    if (Small()) return Small22Page(role, page, mode, data);
    if (m_page_size == 2048 && !m_variant.Has(Variant::kLarge2048))
        Fail(Site::Page2048, __LINE__, EXC_CONFIG, "Under development.");
    if (!Large()) PageSizeFault();
    LargePage(role, page, mode, data);
}

void BBMgr_GBBM2_PIA_RFS121::LargePage(int role, std::uint32_t page, DATA_MODE_E& mode,
                                       std::uint8_t* data[4]) {
    namespace x = codes::xsr;
    if (page > 1) return HandBlank(mode, data, DATA_PER_DUT);
    const bool upcb = role == 2;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* work = m_work[s];
        std::memset(work, 0xFF, m_page_buf_bytes);
        if (page == 0) {
            const unsigned a = upcb ? 0u : 2u;
            x::AssembleHalf(work, 0, m_kind[s][a], KindSpare(s, a), false);
            if (!upcb) x::AssembleHalf(work, 1, m_kind[s][1], KindSpare(s, 1), false);
        } else if (m_variant.Has(Variant::kBootArea)) {
            // The map's second half is the header page, with its own spare.
            const unsigned map = upcb ? 3u : 4u;
            x::AssembleHalf(work, 0, m_kind[s][map], KindSpare(s, map), false);
            x::AssembleHalf(work, 1, m_kind[s][5], KindSpare(s, 5), false);
        } else {
            AssembleGbbm2Map(s, upcb ? 3u : 4u);
        }
        if (!m_variant.Has(Variant::kSectorEccWords)) continue;
        if (upcb && page == 0) {
            static const std::uint8_t kMark[4] = {0x01, 0xF8, 0x00, 0x00};
            for (unsigned c = 2; c < 4; ++c) {
                std::memcpy(work + c * x::kSectorBytes + 4, kMark, sizeof kMark);
                work[x::kAssembledMain + c * x::kChunkBytes + 4] = 0xFE;
            }
        }
        x::WordParityChunks(work);
    }
    HandWork(mode, data);
}
