#include "bbm/remap/BBMgr_Motorola_NAND.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Hamming.h"
#include "bbm/frames/BBMgr_XSR.h"
#include "bbm/frames/SkipCounts.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(174, "Motorola NAND", "..\\BBMgr_Motorola_NAND", &BBMgr_Motorola_NAND::Construct)

const char BBMgr_Motorola_NAND::BBM1_MARKER[5] = "m1Bb";
const char BBMgr_Motorola_NAND::BBM0_MARKER[5] = "bB0m";
const char BBMgr_Motorola_NAND::BBT1_MARKER[5] = "t1Bb";
const char BBMgr_Motorola_NAND::BBT0_MARKER[5] = "bB0t";
const char BBMgr_Motorola_NAND::NFI_MARKER[5] = "fN0i";

namespace {

constexpr std::uint32_t kTableBlocks = 5;
constexpr std::uint32_t kMaxTableBlocks = 8192;

}  // namespace

BBMgr_Motorola_NAND::BBMgr_Motorola_NAND(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {}

BadBlockMgr* BBMgr_Motorola_NAND::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Motorola_NAND>(params);
}

BBMgr_Motorola_NAND::~BBMgr_Motorola_NAND() {
    dbgprintf("BBMgr_Motorola_NAND: dtor\n");
    delete[] m_blank_page;
    m_blank_page = nullptr;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        delete[] m_bbt[s];
        delete[] m_bbm[s];
        delete[] m_work[s];
        m_bbt[s] = m_bbm[s] = m_work[s] = nullptr;
    }
    FreeHostBuffer(m_desc);
}

void BBMgr_Motorola_NAND::Initialize() {
    BadBlockMgr::Initialize();
    const std::uint32_t m = m_mainarea_sz_bytes;
    m_bbt_pages = static_cast<std::uint32_t>((std::uint64_t{m_dev_blocks} + 4u * m - 1u) / (4u * m));
    const std::uint32_t q = static_cast<std::uint32_t>(2u * std::uint64_t{m_dev_blocks} / m);
    m_bbm_pages = q + (q < 1024u && m_page_size > 512u ? 1u : 0u);
    const std::uint32_t need = static_cast<std::uint32_t>((2u * std::uint64_t{m_dev_blocks} + m - 1u) / m);
    m_bbm_held = need > m_bbm_pages ? need : m_bbm_pages;

    if (m_blank_page == nullptr) {
        m_blank_page = new (std::nothrow) std::uint8_t[m_page_sz_bytes];
        if (m_blank_page == nullptr) Throw(EXC_GENERAL, 235, HOST_FILE, "Unable to allocate Blank Page memory");
        std::memset(m_blank_page, 0xFF, m_page_sz_bytes);
    }
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_bbm[s] == nullptr) m_bbm[s] = new (std::nothrow) std::uint8_t[m_bbm_held * m_page_sz_bytes];
        if (m_bbm[s] == nullptr) Throw(EXC_GENERAL, 261, HOST_FILE, "Unable to allocate BBM table memory");
        if (m_bbt[s] == nullptr) m_bbt[s] = new (std::nothrow) std::uint8_t[m_bbt_pages * m_page_sz_bytes];
        if (m_bbt[s] == nullptr) Throw(EXC_GENERAL, 266, HOST_FILE, "Unable to allocate BBT table memory");
        if (m_work[s] == nullptr) m_work[s] = new (std::nothrow) std::uint8_t[m_page_sz_bytes];
        if (m_work[s] == nullptr) Throw(EXC_GENERAL, 266, HOST_FILE, "Unable to allocate BBT table memory");
    }
    if (m_dev_blocks < m_img_blocks) Throw(EXC_GENERAL, 271, HOST_FILE, "Image blks exceed device blks");
    // The codes of the table pages are written at spare 40 on; a spare area that ends before
    // them would be overrun.
    if (m >= 512u) {
        const std::uint32_t chunks = m / 512u;
        const std::uint32_t bytes = m_dev_word_size == 2 ? 6u * (chunks / 2u) : 3u * chunks;
        if (bytes != 0 && m_spare_sz_bytes < kCodeAt + bytes) BB_THROW(EXC_GENERAL, "Spare area too small for the table page codes.");
    }
    // The table blocks and the pool lie below the device top: five blocks and the maximum.
    if (std::uint64_t{m_blk_bad_max} + kTableBlocks > m_img_blocks)
        BB_THROW(EXC_GENERAL, "Image blks do not reach the table blocks.");

    if (m_desc != nullptr) return;
    unsigned long v = 0, o = 0, k = 0;
    m_prog_api_p->SFValueGet("Special BB Mark Valid", &v);
    m_prog_api_p->SFValueGet("Bad Block Marker Offset", &o);
    m_prog_api_p->SFValueGet("Bad Block Mark Masks", &k);
    // Index 63 is the end of the description.
    if (v != 0 && o >= kDescCodes - 1u) BB_THROW(EXC_GENERAL, "Bad Block Marker Offset out of range.");
    if (m_dev_width != 8 && m_dev_width != 16)
        Throw(EXC_GENERAL, 327, HOST_FILE, "device data width specified niether 16 nor 8!?");
    HostBuffer(m_desc, kDescCodes * 2u, EXC_GENERAL, __LINE__, HOST_FILE,
               "Unable to allocate BB mark memory");
    for (std::uint32_t i = 0; i < kDescCodes; ++i) m_desc[i] = 0;
    m_desc[kDescCodes - 1u] = 15;
    if (m_dev_width == 8) {
        m_desc[0] = 3;
        if (m_page_size == 512) m_desc[5] = 3;
        if (v != 0) m_desc[o] = 3;
    } else {
        m_desc[0] = 1;
        if (m_page_size == 256) m_desc[5] = 1;
        if (v != 0) {
            m_desc[o] = 1;
            if (k == 1 || k == 2) {
                const std::uint16_t c = k == 1 ? 3 : 5;
                m_desc[o] = m_desc[0] = c;
                if (m_page_size == 256) m_desc[5] = c;
            }
        }
    }
}

