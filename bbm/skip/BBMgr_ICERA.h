// "BBM ICERA" (ID 152) and "BBM ICERA 4bit ECC" (ID 240): a platform that boots from header
// copies at the front of the device.
//
// Layout (settings "ICERA: ..."): blocks 0 .. H-1 each carry a header page (page 0) and the
// socket's bad-block bitmap (page 1); boot code copies from H (skip-mapped from H), gap blocks up
// to F - 1 (not programmed), then up to five file-system partitions, each skip-mapped from its own
// first block. Header fields (32-bit little-endian): 0 the I4 checksum of bytes 4-59, 16 device
// blocks, 20 the copy index, 24-36 the socket's blocks of the four boot copies, 56 (ID 240) the
// block of the last boot block. The page's 528-byte fragments carry the scheme's code in the spare
// area at main + 16 f + 8.
//
// Read-back (BBMARK_TABLE): page 1 of every header block, its code checked; the bitmaps of all
// copies are joined. A mismatch makes the table unavailable and the algorithm falls back.
//
// Both classes share this body and differ in the fragment code and header field 56.
#pragma once

#include "bbm/BadBlockMgr.h"

class IceraHeaders : public BadBlockMgr {
public:
    static constexpr std::uint32_t kPartitions = 5;
    static constexpr std::uint32_t kFragmentBytes = 528;

    struct Names {
        const char* class_name;  // "BBMgr_ICERA"
        const char* file;        // "..\BBMgr_ICERA"
        bool last_boot_field;    // header field 56
    };

    IceraHeaders(const BB_SCHEME_PARAMS& p, const Names& names);
    ~IceraHeaders() override;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    // min(image blocks, device blocks - maximum bad).
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override;
    BBMARK_STYLE_E BB_QueryStyle() override;  // BBMARK_TABLE
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& blk, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override;  // H
    int BB_GetBadBlockInfo(std::uint8_t* table) override;

    // The first defined partition whose data range holds blk, or -1.
    int FindFSPartition(std::uint32_t blk) const;
    // I4 checksum of 56 bytes.
    static std::uint32_t CalculateChecksumI4(const std::uint8_t* bytes);

    // The page's fragments get their code (page in the target's byte order).
    virtual void WriteFragmentCodes(std::uint8_t* page) = 0;
    // The read page's codes, recomputed on a copy; false on the first mismatch (with its debug
    // lines).
    virtual bool FragmentCodesMatch(const std::uint8_t* page, std::uint8_t* work, std::uint32_t s,
                                    int index) = 0;

    struct Partition {
        std::uint32_t first;
        std::uint32_t data;
        std::uint32_t allowed;
        bool placed;   // first block set (partition 1: always)
        bool defined;  // placed below the count, with data blocks
    };

    // ---- members, in this order ----
    std::uint32_t m_user_size;       // device blocks - maximum bad
    std::uint32_t m_reserve_size;    // maximum bad
    std::uint32_t m_user_start;      // 0
    std::uint32_t m_img_less_reserve;
    int m_last_copy;                 // last analysed header copy, -1 before the first
    std::uint8_t* m_BadBlockInfo_p;  // D bytes, bit s: bad on socket s
    std::uint32_t m_dwNumHeaderCpy;
    std::uint32_t m_dwMaxBBallowedWithinHeaderArea;
    std::uint32_t m_dwBootCodeBlocks;
    std::uint32_t m_dwBootCodeCopies;
    std::uint32_t m_dwImageFSStartBlock;
    Partition m_part[kPartitions];
    std::uint32_t m_gap_blocks;
    std::uint8_t* m_header[MAX_SOCKET_NUM];  // page buffers, host heap
    std::uint8_t* m_bitmap[MAX_SOCKET_NUM];
    std::uint8_t* m_out[MAX_SOCKET_NUM];

protected:
    const Names& m_names;
    std::uint32_t Fragments() const { return m_page_sz_bytes / kFragmentBytes; }
    // Spare offset of fragment f's code.
    std::uint32_t CodeAt(std::uint32_t f) const { return m_mainarea_sz_bytes + 16u * f + 8u; }

private:
    void ReadSettings();
    void SetPartitions();
    void SetProgramList();
    void BuildHeader(std::uint32_t s, std::uint32_t copy, const std::uint8_t* image);
    void BuildBitmap(std::uint32_t s);
    bool ListedBad(std::uint32_t s, std::uint32_t blk) const;
    void ToTarget(std::uint8_t* page);  // the 16-bit bus's pair exchange, both ways
};

// ID 152: the 14-bit line and column code per fragment, at + 8 (low byte) and + 9.
class BBMgr_ICERA : public IceraHeaders {
public:
    explicit BBMgr_ICERA(const BB_SCHEME_PARAMS& p);
    ~BBMgr_ICERA() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    void WriteFragmentCodes(std::uint8_t* page) override;
    bool FragmentCodesMatch(const std::uint8_t* page, std::uint8_t* work, std::uint32_t s,
                            int index) override;
};

// ID 240: the 52-bit BCH parity per fragment (GF(2^13) x^13+x^10+x^8+x^7+x^5+x^3+x^2+x+1, t = 4),
// low 32 bits at + 8, high 20 bits at + 12, both 32-bit little-endian; the page's last fragment
// is 520 bytes.
class BBMgr_ICERA_4bitECC : public IceraHeaders {
public:
    explicit BBMgr_ICERA_4bitECC(const BB_SCHEME_PARAMS& p);
    ~BBMgr_ICERA_4bitECC() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    void WriteFragmentCodes(std::uint8_t* page) override;
    bool FragmentCodesMatch(const std::uint8_t* page, std::uint8_t* work, std::uint32_t s,
                            int index) override;
    // The parity of n message bytes: low 32 and high 20 bits of the reflected register.
    static void CalculateParity(const std::uint8_t* data, std::uint32_t n, std::uint32_t& low,
                                std::uint32_t& high);
};
