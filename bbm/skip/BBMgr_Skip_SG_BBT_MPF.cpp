#include "bbm/skip/BBMgr_Skip_SG_BBT_MPF.h"

BBM_REGISTER_SCHEME(244, "Skip_SG_BBT_MPF", "..\\BBMgr_Skip_SG_BBT_MPF",
                    &BBMgr_SG_BBT_MPF::Construct)

const BBMgr_SG_Table::Variant BBMgr_SG_BBT_MPF::kVariant = {
    "BBMgr_SG_BBT_MPF",  // class name
    "..\\BBMgr_Skip_SG_BBT_MPF",  // file name
    false,  // second_gen
    true,  // partitions
    true,  // geometry_check
    true,  // build_tables
    false,  // bch
    2,  // table_pages
    false,  // read_back
    true,  // use_work_area
    183,  // line_geometry
    404,  // line_hw_ecc
    414,  // line_part_start
    416,  // line_part_end
    418,  // line_part_length
    420,  // line_part_attr
    425,  // line_end_check
    448,  // line_start_check
    450,  // line_length_check
    469,  // line_work_area
    0,  // line_one_page
    626,  // line_assert_end
    627,  // line_assert_start
    false,  // enable_table_blocks
};
