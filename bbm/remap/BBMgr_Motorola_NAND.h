// "Motorola NAND": five tagged table blocks on each socket's five top good blocks (two copies of
// the 16-bit remap table BBM, three of the two-bit bad-block table BBT), the image's last five
// logical blocks; a pool of good blocks from dev - max - 5 up replaces the user area's bad
// blocks. Table pages carry a 3-byte Hamming code per 512 bytes at spare 40 on; page 0 carries
// the marker in its last four bytes and 00 at spare byte 1 (bbm/LAYOUT.md). The scheme also
// describes its own bad-block mark from job settings.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Motorola_NAND : public BadBlockMgr {
public:
    explicit BBMgr_Motorola_NAND(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    ~BBMgr_Motorola_NAND() override;

    static const char BBM1_MARKER[5];  // "m1Bb"
    static const char BBM0_MARKER[5];  // "bB0m"
    static const char BBT1_MARKER[5];  // "t1Bb"
    static const char BBT0_MARKER[5];  // "bB0t"
    static const char NFI_MARKER[5];   // "fN0i"
    static constexpr std::uint32_t kCodeAt = 40;     // spare byte of chunk 0's code
    static constexpr std::uint32_t kDescCodes = 64;  // special mark description

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    std::uint16_t* GetSpecialBBmark() override;

    // Tables of every socket; true = the host said stop.
    virtual bool MapTableGenerate();
    // The (index + 1)-th block from the pool start up that socket s does not list.
    virtual std::uint32_t FindReplacement(std::uint32_t blk, std::uint32_t index, std::uint32_t s);
    virtual void UPDATE_BBT(std::uint32_t blk, std::uint8_t* table);
    virtual void UPDATE_BBM(std::uint32_t blk, std::uint8_t* table, std::uint32_t replacement);
    virtual void InsertTableMarker(std::uint32_t blk, std::uint8_t* page);
    // 3-byte code of 512 bytes (codes::ECC_Hamming_3BYTE), the byte index word-swapped on a
    // 16-bit bus.
    void ECC_Hamming_3BYTE(const std::uint8_t* data, std::uint8_t* out, std::uint32_t width) const;

    // Logical table blocks L - 5 .. L - 1, L = image blocks - max.
    std::uint32_t L() const { return m_img_blocks - m_blk_bad_max; }
    std::uint32_t PoolStart() const { return m_dev_blocks - m_blk_bad_max - 5u; }

    std::uint8_t* m_blank_page = nullptr;
    std::uint32_t m_bbt_pages = 0;    // B
    std::uint16_t m_marker_len = 4;
    std::uint32_t m_bbm_pages = 0;    // C, the pages served
    std::uint32_t m_bbm_held = 0;     // pages the BBM buffer holds: every entry
    std::uint8_t* m_bbt[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_bbm[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_work[MAX_SOCKET_NUM] = {};
    std::uint32_t m_table_blk[MAX_SOCKET_NUM][5] = {};  // physical, L - 5 .. L - 1
    std::uint16_t* m_desc = nullptr;

private:
    bool FailSocket(std::uint32_t s, const char* what);
    void AddCodes(std::uint8_t* page) const;
};
