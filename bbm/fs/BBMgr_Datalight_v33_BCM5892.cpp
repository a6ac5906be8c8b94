#include <cstdio>

#include "bbm/fs/DbbmHeader.h"
#include "bbm/fs/EccStoreFrom.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_Dbbm::Variant kVariant = {"..\\BBMgr_Datalight_v33_BCM5892", "BBMgrDatalight_v33: dtor\n", 24,
                                      2, BBMgr_Dbbm::Search::NextThenHeader};

}  // namespace

BBM_REGISTER_SCHEME(208, "FlashFX Pro 3.3 with BCM5892", "..\\BBMgr_Datalight_v33_BCM5892",
                    &BBMgrDatalight_v33_BCM5892::Construct)

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(const BB_SCHEME_PARAMS& p)
    : BBMgrDatalight_v33(p, kVariant) {
    dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() {
    dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n");
}

BadBlockMgr* BBMgrDatalight_v33_BCM5892::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrDatalight_v33_BCM5892>(params);
}

void BBMgrDatalight_v33_BCM5892::Initialize() {
    dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
    BBMgrDatalight_v33::Initialize();
    m_ECCStorePos = m_mainarea_sz_bytes == 512 ? 8 : 32;
    // The sector codes and the two tag-ECC bytes behind them must end inside the spare.
    fsfmt::ReadEccStoreFrom(*this, std::int64_t{m_spare_sz_bytes} - std::int64_t{Sectors()} * 3 - 1, m_ECCStorePos);
    char line[112];
    std::snprintf(line, sizeof line, "ECC result store from #%d byte of spare area, 0 based.\n",
                  m_ECCStorePos);
    m_prog_api_p->EvtLogPost(line);
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                             std::uint8_t* data[4], ImagePageInfo& ipi) {
    BBMgrDatalight_v33::PageDataGet(blk, page, mode, data, ipi);
    if (!IsHeaderPage(blk, page)) return;
    PutHeaderSpare(data, false, m_ECCStorePos, EXC_GENERAL, "Page size note supported yet!\n");
}
