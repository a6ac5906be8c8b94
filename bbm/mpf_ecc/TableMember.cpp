/*
 * Replaces the image's page 0 in the top two logical blocks with a bad-block table page for each
 * socket. Initialize first turns away geometries the table does not fit; PageDataGet then has the
 * derived class's BuildTable fill m_pBBTPage[s], for which the plain and NFC helpers here supply
 * the steps. AdoptSectoredTable goes the other way, from a page read into the same buffer to the
 * per-block socket bits in m_pBBTInfo. The buffer holds one page per socket, so building or
 * reading the next copy overwrites the last.
 */
#include "bbm/mpf_ecc/TableMember.h"

#include <cstring>

#include "ImagePageInfo.h"
#include "bbm/codes/Bch.h"
#include "bbm/codes/NfcRs9.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

// Both codes hold only for a sector that is blank apart from its signature bytes, so a change to
// what WriteNfcSignature puts there needs new values here.
constexpr std::uint8_t kMainCode[codes::kNfcEccBytes] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5,
                                                         0xD9, 0x62, 0xB7, 0xEB};
constexpr std::uint8_t kMirrorCode[codes::kNfcEccBytes] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30,
                                                           0x9A, 0xEB, 0x9B, 0x35};
constexpr std::size_t kSignatureAt = 512;                 // sector 0's spare bytes 0..3
// The code covers 512 main bytes and the first 7 spare bytes, signature included, and fills
// 519..527, the end of the 528-byte sector.
constexpr std::size_t kCodeAt = codes::kNfcCoveredBytes;  // 519

}  // namespace

BBMgr_MPF_TableMember::BBMgr_MPF_TableMember(const BB_SCHEME_PARAMS& p, const Variant& variant,
                                             const Member& member)
    : BBMgr_MPF_Frame(p, variant, member.frame), m_member(member) {}

void BBMgr_MPF_TableMember::Initialize() {
    BBMgr_MPF_Frame::Initialize();
    // Without a table partition no table page is handed out, so the page geometry does not matter.
    if (HasTablePartition()) RefuseLayout(m_member.layout);
}

void BBMgr_MPF_TableMember::RefuseLayout(const Layout& l) {
    const std::uint32_t spare = m_page_sz_bytes - m_mainarea_sz_bytes;
    // An exact layout needs both sizes to match: for 2048+64, a 2112-byte page with a 2048-byte
    // main area passes, any other split is refused.
    if (l.main_bytes != 0 && (m_mainarea_sz_bytes != l.main_bytes || spare != l.spare_bytes)) {
        Post("Current only support BBT page of %d+%d bytes, page is %d+%d bytes\n",
             static_cast<int>(l.main_bytes), static_cast<int>(l.spare_bytes),
             static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(spare));
        Fail(EXC_GENERAL, __LINE__, m_MsgBuf);
    }
    if (l.main_bytes == 0 && m_page_sz_bytes < l.min_page_bytes) {
        Post("Current only support BBT page of %d bytes or more, page is %d bytes\n",
             static_cast<int>(l.min_page_bytes), static_cast<int>(m_page_sz_bytes));
        Fail(EXC_GENERAL, __LINE__, m_MsgBuf);
    }
    // A device with exactly table_blocks blocks still fits, as its highest block number is one
    // less.
    if (m_dev_blocks > l.table_blocks) {
        Post("Current only support BBT 1 page,Device block is %d, BBT page holds %d blocks\n",
             static_cast<int>(m_dev_blocks), static_cast<int>(l.table_blocks));
        Fail(EXC_GENERAL, __LINE__, m_MsgBuf);
    }
}

void BBMgr_MPF_TableMember::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                        std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    // Kept before DropUnmapped can null data[0], so BuildTable still gets the image's page when
    // socket 0 has no block for this copy.
    const std::uint8_t* image = data[0];
    partition::DropUnmapped(m_pBlockMap, blk, mode, data);
    // With 1024 blocks only 1022 and 1023 go on; adding 2 to blk, rather than subtracting it from
    // the device size, avoids wrapping on tiny devices.
    if (blk + 2u < m_dev_blocks || page != 0) return;
    if (m_member.page_line)
        Post("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(blk), static_cast<int>(page),
             static_cast<int>(m_page_sz_bytes), m_first);
    if (!HasTablePartition()) return;
    // Bad-block lists differ between sockets, so one shared page can no longer serve them all.
    mode = DATA_PER_DUT;
    const std::uint8_t active = ActiveDUTMaskGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        // A socket without a block for this copy has no page (left null above).
        if ((active >> s & 1u) == 0 || data[s] == nullptr) continue;
        BuildTable(s, blk, image);
        data[s] = m_pBBTPage[s];
    }
    if (m_DebugLevel != 0 && data[0] != nullptr)
        Post("Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(blk), static_cast<int>(page),
             data[0][512], data[0][513]);
}

