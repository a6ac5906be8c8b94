#include "bbm/skip/BBMgr_Skip_SG_BBT_MPF_BCH4.h"

BBM_REGISTER_SCHEME(309, "Skip SG BBT MPF BCH4", "..\\BBMgr_Skip_SG_BBT_MPF_BCH4",
                    &BBMgr_Skip_SG_BBT_MPF_BCH4::Construct)

const BBMgr_SG_Table::Variant BBMgr_Skip_SG_BBT_MPF_BCH4::kVariant = {
    "BBMgr_Skip_SG_BBT_MPF_BCH4",  // class name
    "..\\BBMgr_Skip_SG_BBT_MPF_BCH4",  // file name
    true,  // second_gen
    true,  // partitions
    true,  // geometry_check
    true,  // build_tables
    false,  // bch
    0,  // table_pages
    false,  // read_back
    true,  // use_work_area
    521,  // line_geometry
    0,  // line_hw_ecc
    0,  // line_part_start
    0,  // line_part_end
    0,  // line_part_length
    0,  // line_part_attr
    0,  // line_end_check
    0,  // line_start_check
    0,  // line_length_check
    747,  // line_work_area
    644,  // line_one_page
    0,  // line_assert_end
    0,  // line_assert_start
    false,  // enable_table_blocks
};
