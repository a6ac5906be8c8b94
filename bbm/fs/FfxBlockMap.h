// The FlashFX block-map schemes (IDs 76, 142, 141, 210, 212): a reserved block area (RBA) at the
// device top holding two block-map blocks, whose page 0 is each socket's FFX_BMP_PAGE: a header
// with parity-protected counts and one 32-bit entry per reserved block (entry k describes block
// top - k). Every bad user-area block is replaced by a free reserved block.
//
// One page builder (BuildBmpPage) and one map generator (GenerateMap) serve all five; a scheme
// chooses the walk (pair search or sequential walk from the top), the header values and what
// the map pages carry in their spare area. Image logical blocks 0 .. B - 1 (B = image blocks -
// R) are served as the image; logical B and B + 1 are map copies 0 and 1.
//
// The map holds N = (main bytes - 32) / 4 entries. A map block or a replacement that only an
// entry at or beyond N could describe is never used: the socket is reported instead.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_FfxBlockMap : public BadBlockMgr {
public:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    static constexpr std::uint32_t kBadEntry = 0x7FFFFFFEu;  // bad (or passed-over) block
    static constexpr std::uint32_t kMapEntry = 0x7FFFFFFFu;  // one of the two map blocks

    struct Names {
        const char* file;  // "..\<file>" of the scheme's throws
        const char* dtor;  // destructor's debug line
    };

    // The three header fields as written, parity bits included.
    struct Header {
        std::uint32_t uba;
        std::uint16_t blockSize;
        std::uint16_t rba;
    };

    enum class Walk : std::uint8_t {
        PairSearch,  // bad reserved blocks by index, the first free pair, replacements top-down
        Sequential,  // one walk from the top: passed blocks, map blocks, replacements in order
    };
    struct MapPlan {
        Walk walk;
        bool fromTop;         // pair search: replacements from the top (else below the pair)
        std::uint32_t fsStart;  // sequential: blocks below are not replaced; entries b - fsStart
        bool parityEntries;   // entries (b - fsStart) with odd parity in bit 31, else b | 1 << 31
    };

    BBMgr_FfxBlockMap(const BB_SCHEME_PARAMS& p, const Names& names);
    ~BBMgr_FfxBlockMap() override;

    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t blk, std::uint32_t page) override;
    std::uint32_t NumWordsReadPerPageGet(std::uint32_t blk, std::uint32_t page) override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    void NewImageDataNotify() override {}
    bool HasSpecialBBmark() override;
    std::uint16_t* GetSpecialBBmark() override;

    // Sets bit `bit` so that the value has an odd (odd == 1) or even number of one bits;
    // a bit outside the value throws 553 "parity bit location invalid".
    void InsertParityBit(std::uint16_t& value, int odd, int bit) const;
    void InsertParityBit(std::uint32_t& value, int odd, int bit) const;

    // Entries the map page holds.
    std::uint32_t EntryCount() const { return (m_mainarea_sz_bytes - 32u) / 4u; }
    // Header of IDs 76, 142, 210, 212: D - R, the block-size code, R.
    Header DeviceHeader() const;

    std::uint32_t m_RBAStartBlock = 0;
    std::uint32_t m_RBABlocks = 0;
    std::uint32_t m_UBAStartBlock = 0;
    std::uint32_t m_BMPLogicalBlock = 0;  // B
    std::uint32_t m_PageBufBytes = 0;
    std::uint8_t* m_pBMPPage[MAX_SOCKET_NUM][2] = {};
    std::uint8_t* m_pBlankPage = nullptr;
    std::uint16_t* m_pSpecialBBmark = nullptr;
    std::uint32_t m_LastBlock = 0;
    std::uint32_t m_BMPPhyBlockBase[MAX_SOCKET_NUM] = {};

