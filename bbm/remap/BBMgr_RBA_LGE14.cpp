// "RBALGE14" (ID 277): user blocks from 1 (logical n on physical n + 1), the reserve from 960,
// map page layout B in page 0 of block 0 and blank pages in its other pages; every page it
// builds is 528-byte sectors with the Reed-Solomon code over GF(2^10) in spare bytes 6..15.
#include <cstring>

#include "bbm/codes/RbaSectorCodes.h"
#include "bbm/remap/RbaMapPage.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char* const kFile = "..\\BBMgr_RBA_LGE14";
constexpr std::uint32_t kRbaStart = 960;
constexpr std::uint32_t kSectorBytes = 528;

using B = BBMgr_RbaMapPage::Bound;
const BBMgr_RbaMapPage::Scheme kScheme = {
    kFile,
    "BBMgrRBALGE14: dtor\n",
    {0x8192A5A6u, B::BelowR, 1, false, B::BelowR, false, B::BelowR},
    BBMgr_RbaMapPage::Layout::B,
    B::BelowR,
    {343, 346, 349, 352},
    false, false, true, true, false,
};

class BBMgrRBALGE14 : public BBMgr_RbaMapPage {
public:
    explicit BBMgrRBALGE14(const BB_SCHEME_PARAMS& p) : BBMgr_RbaMapPage(p, kScheme) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgrRBALGE14>(params);
    }
    ~BBMgrRBALGE14() override = default;

    void Initialize() override {
        Area a{};
        a.rbaStart = kRbaStart;
        a.rbaSize = std::int64_t{m_dev_blocks} - kRbaStart;
        a.ubaStart = 1;
        a.lastUser = kRbaStart - 1u;
        a.numProg = kRbaStart;
        a.tables[0] = 0;
        a.tableCount = 1;
        a.sectorBytes = kSectorBytes;
        InitializeMap(a);

        if (m_blankPage == nullptr) {
            PageBuffer(m_blankPage, 372, "No enough space for malloc m_PBankpage.");
            std::memset(m_blankPage, 0x00, m_page_sz_bytes);
            for (std::uint32_t i = 0; i < Sectors(); ++i)
                std::memset(m_blankPage + kSectorBytes * i + 512u, 0xFF, 16);
            SetSpareAreaValues(m_blankPage);
        }

        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
        dbgprintf("%d devices set enabled for BBT program", 0);
        m_prog_api_p->BlockEnableUpdate();
        ProgramRange(kRbaStart, m_dev_blocks, false);
        if (m_dev_width != 8 && m_dev_width != 16)
            Throw(EXC_GENERAL, 419, kFile, "device data width specified niether 16 nor 8!?");
    }

    void SetSpareAreaValues(std::uint8_t* page) override {
        for (std::uint32_t i = 0; i < Sectors(); ++i) codes::RbaRs10Sector(page + kSectorBytes * i);
    }

protected:
    // Block 0 holds the map. The last image block lands on 960, the first reserve block, which
    // the map takes whatever it is: a socket where it is bad or a replacement cannot hold it.
    void PlaceTableBlocks(std::uint32_t s) override {
        dwBlockMap[s][0] = 0;
        bool taken = Listed(s, kRbaStart);
        for (std::uint32_t k = 0; k < m_bad_blk_listed[s]; ++k)
            taken = taken || m_bad_blk_list[s][k].aux == kRbaStart;
        if (taken) FailSocket(s, "Block %d is bad or a replacement on DUT%d \n", kRbaStart);
    }

private:
    std::uint32_t Sectors() const { return (m_mainarea_sz_bytes + 511u) / 512u; }
};

}  // namespace

BBM_REGISTER_SCHEME(277, "RBALGE14", "..\\BBMgr_RBA_LGE14", &BBMgrRBALGE14::Construct)
