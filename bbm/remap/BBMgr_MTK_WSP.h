// "WSP NAND Training": image block b on block b of every socket or, where it is bad, on the next
// free block of a replacement area of "Bad Block Table Size" blocks below the last two; those two
// logical blocks are the table blocks, placed on each socket's last two good blocks, whose image
// pages carry the next free replacement block (page 0 bytes 12-13), the bit mask of replaced
// blocks (page 3) and the bad-block table in half-page slices (pages 4 on), with the half-sector
// parity code of the first 2048 main bytes on pages above 512 words (bbm/LAYOUT.md).
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_MTK_WSP : public BadBlockMgr {
public:
    explicit BBMgr_MTK_WSP(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    ~BBMgr_MTK_WSP() override;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // the device's blocks
    std::uint32_t NumBlocksReadGet() override;
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t blk, std::uint32_t page) override;
    std::uint32_t NumWordsReadPerPageGet(std::uint32_t blk, std::uint32_t page) override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // The base judgement; when it lets power-up go on, CalculateReplacementBlks.
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    // Table blocks, replacements, bit mask and table per socket; true = the host said stop.
    virtual bool CalculateReplacementBlks();

    std::uint32_t m_usRBAStartNo = 0;
    std::uint32_t m_usRBABlkAmount = 0;
    std::uint32_t m_usUBAStartNo = 0;
    std::uint32_t m_usBitMaskSize = 0;
    std::uint32_t m_usBBTSize = 0;
    std::uint32_t m_page_buf_bytes = 0;
    std::uint32_t m_next_replacement[MAX_SOCKET_NUM] = {};
    std::uint32_t m_usUBABlkAmount = 0;
    std::uint8_t* m_bbt_buf[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_bitmask_buf[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_work_buf[MAX_SOCKET_NUM] = {};
    std::uint32_t m_table_blk[MAX_SOCKET_NUM][2] = {};

private:
    std::uint32_t HalfPage() const { return m_mainarea_sz_bytes / 2; }
};
