// "Skip Bad Blocks for MLC": pages 2 to 5, 126 and 127 of logical block 0 stay erased.
#include "bbm/frames/SkipMLC.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_Skip_MLC";

class BBMgr_Skip_MLC : public SkipMLC {
public:
    using SkipMLC::SkipMLC;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Skip_MLC>(p, kFile);
    }
    ~BBMgr_Skip_MLC() override { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }

protected:
    bool Withholds(std::uint32_t blk, std::uint32_t page, const std::uint8_t*) override {
        return blk == 0 && ((page >= 2 && page <= 5) || page == 126 || page == 127);
    }
};

}  // namespace

BBM_REGISTER_SCHEME(98, "Skip Bad Blocks for MLC", kFile, &BBMgr_Skip_MLC::Construct)
