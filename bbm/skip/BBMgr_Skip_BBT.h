// "Skip BBT": "Skip Bad Blocks" whose logical block 0 (each socket's first good block) carries,
// instead of the image's block 0, that socket's block map; blocks from "Special partition end
// block" on are left out of the host's program list.
//
// Map pages (M main bytes a page, E = M / 2 entries a page, NB = D - B entries, L = the socket's
// listed bad blocks): entry i is the physical block of logical block i, its low 16 bits
// high byte first. The pages list entries 0 to NB - L - 1, E a page from page 0; the rest of
// that page, its spare area and every later page are 0xFF. So with R = NB mod E and
// LP = NB / E, page LP holds R - L entries, and with L >= R the page before ends in 0xFF.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/SocketBuffers.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // The base Initialize, the program-list edits (end block to D - 1 disabled, block 0
    // enabled), then the maps and page buffers (545 when the host refuses one).
    void Initialize() override;
    // The image page; for logical block 0 each socket's own map page (DATA_PER_DUT).
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // The base judgement, then the maps whatever it answered; returns its answer.
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_BBT() override;

    // Every socket's map from the skip translation of logical blocks 0 to NB - 1; returns 1.
    int mapblock();

    std::uint16_t m_end_block = 0;  // "Special partition end block", low 16 bits
    SocketPageBuffers m_map;        // 2 * NB + 2 bytes a socket
    SocketPageBuffers m_page;       // page bytes + 100 a socket
    std::uint32_t m_map_entries = 0;  // NB

private:
    void BuildMapPage(std::uint32_t s, std::uint32_t page);
};
