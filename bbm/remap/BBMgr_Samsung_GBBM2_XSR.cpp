// "Samsung GBBM2 XSR": the PIA scheme's partition table (signature "PARTI", zeros behind the
// entries) on the GBBM 2 layout of three management blocks, the locked-area map under the
// header FE FC 00 00; on 1024-word pages every management sector's word-parity code in its
// chunk. 2048-word pages are refused.
#include "bbm/remap/BBMgr_GBBM2_PIA_RFS121.h"

namespace {

using V = BBMgr_XSR::Variant;
using S = BBMgr_XSR::Site;

constexpr V kGbbm2Xsr = {
    "BBMgr_Samsung_GBBM2_XSR: dtor\n",
    "..\\BBMgr_Samsung_GBBM2_XSR",
    V::kPartScan | V::kPartTrace | V::kLockedMapHeader0 | V::kTableZeroFill |
        V::kEnableLogical | V::kSectorEccWords,
    {{S::PartId, 862},         {S::PartAttr, 863},         {S::PartStart, 864},
     {S::PartLength, 865},     {S::Unlocked, 575},         {S::RbaCount, 578},
     {S::RbaStart, 627},       {S::RbaSize, 630},          {S::UbaStart, 635},
     {S::ImgBlks, 655},        {S::UbaExceeds, 658},       {S::RbaExceeds, 661},
     {S::RbaNotAtEnd, 672},    {S::UbaInRba, 676},         {S::UnlockedBelow, 679},
     {S::UnlockedOverlaps, 682}, {S::PartFormat, 1089},    {S::GenUnderDev, 1393},
     {S::GenNotDefined, 1397}, {S::Overflow, 1523},        {S::NotSpecial, 1677},
     {S::PageRange, 1834},     {S::PageMgmt, 1850},        {S::Page2048, 2190},
     {S::PageUnderDev, 2194},  {S::PageNotDefined, 2198},  {S::XlateRange, 2230},
     {S::XlateMgmt, 2240},     {S::XlateEffective, 2277}},
    "BBMgr_Samsung_GBBM2_XSR::ctor\n",
    V::LargeEcc::None,
    {{'P', 'A', 'R', 'T', 'I', 0, 0, 0}, 0x11000}};

}  // namespace

BBM_REGISTER_SCHEME(262, "Samsung GBBM2 XSR", "..\\BBMgr_Samsung_GBBM2_XSR",
                    &BBMgr_GBBM2_PIA_RFS121::ConstructWith<kGbbm2Xsr>)
