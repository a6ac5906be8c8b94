// "Generic MPF NFC BBT ECC" (ID 304): the generic partition frame with a table page that carries
// no code, laid out for 2048 + 64-byte pages. With "BBT Enabled" 0, page 0 of logical blocks
// dev-1 ("Bbt0") and dev-2 ("1tbB") per socket: the table from byte 0 (byte b / 4, 8192 blocks),
// the signature at 2059, 01 at 2063, every other byte 0xFF; pair-swapped only on a 16-bit bus
// whose host swaps words. A table on the device is never taken back.
#include "bbm/mpf_ecc/TableMember.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_GMPF_BCH24_45_ECC_BBT", "..\\BBMgr_GMPF_BCH24_45_ECC_BBT");
constexpr BBMgr_MPF_TableMember::Member kMember = {
    {"BBMgr_GMPF_BCH24_45_ECC_BBT", BBMgr_MPF_Frame::FirstSetting::BbtEnabled,
     BBMgr_MPF_Frame::Mapped::NotUsed, 0, true},
    {2048, 64, 0, 8192},
    true};
constexpr BBMgr_MPF_TableMember::PlainPage kPage = {2059, false, nullptr, 0};

}  // namespace

BBM_REGISTER_SCHEME(304, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_BCH24_45_ECC_BBT",
                    (&BBMgr_MPF_PlainTable::ConstructWith<kVariant, kMember, kPage>))
