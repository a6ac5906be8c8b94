// "MPF DavinCi with Bbt": the generic partition frame for targets whose image carries its own
// Linux-MTD table page at page 0 of logical blocks dev-1 and dev-2. With "BBT Enabled" 0 each
// socket gets a copy of that image page with the pairs of its bad blocks cleared (byte b / 4, no
// sector gaps), pair-swapped on a 16-bit bus, and the Reed-Solomon GF(2^10) check bytes of each
// 512-byte row r recomputed at 2054 + 16r. Laid out for 2048 + 64-byte pages (8192 blocks); a
// table on the device is never taken back.
#include <cstring>

#include "bbm/codes/Bch.h"
#include "bbm/codes/Rs10.h"
#include "bbm/mpf_ecc/TableMember.h"

namespace {

constexpr BBMgr_PartitionBody::Variant kVariant =
    BBMgr_MPF_Frame::MemberVariant("BBMgr_MPF_DaVinci_BBT", "..\\BBMgr_MPF_DaVinci_BBT");

constexpr BBMgr_MPF_TableMember::Member kMember = {
    {"BBMgr_MPF_DaVinci_BBT", BBMgr_MPF_Frame::FirstSetting::BbtEnabled, BBMgr_MPF_Frame::Mapped::NotUsed,
     0, true},
    {2048, 64, 0, 8192},
    true};

constexpr std::size_t kRowEcc = 2054;  // row r's 10 check bytes at 2054 + 16r

class BBMgr_MPF_DaVinci_BBT : public BBMgr_MPF_TableMember {
public:
    explicit BBMgr_MPF_DaVinci_BBT(const BB_SCHEME_PARAMS& p) : BBMgr_MPF_TableMember(p, kVariant, kMember) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_MPF_DaVinci_BBT>(params);
    }

    // The partition table and the moved blocks are posted only with debug lines on.
    bool BadBlocksReadNotify() override {
        if (m_DebugLevel != 0) return BBMgr_MPF_Frame::BadBlocksReadNotify();
        return BBMgr_PartitionBody::BadBlocksReadNotify();
    }
    int BB_TableAnalyzeResult(int, std::uint16_t*[4]) override { return 0; }

private:
    void BuildTable(std::uint32_t s, std::uint32_t blk, const std::uint8_t* image) override;
};

void BBMgr_MPF_DaVinci_BBT::BuildTable(std::uint32_t s, std::uint32_t blk, const std::uint8_t* image) {
    std::uint8_t* page = m_pBBTPage[s];
    std::memcpy(page, image, m_page_sz_bytes);
    MarkBadBlocks(s, blk, codes::mtd::kUnbroken, m_DebugLevel != 0);
    if (m_dev_word_size == 2) codes::SwapBytePairs(page, m_page_sz_bytes);
    for (std::uint32_t r = 0; r < (m_page_sz_bytes >> 9); ++r) {
        std::uint8_t* e = page + kRowEcc + 16u * r;
        codes::Compute512_ReedSolomon(page + 512u * r, e);
        if (m_DebugLevel != 0)
            Post("ecc-tbl0 Check Dut: %x Row: %x  %X %X %X %X %X %X %X %X %X %X", s, r, e[0], e[1], e[2], e[3],
                 e[4], e[5], e[6], e[7], e[8], e[9]);
    }
}

}  // namespace

BBM_REGISTER_SCHEME(318, "MPF DavinCi with Bbt", "..\\BBMgr_MPF_DaVinci_BBT", &BBMgr_MPF_DaVinci_BBT::Construct)
