// "QMP with Special BB Mark": the QMP partition scheme whose own detection style (page check)
// reads pages m_BBMPageStart .. + m_BBMPageCount - 1 of every block and compares
// m_BBMByteCount bytes at bus word m_BBMMainPos of the main area with 0xFF; a block is bad on a
// socket when any of them differs on any of those pages.
#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/mpf/BBMgr_QualcommMPF.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
public:
    explicit BBMgr_QMP_spBBM(const BB_SCHEME_PARAMS& p) : BBMgr_QualcommMPF(p) {
        dbgprintf("BBMgr_QMP_spBBM construct\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_QMP_spBBM>(params);
    }
    ~BBMgr_QMP_spBBM() override {
        dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
        delete[] m_BBTable;
    }

    void Initialize() override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_InitialHandleBBMark() override {
        if (m_BBTable != nullptr) std::memset(m_BBTable, 0, m_dev_blocks);
        return 1;
    }
    int BB_MarkQueryPage(int index, int blk, int& page, std::uint16_t* data,
                         std::uint16_t* mask) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int blk, std::uint16_t* result) override;
    int BB_MarkGetNumPages(int) override { return m_BBMPageCount; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override {
        if (table != nullptr && m_BBTable != nullptr) std::memcpy(table, m_BBTable, m_dev_blocks);
        return 1;
    }

private:
    // A setting taken only when found and accepted by the test; otherwise *member keeps its value.
    template <class Accept>
    void Setting(const char* name, std::uint16_t* member, Accept accept) {
        unsigned long v = 0;
        if (m_prog_api_p->SFValueGet(name, &v) && accept(static_cast<std::uint64_t>(v)))
            *member = static_cast<std::uint16_t>(v);
    }

    std::uint8_t* m_BBTable = nullptr;  // bit s: bad on socket s by the page check
    std::uint16_t m_BBMPageStart = 0;
    std::uint16_t m_BBMPageCount = 2;
    std::uint16_t m_BBMMainPos = 0;
    std::uint16_t m_BBMByteCount = 0;
};

void BBMgr_QMP_spBBM::Initialize() {
    dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
    if (m_BBTable == nullptr) {
        m_BBTable = new (std::nothrow) std::uint8_t[m_dev_blocks];
        if (m_BBTable == nullptr)
            BB_THROW(EXC_GENERAL, "Not Enough Available Memory., NULL == m_BBTable\n");
        std::memset(m_BBTable, 0, m_dev_blocks);
    }
    const std::uint64_t pages = m_pages_per_blk, words = m_mainarea_sz_words;
    m_BBMPageStart = 0;
    Setting("BBM location Page within Block", &m_BBMPageStart,
            [&](std::uint64_t v) { return v < pages; });
    m_BBMPageCount = 2;
    Setting("BBM location Pages", &m_BBMPageCount,
            [&](std::uint64_t v) { return pages - m_BBMPageStart >= v; });
    // The default count would run past the block from its last page.
    if (m_BBMPageStart + static_cast<std::uint64_t>(m_BBMPageCount) > pages)
        m_BBMPageCount = static_cast<std::uint16_t>(pages - m_BBMPageStart);
    m_BBMMainPos = 0;
    Setting("BBM location in Main Area", &m_BBMMainPos, [&](std::uint64_t v) { return v < words; });
    m_BBMByteCount = static_cast<std::uint16_t>(m_dev_word_size);
    Setting("BBM bytes in Main Area", &m_BBMByteCount,
            [&](std::uint64_t v) { return (words - m_BBMMainPos) * m_dev_word_size >= v; });

    char msg[160];
    m_prog_api_p->EvtLogPost("If use the BBM specified BBM detection, then:\n");
    std::snprintf(msg, sizeof msg,
                  "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes "
                  "#%d bytes\n",
                  static_cast<int>(m_BBMMainPos), static_cast<int>(m_BBMByteCount));
    m_prog_api_p->EvtLogPost(msg);
    std::snprintf(msg, sizeof msg, "In page #%d to #%d, (0 based) of each block\n",
                  static_cast<int>(m_BBMPageStart),
                  static_cast<int>(m_BBMPageStart) + static_cast<int>(m_BBMPageCount) - 1);
    m_prog_api_p->EvtLogPost(msg);
    m_prog_api_p->EvtLogPost("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int, int& page, std::uint16_t* data,
                                      std::uint16_t* mask) {
    page = m_BBMPageStart + index;
    for (std::uint32_t w = 0; w < m_page_sz_words; ++w) {
        data[w] = 0xFFFF;
        mask[w] = 0xFFFF;  // not compared
    }
    if (m_dev_word_size == 1) {
        for (std::uint32_t i = 0; i < m_BBMByteCount; ++i) mask[m_BBMMainPos + i] = 0xFF00;
    } else if (m_dev_word_size == 2) {
        for (std::uint32_t j = 0; j < m_BBMByteCount; j += 2)
            mask[m_BBMMainPos + j / 2u] = j + 1u == m_BBMByteCount ? 0xFF00 : 0x0000;
    } else {
        BB_THROW(EXC_GENERAL, "DEVICE WIDTH not supported!\n");
    }
    return 1;
}

std::uint16_t BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int blk, std::uint16_t* result) {
    std::uint16_t bits = 0;
    if (m_dev_word_size == 1) {
        for (std::uint32_t i = 0; i < m_BBMByteCount; ++i) bits |= result[m_BBMMainPos + i];
    } else if (m_dev_word_size == 2) {
        for (std::uint32_t j = 0; j < m_BBMByteCount; j += 2) bits |= result[m_BBMMainPos + j / 2u];
    } else {
        BB_THROW(EXC_GENERAL, "DEVICE WIDTH not supported!\n");
    }
    bits &= 0x0F;
    if (m_BBTable != nullptr && blk >= 0 && static_cast<std::uint32_t>(blk) < m_dev_blocks)
        m_BBTable[blk] = static_cast<std::uint8_t>(m_BBTable[blk] | bits);
    return bits;
}

}  // namespace

BBM_REGISTER_SCHEME(219, "QMP with Special BB Mark", "..\\BBMgr_QMPwithSpecialBBM",
                    &BBMgr_QMP_spBBM::Construct)
