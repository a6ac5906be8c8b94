#include "bbm/fs/DbbmHeader.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_Dbbm::Variant kVariant = {"..\\BBMgr_Datalight_FlashFX_Tera",
                                      "BBMgr_Datalight_FlashFX_Tera: dtor\n", 20, 1,
                                      BBMgr_Dbbm::Search::HeaderThenNext};

}  // namespace

BBM_REGISTER_SCHEME(263, "Datalight FlashFX Tera", "..\\BBMgr_Datalight_FlashFX_Tera",
                    &BBMgr_Datalight_FlashFX_Tera::Construct)

BBMgr_Datalight_FlashFX_Tera::BBMgr_Datalight_FlashFX_Tera(const BB_SCHEME_PARAMS& p)
    : BBMgr_Dbbm(p, kVariant) {}

BadBlockMgr* BBMgr_Datalight_FlashFX_Tera::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Datalight_FlashFX_Tera>(params);
}

void BBMgr_Datalight_FlashFX_Tera::ReadMoreSettings() {
    unsigned long v = 0;
    if (!m_prog_api_p->SFValueGet("ECC store from", &v))
        Throw(EXC_NO_MEMORY, __LINE__, m_variant.file, "<<ECC store from>> missed, check Database !!!");
    dbgprintf("m_ECCStoreFrom_Byte = %x\n", static_cast<unsigned>(v));
    // The sector codes must end inside the spare and leave the tag (0-5) and C2 C2 alone.
    const std::uint64_t e = v;
    const std::uint64_t end = e + 3u * std::uint64_t{Sectors()};
    const std::uint32_t pair = m_mainarea_sz_bytes == 512 ? 11u : 44u;
    const bool tagged = m_mainarea_sz_bytes == 512 || m_mainarea_sz_bytes == 2048;
    if (end > m_spare_sz_bytes || (tagged && (e < 6u || (e < pair + 2u && end > pair))))
        Throw(EXC_NO_MEMORY, __LINE__, m_variant.file,
              "<<ECC store from>> overlaps the spare tag or runs past the spare area, check Database !!!");
    m_ECCStoreFrom_Byte = static_cast<std::uint32_t>(v);
}

void BBMgr_Datalight_FlashFX_Tera::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                               std::uint8_t* data[4], ImagePageInfo& ipi) {
    BBMgr_Dbbm::PageDataGet(blk, page, mode, data, ipi);
    if (!IsHeaderPage(blk, page)) return;
    PutHeaderSpare(data, true, m_ECCStoreFrom_Byte, EXC_NO_MEMORY, nullptr);
}
