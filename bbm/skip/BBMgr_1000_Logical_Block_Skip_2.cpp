// "1000 Logical Block Skip 2.0": every zone holds exactly 1000 logical blocks, 1000z to
// 1000z + 999. A zone with more bad blocks than its 24 reserve blocks fails the socket: its last
// logical blocks would otherwise land on the next zone's, two logical blocks on one block.
#include "bbm/frames/ZoneSkip.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_1000_Logical_Block_Skip_2";

class BBMgr_2_1000_LogBlock_Skip : public ZoneSkip {
public:
    using ZoneSkip::ZoneSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_2_1000_LogBlock_Skip>(p, kFile);
    }
    ~BBMgr_2_1000_LogBlock_Skip() override { dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n"); }

    void Initialize() override {
        SetZoneCount();
        RequireZone();
        BadBlockMgr::Initialize();
    }
    // min(I, D - 24Z), unsigned.
    std::uint32_t NumBlocksProgGet() override {
        const std::uint32_t usable = m_dev_blocks - 24u * m_zone_count;
        return m_img_blocks < usable ? m_img_blocks : usable;
    }
    bool BadBlocksReadNotify() override { return ZoneCheck(24); }

protected:
    void FirstCandidate(std::uint32_t blk, std::uint32_t& zone, std::uint32_t& x) override {
        zone = blk / 1000u;
        x = blk + 24u * zone;
    }
};

}  // namespace

BBM_REGISTER_SCHEME(54, "1000 Logical Block Skip 2.0", kFile,
                    &BBMgr_2_1000_LogBlock_Skip::Construct)
