// "Samsung Windows CE style": the bad-block information table BBFI (one 16-bit entry per device
// block: FFFF good, else its replacement, counted down from below the table block) in pages 1 on
// of the socket's last good block, whose page 0 is the image's first page; every other page of
// the image moves up one page (logical page p of a block holds image page p + 1, the last page
// the next block's page 0). Layout in bbm/LAYOUT.md.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_SamMS : public BadBlockMgr {
public:
    explicit BBMgr_SamMS(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    ~BBMgr_SamMS() override;

    static constexpr std::uint32_t kCodeAt = 8;  // spare byte of the page code

    void Initialize() override;
    // Logical dev - max - 1 goes to the socket's table block, every other block to its entry.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // Entry of block n in a table (16-bit little-endian).
    std::uint8_t* GetPointerToBlockInBBFI(std::uint8_t* table, std::uint32_t n) const;
    // The logical block that carries the table.
    std::uint32_t TableBlock() const { return m_dev_blocks - m_blk_bad_max - 1u; }

    struct Record {
        std::uint32_t bbfi_blk;
        std::uint32_t bad_count;
        std::uint16_t candidate;
        std::uint8_t* table;  // m_table_bytes, host buffer
    };
    Record m_rec[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_image_page0 = nullptr;
    std::uint8_t* m_read_ahead = nullptr;
    std::uint8_t* m_spare_copy = nullptr;
    std::uint32_t m_table_bytes = 0;
    std::uint32_t m_spare_bytes = 0;

private:
    bool ReportTooMany(std::uint32_t s);
    // Entries per page and spare units per page, in 16-bit units of the page bytes.
    std::uint32_t MainUnits() const { return m_mainarea_sz_bytes / 2u; }
    std::uint32_t SpareUnits() const { return m_spare_sz_bytes / 2u; }
};
