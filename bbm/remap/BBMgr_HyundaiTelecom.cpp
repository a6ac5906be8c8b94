// "HYUNDAI" (ID 218): a reserve of 20 blocks per 1024 just below the device's last two blocks,
// which are the table blocks; map page layout C in their page 0 with the inverted 3-byte
// Hamming code of its first 512 bytes at spare bytes 6..8. The whole device is programmed, the
// reserve kept out through the program list.
#include <algorithm>
#include <cstring>

#include "bbm/codes/Hamming.h"
#include "bbm/remap/RbaMapPage.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char* const kFile = "..\\BBMgr_HyundaiTelecom";
constexpr std::uint32_t kSpareBlock = 64;

using B = BBMgr_RbaMapPage::Bound;
const BBMgr_RbaMapPage::Scheme kScheme = {
    kFile,
    "BBMgrHYUNDAI: dtor\n",
    {0x817Eu, B::None, 3, true, B::NotAboveR, true, B::Any},
    BBMgr_RbaMapPage::Layout::C,
    B::BelowT1,
    {256, 259, 262, 266},
    false, true, false, true, true,
};

class BBMgrHYUNDAI : public BBMgr_RbaMapPage {
public:
    explicit BBMgrHYUNDAI(const BB_SCHEME_PARAMS& p) : BBMgr_RbaMapPage(p, kScheme) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgrHYUNDAI>(params);
    }
    ~BBMgrHYUNDAI() override = default;

    void Initialize() override {
        // The target's table blocks are fixed by these three sizes; elsewhere they would land
        // on user blocks.
        const std::uint32_t d = m_dev_blocks;
        if (d != 1024 && d != 2048 && d != 4096)
            Throw(EXC_GENERAL, __LINE__, kFile, "Device size not supported: 1024, 2048 or 4096 blocks.");
        const std::uint32_t size = 20u * (d / 1024u);
        Area a{};
        a.rbaStart = d - size - 2u;
        a.rbaSize = size;
        a.ubaStart = 0;
        a.lastUser = d - size - 3u;
        a.numProg = d;
        a.tables[0] = d - 2u;
        a.tables[1] = d - 1u;
        a.tableCount = 2;
        a.sectorBytes = 0;
        dbgprintf("%d , %d \n", static_cast<int>(a.tables[0]), static_cast<int>(a.tables[1]));
        InitializeMap(a);

        for (std::uint32_t t = 0; t < 2; ++t) {
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_tableBlk[t], true);
            dbgprintf("%d devices set enabled for BBT program\n", static_cast<int>(m_tableBlk[t]));
        }
        m_prog_api_p->BlockEnableUpdate();
        ProgramRange(m_usRBAStart, d - 2u, false);
    }

    // The code block goes at the spare area's byte offset, as far as the page's spare reaches.
    void SetSpareAreaValues(std::uint8_t* page) override {
        std::uint8_t spare[kSpareBlock];
        std::memset(spare, 0xFF, sizeof spare);
        codes::EccGen_S(page, spare + 6);
        std::memcpy(page + m_mainarea_sz_bytes, spare, std::min(kSpareBlock, m_spare_sz_bytes));
    }

protected:
    // The physical table blocks are the device's last two; a bad one is reported and used.
    void PlaceTableBlocks(std::uint32_t s) override {
        const std::uint32_t p = m_dev_blocks - 2u;
        dbgprintf("dwDeviceBlk : %d\n", static_cast<int>(m_dev_blocks));
        for (std::uint32_t t = 0; t < 2; ++t) {
            if (Listed(s, p + t))
                FailSocket(s, "Not enough blocks for bad block table area %d on DUT%d \n", p + t);
            dwBlockMap[s][m_tableBlk[t]] = p + t;
        }
    }
};

}  // namespace

BBM_REGISTER_SCHEME(218, "HYUNDAI", "..\\BBMgr_HyundaiTelecom", &BBMgrHYUNDAI::Construct)
