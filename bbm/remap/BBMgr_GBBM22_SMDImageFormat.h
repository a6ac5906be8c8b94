// "GBBM v2.2 for SMD Image Format" (and "AMAX GBBM v2.2", the same class with a rebuild of the
// pages whenever block 0 page 0 is asked for): the XSR frame's GBBM 2.2 form with six
// management blocks per socket (two blank blocks, two unlocked PCB blocks, two locked PCB
// blocks), a partition table from "NumOfPartEntry" partitions and an information page. Large
// pages are put together from 512-byte sectors with each built sector's inverted ECC in its
// spare chunks. The page kinds live in the host's work area.
#pragma once

#include "bbm/frames/BBMgr_XSR.h"

class BBMgr_GBBM22_SMDImageFormat : public BBMgr_XSR {
public:
    BBMgr_GBBM22_SMDImageFormat(const BB_SCHEME_PARAMS& p, const Variant& variant);
    // A registration's scheme on its descriptor.
    template <const Variant& V>
    static BadBlockMgr* ConstructWith(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_GBBM22_SMDImageFormat>(params, V);
    }

    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;

    // The throw sites both registrations share.
    static constexpr SiteLine kSites22[] = {
        {Site::PartCount, 689},    {Site::PartId, 695},         {Site::PartAttr, 696},
        {Site::PartStart, 697},    {Site::PartLength, 698},     {Site::Unlocked, 358},
        {Site::RbaCount, 361},     {Site::RbaStart, 431},       {Site::RbaSize, 434},
        {Site::UbaStart, 439},     {Site::EpiaId, 453},         {Site::EpiaSize, 454},
        {Site::ImgBlks, 481},      {Site::UbaExceeds, 484},     {Site::RbaExceeds, 487},
        {Site::RbaNotAtEnd, 500},  {Site::UbaInRba, 504},       {Site::UnlockedBelow, 507},
        {Site::UnlockedOverlaps, 510}, {Site::GenUnderDev, 1474}, {Site::GenNotDefined, 1478},
        {Site::Overflow, 1610},    {Site::NotSpecial, 1777},    {Site::PageRange, 1933},
        {Site::PageMgmt, 1952},    {Site::PageUnderDev, 2690},  {Site::PageNotDefined, 2694},
        {Site::XlateRange, 2724},  {Site::XlateMgmt, 2734},     {Site::XlateEffective, 2774}};
    // A descriptor of the shared sites.
    static constexpr Variant Make(const char* class_name, const char* file,
                                  std::uint32_t extra_options) {
        Variant v{class_name, file,
                  Variant::k22 | Variant::kEnableRba | Variant::kLarge2048 | extra_options, {}};
        std::size_t i = 0;
        for (const SiteLine& l : kSites22) v.sites[i++] = l;
        return v;
    }

private:
    void LargePage(int d, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4]);
};
