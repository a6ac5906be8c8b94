#include "bbm/fs/BBMgr_SAM_PocketMory.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/codes/FsCodes.h"
#include "bbm/fs/SocketReport.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(111, "Samsung PocketMory Filesystem", "..\\BBMgr_SAM_PocketMory",
                    &BBMgr_SAMSUNG_Pocketmory::Construct)

namespace {

const char* const kFields[4] = {"Start", "End", "Length", "Option"};
const char* const kLimitsMsg = "PocketMory settings exceed the VFL context page.";
const char* const kOverlapMsg = "PocketMory areas overlap.";
constexpr std::uint32_t kUnused = 0xFFFFFFFFu;

// VFL context page offsets.
constexpr std::uint32_t kCxtBank = 0;
constexpr std::uint32_t kCxtReserved = 4;    // 65 entries
constexpr std::uint32_t kCxtIndex = 140;     // context-block index
constexpr std::uint32_t kCxtCount = 144;
constexpr std::uint32_t kCxtCountPlanes = 150;
constexpr std::uint32_t kCxtList = 152;      // 800 entries
constexpr std::uint32_t kCxtMap = 1752;      // 256 bytes
constexpr std::uint32_t kCxtStatus = 2008;   // 4 bytes

}  // namespace

BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
    FreeBuffers();
}

void BBMgr_SAMSUNG_Pocketmory::FreeBuffers() {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (std::uint32_t b = 0; b < kMaxBanks; ++b) FreeHostBuffer(m_cxt[s][b]);
        delete[] m_page_buf[s];
        m_page_buf[s] = nullptr;
    }
    delete[] m_blank_page;
    m_blank_page = nullptr;
}

BadBlockMgr* BBMgr_SAMSUNG_Pocketmory::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_SAMSUNG_Pocketmory>(params);
}

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
    BadBlockMgr::Initialize();
    std::uint32_t* fields[4] = {m_start, m_end, m_length, m_option};
    for (std::uint32_t n = 0; n < kAreas; ++n) {
        for (std::uint32_t f = 0; f < 4; ++f) {
            const std::string name = "PocketMory " + std::to_string(n + 1) + " " + kFields[f];
            SFValueGetPrivate(name.c_str(), &fields[f][n], static_cast<std::uint16_t>(287 + f), HOST_FILE);
        }
        if (m_end[n] > m_dev_blocks && m_end[n] != kUnused)
            Throw(EXC_GENERAL, 293, HOST_FILE, "Partition End Address exceeds device size.");
    }
    const std::uint32_t opt = m_option[0];
    m_chip = (opt & 0xF0000000u) != 0 ? 2u : 1u;
    m_dwTotBankNum = m_chip * ((opt & 0x0F000000u) != 0 ? 2u : 1u);
    m_plane = (opt & 0x000F0000u) != 0 ? 2u : 1u;
    dbgprintf("m_dwTotBankNum = %d\n", static_cast<int>(m_dwTotBankNum));

    // The context page holds 800 list entries, four area-5 status bytes and a map of 16384
    // blocks; with several banks each bank's logical blocks must fit its share of the maps.
    const std::uint32_t* S = m_start;
    const std::uint32_t* E = m_end;
    const std::uint32_t* L = m_length;
    if (m_dev_blocks > kMapBlocks) BB_THROW(EXC_GENERAL, kLimitsMsg);
    for (std::uint32_t n = 0; n < kAreas; ++n)
        if (S[n] >= kMapBlocks || (E[n] >= kMapBlocks && E[n] != kUnused)) BB_THROW(EXC_GENERAL, kLimitsMsg);
    for (std::uint32_t n = 1; n < kAreas; ++n)
        if (std::uint64_t{S[n - 1]} + L[n - 1] > S[n]) BB_THROW(EXC_GENERAL, kOverlapMsg);
    if (E[6] == kUnused || std::uint64_t{S[6]} + L[6] > std::uint64_t{E[6]} + 1u) BB_THROW(EXC_GENERAL, kOverlapMsg);
    if (S[6] - S[5] > kListEntries || S[5] - S[4] > kMaxArea5) BB_THROW(EXC_GENERAL, kLimitsMsg);
    if (m_dwTotBankNum > 1 && E[6] + 1u > BankBlocks()) BB_THROW(EXC_GENERAL, kLimitsMsg);
    // The built pages: the context in the main area, the parity fields in the spare area.
    if (m_mainarea_sz_bytes < kCxtBytes || (m_mainarea_sz_bytes == 2048 && m_spare_sz_bytes < 64) ||
        (m_mainarea_sz_bytes == 4096 && m_spare_sz_bytes < 104) || m_spare_sz_bytes < 4)
        BB_THROW(EXC_GENERAL, "Page too small for the VFL context page.");

    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        m_dev_start[b] = b * BankBlocks();
        m_log_start[b] = b * (E[6] + 1u);
    }
    for (std::uint32_t n = kAreas; n-- > 0;) {
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            if (n == 6) m_dwPad[n] = E[6] - S[6] - L[6] + 1u;
            else if (n == 0) m_dwPad[n] = S[0];
            else m_dwPad[n] = S[n] - S[n - 1] - L[n - 1];
            dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", static_cast<int>(b),
                      static_cast<int>(S[n]), static_cast<int>(n), static_cast<int>(m_dwPad[n]));
            for (std::uint32_t j = 1; j <= m_dwPad[n]; ++j) {
                const std::uint32_t blk = n == 6 ? m_log_start[b] + E[6] - j + 1u : m_log_start[b] + S[n] - j;
                m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, blk, false);
            }
            m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, m_log_start[b] + S[4], true);
        }
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, 0, true);
    }
    m_prog_api_p->BlockEnableUpdate();

    m_map.Take(*this, __LINE__, HOST_FILE);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_page_buf[s] == nullptr) m_page_buf[s] = new std::uint8_t[m_page_sz_bytes];
        std::memset(m_page_buf[s], 0xFF, m_page_sz_bytes);
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            if (m_cxt[s][b] != nullptr) continue;
            HostBuffer(m_cxt[s][b], kCxtBytes, EXC_NO_MEMORY, __LINE__, HOST_FILE, "No memory for the VFL context");
            std::memset(m_cxt[s][b], 0xFF, kCxtBytes);
        }
    }
    delete[] m_blank_page;
    m_blank_page = new std::uint8_t[m_page_sz_bytes];
    std::memset(m_blank_page, 0xFF, m_page_sz_bytes);
}

