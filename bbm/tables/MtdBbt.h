// Linux-MTD-style bad-block table page (MTD_BBT_PAGE), shared by every scheme that writes one.
//
// Map: two bits per device block; block b in byte b/4 of the table area, bits 2(b%4) and
// 2(b%4)+1. 11 = good (erased), 00 = bad. Readers take only 00 as bad, and skip a 0xFF byte whole.
// Signatures: "Bbt0" (main copy) and "1tbB" (mirror), each followed by the version byte (1).
// Table bytes either run unbroken from the start of the table area, or fill the 512 data bytes of
// each 528-byte sector in turn (table byte j at page byte j + 16 * (j / 512)).
// Placement (skip-family writers): main copy in the highest good block, mirror in the next good
// block below it, walking the socket's bad-block list from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace codes {
namespace mtd {

constexpr uint8_t kMainSignature[4] = {0x42, 0x62, 0x74, 0x30};    // "Bbt0"
constexpr uint8_t kMirrorSignature[4] = {0x31, 0x74, 0x62, 0x42};  // "1tbB"
constexpr uint8_t kVersion = 0x01;
constexpr size_t kSignatureBytes = 4;

enum class Copy : uint8_t { None, Main, Mirror };

// Where table byte j lies in the page.
struct MapLayout {
    size_t offset = 0;           // page byte of table byte 0
    size_t sectorDataBytes = 0;  // 0: unbroken; 512: table bytes only in each sector's data
    size_t sectorBytes = 528;    // sector stride when sectored

    size_t ByteOffset(size_t j) const {
        return sectorDataBytes ? offset + j + (sectorBytes - sectorDataBytes) * (j / sectorDataBytes)
                               : offset + j;
    }
};

constexpr MapLayout kUnbroken{};
constexpr MapLayout kSectored{0, 512, 528};

// Bytes the map needs for `blocks` device blocks.
inline size_t MapBytes(uint32_t blocks) { return (blocks + 3) / 4; }

// AND mask that clears block b's pair (0xFC, 0xF3, 0xCF, 0x3F).
inline uint8_t BadMask(uint32_t block) { return static_cast<uint8_t>(~(3u << (2 * (block & 3)))); }
// The variant that clears only the pair's lower bit (0xFE, 0xFB, 0xEF, 0xBF), leaving 10.
inline uint8_t LowBitMask(uint32_t block) { return static_cast<uint8_t>(~(1u << (2 * (block & 3)))); }

// Marks block bad in the map at `page` (other entries of the byte kept).
void MarkBad(uint8_t* page, const MapLayout& layout, uint32_t block);
void MarkBadLowBit(uint8_t* page, const MapLayout& layout, uint32_t block);
// Marks every listed block bad; a block number >= maxBlocks is ignored (it would lie past the
// map the page gives room for).
void MarkBadList(uint8_t* page, const MapLayout& layout, const uint32_t* blocks, size_t count,
                 uint32_t maxBlocks);
// Pair value (0..3) of block.
unsigned Entry(const uint8_t* page, const MapLayout& layout, uint32_t block);
inline bool IsBad(const uint8_t* page, const MapLayout& layout, uint32_t block) {
    return Entry(page, layout, block) == 0;
}

// Writes the two-bit value of one block into the map at work-area offset `pageOffset`, keeping
// the other entries of the byte.
void SetMarkerInPrimBBT(uint8_t* workArea, uint32_t value, uint32_t block, size_t pageOffset);

// Signature of `copy` then the version byte at dst (5 bytes).
void WriteSignature(uint8_t* dst, Copy copy, uint8_t version = kVersion);
// Which signature the 4 bytes at src hold.
Copy SignatureAt(const uint8_t* src);
// The reference reader's test: "Bbt0", version 1, then 0xFF.
bool IsMainTable(const uint8_t* src);

// ---- the top-of-device table engine: placement (FindTableBlocks below), the read-back walk,
// the entry reader and the map decode, shared by every scheme with tables on its top blocks.

// Calls bad(block) for every block below `blocks` whose pair reads 00, skipping 0xFF bytes and
// the pair of `ownBlock` (the block holding the table; pass a number >= blocks for none).
// byteAt(at) gives page byte `at`; at most mapBytesMax map bytes are read, and none at or past
// page byte readBytes.
template <typename ByteAt, typename Fn>
void ForEachBadRead(ByteAt byteAt, size_t readBytes, const MapLayout& layout, uint32_t blocks,
                    size_t mapBytesMax, uint32_t ownBlock, Fn bad) {
    size_t bytes = MapBytes(blocks);
    if (bytes > mapBytesMax) bytes = mapBytesMax;
    for (size_t j = 0; j < bytes; ++j) {
        const size_t at = layout.ByteOffset(j);
        if (at >= readBytes) break;
        const uint8_t v = byteAt(at);
        if (v == 0xFF) continue;
        for (unsigned e = 0; e < 4; ++e) {
            const uint32_t block = static_cast<uint32_t>(4 * j + e);
            if (block >= blocks) break;
            if (((v >> (2 * e)) & 3u) == 0 && block != ownBlock) bad(block);
        }
    }
}

// ForEachBadRead over a page of bytes.
template <typename Fn>
void ForEachBad(const uint8_t* page, const MapLayout& layout, uint32_t blocks, uint32_t ownBlock,
                Fn bad) {
    ForEachBadRead([page](size_t at) { return page[at]; }, ~size_t(0), layout, blocks, ~size_t(0),
                   ownBlock, bad);
}

// Byte k of a page read back as bus entries: one byte per entry on an 8-bit bus (wordBytes 1),
// the words as the bus carried them on a 16-bit bus.
inline uint8_t EntryByte(const uint16_t* entries, size_t k, uint32_t wordBytes) {
    if (wordBytes == 1) return static_cast<uint8_t>(entries[k] & 0xFFu);
    uint8_t pair[2];
    std::memcpy(pair, &entries[k / 2], 2);
    return pair[k % 2];
}

// The read-back walk from the top of the device down, two pages per block: index i reads block
// devBlocks - 1 - i / 2, page `evenPage` for even i and `oddPage` for odd i. False (nothing set)
// for a negative index, one at or past walkPages, or one below block 0.
inline bool TopWalkPage(int index, uint32_t walkPages, uint32_t devBlocks, uint32_t evenPage,
                        uint32_t oddPage, int& blk, int& page) {
    if (index < 0) return false;
    const uint32_t i = static_cast<uint32_t>(index);
    if (i >= walkPages || i / 2 >= devBlocks) return false;
    blk = static_cast<int>(devBlocks - 1 - i / 2);
    page = static_cast<int>(i % 2 == 0 ? evenPage : oddPage);
    return true;
}

// Sets socketBit in perBlock[b] for every bad block b of the page (ForEachBad's rules).
void MarkBadSockets(const uint8_t* page, const MapLayout& layout, uint32_t blocks,
                    uint32_t ownBlock, uint8_t socketBit, uint8_t* perBlock);

// The two table blocks of a socket: main the highest good block, mirror the next good block
// below it, from a bad-block list in ascending order.
struct TableBlocks {
    uint32_t main;
    uint32_t mirror;
};
TableBlocks FindTableBlocks(uint32_t devBlocks, const uint32_t* badBlocks, size_t count);

// One writer's table page: where the map and the signature go and how the page is finished.
// Schemes describe their variant with this and call BuildTablePage; their ECC comes after.
struct TablePageFormat {
    static constexpr size_t kNoSignature = ~size_t(0);

