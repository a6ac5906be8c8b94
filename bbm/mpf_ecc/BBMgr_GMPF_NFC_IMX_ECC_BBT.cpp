// "Generic MPF NFC_IMX_ECC & BBT": the image carries the table page in page 0 of its last block;
// the scheme keeps the page's other bytes and writes each socket's bitmap, signature and the two
// Hamming codes into it (bbm/mpf_ecc/ImxHammingBbt.h). The last used partition is the table
// partition; its highest good block takes the page.
#include "bbm/mpf_ecc/ImxHammingBbt.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_GMPF_NFC_IMX_ECC_BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT");
constexpr BBMgr_MPF_Frame::Frame kFrame = {"BBMgr_GMPF_NFC_IMX_ECC_BBT",
                                           BBMgr_MPF_Frame::FirstSetting::BbtEnabled,
                                           BBMgr_MPF_Frame::Mapped::Always, 1, true, 0, false,
                                           /*length_test*/ false};

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public BBMgr_ImxHammingBbt {
public:
    explicit BBMgr_GMPF_NFC_IMX_ECC_BBT(const BB_SCHEME_PARAMS& p)
        : BBMgr_ImxHammingBbt(p, kVariant, kFrame,
                              {Form::ImageTable, "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", buf0}) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_GMPF_NFC_IMX_ECC_BBT>(params);
    }
};

}  // namespace

BBM_REGISTER_SCHEME(173, "Generic MPF NFC_IMX_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT",
                    &BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct)
