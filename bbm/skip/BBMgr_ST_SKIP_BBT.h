// "ST Skip Bad Blocks": the skip translation from block 0, plus a Linux-MTD-style bad-block table
// at the top of each socket for an ST U-Boot target.
//
// Two logical blocks right after the image's last possible block carry the table: the mirror
// (device blocks - maximum bad) goes to the socket's second-highest good block, the main copy
// (one above) to its highest good block. Page 0 of each is the socket's two-bit map, the last page
// a fixed signature page ("Bbt0" main, "1tbB" mirror); both in the 32-bytes-per-1-KB BCH layout.
// The main table block is programmed ahead of the image.
//
// Read-back: the last four blocks from the top down, map page then last page. A socket takes the
// first block whose last page starts "Bbt0" 01 FF (the mirror is not accepted). When every active
// socket carries a table its bad blocks come from the tables; a gang of fresh and re-programmed
// devices fails the re-programmed ones.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_ST_SKIP_BBT : public BBMgr_Skip {
public:
    explicit BBMgr_ST_SKIP_BBT(const BB_SCHEME_PARAMS& p, std::uint32_t bb_mark_offset = 0);
    ~BBMgr_ST_SKIP_BBT() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    // min(image blocks, device blocks - maximum bad + 2): the image and the two table blocks.
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    // Table blocks: page 0 the socket's map, the last page the signature page (DATA_PER_DUT),
    // other pages not programmed. Everything else the image.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    std::uint32_t GetNumBlocksPreProg() override;  // 1: the main table block
    std::uint32_t GetPreProgBlock(std::uint32_t index, std::uint32_t* chipblocks) override;

    BBMARK_STYLE_E BB_QueryStyle() override;  // BBMARK_TABLE
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override;  // 8: the last four blocks
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

    using BBMgr_Skip::BlockNumTranslate;
    // The two table blocks go to each socket's table locations; every other block the skip
    // translation from block 0 (start unused), which throws 40 past the device.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t start) override;

    // Builds each socket's map page and finds its two table blocks.
    void MapBlocks();
    // The 32-bytes-per-1-KB layout over (main words / 1024) chunks.
    void MakeSpare(std::uint8_t* page);
    // Exchanges the two bytes of every 16-bit word.
    static void SwapEndianBuff(std::uint8_t* buffer, std::uint32_t bytes);
    static std::uint32_t SwapEndian(std::uint32_t value);
    // Read-back entries into bytes: width 0 = the bus width, count 0 = one page of words;
    // 8 takes the low byte of each entry, 16 the words as the bus carried them. Returns the
    // bytes written.
    std::uint32_t Flexmemcpy(std::uint8_t* bytes, const std::uint16_t* entries, std::uint32_t count,
                             std::uint32_t width);

    std::uint32_t MirrorLogicalBlock() const { return m_mirror_blk; }
    std::uint32_t MainLogicalBlock() const { return m_main_blk; }

    // ---- members, in this order ----
    std::uint8_t* m_read_buf[MAX_SOCKET_NUM];   // page bytes each (host heap)
    std::uint8_t* m_bb_table;                   // m_dev_blocks bytes, bit s = bad on s (host heap)
    std::uint8_t m_FoundTableInDevice[MAX_SOCKET_NUM];
    std::uint8_t* m_bBBT_mirror_sig;            // page bytes
    std::uint8_t* m_bBBT_main_sig;
    std::uint8_t* m_table_page[MAX_SOCKET_NUM];  // each socket's map page
    std::uint32_t m_location_mirror[MAX_SOCKET_NUM];
    std::uint32_t m_location_main[MAX_SOCKET_NUM];
    std::uint32_t m_mirror_blk;
    std::uint32_t m_main_blk;
    char m_msg[128];

private:
    void BuildSignaturePage(std::uint8_t* page, bool main);
};