    MapLayout map;                         // where table byte 0 and the sector gaps are
    size_t signatureOffset = kNoSignature; // page byte of the signature, or none
    uint8_t version = kVersion;            // byte after the signature
    size_t fillAfterVersion = 0;           // 0xFF bytes written after the version byte
    bool startBlank = true;                // the page starts all 0xFF (else the caller's bytes)
    bool lowBitOnly = false;               // clear only the lower bit of a bad block's pair
    bool swapPairs = false;                // 16-bit bus: exchange the bytes of every pair last
};

// Builds one socket's table page of `copy` in place: blank (if asked), signature, every listed
// bad block below devBlocks whose map byte lies inside the page, then the pair swap.
void BuildTablePage(const TablePageFormat& format, Copy copy, uint8_t* page, size_t pageBytes,
                    const uint32_t* badBlocks, size_t count, uint32_t devBlocks);
// Which copy the page's signature place holds, or None (also when the format has none).
// With requireMainForm, only "Bbt0" + version + 0xFF counts, as the reference reader demands.
Copy RecognizeTablePage(const TablePageFormat& format, const uint8_t* page, size_t pageBytes,
                        bool requireMainForm);

// Signature-page forms written into the table block's last page.
enum class SignatureForm : uint8_t {
    StUboot,   // bytes 5-7 FF, text "STMicroelectronics U-Boot (stm24_0120)" then 00
    StmTools,  // bytes 5-7 00, text "STM NAND Tools (0.6.0)" then 00 up to byte 83
};
// Fills pageBytes with 0xFF and writes the form: signature, version, bytes 5-7, eight 0x10,
// four 0x20, the text from byte 20.
void BuildSignaturePage(uint8_t* page, size_t pageBytes, Copy copy, SignatureForm form);

}  // namespace mtd
}  // namespace codes
