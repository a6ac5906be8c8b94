// "Skip MTK8636": placed as "Skip Bad Blocks"; with "bad block detection" on, a block is bad on a
// socket when main-area byte 1024 or 1025 of its page 0 or 1 reads 0x00 there (the target's mark
// in the middle of a 2048 + 64 page). 8-bit devices only.
#include <cstring>
#include <new>

#include "bbm/BBMgr_Skip.h"
#include "framework/LM_Phapi.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

class BBMgr_Skip_MTK8636 : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return ConstructScheme<BBMgr_Skip_MTK8636>(p);
    }
    ~BBMgr_Skip_MTK8636() override {
        dbgprintf("BBMgr_Skip_MTK8636: dtor\n");
        delete[] m_pBadBlockInfo;
    }

    void Initialize() override {
        BadBlockMgr::Initialize();
        if (m_pBadBlockInfo == nullptr) {
            m_pBadBlockInfo = new (std::nothrow) std::uint8_t[m_dev_blocks];
            if (m_pBadBlockInfo == nullptr) BB_THROW(EXC_GENERAL, "Not Enough Available Memory.");
            std::memset(m_pBadBlockInfo, 0, m_dev_blocks);
        }
        dbgprintf("BBMgr_Skip_MTK8636: first mark byte at main-area byte %u\n",
                  static_cast<unsigned>(MarkWord()));
        dbgprintf("BBMgr_Skip_MTK8636: second mark byte at main-area byte %u\n",
                  static_cast<unsigned>(MarkWord() + 1u));
        if (m_dev_width != 8) BB_THROW(EXC_GENERAL, "Current only support 8 bit device.");
        if (m_page_size != 2048 || m_spare_sz_words != 64)
            BB_THROW(EXC_GENERAL, "Current only support 2048+64 8bit.");
    }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }

    int BB_InitialHandleBBMark() override {
        std::memset(m_pBadBlockInfo, 0, m_dev_blocks);
        return 1;
    }

    int BB_MarkGetNumPages(int) override { return 2; }

    // Only the low bytes of words w and w + 1 are compared, with 0x00.
    int BB_MarkQueryPage(int index, int, int& page, std::uint16_t* data,
                         std::uint16_t* mask) override {
        const std::uint32_t w = MarkWord();
        page = index;
        data[w] = 0x0000;
        data[w + 1] = 0x0000;
        for (std::uint32_t k = 0; k < m_page_sz_words; ++k) mask[k] = 0xFFFF;
        mask[w] = 0xFF00;
        mask[w + 1] = 0xFF00;
        return 1;
    }

    // A clear result bit is a socket whose byte equals the mark; inactive sockets never count.
    std::uint16_t BB_MarkAnalyzePageResult(int, int blk, std::uint16_t* result) override {
        const std::uint32_t w = MarkWord();
        const std::uint8_t active = ActiveDUTMaskGet();
        const std::uint8_t marked =
            static_cast<std::uint8_t>(active & ~(result[w] & result[w + 1]) & 0xFFu);
        m_pBadBlockInfo[blk] = static_cast<std::uint8_t>(m_pBadBlockInfo[blk] | marked);
        return 0;
    }

    int BB_GetBadBlockInfo(std::uint8_t* table) override {
        std::memcpy(table, m_pBadBlockInfo, m_dev_blocks);
        return 1;
    }

private:
    std::uint32_t MarkWord() const { return m_mainarea_sz_bytes / 2u; }

    std::uint8_t* m_pBadBlockInfo = nullptr;
};

}  // namespace

BBM_REGISTER_SCHEME(290, "Skip MTK8636", "..\\BBMgr_Skip_MTK8636", &BBMgr_Skip_MTK8636::Construct)
