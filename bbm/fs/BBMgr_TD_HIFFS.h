// TD HiFFS (ID 214, shown as "MTK_MTD_MP" like scheme 213): user blocks on themselves, a bad one on
// a reserved block counted from the device's last block down; two HiFFS map sectors in page 0 of
// the first two good blocks from R = D - B - 2 (logical blocks b - 1 and b - 2, b = N - B), the
// second sector with sequence 0 and the checksum lowered by 1.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_TD_HIFFS : public BadBlockMgr {
public:
    // Entries of one map sector the reserved area's B + 2 blocks must fit in.
    static constexpr std::uint32_t kMaxBad = 118;

    explicit BBMgr_TD_HIFFS(const BB_SCHEME_PARAMS& p);
    ~BBMgr_TD_HIFFS() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // min(device blocks, image blocks)
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // ---- members, in this order ----
    std::uint32_t m_map_blk_1 = 0;  // b - 1
    std::uint32_t m_map_blk_2 = 0;  // b - 2
    std::uint32_t m_rba_start = 0;  // R
    std::uint32_t m_Map_PhyBlk_1[MAX_SOCKET_NUM] = {};
    std::uint32_t m_Map_PhyBlk_2[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_sector_1[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_sector_2[MAX_SOCKET_NUM] = {};

private:
    void BuildSectors(std::uint32_t s);
};
