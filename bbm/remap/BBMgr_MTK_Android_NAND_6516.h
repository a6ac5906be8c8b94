// "MTK Android Nand Writer 6516": "Skip Bad Blocks" plus one block on the device's last block,
// the logical block after the image: marked bad, with the re-mark text on pages 0, 1, P - 4 and
// P - 2 and the socket's bad blocks (32-bit big-endian, then zeros) on its last page, so that the
// target can re-mark them (bbm/LAYOUT.md).
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
public:
    explicit BBMgr_MTK6516(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    ~BBMgr_MTK6516() override;

    static const char MARK[41];

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // the skip count + 1
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool NeedBBMStyleErase() override;
    // m_lastBlk on the device's last block; every other block skipped from start.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t start) override;
    // Exchanges the bytes of each pair at 0, 2, .. below n.
    virtual void SwapBuff(std::uint8_t* buf, std::uint32_t n);

    std::uint32_t m_lastBlk = 0;
    std::uint8_t m_bSetBBTable = 0;
    std::uint32_t m_markPos = 0;
    std::uint8_t* m_pBBList[MAX_SOCKET_NUM] = {};

private:
    std::uint8_t* m_mark_page = nullptr;   // the re-mark page, one for all sockets
    std::uint8_t* m_blank_page = nullptr;  // the block's other pages
};
