// "Skip With Block0 BBT": pages of 12 metadata bytes and sectors of 512 data bytes each followed
// by 13 BCH parity bytes (8 errors over GF(2^13)); sector 0's parity covers the metadata too.
// Logical block 0 (each socket's first good block) carries a table of one byte per device block
// (0xA5 bad, 0xFF good) in the image's own first pages, with the parity recomputed; blocks 1-4
// are left empty and logical block k >= 1 goes to the skip translation of k + 4 from block 5.
//
// Table pages, in logical data bytes (the sectors' data areas in order): page 0 keeps bytes
// 0-23, holds the socket's listed bad blocks (32-bit LE) at 24-27 and table bytes from 28;
// page p >= 1 holds table bytes p * M - 28 on from byte 0; the rest stays the image's.
#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/BBMgr_Skip.h"
#include "bbm/SocketBuffers.h"
#include "bbm/codes/Bch.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kMeta = 12;        // metadata bytes before sector 0
constexpr std::uint32_t kData = 512;       // data bytes of a sector
constexpr std::uint32_t kParity = 13;      // parity bytes after each sector
constexpr std::uint32_t kStride = kData + kParity;
constexpr std::uint32_t kHeader = 28;      // logical bytes of page 0 before the table
constexpr std::uint32_t kCountAt = 24;     // listed bad blocks, 32-bit LE
constexpr std::uint32_t kFirstPlaced = 5;  // logical block 1 from here; blocks 1-4 stay empty
constexpr std::uint8_t kBad = 0xA5;

// Bit 0 of each byte first in, x^103 first out, each parity byte from bit 0.
constexpr codes::BchLayout kLayout{codes::BitOrder::LsbFirst, false, false, true,
                                   codes::BitOrder::LsbFirst};

}  // namespace

class BBMgr_Skip_With_Block0_BBT : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static const Names kNames;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructNamed<kNames, BBMgr_Skip_With_Block0_BBT>(params);
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    using BBMgr_Skip::BlockNumTranslate;
    bool BadBlocksReadNotify() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    ~BBMgr_Skip_With_Block0_BBT() override;

private:
    std::uint32_t Sectors() const { return m_mainarea_sz_bytes / kData; }
    // Table bytes into the M logical bytes of page p of socket s.
    void WriteTable(std::uint32_t s, std::uint32_t p, std::uint8_t* logical) const;
    // Every sector's parity of the laid-out page.
    void GenECC4WholePage(std::uint8_t* page) const;

    SocketPageBuffers m_tables;  // D + 16 bytes per socket
    SocketPageBuffers m_pages;   // m_BBTPages pages (+ 100 bytes) per socket; page p in slot p
    std::uint32_t m_BBTPages = 0;
    std::uint8_t m_ecc_on = 0;
    const codes::BchEncoder* m_bch = nullptr;
};

const BBMgr_Skip::Names BBMgr_Skip_With_Block0_BBT::kNames = {"BBMgr_Skip",
                                                              "..\\BBMgr_Skip_With_Block0_BBT"};

BBM_REGISTER_SCHEME(307, "Skip With Block0 BBT", BBMgr_Skip_With_Block0_BBT::kNames.file,
                    &BBMgr_Skip_With_Block0_BBT::Construct)

BBMgr_Skip_With_Block0_BBT::~BBMgr_Skip_With_Block0_BBT() {
    m_tables.Release();
    m_pages.Release();
    dbgprintf("BBMgr_Skip: dtor\n");
}

void BBMgr_Skip_With_Block0_BBT::Initialize() {
    BadBlockMgr::Initialize();
    // The sectors are laid out in the page buffers: refuse pages they do not fit.
    const std::uint32_t sectors = Sectors();
    if (sectors == 0 || kMeta + kStride * sectors > m_page_buf_sz_bytes)
        BB_THROW(EXC_GENERAL, "Page too small for 12 + 525 bytes per 512-byte sector.");
    m_bch = codes::BchEncoder::FindNarrowSense(13, 0x201B, 8);
    if (m_bch == nullptr) BB_THROW(EXC_GENERAL, "BCH code not available.");

    m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
    m_prog_api_p->BlockEnableUpdate();

    const std::uint32_t m = m_mainarea_sz_bytes;
    m_BBTPages = m_dev_blocks < m - kHeader ? 1u : 1u + (m_dev_blocks - (m - kHeader) + m - 1u) / m;
    dbgprintf("m_BBTPages = %d\n", static_cast<int>(m_BBTPages));

    m_tables.Take(*this, m_dev_blocks + 16u, static_cast<std::uint16_t>(__LINE__), HOST_FILE,
                  "No memory for the bad-block tables");
    m_pages.Take(*this, m_BBTPages * m_page_buf_sz_bytes + 100u,
                 static_cast<std::uint16_t>(__LINE__), HOST_FILE);
    m_ecc_on = 1;
    dbgprintf("Alg Build date %s %s\n", __DATE__, __TIME__);
}

