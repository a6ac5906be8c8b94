// "Skip BBT MPF BCH18 STM": the SG table V2 frame (16 "QMP Partition" partitions skip-mapped per
// socket, read-back, no mixing of fresh and re-programmed devices) writing a Linux-MTD-style
// table as two whole blocks at the top of each socket, for an STM boot loader.
//
// Work area: per socket s, two blocks from byte 2 s x block bytes: the main table block, then
// the mirror. Page 0 of each: the two-bit map; the last page: the "STM NAND Tools" signature
// page ("Bbt0" main, "1tbB" mirror); every other page 0xFF. Pages 0 and last carry the BCH
// layout of 32 bytes per 1 KB. Both blocks are programmed whole, instead of image data.
//
// Acceptance per socket (reported, power-up goes on): partition 1 with bad blocks must still
// hold six good blocks in a row for the boot loader; at most two of the last four blocks bad.
//
// Read-back: the last four blocks from the top down, signature page first; either signature
// counts, after which the map of the block's page 0 gives the socket's bad blocks.
#pragma once

#include "bbm/frames/BBMgr_SG_Table.h"

class BBMgr_Skip_BBT_MPF_BCH18_STM : public BBMgr_SG_Table {
public:
    static constexpr std::uint32_t kMinWorkArea319 = 0x110000;
    static constexpr std::uint32_t kBootGoodRun = 6;

    explicit BBMgr_Skip_BBT_MPF_BCH18_STM(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // 0x110000 bytes, or the eight table blocks when the device's blocks are larger.
    std::uint32_t WorkAreaNeeded() const override;
    // Four blocks per map byte the table page keeps: the main bytes, and with the BCH layout
    // only the two 1 KB chunks it protects.
    std::uint32_t MapBlocksHeld() const override;

    // Every page of logical blocks dev-1 / dev-2 comes from the socket's main / mirror block.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override;  // 8

    // Socket s's main (copy 0) or mirror (copy 1) table block in the work area.
    std::uint8_t* TableBlock(std::uint32_t s, std::uint32_t copy) const {
        return m_work_area + (2u * s + copy) * m_block_bytes;
    }
    // Whether partition 1 leaves the boot loader six good blocks in a row on socket s.
    bool BootPartitionOk(std::uint32_t s) const;

    std::uint8_t m_main_sig_seen[MAX_SOCKET_NUM] = {};
    std::uint8_t m_mirror_sig_seen[MAX_SOCKET_NUM] = {};
    char m_msg2[100] = {};

private:
    void BuildTableBlocks(std::uint32_t s);
    // Whether map and signature pages carry the BCH layout (pages of two 1 KB slots or more).
    bool BchLaidOut() const;
};
