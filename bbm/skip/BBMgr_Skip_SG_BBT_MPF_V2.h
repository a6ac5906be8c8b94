// "Skip SG BBT MPF V2": partitions as "Skip_SG_BBT_MPF"; the table pages carry the BCH code of
// 32 bytes per 1 KB and are programmed into pages 0-3 of each table block (0-1 repeated in
// 2-3); a table already on the device is read back at power-up.
#pragma once

#include "bbm/frames/BBMgr_SG_Table.h"

class BBMgr_Skip_SG_BBT_MPF_V2 : public BBMgr_SG_Scheme<BBMgr_Skip_SG_BBT_MPF_V2> {
public:
    static const Variant kVariant;

    using BBMgr_SG_Scheme::BBMgr_SG_Scheme;
};
