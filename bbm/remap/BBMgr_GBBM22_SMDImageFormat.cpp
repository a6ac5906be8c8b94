#include "bbm/remap/BBMgr_GBBM22_SMDImageFormat.h"

#include <cstring>

#include "platform/ose/ose.h"

namespace {

constexpr BBMgr_XSR::Variant kSmd = BBMgr_GBBM22_SMDImageFormat::Make(
    "BBMgr_GBBM22_SMDImageFormat: dtor\n", "..\\BBMgr_GBBM22_SMDImageFormat", 0);

}  // namespace

BBM_REGISTER_SCHEME(95, "GBBM v2.2 for SMD Image Format", "..\\BBMgr_GBBM22_SMDImageFormat",
                    &BBMgr_GBBM22_SMDImageFormat::ConstructWith<kSmd>)

BBMgr_GBBM22_SMDImageFormat::BBMgr_GBBM22_SMDImageFormat(const BB_SCHEME_PARAMS& p,
                                                         const Variant& variant)
    : BBMgr_XSR(p, variant) {
    dbgprintf("%s", variant.Has(Variant::kRebuildAtStart) ? "BBMgr_GBBM22_AMAX::ctor\n"
                                                          : "BBMgr_GBBM22_SMDImageFormat::ctor\n");
}

void BBMgr_GBBM22_SMDImageFormat::PageDataGet(std::uint32_t blk, std::uint32_t page,
                                              DATA_MODE_E& mode, std::uint8_t* data[4],
                                              ImagePageInfo& ipi) {
    const int d = PageTarget(blk, page);
    if (m_variant.Has(Variant::kRebuildAtStart) && blk == 0 && page == 0) PCBBufferGenerate();
    if (d < 0) return BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (d < 2) return HandBlank(mode, data, DATA_COMMON);
    if (Small()) return Small22Page(d, page, mode, data);
    if (Large()) return LargePage(d, page, mode, data);
    PageSizeFault();
}

void BBMgr_GBBM22_SMDImageFormat::LargePage(int d, std::uint32_t page, DATA_MODE_E& mode,
                                            std::uint8_t* data[4]) {
    // Per (d, page): sector-pair sources A and B (kind, map sector) and their chunk kinds; -1 =
    // all 0xFF. Page 2 stays blank: a socket's map never reaches sectors 2 and 3.
    struct Pair {
        int kind_a, sec_a, chunk_a, kind_b, sec_b, chunk_b;
    };
    const bool big = m_page_size == 2048;
    Pair p{-1, 0, -1, -1, 0, -1};
    if (page == 1 && (d == 2 || (d == 3 && big))) p = {3, 0, 3, 3, 1, 3};
    if (page == 1 && d == 4) p = {4, 0, 4, 4, 1, 4};
    if (page == 0 && d == 4) p = {2, 0, 2, 1, 0, 1};
    if (page == 0 && d == 2) p = big ? Pair{0, 0, 0, 6, 0, 0} : Pair{0, 0, 0, -1, 0, -1};
    if (page == 0 && d == 3 && big) p = {5, 0, 0, 6, 0, 0};
    if (p.kind_a < 0) return HandBlank(mode, data, DATA_PER_DUT);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        AssembleHalf22(s, 0, p.kind_a, static_cast<unsigned>(p.sec_a), p.chunk_a);
        AssembleHalf22(s, 1, p.kind_b, static_cast<unsigned>(p.sec_b), p.chunk_b);
    }
    HandWork(mode, data);
}
