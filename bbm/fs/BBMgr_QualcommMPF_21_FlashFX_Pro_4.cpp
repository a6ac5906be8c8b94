#include <cstdio>
#include <initializer_list>

#include "bbm/fs/FxComposite.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_FxComposite::Names kNames = {
    "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4",
    "BBMgr_QualcommMPF_21_FX4::Initialize () m_dev_word_size = #%dByte\n", "BBMgr_QualcommMPF_21_FX4: dtor\n",
    "QualcommMPF V2.1 not contructed", 115};

}  // namespace

BBM_REGISTER_SCHEME(279, "Qualcomm V2.1 FlashFXPro 4", "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4",
                    &BBMgr_QualcommMPF_21_FX4::Construct)

BBMgr_QualcommMPF_21_FX4::BBMgr_QualcommMPF_21_FX4(const BB_SCHEME_PARAMS& p) : BBMgr_FxComposite(p, kNames) {}

BadBlockMgr* BBMgr_QualcommMPF_21_FX4::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_QualcommMPF_21_FX4>(params);
}

void BBMgr_QualcommMPF_21_FX4::ReadSettings() {
    std::uint32_t n = 0;
    SFValueGetPrivate("QMP Max Partitions", &n, __LINE__, m_names.file);
    // No partition has no last partition to start the area.
    if (n == 0) BB_THROW(EXC_GENERAL, "Image Error: Number of Partitions set to 0.");
    char name[48];
    std::snprintf(name, sizeof name, "QMP Partition %d Start", static_cast<int>(n - 1u));
    SFValueGetPrivate(name, &m_FXstartBlock, __LINE__, m_names.file);
    SFValueGetPrivate("QMP Data Offset", &m_DataOffset, __LINE__, m_names.file);
    m_DataOffsetBlocks = m_DataOffset / ((m_page_size + m_spare_sz_words) * m_pages_per_blk);
    char line[48];
    std::snprintf(line, sizeof line, "m_FXstartBlock= #%d \n", static_cast<int>(m_FXstartBlock));
    m_prog_api_p->EvtLogPost(line);
    dbgprintf("m_dev_blocks= %d\n", static_cast<int>(m_dev_blocks));
}

void BBMgr_QualcommMPF_21_FX4::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = blk;
    const std::uint32_t a = m_FXstartBlock;
    if (blk < a + m_DataOffsetBlocks) {
        m_pFrontBBM->BlockNumTranslate(blk, phys);
    } else if (blk < m_dev_blocks) {
        // Image blocks carry the area's blocks O further on, the two map blocks excepted.
        const std::uint32_t b = blk < BmpBlock() ? blk - m_DataOffsetBlocks : blk;
        FxTranslate(b - a, phys);
    } else {
        BB_THROW(EXC_GENERAL, "BlockNumTranslate() blk over range!");
    }
}

int BBMgr_QualcommMPF_21_FX4::ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) {
    int r = BadBlockMgr::ReportBadBlock(socket_mask, blk);
    if (r != 0) return r;
    if (blk < m_FXstartBlock) return m_pFrontBBM->ReportBadBlock(socket_mask, blk);
    if (blk < m_dev_blocks) return m_pFXBBM->ReportBadBlock(socket_mask, blk - m_FXstartBlock);
    return r;
}

std::uint8_t BBMgr_QualcommMPF_21_FX4::QueryExpOnChipECCState(int) { return 0; }

void BBMgr_QualcommMPF_21_FX4::AfterChain() {
    for (const std::uint32_t blk : {1792u, 2048u}) {
        if (blk >= m_dev_blocks) continue;
        std::uint32_t phys[4];
        BlockNumTranslate(blk, phys);
        dbgprintf("blk %d, translated_block_nums[3] %d\n", static_cast<int>(blk), static_cast<int>(phys[3]));
    }
}
