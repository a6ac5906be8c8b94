// "Samsung PocketMory Filesystem": seven areas per bank from the settings "PocketMory n Start /
// End / Length / Option". Blocks keep their place except the TOC block (area 2, first good
// block), area 3 (on good pairs, bank 0), bad blocks of areas 4 and 7 (on the area-6 block the
// bank's VFL context list names) and the context block (area 5, first good status entry). Per
// socket and bank the scheme writes the VFL context page and, in page 126 of the bank's first
// block, the area-5 status page; both with the VFL spare layout and its 53-bit parity.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SocketBuffers.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
public:
    static constexpr std::uint32_t kAreas = 7;
    static constexpr std::uint32_t kMaxBanks = 4;
    static constexpr std::uint32_t kCxtBytes = 2012;
    static constexpr std::uint32_t kListEntries = 800;
    static constexpr std::uint32_t kStatusBytes = 4;
    static constexpr std::uint32_t kMaxArea5 = 2 * kStatusBytes;  // blocks the status bytes reach
    static constexpr std::uint32_t kMapBlocks = 16384;           // blocks the 256-byte map covers
    static constexpr std::uint32_t kStatusPage = 126;

    explicit BBMgr_SAMSUNG_Pocketmory(const BB_SCHEME_PARAMS& p);
    ~BBMgr_SAMSUNG_Pocketmory() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // image blocks
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    void MakeVFLCxtLs();
    // True when a socket's report was refused.
    bool MapBlocks();
    // Spare bytes of a built page: mode 0 status page, 1 context page.
    void MakeSpareData(const std::uint8_t* main, std::uint8_t* spare, std::uint8_t mode);
    static void enc_reg(std::uint32_t count, const std::uint8_t* data, std::uint8_t* out);
    // 0 when bank-relative block k of bank b is listed bad on socket s, 1 otherwise.
    int CheckInitialBad(std::uint32_t bank, std::uint32_t k, std::uint32_t s) const;

    std::uint8_t* Context(std::uint32_t s, std::uint32_t b) const { return m_cxt[s][b]; }

    // ---- members, in this order ----
    std::uint32_t m_dwPad[kAreas] = {};
    SocketBlockMap m_map;
    std::uint8_t* m_page_buf[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_blank_page = nullptr;
    std::uint32_t m_start[kAreas] = {};
    std::uint32_t m_end[kAreas] = {};
    std::uint32_t m_length[kAreas] = {};
    std::uint32_t m_option[kAreas] = {};
    std::uint8_t* m_cxt[MAX_SOCKET_NUM][kMaxBanks] = {};
    std::uint32_t m_dev_start[kMaxBanks] = {};
    std::uint32_t m_log_start[kMaxBanks] = {};
    std::uint32_t m_dwTotBankNum = 1;
    std::uint32_t m_chip = 1;   // c
    std::uint32_t m_plane = 1;  // p

private:
    std::uint32_t BankBlocks() const { return m_dev_blocks / m_dwTotBankNum; }
    bool Report(std::uint32_t s, const char* format);
    void FreeBuffers();
};
