#include "bbm/remap/BBMgr_GBBM2_UPCB.h"

#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(28, "Samsung GBBM2_UPCB", "..\\BBMgr_GBBM2_UPCB", &BBMgr_GBBM2_UPCB::Construct)

namespace {

using V = BBMgr_XSR::Variant;
using S = BBMgr_XSR::Site;

constexpr V kUpcb = {
    "BBMgr_GBBM2_UPCB: dtor\n",
    "..\\BBMgr_GBBM2_UPCB",
    V::kOsSettings | V::kLpcbLocation | V::kReadMgmt | V::kLarge2048 | V::kSmallSpareWide,
    {{S::Unlocked, 355},       {S::RbaCount, 358},        {S::RbaStart, 416},
     {S::RbaSize, 419},        {S::UbaStart, 424},        {S::OsStart, 429},
     {S::OsCount, 431},        {S::Lpcb, 440},            {S::ImgBlks, 463},
     {S::UbaExceeds, 466},     {S::RbaExceeds, 469},      {S::RbaNotAtEnd, 480},
     {S::UbaInRba, 484},       {S::UnlockedBelow, 487},   {S::UnlockedOverlaps, 490},
     {S::GenUnderDev, 1068},   {S::GenNotDefined, 1072},  {S::Overflow, 1192},
     {S::NotSpecial, 1344},    {S::PageRange, 1502},      {S::PageMgmt, 1518},
     {S::PageUnderDev, 1738},  {S::PageNotDefined, 1742}, {S::ExtraRange, 1759},
     {S::ExtraRead, 1773},     {S::XlateRange, 1835},     {S::XlateMgmt, 1845},
     {S::XlateEffective, 1882}}};

}  // namespace

BBMgr_GBBM2_UPCB::BBMgr_GBBM2_UPCB(const BB_SCHEME_PARAMS& p) : BBMgr_XSR(p, kUpcb) {}

BadBlockMgr* BBMgr_GBBM2_UPCB::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_GBBM2_UPCB>(params);
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(std::uint32_t blk, std::uint32_t page,
                                        DATA_MODE_E& mode, std::uint8_t* data[4],
                                        ImagePageInfo& ipi) {
    mode = DATA_COMMON;
    std::uint8_t* p = ImagePage(blk, page, ipi);
    for (unsigned s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = p;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                                       ImagePageInfo& ipi) {
    if (m_LPCB_Location == 1 && blk == m_usUBABlkAmount + 2u) {
        DATA_MODE_E mode = DATA_COMMON;
        std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        PageDataGetExtra(m_dev_blocks - 1u, page, mode, data, ipi);
        dst = data[0];
        return;
    }
    BadBlockMgr::PageDataGetRead(blk, page, dst, ipi);
}

void BBMgr_GBBM2_UPCB::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                   std::uint8_t* data[4], ImagePageInfo& ipi) {
    const int d = PageTarget(blk, page);
    if (d < 0) return BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (Small()) return Gbbm2SmallPage(d, blk, page, mode, data, ipi);
    if (!Large()) PageSizeFault();
    if (page > 1) return HandBlank(mode, data, DATA_COMMON);
    if (page == 1) {
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) AssembleGbbm2Map(s, d == 2 ? 4u : 3u);
        return HandWork(mode, data);
    }
    std::uint8_t* image[4] = {nullptr, nullptr, nullptr, nullptr};
    if (d == 2 && m_LPCB_Location != 0)
        PageDataGetExtra(m_dev_blocks - 1u, page, mode, image, ipi);
    else
        BadBlockMgr::PageDataGet(blk, page, mode, image, ipi);
    const bool exchange = ExchangeBytes();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        AssembleOver(s, image[0], d == 2 ? 2u : 0u);
        if (d != 1) continue;
        // The second "ULOCKPCH" names the first unlocked PCB block.
        for (std::uint32_t sector = 0; sector < 2; ++sector) {
            std::uint8_t* field = m_work[s] + sector * codes::xsr::kSectorBytes + 10;
            PutLE16(field, static_cast<std::uint16_t>(m_first_UPCB_blk[s]));
            if (exchange) BBMgr_SwapEndian(field, 2, nullptr, 16);
        }
    }
    HandWork(mode, data);
}