bool BBMgr_Motorola_NAND::HasSpecialBBmark() { return true; }

std::uint16_t* BBMgr_Motorola_NAND::GetSpecialBBmark() { return m_desc; }

std::uint32_t BBMgr_Motorola_NAND::NumBlocksProgGet() { return SkipBlockCount(*this); }

std::uint32_t BBMgr_Motorola_NAND::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Motorola_NAND::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    const std::uint32_t l = L();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = blk;
        if (blk >= l - kTableBlocks && blk < l) {
            phys[s] = m_table_blk[s][blk - (l - kTableBlocks)];
        } else if (blk < l - kTableBlocks) {
            for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
                if (m_bad_blk_list[s][i].block == blk) {
                    phys[s] = m_bad_blk_list[s][i].aux;
                    break;
                }
        }
        // From L on (a short image) nothing is programmed: PageDataGet hands out no page.
    }
}

void BBMgr_Motorola_NAND::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& ipi) {
    const std::uint32_t l = L();
    if (blk >= l) {
        if (!PageInBlock(page)) BB_THROW(EXC_ADDR_RANGE, nullptr);
        mode = DATA_PER_DUT;
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        return;
    }
    if (blk < l - kTableBlocks) return BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    if (!PageInBlock(page)) BB_THROW(EXC_ADDR_RANGE, nullptr);
    const bool bbm = blk >= l - 2u;
    const std::uint32_t pages = bbm ? m_bbm_pages : m_bbt_pages;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint8_t* src =
            page < pages ? (bbm ? m_bbm[s] : m_bbt[s]) + page * m_page_sz_bytes : m_blank_page;
        std::memcpy(m_work[s], src, m_page_sz_bytes);
        AddCodes(m_work[s]);
        if (page == 0) InsertTableMarker(blk, m_work[s]);
        data[s] = m_work[s];
    }
    mode = DATA_PER_DUT;
}

void BBMgr_Motorola_NAND::AddCodes(std::uint8_t* page) const {
    if (m_mainarea_sz_bytes < 512u) return;
    std::uint8_t* spare = page + m_mainarea_sz_bytes;
    const std::uint32_t chunks = m_mainarea_sz_bytes / 512u;
    if (m_dev_word_size == 1) {
        for (std::uint32_t k = 0; k < chunks; ++k) ECC_Hamming_3BYTE(page + 512u * k, spare + kCodeAt + 3u * k, 8);
        return;
    }
    for (std::uint32_t k = 0; 2u * k + 1u < chunks; ++k) {
        std::uint8_t e[3], f[3];
        ECC_Hamming_3BYTE(page + 1024u * k, e, 16);
        ECC_Hamming_3BYTE(page + 1024u * k + 512u, f, 16);
        std::uint8_t* at = spare + kCodeAt + 6u * k;
        at[0] = e[1];
        at[1] = e[0];
        at[2] = f[0];
        at[3] = e[2];
        at[4] = f[2];
        at[5] = f[1];
    }
}

void BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(const std::uint8_t* data, std::uint8_t* out,
                                            std::uint32_t width) const {
    codes::ECC_Hamming_3BYTE(data, out, width == 16);
}

