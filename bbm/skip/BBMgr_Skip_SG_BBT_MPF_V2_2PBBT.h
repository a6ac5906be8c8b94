// "Skip SG BBT MPF V2 2PBBT": "Skip SG BBT MPF V2" with only pages 0-1 of each table block taken
// from the table; pages 2 and up come from the image.
#pragma once

#include "bbm/frames/BBMgr_SG_Table.h"

class BBMgr_Skip_SG_BBT_MPF_V2_2PBBT : public BBMgr_SG_Scheme<BBMgr_Skip_SG_BBT_MPF_V2_2PBBT> {
public:
    static const Variant kVariant;

    using BBMgr_SG_Scheme::BBMgr_SG_Scheme;
};
