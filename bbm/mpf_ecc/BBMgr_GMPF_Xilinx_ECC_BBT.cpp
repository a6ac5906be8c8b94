// "Generic MPF NFC BBT ECC" (ID 289): the generic partition frame with the Xilinx controller's
// table page, laid out for 2048 + 64-byte pages. With "BBT Enabled" 0, page 0 of logical blocks
// dev-1 ("Bbt0") and dev-2 ("1tbB") per socket: the table from byte 0 (byte b / 4, 8192 blocks),
// the signature at 2056, 01 at 2060; pair-swapped on a 16-bit bus; the Xilinx 3-byte code of
// each 512 bytes k (as swapped) at 2100 + 3k. A table on the device is never taken back.
#include "bbm/codes/Hamming.h"
#include "bbm/mpf_ecc/TableMember.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_GMPF_Xilinx_ECC_BBT", "..\\BBMgr_GMPF_Xilinx_ECC_BBT");
constexpr BBMgr_MPF_TableMember::Member kMember = {
    {"BBMgr_GMPF_Xilinx_ECC_BBT", BBMgr_MPF_Frame::FirstSetting::BbtEnabled,
     BBMgr_MPF_Frame::Mapped::NotUsed, 0, true},
    {2048, 64, 0, 8192},
    true};
constexpr BBMgr_MPF_TableMember::PlainPage kPage = {2056, true, &codes::Compute512_Xil, 2100};

}  // namespace

BBM_REGISTER_SCHEME(289, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_Xilinx_ECC_BBT",
                    (&BBMgr_MPF_PlainTable::ConstructWith<kVariant, kMember, kPage>))