void BBMgr_Motorola_NAND::InsertTableMarker(std::uint32_t blk, std::uint8_t* page) {
    static const char* const kMarkers[kTableBlocks] = {NFI_MARKER, BBT0_MARKER, BBT1_MARKER,
                                                       BBM0_MARKER, BBM1_MARKER};
    const std::uint32_t i = blk - (L() - kTableBlocks);
    if (i >= kTableBlocks) return;
    std::memcpy(page + m_page_sz_bytes - m_marker_len, kMarkers[i], m_marker_len);
    page[m_mainarea_sz_bytes + 1u] = 0x00;
}

bool BBMgr_Motorola_NAND::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    bool more = false;
    if (!stop) {
        const std::uint32_t l = L();
        if (l > 4u)
            for (std::uint32_t b = l - kTableBlocks; b < l; ++b)
                m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, true);
        for (std::uint32_t b = m_dev_blocks - m_blk_bad_max; b < m_dev_blocks; ++b) {
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, b, true);
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
        }
        more = MapTableGenerate();
    }
    m_prog_api_p->BlockEnableUpdate();
    return stop || more;
}

bool BBMgr_Motorola_NAND::FailSocket(std::uint32_t s, const char* what) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "%s on DUT%d", what, static_cast<int>(SocketNumChange(s + 1u)));
    m_prog_api_p->EvtLogPost(msg);
    return !m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
}

bool BBMgr_Motorola_NAND::MapTableGenerate() {
    if (m_dev_blocks > kMaxTableBlocks) Throw(EXC_GENERAL, 766, HOST_FILE, "BBM table is larger than one block");
    bool stop = false;
    const std::uint32_t pool = PoolStart();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::memset(m_bbm[s], 0xFF, m_bbm_held * m_page_sz_bytes);
        std::memset(m_bbt[s], 0xFF, m_bbt_pages * m_page_sz_bytes);
        // The table blocks: the five top good blocks, L - 5 on the highest.
        std::uint32_t b = m_dev_blocks;
        for (std::uint32_t t = 0; t < kTableBlocks; ++t) {
            do --b;
            while (b > 0 && reserve::Listed(*this, s, b));
            m_table_blk[s][t] = b;
        }
        const std::uint32_t lowest_table = m_table_blk[s][kTableBlocks - 1u];
        const char* fault = nullptr;
        for (std::uint32_t j = 0; j < m_bad_blk_listed[s]; ++j) {
            BAD_BLK_ENTRY& e = m_bad_blk_list[s][j];
            UPDATE_BBT(e.block, m_bbt[s]);
            if (e.block + 1u > pool) continue;
            const std::uint32_t r = FindReplacement(e.block, j, s);
            e.aux = r;
            UPDATE_BBM(e.block, m_bbm[s], r);
            // Pool and tables share the top max + 5 blocks; a list within the maximum never
            // makes them meet, a longer one would.
            if (r >= lowest_table) fault = "Replacement pool reaches the table blocks";
            else if (2u * e.block / m_mainarea_sz_bytes >= m_bbm_pages)
                fault = "BBM entry lies past the table pages";
        }
        if (fault != nullptr && FailSocket(s, fault)) stop = true;
    }
    return stop;
}

std::uint32_t BBMgr_Motorola_NAND::FindReplacement(std::uint32_t, std::uint32_t index, std::uint32_t s) {
    std::uint32_t r = PoolStart();
    for (std::uint32_t found = 0;; ++r) {
        if (reserve::Listed(*this, s, r)) continue;
        if (found++ == index) return r;
    }
}

void BBMgr_Motorola_NAND::UPDATE_BBT(std::uint32_t blk, std::uint8_t* table) {
    const std::uint32_t m = m_mainarea_sz_bytes;
    const std::uint32_t page = blk / (4u * m);
    if (page >= m_bbt_pages) Throw(EXC_GENERAL, 834, HOST_FILE, "Bad BBT table");
    std::uint8_t* p = table + page * m_page_sz_bytes;
    if (m_dev_word_size == 1) {
        std::uint8_t& byte = p[(blk / 4u) % m];
        byte = static_cast<std::uint8_t>(byte & ~(3u << (2u * (blk % 4u))));
        return;
    }
    // Eight blocks a 16-bit word, high byte first.
    std::uint8_t* w = p + (((blk / 4u) % m) & ~1u);
    std::uint16_t word = GetBE16(w);
    word = static_cast<std::uint16_t>(word & ~(3u << (2u * (blk % 8u))));
    PutBE16(w, word);
}

void BBMgr_Motorola_NAND::UPDATE_BBM(std::uint32_t blk, std::uint8_t* table, std::uint32_t replacement) {
    const std::uint32_t m = m_mainarea_sz_bytes;
    std::uint8_t* at = table + (2u * blk / m) * m_page_sz_bytes + (2u * blk) % m;
    const auto v = static_cast<std::uint16_t>(replacement - PoolStart());
    if (m_dev_word_size == 1) PutLE16(at, v);
    else PutBE16(at, v);
}
