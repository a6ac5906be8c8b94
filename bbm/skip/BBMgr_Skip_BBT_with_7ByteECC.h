// "Skip BBT With 7ByteECC": "Skip Bad Blocks" for a target that boots from logical blocks 0 and 1
// (two boot copies) and keeps its bad-block list in logical blocks 2 and 3 (two copies).
//
// Boot pages (every page of logical blocks 0 and 1): bytes 514-516 the page address of the second
// boot copy (its block x 64, 24 bits little-endian; pages 0-7 only), 517 and 518 the low bytes of
// the blocks of logical 2 and 3, 520-526 the 7-byte code of bytes 0-519.
// List pages (page 0 of logical blocks 2 and 3): the socket's bad blocks but block 0, ascending,
// 16-bit little-endian, 256 from byte 0 and 256 more from byte 528; 514-515 the other list
// block; 520-526 the code of 0-519, 1041-1047 that of 528-1039 once the second area is reached.
// A socket whose fields equal the image's gets the image page unchanged.
//
// Read-back (BBMARK_TABLE): page 0 of block 0 (byte 512 = C9 names the list block at 517), then
// each socket's list page; a list page is marked BB FF at 512-513. A gang whose active sockets
// all carry a list takes its bad blocks from the lists; a fresh device among programmed ones
// is refused.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_SkipWithBBT7ByteECC : public BBMgr_Skip {
public:
    explicit BBMgr_SkipWithBBT7ByteECC(const BB_SCHEME_PARAMS& p);
    ~BBMgr_SkipWithBBT7ByteECC() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // Longest message the code covers; the two protected areas of a page.
    static constexpr std::uint32_t kAreaBytes = 520;
    static constexpr std::uint32_t kCodeBytes = 7;
    // Entries the two areas of a list page hold.
    static constexpr std::uint32_t kMaxEntries = 512;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    // The skip translation from block 0; 40 when an active socket's block lies past the device.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // the whole device
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    BBMARK_STYLE_E BB_QueryStyle() override;  // BBMARK_TABLE
    // Clears what the last detection found, so one gang's lists never reach the next.
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override;  // 5
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

    // 7-byte code of `len` bytes (len <= 520) into out; -1 and nothing written above 520.
    int ecc_caculator(const std::uint8_t* data, std::uint32_t len, std::uint8_t* out);
    // Shift of a little-endian byte string towards its high end by `bits` (< 8).
    static void lshift_assign(std::uint8_t* bytes, std::uint32_t n, unsigned bits);
    static void reverse(std::uint8_t* bytes, std::uint32_t n);

    void CreateBootPage(std::uint32_t page, std::uint8_t* data[4]);
    void CreateBBTablePage(std::uint32_t blk, std::uint8_t* data[4]);
    void BBT_PageAnalyzeResult();

    // ---- members, in this order ----
    std::uint8_t m_found[MAX_SOCKET_NUM];
    std::uint8_t m_found_mask;
    std::uint8_t* m_page_buf[MAX_SOCKET_NUM];   // one page each, host heap
    std::uint8_t* m_bb_table;                   // m_dev_blocks bytes, bit s: listed on socket s
    std::uint16_t m_list_blk[MAX_SOCKET_NUM];   // list block read back per socket
    std::uint16_t* m_read_buf[MAX_SOCKET_NUM];  // one page of read words each, host heap
};
