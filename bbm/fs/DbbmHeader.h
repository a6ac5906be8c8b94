// The dBBM header schemes (IDs 206, 208, 263): a reserve of X blocks at the device top, two
// header blocks found per socket among the highest blocks, every bad block below the reserve
// replaced by the next free reserve block from the top down, and the DBBM_HEADER_PAGE
// ("dBBM5.00", one entry per reserve block, CRC-32) on the first pages of the header block,
// which logical block I - 2 (206, 208) or I - 1 (263) programs. 208 and 263 add a spare tag and
// the inverted NANDCalcSwEcc of every 512-byte sector to the header pages (bbm/LAYOUT.md).
//
// One core, BBMgr_Dbbm; a registration gives its Variant: the reserve rule, the header block,
// the header-block search and the file its throws name.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_Dbbm : public BadBlockMgr {
public:
    enum class Search : std::uint8_t {
        NextThenHeader,  // 206, 208: Next is the highest good block, the header the one below
        HeaderThenNext,  // 263: the header on the highest good block, Next below it
    };
    struct Variant {
        const char* file;             // "..\<file>" of the throws
        const char* dtor;             // destructor's debug line
        std::uint32_t reservePer1024;  // default X = (D x this) >> 10
        std::uint32_t headerFromEnd;   // header logical block = I - this
        Search search;
    };

    static constexpr std::uint32_t kHeaderFixedBytes = 48;
    static constexpr std::uint32_t kHeaderFlag = 0x10000000u;  // entry of a header block

    BBMgr_Dbbm(const BB_SCHEME_PARAMS& p, const Variant& v);
    ~BBMgr_Dbbm() override;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    // Image pages; the header pages per socket, the header over the main area, the image's
    // spare kept.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}

    // Every socket's header into m_pHeaderBuf; false (no stop) as the target's tools answer.
    virtual bool BMPBufferGenerate();

    std::uint32_t HeaderLogicalBlock() const { return m_img_blocks - m_variant.headerFromEnd; }
    // blk is the header block and page carries header bytes.
    bool IsHeaderPage(std::uint32_t blk, std::uint32_t page) const;

    std::uint32_t m_HeaderBytes = 0;
    std::uint8_t* m_pHeaderBuf[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_pHeaderPageBuf[MAX_SOCKET_NUM] = {};
    std::uint32_t m_ReservedAreaBlocks = 0;  // Q = X + 2
    std::uint32_t m_SerialNumber = 0;
    std::uint32_t m_HeaderPhyBlock[MAX_SOCKET_NUM] = {};
    std::uint32_t m_HeaderPhyBlockNext[MAX_SOCKET_NUM] = {};

protected:
    // Settings read after "Serial Number", before the base Initialize (263: "ECC store from").
    virtual void ReadMoreSettings() {}

    // The spare of each socket's header page, edited in the 8-bit byte order (a 16-bit page is
    // exchanged around the edits): the tag, the inverted code of each 512-byte sector at spare
    // e + 3j, and (208) the tag ECC behind them, or (263, `tera`) FF for the byte the image keeps
    // and C2 C2. A main area other than 512 or 2048 bytes throws code with msg.
    void PutHeaderSpare(std::uint8_t* data[4], bool tera, std::uint32_t e, std::uint32_t code,
                        const char* msg);
    std::uint32_t Sectors() const { return m_mainarea_sz_bytes / 512u; }

    const Variant& m_variant;

private:
    // True when s was reported.
    bool SearchHeaderBlocks(std::uint32_t s, bool& stop);
    // A socket already reported is not reported again for a short reserve.
    void Replace(std::uint32_t s, bool& stop, bool reported);
    // One pass of the header search over the list; see the .cpp.
    bool Pass(std::uint32_t s, std::int64_t& v, std::int64_t* also) const;
    void Fail(std::uint32_t s, const char* format, std::uint32_t value, bool& stop);
    // 42 64 D9 12 and 0F (see PutHeaderSpare); false for another main-area size.
    bool PutTag(std::uint8_t* page, bool tera) const;
    void PutSectorEcc(std::uint8_t* page, std::uint32_t e) const;
    // The tag ECC: the code of the first 8 (512) or 32 spare bytes padded with 0xFF.
    void PutTagEcc(std::uint8_t* page, std::uint32_t at) const;
};

// ID 206 "Datalight FlashFX Pro 3.3".
class BBMgrDatalight_v33 : public BBMgr_Dbbm {
public:
    explicit BBMgrDatalight_v33(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

protected:
    BBMgrDatalight_v33(const BB_SCHEME_PARAMS& p, const Variant& v);
};

// ID 208 "FlashFX Pro 3.3 with BCM5892": the tag, the sector ECC from "ECC store from" (32, or 8
// on 512-byte pages) and the tag ECC behind it.
class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
public:
    explicit BBMgrDatalight_v33_BCM5892(const BB_SCHEME_PARAMS& p);
    ~BBMgrDatalight_v33_BCM5892() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    void Initialize() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;

    std::uint16_t m_ECCStorePos = 32;
};

// ID 263 "Datalight FlashFX Tera": X = 20/1024 of the device, the header on the highest good
// block as logical I - 1, the tag with C2 C2 and the sector ECC from the required "ECC store
// from".
class BBMgr_Datalight_FlashFX_Tera : public BBMgr_Dbbm {
public:
    explicit BBMgr_Datalight_FlashFX_Tera(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;

    std::uint32_t m_ECCStoreFrom_Byte = 0;

protected:
    void ReadMoreSettings() override;
};
