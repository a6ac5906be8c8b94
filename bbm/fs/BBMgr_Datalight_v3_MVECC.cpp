#include "bbm/fs/FfxBlockMap.h"

#include "bbm/codes/Hamming.h"

namespace {

const BBMgr_FfxBlockMap::Names kNames = {"..\\BBMgr_Datalight_v3_MVECC",
                                         "BBMgrDatalight_v3MVECC: dtor\n"};
const BBMgr_FfxBlockMap::MapPlan kPlan = {BBMgr_FfxBlockMap::Walk::Sequential, true, 0, false};
constexpr std::uint32_t kEccAt = 40;  // spare offset of sector 0's six bytes

}  // namespace

BBM_REGISTER_SCHEME(142, "FlashFX Pro 3.0 with MarvelECC", "..\\BBMgr_Datalight_v3_MVECC",
                    &BBMgrDatalight_v3MVECC::Construct)

BBMgrDatalight_v3MVECC::BBMgrDatalight_v3MVECC(const BB_SCHEME_PARAMS& p)
    : BBMgrDatalight_v3(p, kNames) {}

BadBlockMgr* BBMgrDatalight_v3MVECC::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrDatalight_v3MVECC>(params);
}

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
    m_stop = false;
    m_reported = 0;
    TakeWork();
    const Header h = DeviceHeader();
    const std::uint32_t main = m_mainarea_sz_bytes;
    const std::uint32_t flip = m_dev_word_size == 2 ? 1u : 0u;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        // The list checks first, so that the walk's own report does not repeat theirs.
        CheckListFits(s, m_RBABlocks);
        if (!GenerateMap(s, kPlan)) continue;
        BuildBmpPages(s, h);
        // Sectors whose six bytes do not fit in the spare get none.
        for (std::uint32_t copy = 0; copy < 2; ++copy) {
            std::uint8_t* p = m_pBMPPage[s][copy];
            for (std::uint32_t j = 0; 512u * (j + 1u) <= main && kEccAt + 6u * (j + 1u) <= m_spare_sz_bytes; ++j) {
                std::uint8_t ecc[6];
                codes::ECC_Monahans_6BYTE(p + 512u * j, ecc, static_cast<std::uint8_t>(m_dev_word_size));
                for (std::uint32_t b = 0; b < 6; ++b) p[main + kEccAt + 6u * j + (b ^ flip)] = ecc[b];
            }
        }
    }
    ReleaseWork();
    return m_stop;
}
