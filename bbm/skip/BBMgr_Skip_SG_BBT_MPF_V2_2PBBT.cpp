#include "bbm/skip/BBMgr_Skip_SG_BBT_MPF_V2_2PBBT.h"

BBM_REGISTER_SCHEME(303, "Skip SG BBT MPF V2 2PBBT", "..\\BBMgr_Skip_SG_BBT_MPF_V2_2PBBT",
                    &BBMgr_Skip_SG_BBT_MPF_V2_2PBBT::Construct)

const BBMgr_SG_Table::Variant BBMgr_Skip_SG_BBT_MPF_V2_2PBBT::kVariant = {
    "BBMgr_Skip_SG_BBT_MPF_V2_2PBBT",  // class name
    "..\\BBMgr_Skip_SG_BBT_MPF_V2_2PBBT",  // file name
    true,  // second_gen
    true,  // partitions
    true,  // geometry_check
    true,  // build_tables
    true,  // bch
    2,  // table_pages
    true,  // read_back
    true,  // use_work_area
    516,  // line_geometry
    0,  // line_hw_ecc
    0,  // line_part_start
    0,  // line_part_end
    0,  // line_part_length
    0,  // line_part_attr
    0,  // line_end_check
    0,  // line_start_check
    0,  // line_length_check
    765,  // line_work_area
    639,  // line_one_page
    0,  // line_assert_end
    0,  // line_assert_start
    false,  // enable_table_blocks
};

BBMgr_Skip_SG_BBT_MPF_V2_2PBBT::BBMgr_Skip_SG_BBT_MPF_V2_2PBBT(
        std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_dev_start,
        std::uint32_t die_img_start, std::uint32_t die_dev_end, std::uint32_t die_img_end,
        std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset)
    : BBMgr_SG_Table(dev_blks, img_blks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_width, die_dev_start, die_img_start, die_dev_end,
                     die_img_end, whole_dev_size, bb_mark_offset, kVariant) {}

BadBlockMgr* BBMgr_Skip_SG_BBT_MPF_V2_2PBBT::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Skip_SG_BBT_MPF_V2_2PBBT>(params);
}
