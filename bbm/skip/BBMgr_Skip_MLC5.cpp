// "Skip bad blocks MLC5": pages 4 to 9, 126 and 127 of logical block 0 stay erased.
#include "bbm/frames/SkipMLC.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_Skip_MLC5";

class BBMgr_Skip_MLC5 : public SkipMLC2Pages {
public:
    using SkipMLC2Pages::SkipMLC2Pages;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Skip_MLC5>(p, kFile);
    }
    ~BBMgr_Skip_MLC5() override { dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }
};

}  // namespace

BBM_REGISTER_SCHEME(186, "Skip bad blocks MLC5", kFile,
                    &BBMgr_Skip_MLC5::Construct)
