#include "bbm/skip/BBMgr_Skip_SG_BBT.h"

BBM_REGISTER_SCHEME(227, "Skip_SG_BBT", "..\\BBMgr_Skip_SG_BBT",
                    &BBMgr_SG_BBT::Construct)

const BBMgr_SG_Table::Variant BBMgr_SG_BBT::kVariant = {
    "BBMgr_SG_BBT",  // class name
    "..\\BBMgr_Skip_SG_BBT",  // file name
    false,  // second_gen
    false,  // partitions
    true,  // geometry_check
    true,  // build_tables
    false,  // bch
    2,  // table_pages
    false,  // read_back
    true,  // use_work_area
    174,  // line_geometry
    396,  // line_hw_ecc
    0,  // line_part_start
    0,  // line_part_end
    0,  // line_part_length
    0,  // line_part_attr
    0,  // line_end_check
    0,  // line_start_check
    0,  // line_length_check
    427,  // line_work_area
    0,  // line_one_page
    0,  // line_assert_end
    0,  // line_assert_start
    false,  // enable_table_blocks
};

BBMgr_SG_BBT::BBMgr_SG_BBT(
        std::uint32_t dev_blks, std::uint32_t img_blks, std::uint32_t pages_per_blk,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_dev_start,
        std::uint32_t die_img_start, std::uint32_t die_dev_end, std::uint32_t die_img_end,
        std::uint32_t whole_dev_size, std::uint32_t bb_mark_offset)
    : BBMgr_SG_Table(dev_blks, img_blks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_width, die_dev_start, die_img_start, die_dev_end,
                     die_img_end, whole_dev_size, bb_mark_offset, kVariant) {}

BadBlockMgr* BBMgr_SG_BBT::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_SG_BBT>(params);
}
