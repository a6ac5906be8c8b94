// "Lexmark RBA style": block 0 carries the device header (page 0) and the remap table (page 30
// of 512-byte pages, 63 of 2048-byte pages), each sector with its 24-bit Hamming word and the
// low byte of its CRC-16 in the spare area. The bad blocks come from the remap table already on
// the device (table detection); listed block i is replaced by X - 1 - i, X the "Lex: Next Block
// of Reserved Area", a bad replacement followed through its own entry (bbm/LAYOUT.md).
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgrLexmarkRBA : public BadBlockMgr {
public:
    explicit BBMgrLexmarkRBA(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    ~BBMgrLexmarkRBA() override;

    static constexpr std::uint32_t kEntriesAt = 176;  // entry 0 in the table page
    static constexpr std::uint32_t kSectorBytes = 512;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(std::uint8_t* table) override;
    int ErrorBitsAllowedPerSector(int blk) override;
    int TotallyErrorBitsAllowedInBlock(int blk) override;
    // Each socket follows listed blocks through their replacements; 40 past the device.
    virtual void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t start);

    // The remap table's page in block 0, and where its entries start in that page.
    std::uint32_t TablePage() const { return m_mainarea_sz_bytes == 512 ? 30u : 63u; }
    std::uint32_t EntriesOnPage() const { return m_mainarea_sz_bytes == 512 ? 0u : 1024u; }
    // Entries the writer can place: in the table page from byte 176 and in the sector.
    std::uint32_t EntryRoom() const;
    void Put32(std::uint8_t* p, std::uint32_t v) const;
    std::uint32_t Get32(const std::uint8_t* p) const;

    std::uint32_t m_reserved = 0;   // N
    std::uint32_t m_next_blk = 0;   // X
    std::uint32_t m_swap_mode = 2;
    std::uint8_t* m_table_page[MAX_SOCKET_NUM] = {};
    std::uint32_t* m_repl[MAX_SOCKET_NUM] = {};
    std::uint32_t m_manufacturer = 255;
    std::uint32_t m_device = 255;
    std::uint32_t m_header = 0;     // H
    int m_table_read[MAX_SOCKET_NUM] = {-1, -1, -1, -1};
    std::uint8_t* m_BadBlockInfo_p = nullptr;
    std::uint8_t* m_work[MAX_SOCKET_NUM] = {};
    std::uint32_t m_max_error_bits = 0xFFFFFFFFu;
    std::uint32_t m_no_error_start = 0;
    std::uint32_t m_no_error_count = 0;
    bool m_cycle[MAX_SOCKET_NUM] = {};  // the socket's replacements run in a circle
};

// The 24-bit Hamming word and the CRC byte of 512 bytes.
void GenerateECCandCRC_512(const std::uint8_t* data, std::uint32_t* word, std::uint8_t* crc);
