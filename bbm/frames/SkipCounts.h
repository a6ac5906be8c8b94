// Pieces of "Skip Bad Blocks" that skip classes with a translation of their own share.
#pragma once

#include "bbm/BadBlockMgr.h"

// min(image blocks, device blocks - maximum bad blocks), unsigned: the subtraction wraps when
// the maximum exceeds the device, and the image size then decides.
inline std::uint32_t SkipBlockCount(const BadBlockMgr& m) {
    const std::uint32_t usable = m.m_dev_blocks - m.m_blk_bad_max;
    return m.m_img_blocks < usable ? m.m_img_blocks : usable;
}

// True when the block of any socket, active or not, lies at or beyond the device.
inline bool AnyPastDevice(const BadBlockMgr& m, const std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
        if (phys[s] >= m.m_dev_blocks) return true;
    return false;
}

// Logical block 0 pinned to block 0 of every socket, unchecked: true (phys set) for block 0.
inline bool PinnedBlock0(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk != 0) return false;
    for (std::uint32_t s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) phys[s] = 0;
    return true;
}
