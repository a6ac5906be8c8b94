// "EMP File System for SDKR2A": blocks 0 (MBBS) and 1 (IFBS) must be good; the target marks a bad
// block in spare words 0, 1 and 5, each compared on its low byte.
#include <cstdio>

#include "bbm/frames/SkipFrame.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_EMP_SDKR2A";

const BBMarkCode kMark[] = {{0, SBBM_LOW_AND}, {1, SBBM_LOW_AND}, {5, SBBM_LOW_AND}};
// Nine entries, the end code at 6, the same on both bus widths.
const BBMarkDescSpec kSpec = {9, 6, 6, kMark, kMark};

class BBMgr_EMP_SDKR2A : public SkipWithMark {
public:
    using SkipWithMark::SkipWithMark;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_EMP_SDKR2A>(p, kFile);
    }
    ~BBMgr_EMP_SDKR2A() override { dbgprintf("BBMgr_EMP_SDKR2A: dtor\n"); }

    void Initialize() override {
        BadBlockMgr::Initialize();
        if (BuildMark(kSpec) == BBMarkBuild::WidthRefused)
            BB_THROW(EXC_GENERAL, "device\tdata width specified niether 16\tnor\t8!?");
    }

    // After the base check: one line and one report (value 0) per bad MBBS or IFBS block.
    bool BadBlocksReadNotify() override {
        if (BadBlockMgr::BadBlocksReadNotify()) return true;
        bool stop = false;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
            for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                const std::uint32_t blk = m_bad_blk_list[s][i].block;
                if (blk > 1) continue;
                char line[48];
                std::snprintf(line, sizeof line,
                              blk == 0 ? "\tMBBS block of DUT%d\tis bad\n"
                                       : "\tIFBS block of DUT%d\tis bad\n",
                              static_cast<int>(s + 1));
                m_prog_api_p->EvtLogPost(line);
                if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ,
                                                 static_cast<std::uint8_t>(1u << s), 0, 0))
                    stop = true;
            }
        }
        return stop;
    }
};

}  // namespace

BBM_REGISTER_SCHEME(146, "EMP File System for SDKR2A", kFile,
                    &BBMgr_EMP_SDKR2A::Construct)
