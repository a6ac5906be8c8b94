#include "bbm/skip/BBMgr_Skip_SG_BBT_MPF_BCH8.h"

BBM_REGISTER_SCHEME(314, "Skip SG BBT MPF BCH8", "..\\BBMgr_Skip_SG_BBT_MPF_BCH8",
                    &BBMgr_Skip_SG_BBT_MPF_BCH8::Construct)

const BBMgr_SG_Table::Variant BBMgr_Skip_SG_BBT_MPF_BCH8::kVariant = {
    "BBMgr_Skip_SG_BBT_MPF_BCH8",  // class name
    "..\\BBMgr_Skip_SG_BBT_MPF_BCH8",  // file name
    true,  // second_gen
    true,  // partitions
    false,  // geometry_check
    false,  // build_tables
    false,  // bch
    0,  // table_pages
    false,  // read_back
    false,  // use_work_area
    0,  // line_geometry
    0,  // line_hw_ecc
    0,  // line_part_start
    0,  // line_part_end
    0,  // line_part_length
    0,  // line_part_attr
    0,  // line_end_check
    0,  // line_start_check
    0,  // line_length_check
    0,  // line_work_area
    293,  // line_one_page
    0,  // line_assert_end
    0,  // line_assert_start
    false,  // enable_table_blocks
};

BBMgr_Skip_SG_BBT_MPF_BCH8::BBMgr_Skip_SG_BBT_MPF_BCH8(
        std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_dev_start,
        std::uint32_t die_img_start, std::uint32_t die_dev_end, std::uint32_t die_img_end,
        std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset)
    : BBMgr_SG_Table(dev_blks, img_blks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_width, die_dev_start, die_img_start, die_dev_end,
                     die_img_end, whole_dev_size, bb_mark_offset, kVariant) {}

BadBlockMgr* BBMgr_Skip_SG_BBT_MPF_BCH8::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Skip_SG_BBT_MPF_BCH8>(params);
}
