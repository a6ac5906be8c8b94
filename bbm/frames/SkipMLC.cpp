#include "bbm/frames/SkipMLC.h"

void SkipMLC::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                          std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    mode = DATA_COMMON;
    if (Withholds(blk, page, data[0]))
        for (int s = 0; s < 4; ++s) data[s] = nullptr;
}

bool SkipMLC2Pages::Withholds(std::uint32_t blk, std::uint32_t page, const std::uint8_t*) {
    return blk == 0 && ((page >= 4 && page <= 9) || page == 126 || page == 127);
}
