// "ADI With HiFFS System": a boot area of 8 blocks (logical 0-6 on the first good blocks, blocks
// from "BootCode SizeBlock" to 7 left out), a user area whose bad blocks are replaced from the
// device's last block downwards, and nmap ("HiFFS Version", 0 = 2) map-table copies on the first
// good blocks of the reserved area, each page a HiFFS map page of the socket's RBA table.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_ADI_HiFFS : public BadBlockMgr {
public:
    static constexpr std::uint32_t kBootBlocks = 8;

    explicit BBMgr_ADI_HiFFS(const BB_SCHEME_PARAMS& p);
    ~BBMgr_ADI_HiFFS() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // image blocks - maximum bad blocks
    std::uint32_t NumBlocksReadGet() override;
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t blk, std::uint32_t page) override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    // RBA tables, map-table lists and replacements of every socket; true = a report was refused.
    virtual bool BMPBufferGenerate();

    void BootLoaderBlockMapGenerate();
    void SetSpareAreaValues(const std::uint8_t* main, std::uint8_t* spare);

    // ---- members, in this order ----
    std::uint32_t m_rba_start = 0;
    std::uint32_t m_reserve_size = 0;      // maximum bad blocks + nmap
    std::uint32_t m_user_blocks = 0;       // U: logical blocks from the image
    std::uint32_t m_page_bytes = 0;
    std::uint32_t m_rba_table_len = 0;     // n
    std::uint32_t* m_rba_table[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_blank_page = nullptr;
    std::uint8_t* m_page_buf[MAX_SOCKET_NUM] = {};
    std::uint32_t* m_boot_map[MAX_SOCKET_NUM] = {};
    std::uint32_t* m_map_blocks[MAX_SOCKET_NUM] = {};
    std::uint32_t m_boot_size = kBootBlocks;
    std::uint32_t m_boot_code_blocks = 0;  // "BootCode SizeBlock"
    std::uint32_t m_map_copies = 0;        // nmap

private:
    void FreeBuffers();
};
