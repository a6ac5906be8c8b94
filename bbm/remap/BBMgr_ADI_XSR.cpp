// "XSR with ADI solution": the PIA scheme's layout for a target whose blocks 0-7 hold a boot
// loader outside XSR's control. The boot area ("BootCode SizeBlock" blocks, the rest padding)
// is laid out by skipping bad blocks, never over block 0; from block 8 on every block is its own
// logical block up to the RBA, whose six management blocks follow. Bad blocks of the boot area
// get no replacement and appear in no map; the table carries version 0x10000 and the count of
// partitions read; large-page spares carry the word-parity code.
#include <cstdio>

#include "bbm/remap/BBMgr_GBBM2_PIA_RFS121.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

using V = BBMgr_XSR::Variant;
using S = BBMgr_XSR::Site;

constexpr V kAdi = {
    "BBMgr_ADI_XSR: dtor\n",
    "..\\BBMgr_ADI_XSR",
    V::k22 | V::kPartScan | V::kPartCountAsRead | V::kBootArea | V::kReadMgmt | V::kLarge2048,
    {{S::PartId, 399},         {S::PartAttr, 401},         {S::PartStart, 403},
     {S::PartLength, 405},     {S::Unlocked, 277},         {S::RbaCount, 280},
     {S::RbaStart, 324},       {S::RbaSize, 327},          {S::BootCode, 330},
     {S::RbaMismatch, 344},    {S::ImgBlks, 348},          {S::RbaExceeds, 351},
     {S::UnlockedBelow, 354},  {S::UnlockedOverlaps, 357}, {S::BootOverlaps, 360},
     {S::PartFormat, 698},     {S::GenUnderDev, 1016},     {S::GenNotDefined, 1020},
     {S::Overflow, 1147},      {S::PageRange, 1641},       {S::PageMgmt, 1657},
     {S::PageUnderDev, 2126},  {S::PageNotDefined, 2130},  {S::XlateRange, 2159},
     {S::XlateMgmt, 2201},     {S::XlateEffective, 2239}},
    nullptr,
    V::LargeEcc::WordParity3,
    {{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'}, 0x10000}};

const char* const kBootCodeName = "BootCode SizeBlock";

class BBMgr_ADI_XSR : public BBMgr_GBBM2_PIA_RFS121 {
public:
    explicit BBMgr_ADI_XSR(const BB_SCHEME_PARAMS& p) : BBMgr_GBBM2_PIA_RFS121(p, kAdi) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_ADI_XSR>(params);
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    bool BadBlocksReadNotify() override;

    std::uint32_t m_dwBootLoaderBlks = 0;
};

void BBMgr_ADI_XSR::Initialize() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    CheckGeometry();
    InitializePartInfo();
    m_unlocked_start = Setting("Unlocked area: Start block", Site::Unlocked);
    const std::uint32_t rba = Setting(m_spec_func_RBA_size, Site::RbaCount);
    SetBadMax(rba);
    BadBlockMgr::Initialize();
    AllocateBuffers();

    char line[96];
    m_usRBAStartNo = Setting(m_spec_func_RBA_start, Site::RbaStart);
    m_usRBABlkAmount = Setting(m_spec_func_RBA_size, Site::RbaSize);
    m_dwBootLoaderBlks = Setting(kBootCodeName, Site::BootCode);
    std::snprintf(line, sizeof line, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u m_dwBootLoaderBlks = %u",
                  static_cast<unsigned>(m_usRBAStartNo), static_cast<unsigned>(m_usRBABlkAmount),
                  static_cast<unsigned>(m_dwBootLoaderBlks));
    m_prog_api_p->EvtLogPost(line);
    m_UnlockedAreaStartBlk = m_unlocked_start;
    std::snprintf(line, sizeof line, "m_UnlockedAreaStartBlk=%u",
                  static_cast<unsigned>(m_UnlockedAreaStartBlk));
    m_prog_api_p->EvtLogPost(line);

    const std::uint64_t rba_end = std::uint64_t{m_usRBAStartNo} + m_usRBABlkAmount;
    if (m_usRBABlkAmount != rba)
        Fail(Site::RbaMismatch, __LINE__, EXC_GENERAL, "RBA block number does not match");
    if (m_img_blocks > m_dev_blocks)
        Fail(Site::ImgBlks, __LINE__, EXC_GENERAL, "Image blks exceed device blks");
    if (rba_end > m_dev_blocks)
        Fail(Site::RbaExceeds, __LINE__, EXC_GENERAL, "RBA area exceeds device size.");
    if (m_UnlockedAreaStartBlk < kBootBlocks)
        Fail(Site::UnlockedBelow, __LINE__, EXC_GENERAL,
             "Start of second partition is below UBA start");
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
        Fail(Site::UnlockedOverlaps, __LINE__, EXC_GENERAL,
             "Start of second partition overlaps with RBA area");
    if (m_dwBootLoaderBlks >= kBootBlocks)
        Fail(Site::BootOverlaps, __LINE__, EXC_GENERAL,
             "bootloader block size overlaps with XSR area");
    // The translation counts management blocks from the RBA start, the pages from the image
    // blocks before the RBA: both must be the same block.
    if (rba_end != m_img_blocks)
        Fail(Site::None, __LINE__, EXC_GENERAL, "Image blks do not end with the RBA area.");
    m_usUBAStartNo = kBootBlocks;
    m_usUBABlkAmount = m_img_blocks - m_usRBABlkAmount;

    for (std::uint32_t b = m_dwBootLoaderBlks; b < kBootBlocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    for (std::uint32_t b = m_usRBAStartNo; b < m_usRBAStartNo + 6u; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
    for (std::uint32_t b = m_usRBAStartNo + 6u; b < m_dev_blocks; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgr_ADI_XSR::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk > NumBlocksProgGet()) Fail(Site::XlateRange, __LINE__, EXC_ADDR_RANGE, nullptr);
    // Block 0 stays where it is: the boot ROM starts there.
    if (blk < kBootBlocks) return SkipTranslate(blk, phys, 1);
    if (blk < m_usRBAStartNo) return ImageTranslate(blk, phys);
    const std::uint32_t d = blk - m_usRBAStartNo;
    if (d >= ManagementBlocks()) Fail(Site::XlateMgmt, __LINE__, EXC_ADDR_RANGE, nullptr);
    ManagementTranslate(d, phys);
}

bool BBMgr_ADI_XSR::BadBlocksReadNotify() {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    char line[160];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t n = m_bad_blk_listed[s];
        const unsigned dut = static_cast<unsigned>(SocketNumChange(s + 1));
        std::uint32_t boot = 0;
        for (std::uint32_t i = 0; i < n; ++i)
            if (m_bad_blk_list[s][i].block < kBootBlocks) ++boot;
        if (n > m_blk_bad_max) {
            std::snprintf(line, sizeof line,
                          "Found too many bad blocks: %u, on DUT%u, max allowed is %u \n",
                          static_cast<unsigned>(n), dut, static_cast<unsigned>(m_blk_bad_max));
        } else if (boot > kBootBlocks - m_dwBootLoaderBlks) {
            // The padding this socket would need: its bad blocks in the boot area.
            std::snprintf(line, sizeof line,
                          "There are too many bad blocks in BootLoader Area on the device "
                          "need:%u blocks of padding on DUT%u \n",
                          static_cast<unsigned>(boot), dut);
        } else {
            continue;
        }
        m_prog_api_p->EvtLogPost(line);
        if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ,
                                         static_cast<std::uint8_t>(1u << s), 0, 1))
            stop = true;
    }
    if (stop) return true;
    return PCBBufferGenerate();
}

}  // namespace

BBM_REGISTER_SCHEME(172, "XSR with ADI solution", "..\\BBMgr_ADI_XSR", &BBMgr_ADI_XSR::Construct)
