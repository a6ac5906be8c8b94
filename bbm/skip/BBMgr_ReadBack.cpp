#include "bbm/skip/BBMgr_ReadBack.h"

#include <cstdio>
#include <string>

#include "bbm/SpecialBBmark.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(140, "BBM_ReadBack", "..\\BBMgr_ReadBack", &BBMgr_ReadBack::Construct)

namespace {

// Spare words of the descriptor beyond the spare area.
constexpr std::uint32_t kDescriptorSlack = 10;

std::string Banner(const char* before, const char* after) {
    return std::string(before) + std::string(58, '!') + after;
}

}  // namespace

BadBlockMgr* BBMgr_ReadBack::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_ReadBack>(params);
}

BBMgr_ReadBack::~BBMgr_ReadBack() {
    dbgprintf("BBMgr_ReadBack: dtor\n");
    FreeSpecialBBmark(m_prog_api_p, m_pSpecialBBmark);
}

// Window adjustments:
// - "Read Chip Blocks From" is taken when below D (moving) or below the count (not moving).
// - "Total Read Blocks", moving: taken when non-zero, at most I and within the chip from the
//   start, else D - start; then at most I. Not moving: taken when non-zero and within the count
//   from the start, else the count less the start.
// - Without "Total Read Blocks" the count is the same fallback, so that the window never
//   reaches past the chip (moving) or the image blocks read (not moving).
void BBMgr_ReadBack::Initialize() {
    FlashProgAPI* api = m_prog_api_p;
    api->EvtLogPost("BBMgr_ReadBack::Initialize()\n");
    api->EvtLogPost(Banner("\n", "\n").c_str());
    api->EvtLogPost("This BBM can only be used for 'Load Master' or 'Read Job'\n");
    api->EvtLogPost("If you machine get dead while read or verify, Please ask Kestrova Algo "
                    "Engineer\n");
    api->EvtLogPost("wether the algo had handled the NULL return of data_p of PageDataGet() and "
                    "PageDataGetRead() properly\n");
    api->EvtLogPost("\nAnd, it's prefered to close the 'partial download' feature\n");
    api->EvtLogPost(Banner("", "\n\n").c_str());

    BadBlockMgr::Initialize();
    m_read_bad_blocks = 0;
    m_move_read_blocks = 0;
    m_read_start = 0;
    m_read_count = m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
    m_default_mark = 1;

    unsigned long value = 0;
    if (api->SFValueGet("BBM RB: Read Bad Blocks", &value)) m_read_bad_blocks = value != 0;
    if (api->SFValueGet("BBM RB: Move Read Blocks", &value)) m_move_read_blocks = value != 0;
    const bool moving = m_move_read_blocks != 0;
    if (api->SFValueGet("BBM RB: Read Chip Blocks From", &value)) {
        const unsigned long limit = moving ? m_dev_blocks : m_read_count;
        m_read_start = value < limit ? static_cast<std::uint32_t>(value) : 0u;
    }
    unsigned long total = 0;
    const bool totalGiven = api->SFValueGet("BBM RB: Total Read Blocks", &total);
    if (moving) {
        const bool fits = totalGiven && total != 0 && total <= m_img_blocks &&
                          total + m_read_start <= m_dev_blocks;
        m_read_count = fits ? static_cast<std::uint32_t>(total) : m_dev_blocks - m_read_start;
        if (m_read_count > m_img_blocks) m_read_count = m_img_blocks;
    } else {
        const bool fits = totalGiven && total != 0 && total + m_read_start <= m_read_count;
        m_read_count = fits ? static_cast<std::uint32_t>(total) : m_read_count - m_read_start;
    }
    ReadMarkStyle();

    char line[200];
    api->EvtLogPost("\nAccording the default settings and/or the special feature settings, \n");
    api->EvtLogPost("This BBM will work as below information: \n");
    if (m_read_bad_blocks != 0) {
        api->EvtLogPost("As enabled to read the bad block, Please pay attention to the below "
                        "settings:\n");
        api->EvtLogPost("___1st, If it's a OneNand device, please disable the 'Spare Area' and "
                        "'Hardware ECC';\n");
        api->EvtLogPost("___2nd, Verify may have errors because of the error-bits;\n\n");
    }
    const int first = static_cast<int>(m_read_start);
    const int last = static_cast<int>(m_read_start + m_read_count - 1u);
    std::snprintf(line, sizeof line,
                  "Only blocks #%dth ~ #%dth of the chip will be read and other location of the "
                  "image file is meaningless\n",
                  first, last);
    api->EvtLogPost(line);
    if (moving)
        std::snprintf(line, sizeof line,
                      "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of "
                      "the image file.\n",
                      first, last, static_cast<int>(m_read_count - 1u));
    else
        std::snprintf(line, sizeof line,
                      "#%dth ~ #%dth blocks of the chip will located at the same location of the "
                      "image file.\n",
                      first, last);
    api->EvtLogPost(line);
    api->EvtLogPost("\nPlease Note that this BBM may automatically adjust some parameters if you "
                    "settings had been over range!\n");
}

