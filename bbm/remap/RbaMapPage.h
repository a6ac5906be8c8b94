// The reserved-block-area map-page core of IDs 275, 280, 277, 193 and 218: a user area from a
// fixed block, one or two table blocks, and a reserve (RBA) at the top. Every listed bad block
// below a limit gets a replacement from the top down (MapBlocks, one walk whose variants are
// rows of data), image blocks are translated through a per-socket block map, and each socket's
// remap list page, RBA_MAP_PAGE, goes to page 0 of the table blocks in one of three layouts:
//   A: 32-bit big-endian marker, count, next candidate, then (bad, replacement) pairs;
//   B: the same fields little-endian, laid over the data parts of 528-byte sectors;
//   C: 0x81 0x7E, a 16-bit little-endian count and 16-bit pairs, 0xFF elsewhere.
// A scheme gives its constants, its table-block placement and its spare code.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_RbaMapPage : public BadBlockMgr {
public:
    // Which listed blocks a rule takes (R the RBA start, T1 the first table block).
    enum class Bound : std::uint8_t { None, BelowR, NotAboveR, BelowT1, NotAboveT1, Any };
    enum class Layout : std::uint8_t { A, B, C };

    // One row of the replacement walk.
    struct Walk {
        std::uint32_t marker;
        Bound initialCount;      // listed blocks the count starts with
        std::uint32_t firstGap;  // first candidate = device blocks - firstGap
        bool aboveR;             // continue while j > R (else j >= R)
        Bound replaced;          // entries that get a replacement
        bool countsAssignments;  // each assignment adds 1 to the count
        Bound mapTest;           // listed blocks the map sends to their replacement
    };

    struct Scheme {
        const char* file;        // "..\<file>" of the scheme's throws
        const char* dtorLine;    // debug line of the destructor
        Walk walk;
        Layout layout;
        Bound pairs;             // entries the page lists
        std::uint16_t lines[4];  // the four area checks
        bool shortTotalsLine;    // "Device Total Blocks=%d, Reserved Area Blocks" (no RBA size)
        bool block0InNotify;     // the base notification's block-0 test
        bool block0InWalk;       // "0 block is bad block on DUT%d \n" before the walk
        bool needsReserve;       // a device without RBA blocks is refused
        bool debugListing;       // the "Bad Block ReAlocate Debug Log" and the page views
    };

    // Per socket, as the target's driver keeps it.
    struct BadBlkInfo {
        std::uint32_t marker = 0;
        std::uint32_t dwBadBlkCnt = 0;
        std::uint32_t dwReDirectBlkIdx = 0;
        std::uint8_t* scratch = nullptr;
    };

    // The area constants a scheme's Initialize hands to InitializeMap.
    struct Area {
        std::uint32_t rbaStart;
        std::int64_t rbaSize;   // below zero when the device is smaller than the fixed layout
        std::uint32_t ubaStart;
        std::uint32_t lastUser;
        std::uint32_t numProg;  // NumBlocksProgGet
        std::uint32_t tables[2];
        std::uint32_t tableCount;
        std::uint32_t sectorBytes;  // spare code's sector: 512 (data + 16-byte chunk) or 528
    };

    BBMgr_RbaMapPage(const BB_SCHEME_PARAMS& p, const Scheme& scheme);
    ~BBMgr_RbaMapPage() override;

    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    // The image page; page 0 of a table block gives each socket's map page, its other pages the
    // blank page where the scheme has one.
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // The base judgement; when it lets power-up go on, MapBlocks and the map pages.
    bool BadBlocksReadNotify() override;

    void MapBlocks();
    void BMPBufferGenerate(std::uint32_t s);
    // The scheme's spare code over a page whose spare area is set.
    virtual void SetSpareAreaValues(std::uint8_t* page) = 0;

    std::uint32_t m_usRBAStart = 0;
    std::uint32_t m_usRBASize = 0;
    std::uint32_t m_usUBAStart = 0;
    std::uint32_t m_usLastUserBlk = 0;
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM];
    std::uint8_t* m_mapPage[MAX_SOCKET_NUM] = {};
    std::uint32_t* dwBlockMap[MAX_SOCKET_NUM] = {};
    std::uint32_t m_tableBlk[2] = {};
    std::uint32_t m_tableCount = 0;
    std::uint8_t* m_blankPage = nullptr;  // null: the table blocks' other pages are the image's
    std::uint32_t m_numProg = 0;

protected:
    // Common steps of Initialize: members, the two event-log lines, the checks, the clamp of
    // m_blk_bad_max, the base Initialize, the maps (0xFF) and map pages (0x00, 0xFF in layout C).
    void InitializeMap(const Area& area);
    // Host buffer of one page for a scheme's own use (blank page).
    void PageBuffer(std::uint8_t*& buf, int line, const char* msg);
    // Table-block placement, the last step of MapBlocks for socket s.
    virtual void PlaceTableBlocks(std::uint32_t s) = 0;

    bool Listed(std::uint32_t s, std::uint32_t blk) const;
    bool Within(Bound b, std::uint32_t blk) const;
    // Posts text and reports socket s failed at read; the answer is not used.
    void FailSocket(std::uint32_t s, const char* text);
    // The same with format's two values: value, then the socket number messages show.
    void FailSocket(std::uint32_t s, const char* format, std::uint32_t value);
    // Program-list batch: blocks [from, to) set to `enable`, then BlockEnableUpdate.
    void ProgramRange(std::uint32_t from, std::uint32_t to, bool enable);

    const Scheme& m_scheme;

private:
    void WalkReplacements(std::uint32_t s);
    void DebugListing();
    void DumpPage(const char* title, const std::uint8_t* p, std::uint32_t n);
};
