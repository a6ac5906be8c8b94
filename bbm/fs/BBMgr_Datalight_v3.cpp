#include "bbm/fs/FfxBlockMap.h"

#include "framework/LM_Throw.h"

namespace {

const BBMgr_FfxBlockMap::Names kNames = {"..\\BBMgr_Datalight_v3", "BBMgrDatalight_v3: dtor\n"};
const BBMgr_FfxBlockMap::MapPlan kPlan = {BBMgr_FfxBlockMap::Walk::PairSearch, true, 0, false};

}  // namespace

BBM_REGISTER_SCHEME(76, "Datalight FlashFX Pro 3.0", "..\\BBMgr_Datalight_v3",
                    &BBMgrDatalight_v3::Construct)

BBMgrDatalight_v3::BBMgrDatalight_v3(const BB_SCHEME_PARAMS& p) : BBMgrDatalight_v3(p, kNames) {}

BBMgrDatalight_v3::BBMgrDatalight_v3(const BB_SCHEME_PARAMS& p, const Names& names)
    : BBMgr_FfxBlockMap(p, names) {}

BadBlockMgr* BBMgrDatalight_v3::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrDatalight_v3>(params);
}

void BBMgrDatalight_v3::Initialize() { InitializeV3(); }

void BBMgrDatalight_v3::InitializeV3() {
    const std::uint32_t r = (m_dev_blocks * 24u) >> 10;
    m_blk_bad_max = r;
    BadBlockMgr::Initialize();
    for (auto& n : m_bad_blk_listed) n = 0;
    SetUpArea(r);
    SetUpSpecialBBmark();
    PostMaxUserData();
}

bool BBMgrDatalight_v3::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

bool BBMgrDatalight_v3::BMPBufferGenerate() {
    m_stop = false;
    m_reported = 0;
    TakeWork();
    const Header h = DeviceHeader();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        CheckListFits(s, m_RBABlocks);
        if (GenerateMap(s, kPlan)) BuildBmpPages(s, h);
    }
    ReleaseWork();
    return m_stop;
}
