// "File System style": the last maximum-bad blocks of the device are the reserved area; every
// listed bad block gets the next good reserved block, and page 0 of block 0 carries, from its
// byte 8 on, the (bad block, replacement) pairs of the socket, 16-bit each (bbm/LAYOUT.md). The
// image's own bytes 0-7 of that page stay.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgrFS : public BadBlockMgr {
public:
    explicit BBMgrFS(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    ~BBMgrFS() override;

    // Offset of pair 0 in the map page.
    static constexpr std::uint32_t kPairsAt = 8;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    // Block 0 page 0 per socket: the image's bytes 0-7, then the socket's map page. Reading it
    // back compares with the image (the base PageDataGetRead).
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // Replacements and map pages of every socket; true = the host said stop.
    bool BMPBufferGenerate();

    std::uint32_t m_usRBAStartNo = 0;
    std::uint32_t m_usRBABlkAmount = 0;
    std::uint32_t m_page_bytes = 0;  // main and spare
    std::uint8_t* m_map_page[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_page0[MAX_SOCKET_NUM] = {};
};
