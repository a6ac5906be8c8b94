// The table pages of the MediaTek boot code and flash-disk manager (FMD 4 and 5), built into a
// copy of the image page: the header page with its per-record block numbers, the FOTA list
// header, space and list pages, block-list pages, the 128-byte extension data, the FMD4 pattern
// page and the FMD5 mapping-table page, with their spare-area values. Every input is a plain
// value (socket blocks already looked up), so the schemes that write these pages share them.
//
// Offsets are in the image's byte order; numbers are little-endian. A caller on a 16-bit bus
// exchanges the bytes of every word before and after building (SwapPairs).
#pragma once

#include <cstdint>

namespace wctpages {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kExBytes = 128;
constexpr std::uint32_t kListEntries = 10;
constexpr std::uint32_t kSpaceEntries = 14;

// Page geometry in bytes: a large page has 2048 main bytes and four 512-byte sectors, any other
// one sector.
struct PageBytes {
    std::uint32_t main;
    std::uint32_t spare;
};

// Spare-area values of a built page. Second form (ecc version 2): the 256-byte and 8-byte codes,
// no sum. First form: the 512-byte parity code and, on data pages, the spare sum in the last
// word; on map pages (pattern and mapping-table pages) the value at spare 4 (large) or 12
// (small) when writeValue is set.
enum class PageKind { Data, Map };
void SetSpare(const PageBytes& g, std::uint32_t eccVersion, PageKind kind, bool writeValue,
              std::uint32_t value, const std::uint8_t* main, std::uint8_t* spare);

// Exchanges the two bytes of every 16-bit word of n bytes (n even).
void SwapPairs(std::uint8_t* p, std::uint32_t n);

// Header page: eight 64-byte records; in each, the six 16-bit values at 50 .. 61 and, when
// xorRecords is set, the word at 24 XORed with exXor.
void MakeHeaderPage(std::uint8_t* page, const std::uint16_t blocks[6], bool xorRecords,
                    std::uint32_t exXor);
// The XOR of the 32 little-endian words of 128 extension bytes.
std::uint32_t ExDataXor(const std::uint8_t* ex);

// "MTK_FOTA_SUPER_BLOCK_HEADER_V01" at bytes 0 .. 30, no terminator.
void MakeListHeaderPage(std::uint8_t* page);

// One 12-byte space entry: zero when !used.
struct SpaceEntry {
    bool used;
    std::uint32_t first, last, reserveLast;
};
// Space page: count at 4, the 14 entries from byte 8 with the 16-byte slot before entry 10,
// zero to 267, the wrapping sum of the 67 words 0 .. 267 at 268.
void MakeSpacePage(std::uint8_t* page, std::uint32_t count, const SpaceEntry entries[kSpaceEntries],
                   const std::uint8_t slot[16]);

// One 16-byte list entry at 8 + 16e: the block (when writeBlock) and the tag (when tag is set).
enum class ListTag { None, ENFB, RESB };
struct ListEntry {
    bool writeBlock;
    std::uint32_t block;
    ListTag tag;
};
// List page (and partition-table page): the ten entries, then the count at 160 in countBytes
// (2 or 4) bytes. entry0Block, when not kNone, is written over entry 0's block afterwards.
void MakeListPage(std::uint8_t* page, const ListEntry entries[kListEntries], std::uint32_t count,
                  std::uint32_t countBytes, std::uint32_t entry0Block = kNone);

// Block-list page p of a partition of `size` entries (q = main / 4 per page): false when p x q
// is above size (the page is not built); else min(q, size - p x q) entries from byte 0, entry k
// = blockOf(first + k).
template <class BlockOf>
bool MakeBlockListPage(std::uint8_t* page, std::uint32_t mainBytes, std::uint32_t p,
                       std::uint32_t size, BlockOf blockOf);

// Extension data: the ten blocks at 32 + 4k (kNone: left as they are) and lastBlock at 72.
void MakeExData(std::uint8_t* ex, const std::uint32_t blocks[10], std::uint32_t lastBlock);
// Where the 128 extension bytes at main byte `addr` of a block lie: page p at offset o; `first`
// bytes there and the rest at the start of page p + 1.
struct ExPlace {
    std::uint32_t page, offset, first;
};
ExPlace PlaceEx(std::uint32_t addr, std::uint32_t mainBytes);

// FMD4 pattern page: value at 64 and 320.
void MakePatternPage(std::uint8_t* page, std::uint32_t value);

// One FMD5 replacement record; all ones until used.
struct FmdRemapRecord {
    std::uint8_t region;
    std::uint16_t index;
    std::uint8_t group;
    std::uint16_t nextSlot;
    std::uint16_t slot;
};
// Page p of a region's mapping table of tableBytes bytes: the slot of each record of `region`
// at 2 x index and slot + 1 at tableBytes - 16 + 2 x group, where those lie in page p. Returns
// false (nothing written) when an offset would leave the page.
bool PatchMappingTablePage(std::uint8_t* page, std::uint32_t mainBytes, std::uint32_t p,
                           std::uint32_t tableBytes, std::uint32_t region,
                           const FmdRemapRecord* records, std::uint32_t count);

// Code partitions t .. e - 1 placed behind each other: partition p starts at the block of its
// predecessor's first block + its reserve (when non-zero) or one past the block of its last
// block, and takes the first good block (firstGood(c): the first good block at or after c, or
// dev) for each of its blocks in order. Unused partitions (start kNone) are passed over. False
// when a block would lie at or past dev or a predecessor has no block.
template <class FirstGood>
bool PlaceBehind(std::uint32_t* map, const std::uint32_t* start, const std::uint32_t* size,
                 const std::uint32_t* reserve, std::uint32_t t, std::uint32_t e, std::uint32_t dev,
                 FirstGood firstGood) {
    std::uint32_t prev = t - 1;
    for (std::uint32_t p = t; p < e; ++p) {
        if (start[p] == kNone) continue;
        if (start[prev] == kNone) return false;
        const std::uint32_t last = start[prev] + (size[prev] == 0 ? 0 : size[prev] - 1);
        const std::uint32_t from = reserve[prev] != 0 ? map[start[prev]] : map[last];
        if (from == kNone) return false;
        std::uint64_t c = std::uint64_t{from} + (reserve[prev] != 0 ? reserve[prev] : 1u);
        for (std::uint32_t k = 0; k < size[p]; ++k) {
            const std::uint32_t b = c < dev ? firstGood(static_cast<std::uint32_t>(c)) : dev;
            if (b >= dev) return false;
            map[start[p] + k] = b;
            c = std::uint64_t{b} + 1u;
        }
        prev = p;
    }
    return true;
}

// The 48-byte FMD5 region header (the first eight words).
struct Fmd5RegionHeader {
    std::uint32_t leading;         // image blocks before the mapping-table block
    std::uint32_t groupNum;
    std::uint32_t physicalBlkNum;  // entries of the physical-block table
    std::uint32_t dataBlkNum;
    std::uint32_t rvdBlkStartAddr;
    std::uint32_t rvdBlkStartLogAddr;
    std::uint32_t mappingTableSize;
};
constexpr std::uint32_t kRegionHeaderBytes = 48;
Fmd5RegionHeader ReadRegionHeader(const std::uint8_t* p);
// Image offset of main-area address a when every page of M main bytes carries S spare bytes.
std::uint64_t MainToImage(std::uint64_t a, const PageBytes& g);

template <class BlockOf>
bool MakeBlockListPage(std::uint8_t* page, std::uint32_t mainBytes, std::uint32_t p,
                       std::uint32_t size, BlockOf blockOf) {
    const std::uint32_t q = mainBytes / 4u;
    const std::uint64_t first = std::uint64_t{p} * q;
    if (first > size) return false;
    const std::uint64_t n = size - first < q ? size - first : q;
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint32_t v = blockOf(static_cast<std::uint32_t>(first + k));
        for (unsigned b = 0; b < 4; ++b) page[4 * k + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return true;
}

}  // namespace wctpages