std::uint32_t BBMgr_SAMSUNG_Pocketmory::NumBlocksProgGet() { return m_img_blocks; }

std::uint32_t BBMgr_SAMSUNG_Pocketmory::NumBlocksReadGet() { return m_img_blocks; }

int BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(std::uint32_t bank, std::uint32_t k, std::uint32_t s) const {
    const std::uint32_t blk = m_dev_start[bank] + k;
    for (std::uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
        if (m_bad_blk_list[s][i].block == blk) return 0;
    return 1;
}

bool BBMgr_SAMSUNG_Pocketmory::Report(std::uint32_t s, const char* format) {
    char line[96];
    std::snprintf(line, sizeof line, format, static_cast<unsigned>(SocketNumChange(s + 1)));
    return fsfmt::PostAndReport(*this, s, line);
}

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) return stop;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            if (CheckInitialBad(b, 0, s) != 0) continue;
            char line[96];
            std::snprintf(line, sizeof line, "System block is bad, %u bad block in socket %u \n",
                          static_cast<unsigned>(m_dev_start[b]), static_cast<unsigned>(SocketNumChange(s + 1)));
            if (fsfmt::PostAndReport(*this, s, line)) stop = true;
        }
    if (!stop) stop = MapBlocks();
    return stop;
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
    const std::uint32_t* S = m_start;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            std::uint8_t* cx = m_cxt[s][b];
            std::memset(cx, 0xFF, kCxtBytes);
            PutLE32(cx + kCxtBank, b);
            for (std::uint32_t i = 0; i < 65; ++i)
                PutLE16(cx + kCxtReserved + 2 * i, static_cast<std::uint16_t>(i < 10 ? S[6] / m_plane + i : 0xFFFFu));
            PutLE16(cx + 134, 0);
            PutLE32(cx + 136, 0xFFFFFFFFu);
            PutLE32(cx + kCxtIndex, 3);
            std::uint32_t count = 0;
            for (std::uint32_t k = S[4]; k < S[5]; k += m_plane) {
                const bool bad = CheckInitialBad(b, k, s) == 0;
                cx[kCxtStatus + (k - S[4]) / 2] = bad ? 1 : 0;
                if (bad) ++count;
            }
            for (std::uint32_t k = S[5]; k < S[6]; ++k) {
                const bool bad = CheckInitialBad(b, k, s) == 0;
                PutLE16(cx + kCxtList + 2 * (k - S[5]), bad ? 0xFFFFu : 0u);
                if (bad) ++count;
            }
            std::uint32_t at = 0;
            auto enter = [&](std::uint32_t k) {
                if (CheckInitialBad(b, k, s) != 0) return;
                // Entries past the list are covered by the reserve check's report.
                if (at < kListEntries) PutLE16(cx + kCxtList + 2 * at, static_cast<std::uint16_t>(k));
                ++at;
                ++count;
                cx[kCxtMap + (k >> 6)] = static_cast<std::uint8_t>(cx[kCxtMap + (k >> 6)] & ~(1u << (7u - ((k >> 3) & 7u))));
            };
            for (std::uint32_t k = S[3]; k < S[4]; ++k) enter(k);
            // The bank's own blocks only: past them the numbers name the next bank's blocks.
            for (std::uint32_t k = S[6]; k < BankBlocks(); ++k) enter(k);
            PutLE16(cx + kCxtCount, static_cast<std::uint16_t>(count));
            PutLE32(cx + 146, 0);
            PutLE16(cx + kCxtCountPlanes, static_cast<std::uint16_t>(m_plane == 1 ? count : (count + 1u) / 2u));
        }
}

