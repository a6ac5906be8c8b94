/*
 * Lays out a device with two table blocks just below a fixed reserve and decides where the two
 * copies of the map page go on each socket. InitializeFixed turns a pair of block numbers into the
 * base class's Area, builds the blank page and sets the program list. Later the base class's
 * MapBlocks calls PlaceTableBlocks for each socket, after it has filled that socket's map.
 */
#include "bbm/remap/BBMgr_RBA_LGE25.h"

#include <cstring>

#include "bbm/codes/RbaSectorCodes.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char* const kFile = "..\\BBMgr_RBA_LGE25";
constexpr std::uint16_t kTableLine = 615;

using B = BBMgr_RbaMapPage::Bound;

}  // namespace

const BBMgr_RbaMapPage::Walk BBMgrRBALGE25::kWalk = {0x8192A5A7u, B::BelowT1, 1,     false,
                                                     B::BelowR,   false,      B::BelowR};

namespace {

const BBMgr_RbaMapPage::Scheme kScheme = {
    kFile,
    "BBMgrRBALGE25: dtor\n",
    BBMgrRBALGE25::kWalk,
    BBMgr_RbaMapPage::Layout::A,
    B::BelowR,
    {306, 309, 312, 315},
    false, true, true, true, false,
};

const BBMgrRBALGE25::Fixed kFixed = {1976, 1984};

}  // namespace

BBM_REGISTER_SCHEME(275, "RBALGE25", "..\\BBMgr_RBA_LGE25", &BBMgrRBALGE25::Construct)

BBMgrRBALGE25::BBMgrRBALGE25(const BB_SCHEME_PARAMS& p) : BBMgr_RbaMapPage(p, kScheme) {}

BBMgrRBALGE25::BBMgrRBALGE25(const BB_SCHEME_PARAMS& p, const Scheme& scheme)
    : BBMgr_RbaMapPage(p, scheme) {}

BadBlockMgr* BBMgrRBALGE25::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgrRBALGE25>(params);
}

BBMgrRBALGE25::~BBMgrRBALGE25() = default;

void BBMgrRBALGE25::Initialize() { InitializeFixed(kFixed); }

void BBMgrRBALGE25::InitializeFixed(const Fixed& f) {
    Area a{};
    a.rbaStart = f.rbaStart;
    // The size is computed in 64 bits so that a device smaller than R gives a negative number,
    // which InitializeMap refuses, and not a huge unsigned one.
    a.rbaSize = std::int64_t{m_dev_blocks} - f.rbaStart;
    a.ubaStart = 0;
    a.lastUser = f.t1;
    // The count runs through both table blocks: T1 = 1976 gives 1978, logical blocks 0 to 1977.
    a.numProg = f.t1 + 2u;
    a.tables[0] = f.t1;
    a.tables[1] = f.t1 + 1u;
    a.tableCount = 2;
    a.sectorBytes = 512;
    InitializeMap(a);

    PageBuffer(m_blankPage, __LINE__, "No enough space for malloc blank page.");
    std::memset(m_blankPage, 0x00, m_mainarea_sz_bytes);
    // The spare must be filled before SetSpareAreaValues, because the sector code also covers
    // spare bytes 0 to 8.
    std::memset(m_blankPage + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    SetSpareAreaValues(m_blankPage);

    // This disables T1 up to the device's end, table blocks included, so the two enables below
    // have to come after it.
    ProgramRange(f.t1, m_dev_blocks, false);
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_tableBlk[0], true);
    dbgprintf("%d devices set enabled for BBT program\n", static_cast<int>(m_tableBlk[0]));
    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_tableBlk[1], true);
    dbgprintf("%d devices set enabled for BBT duplicate program\n", static_cast<int>(m_tableBlk[1]));
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgrRBALGE25::SetSpareAreaValues(std::uint8_t* page) {
    std::uint8_t* spare = page + m_mainarea_sz_bytes;
    for (std::uint32_t i = 0; i < m_mainarea_sz_bytes / 512u; ++i)
        codes::RbaBch14Sector(page + 512u * i, spare + 16u * i, spare + 16u * i + 9u);
}

// Copy 1 on the lowest good block of T1 .. R - 2, copy 2 on the highest good one above it up to
// R - 1. Both registrations name this file in the error.
void BBMgrRBALGE25::PlaceTableBlocks(std::uint32_t s) {
    const std::uint32_t t1 = m_tableBlk[0], r = m_usRBAStart;
    // Copy 1 stops at R - 2 to leave a block above it for copy 2. With T1 = 1976, R = 1984 and
    // blocks 1976 and 1983 bad, copy 1 lands on 1977 and copy 2 on 1982.
    std::uint32_t copy1 = t1;
    while (copy1 <= r - 2u && Listed(s, copy1)) ++copy1;
    if (copy1 > r - 2u) Throw(EXC_GENERAL, kTableLine, kFile, ".");
    std::uint32_t copy2 = r - 1u;
    while (copy2 > copy1 && Listed(s, copy2)) --copy2;
    // Meeting copy 1 means no good block is left above it, and both copies on one block would be
    // no duplicate.
    if (copy2 == copy1) Throw(EXC_GENERAL, kTableLine, kFile, ".");
    dwBlockMap[s][t1] = copy1;
    dwBlockMap[s][m_tableBlk[1]] = copy2;
    dbgprintf("%d ==> %d\n", static_cast<int>(t1), static_cast<int>(copy1));
    dbgprintf("%d ==> %d\n", static_cast<int>(m_tableBlk[1]), static_cast<int>(copy2));
}
