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
