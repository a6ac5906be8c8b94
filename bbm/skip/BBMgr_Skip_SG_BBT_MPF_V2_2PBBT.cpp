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
