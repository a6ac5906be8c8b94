// "Skip PalmOne": the skip translation, with page 15 of each socket's first good block replaced
// by its bad-block table page: CE FA AD BA, the count and the listed blocks (32-bit
// little-endian), AF DE FE CA, 0xFF to the main area's end, and a CRC-32 of the main area in the
// spare area (spare bytes 1-4 on 2048-byte pages, else from the main size rounded down to 4).
// A socket with three or more bad blocks among blocks 0-3 is reported (once more when all four
// are bad).
#include <cstdio>

#include "bbm/SocketBuffers.h"
#include "bbm/codes/Crc.h"
#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kTablePage = 15;
constexpr std::uint8_t kOpen[4] = {0xCE, 0xFA, 0xAD, 0xBA};
constexpr std::uint8_t kClose[4] = {0xAF, 0xDE, 0xFE, 0xCA};
constexpr codes::Crc kCrc(codes::kCrc32Bzip2);

}  // namespace

class BBMgr_Skip_PalmOne : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_Skip_PalmOne>(params);
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return SkipBlockCount(*this); }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_PalmOne() override { dbgprintf("BBMgr_Skip_PalmOne: dtor\n"); }

private:
    void CheckEarlyBlocks(std::uint32_t s);
    void BuildTablePage(std::uint32_t s);
    // Where the CRC goes: spare byte 1 of a 2048-byte page (mark offset 0), else the main size
    // rounded down to a multiple of 4.
    std::uint32_t CrcOffset() const {
        return m_bb_mark_offset == 0 ? m_page_size + 1u : m_page_size & ~3u;
    }

    SocketPageBuffers m_table;
};

BBM_REGISTER_SCHEME(39, "Skip PalmOne", "..\\BBMgr_Skip_PalmOne", &BBMgr_Skip_PalmOne::Construct)

void BBMgr_Skip_PalmOne::Initialize() {
    // The table is written in bytes from the main area's start: a 16-bit bus would put it in
    // words the target does not read that way.
    if (m_dev_width != 8) BB_THROW(EXC_GENERAL, "Skip PalmOne supports 8-bit devices only");
    if (m_pages_per_blk <= kTablePage)
        BB_THROW(EXC_GENERAL, "Skip PalmOne needs blocks of at least 16 pages");
    if (12u + 4ull * m_blk_bad_max > m_page_size)
        BB_THROW(EXC_GENERAL, "Skip PalmOne: the bad-block table does not fit the main area");
    m_bb_mark_offset = m_page_size == 2048 ? 0u : 5u;
    if (CrcOffset() + 4u > m_page_buf_sz_bytes)
        BB_THROW(EXC_GENERAL, "Skip PalmOne: the spare area has no room for the CRC");
    m_table.Take(*this, m_page_buf_sz_bytes, static_cast<std::uint16_t>(__LINE__), HOST_FILE);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) m_table.Blank(s);
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_PalmOne::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    SkipTranslate(blk, phys, 0);
    if (AnyPastDevice(*this, phys)) BB_THROW(EXC_ADDR_RANGE, nullptr);
}

bool BBMgr_Skip_PalmOne::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) CheckEarlyBlocks(s);
    return stop;
}

void BBMgr_Skip_PalmOne::CheckEarlyBlocks(std::uint32_t s) {
    std::uint32_t early = 0;
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
        if (m_bad_blk_list[s][i].block > 3) break;
        if (++early < 3) continue;
        char msg[48];
        std::snprintf(msg, sizeof msg, "Too many early bad blocks on Skt%d", static_cast<int>(s));
        m_prog_api_p->EvtLogPost(msg);
        // Reported only: the base's judgement decides whether power-up goes on.
        (void)m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s),
                                          0, 1);
    }
}

void BBMgr_Skip_PalmOne::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& ipi) {
    if (blk != 0 || page != kTablePage) {
        BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
        return;
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) BuildTablePage(s);
    m_table.HandOut(mode, data);
}

void BBMgr_Skip_PalmOne::BuildTablePage(std::uint32_t s) {
    std::uint8_t* page = m_table.Blank(s);
    const std::uint32_t n = m_bad_blk_listed[s];
    for (int i = 0; i < 4; ++i) page[i] = kOpen[i];
    PutLE32(page + 4, n);
    for (std::uint32_t j = 0; j < n; ++j)
        PutLE32(page + 8 + 4 * j, m_bad_blk_list[s][j].block & 0xFFFFu);
    for (int i = 0; i < 4; ++i) page[8 + 4 * n + i] = kClose[i];
    // The target preloads its register with the first word: the CRC-32/BZIP2 of all but the
    // last four main bytes, XORed with those four read big-endian.
    const std::uint32_t m = m_page_size;
    const std::uint32_t crc = kCrc(page, m - 4u) ^ GetBE32(page + m - 4u);
    PutLE32(page + CrcOffset(), crc);
}
