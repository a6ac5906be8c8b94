// "Skip in Partitions with Table": blocks handled in pairs. Logical pairs go to each socket's good
// physical pairs (a bad block makes its whole pair unusable), in partition 0 (blocks 0 .. T - 1,
// not programmed) and partition 1 (from T, "SPWT:" settings), then a free area of pairs at the
// device end. Pages of the table blocks T .. T + 7 carry the socket's fields (16-bit values as
// four bytes v & FF, v >> 8, 0, 0) with a 13-byte BCH code per 512-byte sector in the spare area.
//
// Even page p of table block a (h = p / 2): 12 + 4k (k < 24) the block of logical 64 + 2k;
// 1208 + 4i (i < 8) the block of logical DS + 16 h + 16 (P ((a - T) / 2) / 2) + 2i; 1804 that of
// a rounded down to even; 3284 the good-block count, 3288 the bad-block count; in blocks T + 6 and
// T + 7 the page with h = 235 - 3 (P / 2) also 2256 the free-pair count and from 2260 the blocks
// of the free pairs. Odd pages: 16 + 4i the eight values of 1208.. of their even page.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketBuffers.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
public:
    explicit BBMgr_Skip_Partition_Table(const BB_SCHEME_PARAMS& p);
    ~BBMgr_Skip_Partition_Table() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    // The socket's map entry; 40 for a block past the map or an active socket's entry past the
    // device.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // min(image blocks, device blocks - FB)
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    void MapBlocks();
    // 13 code bytes into spare[3..15] from the sector's 512 bytes and spare[0..2]; `bytes` must be
    // 515, else nothing is written.
    void Ecc_13B_BCH(const std::uint8_t* sector, std::uint8_t* spare, std::uint32_t bytes);
    // v & FF, v >> 8, 0, 0.
    static void UpdateInfo(std::uint8_t* field, std::uint32_t value);

    // The page with the free-pair list; negative when no page of the block has it.
    std::int64_t FreeListPair() const;

    // ---- members, in this order ----
    SocketBlockMap m_map;
    std::uint8_t m_bus_width;
    SocketPageBuffers m_page;
    std::uint32_t m_part_start[2];
    std::uint32_t m_part_len[2];
    std::uint32_t m_free_blocks;  // FB
    std::uint32_t m_data_start;   // DS
    std::uint32_t m_good[MAX_SOCKET_NUM];
    std::uint32_t m_bad[MAX_SOCKET_NUM];
    std::uint32_t m_free_pairs[MAX_SOCKET_NUM];

private:
    void MapSocket(std::uint32_t s);
    void BuildPage(std::uint32_t s, std::uint32_t blk, std::uint32_t page, bool freeList);
    void CheckLayout();
};
