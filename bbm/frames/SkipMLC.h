// Frame of the MLC skip schemes: placed as "Skip Bad Blocks", but some pages are withheld from
// programming. A withheld page is handed out as four null pointers (DATA_COMMON), so the
// algorithm neither programs nor verifies it on any socket and it stays erased. Reading is
// never withheld.
#pragma once

#include "bbm/frames/SkipFrame.h"

class SkipMLC : public SkipFrame {
public:
    using SkipFrame::SkipFrame;

    // The base PageDataGet (range checks, the image page for all sockets), DATA_COMMON, then
    // null pointers for a withheld page.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;

protected:
    // True when the page stays erased; data is the image page (main and spare).
    virtual bool Withholds(std::uint32_t blk, std::uint32_t page, const std::uint8_t* data) = 0;
};

// Logical block 0, pages 4 to 9, 126 and 127: the three registrations of this page list.
class SkipMLC2Pages : public SkipMLC {
public:
    using SkipMLC::SkipMLC;

protected:
    bool Withholds(std::uint32_t blk, std::uint32_t page, const std::uint8_t* data) override;
};
