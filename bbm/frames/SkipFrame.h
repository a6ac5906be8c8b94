// Frames of the skip schemes that derive from BadBlockMgr directly (so that no "BBMgr_Skip: dtor"
// line joins their destructor chain) and differ from "Skip Bad Blocks" in one point each.
//
// SkipFrame: logical block n on the n-th good block of each socket from block 0, as "Skip Bad
// Blocks"; min(I, D - B) blocks. SkipWithMark adds the scheme's own bad-block mark descriptor
// (bbm/SpecialBBmark.h). RequiredGoodSkip refuses a bad block inside an area that must be good
// while the bad blocks are reported, and never lists it. The frames write no debug line of their
// own; each scheme's destructor writes its class name, and the frames' throws name the file its
// registration gives to the constructor.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/SpecialBBmark.h"

class SkipFrame : public BadBlockMgr {
public:
    // file: the registration's "..\Name", the file the frame's throws name.
    SkipFrame(const BB_SCHEME_PARAMS& p, const char* file) : BadBlockMgr(p), m_file(file) {}

    // The start-block form from block 0.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    // min(image blocks, device blocks - maximum bad blocks), unsigned.
    std::uint32_t NumBlocksProgGet() override;
    // NumBlocksProgGet through the table.
    std::uint32_t NumBlocksReadGet() override;
    // The skip translation from `start`; a block at or beyond the device on any socket, active
    // or not, throws 40.
    virtual void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                   std::uint32_t start);  // 43

protected:
    const char* const m_file;
};

class SkipWithMark : public SkipFrame {
public:
    using SkipFrame::SkipFrame;
    ~SkipWithMark() override;

    // True: the algorithm compares the device with the descriptor instead of its mark byte.
    bool HasSpecialBBmark() override;
    // The descriptor; null before Initialize or when the host had no memory for it (power-up
    // then refuses the scheme).
    std::uint16_t* GetSpecialBBmark() override;

protected:
    // Builds the descriptor once (later calls keep it) for this object's bus width; a layout
    // outside its entries throws 32.
    BBMarkBuild BuildMark(const BBMarkDescSpec& spec);

    std::uint16_t* m_pSpecialBBmark = nullptr;
};

class RequiredGoodSkip : public SkipWithMark {
public:
    using SkipWithMark::SkipWithMark;

    // Lists the block as the base does, except inside the required area: there each socket of
    // the mask is reported failed (READ, its bit, block * 4096 + 2048, value 0) and the block is
    // not listed. Non-zero when the host answered 0 to a report (power-up stops).
    int ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) override;
    // False: the descriptor only places the marks the algorithm writes; bad blocks are found by
    // the algorithm's own mark.
    bool HasSpecialBBmark() override;

protected:
    // The base Initialize, the 64-word spare check, ReadRequiredArea, then the descriptor.
    void InitializeRequired(const BBMarkDescSpec& spec);
    // Sets m_req_good_start and m_req_good_count.
    virtual void ReadRequiredArea() = 0;

    std::uint32_t m_req_good_start = 0;
    std::uint32_t m_req_good_count = 0;
};
