// "BCM Rererved Style" (ID 193): a reserve of 32 blocks per 1024 at the device's end, table
// blocks T1 (R - 32, or R - 16 on pages above 2048 bytes) and T2 = R - 1 whose page 0 holds map
// page layout A (the other pages are the image's), BCH-4 over GF(2^13) in each sector's spare
// chunk (bytes 9..15).
#include <cstdio>

#include "bbm/codes/RbaSectorCodes.h"
#include "bbm/remap/RbaMapPage.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char* const kFile = "..\\BBMgr_RBA4BCM";
const char* const kTableArea = "Not enough blocks for bad block table area %d on DUT%d \n";

using B = BBMgr_RbaMapPage::Bound;
const BBMgr_RbaMapPage::Scheme kScheme = {
    kFile,
    "BBMgrRBA4BCM: dtor\n",
    {0x8192A5A7u, B::None, 1, true, B::NotAboveT1, true, B::Any},
    BBMgr_RbaMapPage::Layout::A,
    B::BelowT1,
    {283, 286, 289, 293},
    true, true, false, false, true,
};

class BBMgrRBA4BCM : public BBMgr_RbaMapPage {
public:
    explicit BBMgrRBA4BCM(const BB_SCHEME_PARAMS& p) : BBMgr_RbaMapPage(p, kScheme) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgrRBA4BCM>(params);
    }
    ~BBMgrRBA4BCM() override = default;

    void Initialize() override {
        const std::uint32_t size = 32u * (m_dev_blocks / 1024u);
        const std::uint32_t r = m_dev_blocks - size;
        Area a{};
        a.rbaStart = r;
        a.rbaSize = size;
        a.ubaStart = 0;
        a.lastUser = r;
        a.numProg = r + 2u;
        a.tables[0] = r - (m_mainarea_sz_bytes <= 2048 ? 32u : 16u);
        a.tables[1] = r - 1u;
        a.tableCount = 2;
        a.sectorBytes = 512;
        InitializeMap(a);

        for (std::uint32_t t = 0; t < 2; ++t)
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_tableBlk[t], true);
        dbgprintf("%d & %d devices set enabled for BBT program", static_cast<int>(m_tableBlk[0]),
                  static_cast<int>(m_tableBlk[1]));
        m_prog_api_p->BlockEnableUpdate();
        ProgramRange(r, m_dev_blocks, false);
    }

    void SetSpareAreaValues(std::uint8_t* page) override {
        std::uint8_t* spare = page + m_mainarea_sz_bytes;
        for (std::uint32_t i = 0; i < m_mainarea_sz_bytes / 512u; ++i)
            codes::RbaBch13Sector(page + 512u * i, spare + 16u * i + 9u);
    }

protected:
    // Copy 1 from T1 up, copy 2 from T2 down, each within T1 .. T2: a socket without a good
    // block there is reported and keeps the table block's own number.
    void PlaceTableBlocks(std::uint32_t s) override {
        const std::uint32_t t1 = m_tableBlk[0], t2 = m_tableBlk[1];
        std::uint32_t copy1 = t1;
        while (copy1 <= t2 && Listed(s, copy1)) ++copy1;
        if (copy1 > t2) {
            FailSocket(s, kTableArea, t1);
            copy1 = t1;
        }
        dwBlockMap[s][t1] = copy1;
        std::uint32_t c = t2;
        while (Listed(s, c)) {
            --c;
            if (c <= copy1) {
                FailSocket(s, kTableArea, t2);
                c = t2;
                break;
            }
        }
        dwBlockMap[s][t2] = c;
    }
};

}  // namespace

BBM_REGISTER_SCHEME(193, "BCM Rererved Style", "..\\BBMgr_RBA4BCM", &BBMgrRBA4BCM::Construct)
