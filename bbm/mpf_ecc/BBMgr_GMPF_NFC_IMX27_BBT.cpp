// "Generic MPF IMX27 BBT": every used partition holds image data and ends before the last four
// blocks; each socket's main ("Bbt0") and mirror ("1tbB") table pages go to page 0 of the two
// highest good blocks among them, built from blank pages (bbm/mpf_ecc/ImxHammingBbt.h). Both
// blocks are programmed before the image; a socket with fewer than two good blocks there is
// reported (0x5555). The read-back stops once every socket in the job has a table, a lone
// mirror serving too.
#include "bbm/mpf_ecc/ImxHammingBbt.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_GMPF_NFC_IMX27_BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT");
constexpr BBMgr_MPF_Frame::Frame kFrame = {"BBMgr_GMPF_NFC_IMX27_BBT",
                                           BBMgr_MPF_Frame::FirstSetting::BbtEnabled,
                                           BBMgr_MPF_Frame::Mapped::Always, 2, true, 0, false,
                                           /*length_test*/ false};

class BBMgr_GMPF_NFC_IMX27_BBT : public BBMgr_ImxHammingBbt {
public:
    explicit BBMgr_GMPF_NFC_IMX27_BBT(const BB_SCHEME_PARAMS& p)
        : BBMgr_ImxHammingBbt(p, kVariant, kFrame,
                              {Form::OwnTables, "BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s", nullptr}) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_GMPF_NFC_IMX27_BBT>(params);
    }
};

}  // namespace

BBM_REGISTER_SCHEME(270, "Generic MPF IMX27 BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT",
                    &BBMgr_GMPF_NFC_IMX27_BBT::Construct)
