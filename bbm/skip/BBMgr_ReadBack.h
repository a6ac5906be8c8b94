// "BBM_ReadBack": for read jobs and master loads. Keeps blocks in place (or moves a window of
// the chip to the start of the image), leaves bad blocks unread unless asked, and can name the
// chip's bad-block mark position for the algorithm's mark reading.
//
// Window: chip blocks m_read_start to m_read_start + m_read_count - 1, read to the same image
// blocks, or to image blocks 0 to m_read_count - 1 when moving. Pages outside the window, and
// of blocks listed bad on any socket, get a null target: the image keeps its bytes there.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_ReadBack : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // The window and mark settings (see the .cpp for the adjustments), with the event-log
    // explanation of what will be read. 553 for a mark style without a valid location.
    void Initialize() override;
    // Block n, plus the window start when moving, on every socket; 0 where that chip block is
    // listed bad (unless bad blocks are read).
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    // The window's count when moving, else min(device blocks, image blocks).
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    // PageDataGetRead's target for all sockets (DATA_COMMON).
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // The image page (40 outside the host's window), or null outside the chip window and for a
    // chip block listed bad on any socket (unless bad blocks are read).
    void PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                         ImagePageInfo& ipi) override;
    // False: any bad blocks are accepted.
    bool BadBlocksReadNotify() override;
    // True when "BBM RB: BB Mark Style" is non-zero; the descriptor is then null only when the
    // host had no memory for it, which power-up refuses.
    bool HasSpecialBBmark() override;
    std::uint16_t* GetSpecialBBmark() override;
    ~BBMgr_ReadBack() override;

    std::uint8_t m_read_bad_blocks = 0;
    std::uint8_t m_move_read_blocks = 0;
    std::uint32_t m_read_start = 0;
    std::uint32_t m_read_count = 0;
    std::uint8_t m_default_mark = 1;
    std::uint16_t* m_pSpecialBBmark = nullptr;

private:
    std::uint32_t ChipBlock(std::uint32_t blk) const {
        return m_move_read_blocks != 0 ? blk + m_read_start : blk;
    }
    bool Listed(std::uint32_t s, std::uint32_t chipBlk) const;
    void ReadMarkStyle();
};
