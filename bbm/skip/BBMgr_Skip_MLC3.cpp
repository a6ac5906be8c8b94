// "Skip bad blocks MLC3": during a program operation a page that is entirely FF (main and spare)
// is not written, so it stays erased; verify hands it out and compares it with that erased page.
#include "bbm/frames/SkipMLC.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_Skip_MLC3";

// The host's current-operation word during a program operation.
constexpr std::uint32_t kProgramOp = 3;

class BBMgr_Skip_MLC3 : public SkipMLC {
public:
    using SkipMLC::SkipMLC;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Skip_MLC3>(p, kFile);
    }
    ~BBMgr_Skip_MLC3() override { dbgprintf("BBMgr_Skip_MLC3: dtor\n"); }

protected:
    bool Withholds(std::uint32_t blk, std::uint32_t page, const std::uint8_t* data) override {
        const std::uint32_t* op = m_prog_api_p->CurOpPtrGet();
        if (op == nullptr || *op != kProgramOp) return false;
        for (std::uint32_t i = 0; i < m_page_sz_bytes; ++i)
            if (data[i] != 0xFF) return false;
        dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(blk),
                  static_cast<int>(page));
        return true;
    }
};

}  // namespace

BBM_REGISTER_SCHEME(139, "Skip bad blocks MLC3", kFile, &BBMgr_Skip_MLC3::Construct)
