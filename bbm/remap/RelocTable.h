// The relocation-table family: a reserved area of R blocks supplies replacement blocks, image
// blocks keep their places unless bad, and each socket gets its own NR_RELOC_TABLE in the last
// page of block 0 (bbm/LAYOUT.md). The schemes differ in their settings (R, E, S, the order of
// replacement, force fill) and in what they add to the table page's spare area (AddSpareCode).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_RelocTable : public BadBlockMgr {
public:
    static constexpr std::uint16_t kSignature = 0x524E;  // "NR" on an 8-bit bus
    static constexpr std::uint32_t kFillPages = 23;      // pages before the table page

    // The debug lines of a registration and the file its throws name.
    struct Names {
        const char* init;  // "...::Initialize () m_dev_word_size = #%dByte\n"
        const char* dtor;  // "...: dtor\n"
        const char* file;  // "..\BBMgr_..."
    };

    BBMgr_RelocTable(const BB_SCHEME_PARAMS& p, const Names& names);
    ~BBMgr_RelocTable() override;

    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;  // min(image, device - R)
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // The image page: a read job reads the device unchanged.
    void PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                         ImagePageInfo& ipi) override;
    // The base judgement; when it lets power-up go on, every socket's replacements and table.
    bool BadBlocksReadNotify() override;

    // Per socket: the replacement of the first listed entry equal to blk, else blk.
    virtual void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4], std::uint32_t start);

    std::uint32_t m_dwReservedBlks = 16;  // R
    std::uint32_t m_dwReservedEnd;        // E: the block after the downward area
    std::uint32_t m_dwRBAStartBlk;        // S: the first block of the upward area
    std::uint8_t m_bReserveTopDown = 1;   // 1: down from E - 1, 0: up from S
    std::uint8_t m_bForceFillFF = 0;      // 1: the pages before the table page stay erased
    std::uint32_t* m_pdwReplaceBlk[MAX_SOCKET_NUM] = {};  // R words each, host heap
    std::uint8_t* m_pRelocPage[MAX_SOCKET_NUM] = {};      // one page each, host heap
    // The socket's table of this power-up is built. Without one (too many bad blocks, or a
    // replacement past the device) its blocks translate to themselves and its table page is not
    // programmed.
    bool m_hasTable[MAX_SOCKET_NUM] = {};

protected:
    // What the scheme writes into socket s's table page after the table and the image bytes are
    // in place (the page is in the bus buffer's byte order).
    virtual void AddSpareCode(std::uint32_t s, std::uint8_t* page);
    // A check of the lists before the tables are built (all sockets); true = the host said stop.
    virtual bool CheckLists() { return false; }
    // Called per socket before its table is built.
    virtual void NoteSocket(std::uint32_t) {}
    // A bus word size other than 1 or 2 reaching the table build.
    virtual void WordSizeNotSupported();

    // The reserved area in use: its first block and its end (exclusive).
    std::uint32_t AreaFirst() const;
    std::uint32_t AreaEnd() const;
    // Program list: the last R blocks of the device and the area in use are disabled; then
    // BlockEnableUpdate.
    void DisableReserve();
    // The eight host buffers (553 "No Enough memory allocated\n" when refused).
    void AllocateTables();
    // "No Enough space for the BB table\n" when the 4 + 4R table bytes do not fit the main area
    // (exactly filling it passes unless `strict`).
    void CheckTableFits(bool strict);
    // The boot-ROM parity of `message` (2080 bytes) reversed into spare bytes 32-61 of page;
    // pairs exchanged on a 16-bit bus.
    void PutBootRomParity(std::uint8_t* page, const std::uint8_t* message) const;

    const Names& m_names;

private:
    // Replacements and table of socket s; false = the socket fails (replacement past the device).
    bool BuildSocket(std::uint32_t s);
    std::uint32_t ListedIn(std::uint32_t s, std::uint32_t from, std::uint32_t to) const;
};
