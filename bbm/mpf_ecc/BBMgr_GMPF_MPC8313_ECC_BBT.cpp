// "Generic MPF NFC BBT ECC" (ID 291): the generic partition frame with the MPC8313 controller's
// table page, laid out for 512 + 16-byte pages. With "BBT Enabled" 0, page 0 of logical blocks
// dev-1 ("Bbt0") and dev-2 ("1tbB") per socket: the table from byte 0 (byte b / 4, 2048 blocks),
// the signature at 523, 01 at 527; pair-swapped on a 16-bit bus; the controller's 3-byte Hamming
// code of the 512 main bytes (as swapped) at 518. A table on the device is never taken back.
#include "bbm/codes/Hamming.h"
#include "bbm/mpf_ecc/TableMember.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_GMPF_MPC8313_ECC_BBT", "..\\BBMgr_GMPF_MPC8313_ECC_BBT");
constexpr BBMgr_MPF_TableMember::Member kMember = {
    {"BBMgr_GMPF_MPC8313_ECC_BBT", BBMgr_MPF_Frame::FirstSetting::BbtEnabled,
     BBMgr_MPF_Frame::Mapped::NotUsed, 0, true},
    {512, 16, 0, 2048},
    true};
// The controller's code is EccGen_S: line and column parities, every bit complemented.
constexpr BBMgr_MPF_TableMember::PlainPage kPage = {523, true, &codes::EccGen_S, 518};

}  // namespace

BBM_REGISTER_SCHEME(291, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_MPC8313_ECC_BBT",
                    (&BBMgr_MPF_PlainTable::ConstructWith<kVariant, kMember, kPage>))
