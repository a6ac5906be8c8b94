// "MPF IECC": the generic partition frame without a table partition, whose logical blocks from
// "Internal ECC Starting Block #" on are programmed with the device's on-chip ECC on (all four
// sockets), those below it with it off. Table style without a table: detection 1 ends every
// power-up, 2 and above read the marks.
#include "bbm/mpf/PartitionFrame.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_MPF_IECC", "..\\BBMgr_MPF_IECC");

constexpr BBMgr_MPF_Frame::Frame kFrame = {"BBMgr_MPF_IECC", BBMgr_MPF_Frame::FirstSetting::IntEccStart,
                                           BBMgr_MPF_Frame::Mapped::Always, 0, false};

class BBMgr_MPF_IECC : public BBMgr_MPF_Frame {
public:
    explicit BBMgr_MPF_IECC(const BB_SCHEME_PARAMS& p) : BBMgr_MPF_Frame(p, kVariant, kFrame) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_MPF_IECC>(params);
    }
    // By logical block, wherever it lands on a socket.
    std::uint8_t QueryExpOnChipECCState(int blk) override {
        return static_cast<std::uint32_t>(blk) < m_first ? 0x00 : 0x0F;
    }
};

}  // namespace

BBM_REGISTER_SCHEME(257, "MPF IECC", "..\\BBMgr_MPF_IECC", &BBMgr_MPF_IECC::Construct)
