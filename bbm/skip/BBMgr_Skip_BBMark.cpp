// "Skip with Specail Bad Block Mark": the target marks a bad block in spare words 0 and 5 and at
// the word the job names ("Bad Block Marker Offset"); on a 16-bit bus "Bad Block Mark Masks"
// says which part of those words carries the mark.
#include <cstdint>

#include "bbm/frames/SkipFrame.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_Skip_BBMark";

constexpr std::uint32_t kEntries = 32;

// "Bad Block Mark Masks" on a 16-bit bus: 0 the whole word, 1 the low byte, 2 the high byte;
// any other value compares nothing.
std::uint16_t MaskCode(unsigned long masks) {
    switch (masks) {
        case 0: return SBBM_WORD_AND;
        case 1: return SBBM_LOW_AND;
        case 2: return SBBM_HIGH_AND;
        default: return SBBM_SKIP;
    }
}

class BBMgr_Skip_BBMark : public SkipWithMark {
public:
    using SkipWithMark::SkipWithMark;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Skip_BBMark>(p, kFile);
    }
    ~BBMgr_Skip_BBMark() override { dbgprintf("BBMgr_Skip_BBMark: dtor\n"); }

    // The descriptor is built once: a later Initialize reads no setting again.
    void Initialize() override {
        BadBlockMgr::Initialize();
        if (m_pSpecialBBmark != nullptr) return;
        std::uint32_t offset = 0;
        SFValueGetPrivate("Bad Block Marker Offset", &offset, static_cast<std::uint16_t>(__LINE__),
                          __FILE__);
        // Past the 32 codes there is nothing to place the mark in.
        if (offset >= kEntries)
            BB_THROW(EXC_GENERAL, "\"Bad Block Marker Offset\" must be below 32 for this BBM");
        unsigned long masks = 0;
        if (!m_prog_api_p->SFValueGet("Bad Block Mark Masks", &masks)) masks = 0;

        const std::uint16_t code16 = MaskCode(masks);
        const BBMarkCode marks8[] = {{0, SBBM_LOW_AND}, {5, SBBM_LOW_AND}, {offset, SBBM_LOW_AND}};
        const BBMarkCode marks16[] = {{0, code16}, {5, code16}, {offset, code16}};
        // The end code at 31 replaces an offset of 31.
        const BBMarkDescSpec spec = {kEntries, kEntries - 1u, kEntries - 1u, marks8, marks16};
        if (BuildMark(spec) == BBMarkBuild::WidthRefused)
            BB_THROW(EXC_GENERAL, "device data width specified niether 16 nor 8!?");
    }
};

}  // namespace

BBM_REGISTER_SCHEME(60, "Skip with Specail Bad Block Mark", kFile,
                    &BBMgr_Skip_BBMark::Construct)