void BBMgr_Skip_With_Block0_BBT::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk == 0) {
        BlockNumTranslate(0, phys, 0);
        return;
    }
    BlockNumTranslate(blk + kFirstPlaced - 1u, phys, kFirstPlaced);
    if (blk == 1)
        dbgprintf("Logic 1 => 0x%X, 0x%X, 0x%X, 0x%X\n", phys[0], phys[1], phys[2], phys[3]);
}

bool BBMgr_Skip_With_Block0_BBT::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    std::uint8_t mask = 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        unsigned held = 0;
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b >= 1 && b < kFirstPlaced) ++held;
        }
        if (held == kFirstPlaced - 1u) mask = static_cast<std::uint8_t>(mask | (1u << s));
    }
    if (mask != 0 && !m_prog_api_p->SktFailReport(AlgorithmTypes::READ, mask, 0, 1)) stop = true;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* table = m_tables.Blank(s);
        for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const std::uint32_t b = m_bad_blk_list[s][i].block;
            if (b < m_dev_blocks) table[b] = kBad;
        }
    }
    return stop;
}

void BBMgr_Skip_With_Block0_BBT::WriteTable(std::uint32_t s, std::uint32_t p,
                                            std::uint8_t* logical) const {
    const std::uint32_t m = m_mainarea_sz_bytes;
    const std::uint8_t* table = m_tables[s];
    if (p == 0) {
        PutLE32(logical + kCountAt, m_bad_blk_listed[s]);
        const std::uint32_t n = m_dev_blocks < m - kHeader ? m_dev_blocks : m - kHeader;
        std::memcpy(logical + kHeader, table, n);
        return;
    }
    const std::uint32_t from = p * m - kHeader;
    const std::uint32_t left = m_dev_blocks - from;
    std::memcpy(logical, table + from, left < m ? left : m);
}

void BBMgr_Skip_With_Block0_BBT::GenECC4WholePage(std::uint8_t* page) const {
    m_bch->Encode(page, kMeta + kData, kLayout, page + kMeta + kData, kParity);
    for (std::uint32_t i = 1; i < Sectors(); ++i) {
        std::uint8_t* sector = page + kMeta + kStride * i;
        m_bch->Encode(sector, kData, kLayout, sector + kData, kParity);
    }
}

void BBMgr_Skip_With_Block0_BBT::PageDataGet(std::uint32_t blk, std::uint32_t page,
                                             DATA_MODE_E& mode, std::uint8_t* data[4],
                                             ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    mode = DATA_COMMON;
    if (blk != 0 || page >= m_BBTPages) return;
    const std::uint32_t bytes = m_page_buf_sz_bytes;
    const std::uint32_t sectors = Sectors();
    std::uint8_t* logical = new (std::nothrow) std::uint8_t[bytes];
    if (logical == nullptr) BB_THROW(EXC_CONFIG, "no enough memory for buff");
    const std::uint8_t* image = data[0];
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint8_t* slot = m_pages[s] + page * bytes;
        std::memcpy(slot, image, bytes);
        for (std::uint32_t i = 0; i < sectors; ++i)
            std::memcpy(logical + kData * i, slot + kMeta + kStride * i, kData);
        WriteTable(s, page, logical);
        for (std::uint32_t i = 0; i < sectors; ++i)
            std::memcpy(slot + kMeta + kStride * i, logical + kData * i, kData);
        if (m_ecc_on) GenECC4WholePage(slot);
        data[s] = slot;
    }
    delete[] logical;
    mode = DATA_PER_DUT;
}
