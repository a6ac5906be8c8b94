// "Skip bad blocks MLC4": pages 4 to 9, 126 and 127 of logical block 0 stay erased.
#include "bbm/frames/SkipMLC.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_Skip_MLC4";

class BBMgr_Skip_MLC4 : public SkipMLC2Pages {
public:
    using SkipMLC2Pages::SkipMLC2Pages;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Skip_MLC4>(p, kFile);
    }
    ~BBMgr_Skip_MLC4() override { dbgprintf("BBMgr_Skip_MLC4: dtor\n"); }
};

}  // namespace

BBM_REGISTER_SCHEME(176, "Skip bad blocks MLC4", kFile,
                    &BBMgr_Skip_MLC4::Construct)
