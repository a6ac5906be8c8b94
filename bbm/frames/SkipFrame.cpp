/*
 * Translates logical blocks by skipping bad ones and refuses results outside the device, holds a
 * bad-block-mark descriptor, and turns bad blocks in a required-good area into socket failures.
 * The descriptor stays in m_pSpecialBBmark from BuildMark until the SkipWithMark destructor frees
 * it. InitializeRequired reads the area that ReportBadBlock later compares against.
 */
#include "bbm/frames/SkipFrame.h"

#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

void SkipFrame::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    BlockNumTranslate(blk, phys, 0);
}

// With 1024 device blocks, a maximum of 20 bad and a 1010-block image, this gives 1004.
std::uint32_t SkipFrame::NumBlocksProgGet() { return SkipBlockCount(*this); }

std::uint32_t SkipFrame::NumBlocksReadGet() { return NumBlocksProgGet(); }

void SkipFrame::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                  std::uint32_t start) {
    SkipTranslate(blk, phys, start);
    // Unused sockets count too, so their phys entries must also be below m_dev_blocks. phys is
    // already written when this throws.
    if (AnyPastDevice(*this, phys))
        Throw(EXC_ADDR_RANGE, static_cast<std::uint16_t>(__LINE__), m_file, nullptr);
}

// ---------------------------------------------------------------------------------------------

SkipWithMark::~SkipWithMark() { FreeSpecialBBmark(m_prog_api_p, m_pSpecialBBmark); }

bool SkipWithMark::HasSpecialBBmark() { return true; }

std::uint16_t* SkipWithMark::GetSpecialBBmark() { return m_pSpecialBBmark; }

BBMarkBuild SkipWithMark::BuildMark(const BBMarkDescSpec& spec) {
    // Only BadSpec throws here; a refused bus width goes back to the caller, which picks its own
    // error.
    const BBMarkBuild built =
        BuildSpecialBBmark(m_prog_api_p, m_pSpecialBBmark, spec, m_dev_word_size);
    // The layouts are fixed or checked by their scheme: one outside its entries is a slip here.
    if (built == BBMarkBuild::BadSpec)
        Throw(EXC_ASSERT, static_cast<std::uint16_t>(__LINE__), m_file,
              "assert failed: mark descriptor layout inside its entries");
    return built;
}

// ---------------------------------------------------------------------------------------------

bool RequiredGoodSkip::HasSpecialBBmark() { return false; }

void RequiredGoodSkip::InitializeRequired(const BBMarkDescSpec& spec) {
    BadBlockMgr::Initialize();
    if (m_spare_sz_words != 64)
        Throw(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), m_file,
              "Only Large page devices supportted by this BBM now");
    ReadRequiredArea();
    if (BuildMark(spec) == BBMarkBuild::WidthRefused)
        Throw(EXC_GENERAL, static_cast<std::uint16_t>(__LINE__), m_file,
              "device data width specified niether 16 nor 8!?");
}

int RequiredGoodSkip::ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) {
    // Unsigned: an area reaching past the top of the block numbers still ends at its count.
    const bool required = blk >= m_req_good_start && blk - m_req_good_start < m_req_good_count;
    // With start 10 and count 4, block 13 is required (3 < 4) and 14 is not; a count of 0 requires
    // none. Until m_initialized is set, even required blocks take the base path.
    if (!required || m_initialized == 0) return BadBlockMgr::ReportBadBlock(socket_mask, blk);
    int stop = 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((socket_mask & (1u << s)) == 0) continue;
        dbgprintf("Block %u is bad inside the required good blocks %u to %u on DUT%u\n",
                  static_cast<unsigned>(blk), static_cast<unsigned>(m_req_good_start),
                  static_cast<unsigned>(m_req_good_start + m_req_good_count - 1u),
                  static_cast<unsigned>(s + 1u));
        // One report per socket: mask 5 sends masks 1 and 4. A false answer sets the result to 1
        // but does not end the loop, so the remaining sockets are still reported.
        if (!m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s),
                                         blk * 4096u + 2048u, 0))
            stop = 1;
    }
    return stop;
}
