// The UBI partition layout the UBI schemes share (IDs 282, 260, 250, 253 in bbm/fs/).
//
// Image block 0 is a header (count at 4, fifteen entries LStart, LSize, PStart, PSize at 512,
// fifteen UBI flags at 752, little-endian; the entry words pair-exchanged on a 16-bit bus). The
// logical space: block 0 the header, then every partition's data (image blocks LStart + 1 ..
// LStart + LSize), then per UBI partition a run of PSize - LSize spare blocks, the rest disabled.
// Per socket a partition's data fill its first good blocks from PStart and its spare run the
// good blocks after them, never past the partition's end or the device; a spare block (and, with
// blank tracking, a data block whose page 0 is erased in the image) gets the partition's
// erase-counter header page in page 0 and nothing else.
//
// A registration configures the frame with a Variant: where the template pages come from, their
// byte order and spare code, and the rules that only one scheme has (the overflow block 0 of
// 282, the zero block of 253).
#pragma once

#include <cstdint>

#include "bbm/frames/QualcommBase.h"

namespace ubi {

constexpr std::uint32_t kMaxPartitions = 15;
constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;
constexpr std::uint32_t kEcHeaderBytes = 64;
constexpr std::uint32_t kVidHeaderOffset = 2048;
constexpr std::uint32_t kDataOffset = 4096;
constexpr std::uint32_t kZeroRecordBytes = 60;

// Header offsets in the image.
constexpr std::uint32_t kCountOffset = 4;
constexpr std::uint32_t kEntriesOffset = 512;
constexpr std::uint32_t kFlagsOffset = 752;

struct Entry {
    std::uint32_t LStart, LSize, PStart, PSize;
};
struct BlankInfo {
    std::uint32_t dwSt, dwEnd;  // spare run [dwSt, dwEnd); {0, 0}: none
};

// The 64-byte erase-counter header, big-endian: "UBI#", version 1, erase counter 0, VID header at
// 2048, data at 4096, the image sequence bytes as given, CRC of bytes 0-59.
void BuildEcHeader(std::uint8_t* out, const std::uint8_t img_seq[4]);
// Reflected CRC-32 from all ones, no final complement.
std::uint32_t HeaderCrc(const std::uint8_t* data, std::uint32_t bytes);
// The 60-byte record of a zero-block page: "S453", the fixed bytes, the two page numbers.
void BuildZeroRecord(std::uint8_t* out, std::uint32_t page1, std::uint32_t page2);

enum class Template : std::uint8_t {
    ImagePage,          // page i + 1 of the header block, as it stands
    ImageAt2112,        // 2112 x (i + 1) in the image whatever the page size, as it stands
    BuiltWordReversed,  // built, each 32-bit word stored with its bytes reversed, BCH-4 spare
    BuiltBigEndian,     // built, big-endian, BCH-8 spare
};

struct Variant {
    const char* cls;   // debug lines' class name
    const char* file;  // registered file name, named by the throws
    Template templ;
    bool blank_tracking;  // spare templates only where the image is erased; erased data blocks too
    bool overflow;        // a spare run cut at the image's end borrows block 0 (282)
    bool zero_block;      // per-socket zero-block page in block 0 (253)
    struct Lines {
        std::uint16_t count, dwSt, dwEnd, endPart;
    } lines;
    const char* dtor;  // destructor debug line
};

}  // namespace ubi

class BBMgr_UbiLayout : public BBMgr_Qualcomm {
public:
    BBMgr_UbiLayout(const BB_SCHEME_PARAMS& p, const ubi::Variant& v);
    ~BBMgr_UbiLayout() override;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // m_img_blocks
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // ---- members, in this order ----
    std::uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_template[ubi::kMaxPartitions] = {};
    std::uint8_t* m_blank = nullptr;
    std::uint8_t* m_zero_page[MAX_SOCKET_NUM] = {};
    ubi::Entry m_entry[ubi::kMaxPartitions] = {};
    ubi::BlankInfo m_Blank_info[ubi::kMaxPartitions] = {};
    std::uint32_t m_num_partitions = 0;  // as the header gives it
    std::uint32_t m_used = 0;            // entries before the first one with LSize 0
    std::uint32_t m_tot_img_blks = 0;
    std::uint32_t m_tot_real_img_blks = 0;
    std::uint8_t IsUBIFS[ubi::kMaxPartitions] = {};
    std::uint32_t blankdatacheck = 0;
    std::uint32_t currentblocknum = 0;
    std::uint32_t m_header_blocks = 1;
    std::uint32_t m_zero_block = 0;
    std::uint8_t m_overflow = 0;

protected:
    bool IsUbi(std::uint32_t i) const { return IsUBIFS[i] == 1 && m_entry[i].LSize != 0; }

private:
    void ReadHeader();
    void EditProgramList();
    void MakeTemplates();
    void BuildTemplate(std::uint32_t i);
    void SpareCode(std::uint8_t* page) const;
    void MapBlocks();
    void MapSocket(std::uint32_t s);
    void BuildZeroPage(std::uint32_t s);
    bool ImageBlank(const std::uint8_t* page) const;
    void Serve(std::uint8_t* page, const bool* mapped, DATA_MODE_E& mode, std::uint8_t* data[4]);

    const ubi::Variant& m_v;
};
