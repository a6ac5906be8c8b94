// "1000 Logical Block Skip": zone 0 holds logical blocks 0 to 1000, zone z >= 1 holds 1000z + 1
// to 1000z + 1000; a zone with more than 22 bad blocks fails the socket.
#include "bbm/frames/ZoneSkip.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

const char kFile[] = "..\\BBMgr_1000_Logical_Block_Skip";

class BBMgr_1000_Logical_Block_Skip : public ZoneSkip {
public:
    using ZoneSkip::ZoneSkip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_1000_Logical_Block_Skip>(p, kFile);
    }
    ~BBMgr_1000_Logical_Block_Skip() override {
        dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
    }

    void Initialize() override {
        RequireZone();
        BadBlockMgr::Initialize();
    }
    // min(I, D - 24Z + 1): zone 0's reserve is one block smaller.
    std::uint32_t NumBlocksProgGet() override {
        const std::uint32_t usable = m_dev_blocks - 24u * m_zone_count + 1u;
        return m_img_blocks < usable ? m_img_blocks : usable;
    }
    bool BadBlocksReadNotify() override { return ZoneCheck(22); }

protected:
    void FirstCandidate(std::uint32_t blk, std::uint32_t& zone, std::uint32_t& x) override {
        zone = blk == 0 ? 0 : (blk - 1u) / 1000u;
        x = zone == 0 ? blk : blk + 24u * zone - 1u;
    }

private:
    // Part of construction (a member initialiser runs in the inherited constructor): the zone
    // count, then "Bad Block Marker Offset" 1, the target's alternative mark position, which
    // exists on 2048-word pages only.
    bool ReadConstruction() {
        SetZoneCount();
        unsigned long value = 0;
        if (m_prog_api_p->SFValueGet("Bad Block Marker Offset", &value) && value == 1) {
            if (m_page_size != 2048)
                BB_THROW(EXC_GENERAL, "Invalid setting for \"BB Marker Offset\"");
            m_bb_mark_offset = 53;
        }
        return true;
    }

    bool m_constructed = ReadConstruction();
};

}  // namespace

BBM_REGISTER_SCHEME(21, "1000 Logical Block Skip", kFile,
                    &BBMgr_1000_Logical_Block_Skip::Construct)