protected:
    // Page buffers, the RBA members for a reserve of r blocks, the image checks, B and the
    // program list (B and B + 1 enabled).
    void SetUpArea(std::uint32_t r);
    // The 16-bit bus descriptor 3, 0, 3, 0, 0, 0, 15 (low byte of spare words 0 and 2).
    void SetUpSpecialBBmark();
    // "Max user data size = %d bytes", computed in 64 bits.
    void PostMaxUserData();

    // The map of socket s into m_work and m_BMPPhyBlockBase[s]; false when s was reported.
    bool GenerateMap(std::uint32_t s, const MapPlan& plan);
    // Both copies of socket s's page from the first N work entries; spare all 0xFF.
    void BuildBmpPages(std::uint32_t s, const Header& h);
    // The reserve-size and map-size checks with reserve r; true when s was reported.
    bool CheckListFits(std::uint32_t s, std::uint32_t r);
    // Posts format (value, socket index + 1) and reports s failed; a stop answer sets m_stop.
    // The walks' own reports (always false) are skipped for a socket already reported.
    void Report(std::uint32_t s, const char* format, std::uint32_t value, bool always = false);
    void ReportLine(std::uint32_t s, const char* line);
    // m_work for one power-up (max(R, N) entries), released by ReleaseWork.
    void TakeWork();
    void ReleaseWork();

    const Names& m_names;
    std::uint32_t* m_work = nullptr;
    std::uint32_t m_workEntries = 0;
    bool m_stop = false;  // a report was answered stop during this power-up
    std::uint8_t m_reported = 0;  // sockets reported during this power-up (one walk report each)

private:
    bool PairSearch(std::uint32_t s, const MapPlan& plan);
    bool SequentialWalk(std::uint32_t s, const MapPlan& plan);
    std::uint32_t Encode(std::uint32_t b, const MapPlan& plan) const;
};

// ID 76 "Datalight FlashFX Pro 3.0": R = 24/1024 of the device, pair search from the top.
class BBMgrDatalight_v3 : public BBMgr_FfxBlockMap {
public:
    explicit BBMgrDatalight_v3(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    void Initialize() override;
    bool BadBlocksReadNotify() override;

    // The maps and pages of every socket; true when a report was answered stop.
    virtual bool BMPBufferGenerate();

protected:
    BBMgrDatalight_v3(const BB_SCHEME_PARAMS& p, const Names& names);
    // Initialize of 76, 142, 210 and 212.
    void InitializeV3();
};

// ID 142 "FlashFX Pro 3.0 with MarvelECC": the sequential walk, and the 6-byte code of every
// 512-byte sector at spare 40 + 6j of the map pages.
class BBMgrDatalight_v3MVECC : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v3MVECC(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    bool BMPBufferGenerate() override;
};

// ID 210 "Datalight FlashFX Pro 4.1": 76's maps, a status byte and two copies of the
// DclEccGenerate code in the map pages' spare.
class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v41(const BB_SCHEME_PARAMS& p);
    ~BBMgrDatalight_v41() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    void Initialize() override;
    bool BadBlocksReadNotify() override;

    std::uint16_t m_ECC1Pos = 12;
    std::uint16_t m_ECC2Pos = 8;
    std::uint16_t m_BlockStatusPos = 7;
    std::uint8_t m_bHWECC = 0;
    std::uint8_t m_bHeaderECC = 1;

private:
    void AddSpare(std::uint8_t* page);
};

// ID 212 "FlashFX Pro 4.1 with OMAP": 76's maps, spare byte 3 of the map pages cleared; the
// first "OMAP ECC Block Cnt" logical blocks are programmed without the on-chip ECC.
class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& p);
    ~BBMgrDatalight_v41_OMAP() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    void Initialize() override;
    bool BadBlocksReadNotify() override;
    std::uint8_t QueryExpOnChipECCState(int blk) override;

    std::uint16_t m_ECCStorePos = 2;
    std::uint32_t m_OnChipECCBlocks = 4;
};

// ID 141 "TI X-Loader and FFX3.0": two code images skipped onto the good blocks of their
// regions, then a FlashFX region from F with the sequential walk and entries b - F.
class BBMgr_TI_XL_FFX3 : public BBMgr_FfxBlockMap {
public:
    explicit BBMgr_TI_XL_FFX3(const BB_SCHEME_PARAMS& p);
    ~BBMgr_TI_XL_FFX3() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    bool BadBlocksReadNotify() override;

    virtual bool BMPBufferGenerate();
    void MapBlocks();

    std::uint32_t* m_pImageBlockMap[MAX_SOCKET_NUM] = {};
    std::uint32_t m_Image1Padding = 0;
    std::uint32_t m_Image2Padding = 0;
    std::uint32_t m_Image1Start = 0;
    std::uint32_t m_Image2Start = 53;
    std::uint32_t m_FSStartBlock = 165;
    std::uint32_t m_Image1Size = 52;
    std::uint32_t m_Image2Size = 56;
};