bool BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
    MakeVFLCxtLs();
    const std::uint32_t* S = m_start;
    const std::uint32_t* E = m_end;
    const std::uint32_t* L = m_length;
    const std::uint32_t entries = m_map.Entries();
    const std::uint32_t modulus = (m_dev_blocks / m_chip) / 2u;
    bool stop = false;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t* map = m_map[s];
        auto set = [&](std::uint32_t log, std::uint32_t phys) {
            if (log < entries) map[log] = phys;
        };
        const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        const std::uint32_t listed = m_bad_blk_listed[s];
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b)
            for (std::uint32_t k = 0; k < BankBlocks(); ++k) set(m_log_start[b] + k, m_dev_start[b] + k);

        std::uint32_t toc = 0;
        for (std::uint32_t i = 0; i < listed; ++i)
            if (list[i].block >= S[1] && list[i].block <= E[1]) ++toc;
        if (std::int64_t{toc} > std::int64_t{E[1]} - S[1] - L[1] + 1 && Report(s, "Not enough blocks in TOC on DUT%d \n"))
            stop = true;
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            std::uint32_t n = 0;
            for (std::uint32_t i = 0; i < listed; ++i) {
                const std::uint32_t x = list[i].block;
                if ((x >= S[3] && x <= E[3]) || (x >= S[6] && x <= E[6])) ++n;
            }
            if (std::int64_t{n} > std::int64_t{E[5]} - S[5] && Report(s, "Not enough blocks in VFS reserved area on DUT%d \n"))
                stop = true;
        }
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            std::uint32_t k = S[1];
            for (std::uint32_t x = S[1]; x < E[1]; ++x)
                if (CheckInitialBad(b, x, s) != 0) {
                    k = x;
                    break;
                }
            set(m_log_start[b] + S[1], m_dev_start[b] + k);
        }
        for (std::uint32_t k = S[2], l = S[2]; k <= S[2] + L[2]; k += 2)
            if (CheckInitialBad(0, k, s) != 0 && CheckInitialBad(0, k + 1u, s) != 0) {
                set(m_log_start[0] + l, m_dev_start[0] + k);
                set(m_log_start[0] + l + 1u, m_dev_start[0] + k + 1u);
                l += 2;
            }

        // Bad blocks of areas 4 and 7 on the reserved block their list entry names; one
        // reserved block never takes two.
        bool shared = false;
        std::vector<std::vector<bool>> used(m_dwTotBankNum, std::vector<bool>(kListEntries, false));
        auto replace = [&](std::uint32_t first, std::uint32_t length) {
            for (std::uint32_t k = first; k <= first + length; k += 2)
                for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b)
                    for (std::uint32_t kk = k; kk <= k + 1u; ++kk) {
                        if (CheckInitialBad(b, kk, s) != 0) continue;
                        const std::uint32_t want = (m_dev_start[b] + kk) % modulus;
                        const std::uint8_t* cx = m_cxt[s][b];
                        for (std::uint32_t i = 0; i < kListEntries; ++i) {
                            if (GetLE16(cx + kCxtList + 2 * i) != want) continue;
                            if (used[b][i]) shared = true;
                            used[b][i] = true;
                            set(m_log_start[b] + kk, m_dev_start[b] + S[5] + i);
                            break;
                        }
                    }
        };
        replace(S[3], L[3]);
        bool cxt_bad = false;
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            std::uint8_t* cx = m_cxt[s][b];
            std::uint32_t chosen = S[4];
            for (std::uint32_t j = 0; j < kStatusBytes; ++j) {
                if (cx[kCxtStatus + j] != 0) continue;
                PutLE32(cx + kCxtIndex, (j + 3u) & 3u);
                chosen = S[4] + j;
                set(m_log_start[b] + S[4], m_dev_start[b] + chosen);
                break;
            }
            // A status byte stands for another block than the one chosen: the context page
            // must not go to a bad block.
            if (CheckInitialBad(b, chosen, s) == 0) cxt_bad = true;
        }
        if (cxt_bad && Report(s, "VFL context block is bad on DUT%d \n")) stop = true;
        replace(S[6], L[6]);
        if (shared && Report(s, "Two bad blocks share one VFS reserved block on DUT%d \n")) stop = true;
    }
    return stop;
}