// "BBM RB: BB Mark Style" s at spare word "BBM RB: BB Mark Location": the descriptor skips the
// words before it, compares it with code s and ends right after it.
void BBMgr_ReadBack::ReadMarkStyle() {
    unsigned long style = 0;
    if (!m_prog_api_p->SFValueGet("BBM RB: BB Mark Style", &style)) return;
    m_default_mark = style == 0;
    if (style == 0) return;
    unsigned long loc = 0;
    if (!m_prog_api_p->SFValueGet("BBM RB: BB Mark Location", &loc))
        BB_THROW(EXC_GENERAL, "'BBM RB: BB Mark Location' missed");
    if (loc >= m_spare_sz_words) BB_THROW(EXC_GENERAL, "'BBM RB: BB Mark Location' has bad value");
    const BBMarkCode code[] = {
        {static_cast<std::uint32_t>(loc), static_cast<std::uint16_t>(style)}};
    const BBMarkDescSpec spec{m_spare_sz_words + kDescriptorSlack,
                              static_cast<std::uint32_t>(loc) + 1u, m_spare_sz_words,
                              BBMarkCodes(code), BBMarkCodes(code)};
    // Without host memory the descriptor stays null and power-up refuses the scheme.
    BuildSpecialBBmark(m_prog_api_p, m_pSpecialBBmark, spec, m_dev_word_size);
    char line[96];
    std::snprintf(line, sizeof line, "BB mark located at #%dth of spare area, style is 0x%X\n",
                  static_cast<int>(loc), static_cast<unsigned>(style));
    m_prog_api_p->EvtLogPost(line);
}

bool BBMgr_ReadBack::Listed(std::uint32_t s, std::uint32_t chipBlk) const {
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
        if (m_bad_blk_list[s][i].block == chipBlk) return true;
    return false;
}

void BBMgr_ReadBack::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    const std::uint32_t chip = ChipBlock(blk);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = chip;
        if (m_read_bad_blocks != 0 || !Listed(s, chip)) continue;
        phys[s] = 0;
        dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", static_cast<int>(s),
                  static_cast<int>(chip));
    }
}

std::uint32_t BBMgr_ReadBack::NumBlocksProgGet() {
    if (m_move_read_blocks != 0) return m_read_count;
    return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}

std::uint32_t BBMgr_ReadBack::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_ReadBack::PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                                     ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGetRead(blk, page, dst, ipi);
    if (m_move_read_blocks == 0) {
        if (blk < m_read_start || blk - m_read_start >= m_read_count) {
            dst = nullptr;
            if (page == 0)
                dbgprintf("PageDataGetRead Block #%d over range A\n", static_cast<int>(blk));
        }
    } else if (blk >= m_read_count) {
        dst = nullptr;
        if (page == 0) dbgprintf("PageDataGetRead Block #%d over range B\n", static_cast<int>(blk));
    }
    if (m_read_bad_blocks != 0 || dst == nullptr) return;
    const std::uint32_t chip = ChipBlock(blk);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!Listed(s, chip)) continue;
        dst = nullptr;
        if (page == 0)
            dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", static_cast<int>(s),
                      static_cast<int>(chip));
        return;
    }
}

void BBMgr_ReadBack::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& ipi) {
    mode = DATA_COMMON;
    std::uint8_t* dst = nullptr;
    PageDataGetRead(blk, page, dst, ipi);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = dst;
}

bool BBMgr_ReadBack::BadBlocksReadNotify() { return false; }

bool BBMgr_ReadBack::HasSpecialBBmark() { return m_default_mark == 0; }

std::uint16_t* BBMgr_ReadBack::GetSpecialBBmark() { return m_pSpecialBBmark; }