void BBMgr_MPF_TableMember::MarkBadBlocks(std::uint32_t s, std::uint32_t blk,
                                          const codes::mtd::MapLayout& map, bool line) {
    if (m_bad_blk_list[s] == nullptr) return;
    std::uint8_t* page = m_pBBTPage[s];
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        const std::uint32_t b = m_bad_blk_list[s][i].block;
        // Four blocks share a table byte: block 10 is in table byte 2 at position 2, and the map
        // turns that byte number into a page offset.
        const std::size_t at = map.ByteOffset(b / 4u);
        // Initialize refused devices whose blocks the table cannot hold.
        if (b >= m_dev_blocks || at >= m_page_sz_bytes) continue;
        codes::mtd::MarkBad(page, map, b);
        if (!line) continue;
        // Both lines count from the top: socket 0 shows as 4, and Tbl is 1 for the main copy and 2
        // for the mirror.
        if (m_frame.first == FirstSetting::None)
            dbgprintf("skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n", 4u - s, m_dev_blocks - blk,
                      static_cast<int>(b), static_cast<unsigned>(at), static_cast<unsigned>(page[at]), b & 3u);
        else
            Post("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", 4u - s, m_dev_blocks - blk,
                 static_cast<int>(b), static_cast<unsigned>(at), static_cast<unsigned>(page[at]), b & 3u);
    }
}

bool BBMgr_MPF_TableMember::HostSwapsWords() {
    return m_dev_word_size == 2 && m_prog_api_p->SysParamGet(8) == 0;
}

void BBMgr_MPF_TableMember::BuildPlainTable(std::uint32_t s, std::uint32_t blk, const PlainPage& form) {
    std::uint8_t* page = m_pBBTPage[s];
    // Filling with FF also clears marks left by the copy built before in this buffer.
    std::memset(page, 0xFF, m_page_sz_bytes);
    codes::mtd::WriteSignature(page + form.signature, CopyOf(blk));
    MarkBadBlocks(s, blk, codes::mtd::kUnbroken, m_DebugLevel > 1);
    // The swap follows the signature and marks, so they are swapped too, and precedes the codes,
    // which must cover the bytes as swapped and stay unswapped themselves.
    if (form.swap_on_wide_bus ? m_dev_word_size == 2 : HostSwapsWords())
        codes::SwapBytePairs(page, m_page_sz_bytes);
    if (form.ecc == nullptr) return;
    // A 2112-byte page gives 2112 >> 9 = 4 codes, at ecc_at, +3, +6 and +9; the 64 bytes left over
    // get none.
    for (std::uint32_t k = 0; k < (m_page_sz_bytes >> 9); ++k) {
        std::uint8_t* ecc = page + form.ecc_at + 3u * k;
        form.ecc(page + 512u * k, ecc);
        if (m_DebugLevel != 0)
            Post("ecc-tbl0Check %X %X %X %X   %X %X %X", page[0], page[1], page[2], page[3], ecc[0], ecc[1],
                 ecc[2]);
    }
}

const std::uint8_t* BBMgr_MPF_TableMember::SignatureCode(codes::mtd::Copy copy) {
    return copy == codes::mtd::Copy::Main ? kMainCode : kMirrorCode;
}

void BBMgr_MPF_TableMember::WriteNfcSignature(std::uint8_t* page, codes::mtd::Copy copy) {
    codes::mtd::WriteSignature(page + kSignatureAt, copy);
    // Bytes 517 and 518 are the last two the code covers; the main-table check in
    // AdoptSectoredTable also expects FF at 517.
    page[kSignatureAt + 5] = 0xFF;
    page[kSignatureAt + 6] = 0xFF;
    std::memcpy(page + kCodeAt, SignatureCode(copy), codes::kNfcEccBytes);
}

void BBMgr_MPF_TableMember::CheckNfcSignatureCode(const std::uint8_t* page, const std::uint8_t* computed) {
    for (std::uint32_t j = 0; j < codes::kNfcEccBytes; ++j) {
        if (computed[j] == page[kCodeAt + j]) continue;
        // Logs the index of the differing byte, then the stored value, then the computed one.
        Post("BB-TABLE ECC Calculation Error! %X %X %X ", j, page[kCodeAt + j], computed[j]);
        Fail(EXC_CONFIG, __LINE__, "Bbt0 Signature has wrong ECC value.");
    }
}

int BBMgr_MPF_TableMember::AdoptSectoredTable(std::uint32_t s, std::uint32_t blk, int index) {
    const std::uint8_t* page = m_pBBTPage[s];
    // A mirror page is not accepted here either, and m_pBBTInfo stays untouched.
    if (!codes::mtd::IsMainTable(page + kSignatureAt)) return -1;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << s);
    // Socket 2 sets bit 0x04; OR-ing it in keeps what other sockets' tables have already marked
    // for the same block.
    codes::mtd::ForEachBadRead([page](std::size_t at) { return page[at]; }, m_page_sz_bytes,
                               codes::mtd::kSectored, m_dev_blocks, m_mainarea_sz_bytes, blk,
                               [&](std::uint32_t b) { m_pBBTInfo[b] = static_cast<std::uint8_t>(m_pBBTInfo[b] | bit); });
    TableFound(s, blk, index);
    // The walk above leaves blk out, so a table that marks its own block bad shows only in this
    // result, after the find has been recorded.
    return codes::mtd::IsBad(page, codes::mtd::kSectored, blk) ? 1 : 0;
}