void BBMgr_SAMSUNG_Pocketmory::enc_reg(std::uint32_t count, const std::uint8_t* data, std::uint8_t* out) {
    codes::VflParity(data, count, out);
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const std::uint8_t* main, std::uint8_t* spare, std::uint8_t mode) {
    spare[0] = 0xFF;
    spare[1] = 0x00;
    spare[2] = spare[3] = 0xFF;
    const std::uint32_t sectors = m_mainarea_sz_bytes / 512u;
    if (m_mainarea_sz_bytes != 2048 && m_mainarea_sz_bytes != 4096) return;
    std::uint8_t work[512];
    std::memset(work, 0xFF, sizeof work);
    work[4] = mode != 0 ? 0x00 : 0xFF;
    const std::uint32_t first = sectors == 4 ? 12u : 20u;
    for (std::uint32_t i = 0; i < sectors; ++i) {
        enc_reg(512, main + 512 * i, work + first + 8 * i);
        work[first + 8 * i + 7] = 0;
    }
    const std::uint32_t fields = first + 8 * sectors;  // 44 or 84
    std::memcpy(spare + 4, work, fields);
    std::uint8_t* code = spare + 4 + fields;
    enc_reg(512, work, code);
    code[7] = 0;
    std::memcpy(code + 8, code, 8);
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t* map = m_map[s];
        phys[s] = map != nullptr && blk < m_map.Entries() ? map[blk] : blk;
    }
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                           std::uint8_t* data[4], ImagePageInfo& ipi) {
    mode = DATA_COMMON;
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    const std::uint32_t main = m_mainarea_sz_bytes;
    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        if (blk == m_log_start[b] && page == kStatusPage) {
            mode = DATA_PER_DUT;
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
                std::uint8_t* buf = m_page_buf[s];
                std::memset(buf, 0xFF, m_page_sz_bytes);
                std::memcpy(buf, m_cxt[s][b] + kCxtStatus, kStatusBytes);
                MakeSpareData(buf, buf + main, 0);
                data[s] = buf;
            }
            return;
        }
        if (blk == m_log_start[b] + m_start[4] && page == 0) {
            mode = DATA_PER_DUT;
            for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
                std::uint8_t* buf = m_page_buf[s];
                std::memset(buf, 0x00, main);
                std::memset(buf + main, 0xFF, m_page_sz_bytes - main);
                std::memcpy(buf, m_cxt[s][b], kCxtBytes);
                MakeSpareData(buf, buf + main, 1);
                data[s] = buf;
            }
            return;
        }
    }
    if (data[0] != nullptr && std::memcmp(data[0], m_blank_page, m_page_sz_bytes) == 0)
        for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
}
