#include "bbm/skip/BBMgr_Skip_SG_BBT_MPF_V2.h"

BBM_REGISTER_SCHEME(272, "Skip SG BBT MPF V2", "..\\BBMgr_Skip_SG_BBT_MPF_V2",
                    &BBMgr_Skip_SG_BBT_MPF_V2::Construct)

const BBMgr_SG_Table::Variant BBMgr_Skip_SG_BBT_MPF_V2::kVariant = {
    "BBMgr_Skip_SG_BBT_MPF_V2",  // class name
    "..\\BBMgr_Skip_SG_BBT_MPF_V2",  // file name
    true,  // second_gen
    true,  // partitions
    true,  // geometry_check
    true,  // build_tables
    true,  // bch
    4,  // table_pages
    true,  // read_back
    true,  // use_work_area
    517,  // line_geometry
    0,  // line_hw_ecc
    0,  // line_part_start
    0,  // line_part_end
    0,  // line_part_length
    0,  // line_part_attr
    0,  // line_end_check
    0,  // line_start_check
    0,  // line_length_check
    766,  // line_work_area
    640,  // line_one_page
    958,  // line_assert_end
    959,  // line_assert_start
    false,  // enable_table_blocks
};
