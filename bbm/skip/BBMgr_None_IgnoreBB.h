// "None_IgnoreBB": logical block n is physical block n on every socket; a block bad on a socket
// is left out on that socket only (its page pointers are null). Block 0 is always programmed.
// Any number and position of bad blocks is accepted.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketBuffers.h"

class BBMgr_None_IgnoreBB : public BadBlockMgr {
public:
    // Reads "Bad Block Marker Offset" as "None" does.
    explicit BBMgr_None_IgnoreBB(const BB_SCHEME_PARAMS& p, std::uint32_t bb_mark_offset = 0);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // The base Initialize, then the maps (545 when the host refuses one).
    void Initialize() override;
    // Socket s's map entry: n, or 0 where the block is bad on that socket. A block at or beyond
    // the device (read jobs with a larger image) answers itself, as "None" does.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // min(device blocks, image blocks)
    std::uint32_t NumBlocksReadGet() override;  // image blocks
    // The image page; a socket on which the block (not 0) is bad gets null (DATA_PER_DUT).
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // Null for a block beyond the device and for a block (not 0) bad on the socket being read,
    // so that the window keeps its bytes instead of receiving block 0's; else the image page.
    void PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                         ImagePageInfo& ipi) override;
    // Rebuilds the maps from this power-up's lists; false.
    bool BadBlocksReadNotify() override;
    ~BBMgr_None_IgnoreBB() override;

    SocketBlockMap m_pBlockMap;

private:
    bool Dropped(std::uint32_t s, std::uint32_t blk) const {
        return blk != 0 && blk < m_dev_blocks && m_pBlockMap[s][blk] == 0;
    }
};
