// The DPS header a target boots from (first word 0x400DB1B1, bytes B1 B1 0D 40), its per-socket
// rewrite and the block map of the schemes that keep it in the device's last four blocks.
//
// Fields are 32-bit little-endian at logical offsets, counted over the header's data bytes: up to
// logical 512 a field lies at the same page byte, above it `shift` bytes further (the spare bytes
// of the first sector, 16, or the first BCH chunk's tail, 26, come first).
//
//   52               block number, per socket
//   68               the socket's listed bad blocks
//   40, 56, 60       boot fields: 0xCB000002, 1, 1 (4320-byte pages only)
//   96 + 48 j        record j (j = 0..15): tag at + 4 (255: not in use), block at + 8
//
// The rewritten header area is sealed again with its page format's code: the 3-byte Hamming code
// of each 528-byte sector's 512 data bytes at sector bytes 518..520 (and, with the spare code, the
// 2-byte code of sector bytes 512..514 at 521..522), or the 14-byte BCH of each 538-byte chunk's
// first 524 bytes at chunk bytes 524..537. Pure functions over caller buffers.
#pragma once

#include <cstddef>
#include <cstdint>

struct BAD_BLK_ENTRY;

namespace codes {
namespace dps {

constexpr std::uint32_t kSignature = 0x400DB1B1u;
constexpr std::uint32_t kRecords = 16;
constexpr std::uint32_t kUnusedTag = 255;
constexpr std::uint32_t kBlockField = 52;
constexpr std::uint32_t kCountField = 68;
constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

enum class Seal : std::uint8_t {
    Hamming,           // 528-byte sectors: 3-byte code of the 512 data bytes
    HammingWithSpare,  // the same and the 2-byte code of spare bytes 0..2
    Bch14,             // 538-byte chunks: 14-byte BCH of the first 524 bytes
};

struct Format {
    std::uint32_t shift;       // page bytes between logical 512 and 513
    std::uint32_t areaPages;   // pages of one header copy
    bool bootFields;           // 40, 56, 60 written
    Seal seal;
    std::uint32_t sealUnits;   // sectors or chunks sealed, from page byte 0
};

constexpr std::uint32_t kSectorBytes = 528;
constexpr std::uint32_t kChunkBytes = 538;
constexpr std::uint32_t kChunkProtected = 524;

// Page byte of a logical offset.
constexpr std::size_t PageByte(const Format& f, std::uint32_t logical) {
    return logical <= 512 ? logical : std::size_t{logical} + f.shift;
}
constexpr std::uint32_t RecordTagOffset(std::uint32_t j) { return 96 + 48 * j + 4; }
constexpr std::uint32_t RecordBlockOffset(std::uint32_t j) { return 96 + 48 * j + 8; }

// Bytes the sealed units and every field span: a page (or area) shorter than this is refused by
// the schemes before any rewrite.
std::size_t SpanBytes(const Format& f);

std::uint32_t Field(const Format& f, const std::uint8_t* header, std::uint32_t logical);
void SetField(const Format& f, std::uint8_t* header, std::uint32_t logical, std::uint32_t value);

// What one socket's copy gets: the block field, the count and the records whose bit is set in
// recordMask (bit j: record j's block word).
struct SocketFields {
    std::uint32_t block;
    std::uint32_t badCount;
    std::uint32_t records[kRecords];
    std::uint32_t recordMask;
};

// The rewriter: the socket's fields (and the boot fields when the format has them) into the
// header at `area`, then the format's code over its sealed units.
void Rewrite(const Format& f, std::uint8_t* area, const SocketFields& fields);

// The format's code over its units from `area`.
void SealArea(const Format& f, std::uint8_t* area);
// The 14-byte BCH of one chunk's first 524 bytes, written after them.
void SealChunk(std::uint8_t* chunk);

// The downward walk from the device end: start at `candidate`, walk the ascending list from its
// highest entry, and for each entry at or above the candidate move the candidate one block down;
// stop at the first entry below it. kNoBlock when the walk would leave the device at its bottom.
std::uint32_t TopWalk(std::uint32_t candidate, const BAD_BLK_ENTRY* list, std::uint32_t listed);

// One socket's map of devBlocks entries: kNoBlock everywhere, logical 0 .. skipBlocks - 1 on the
// n-th good block from block 0, and each of the last `topBlocks` blocks, from the top down, on
// the downward walk started at its own number. A block the skip would put at or past the device
// keeps kNoBlock. (Also the skip map of schemes without header blocks, with topBlocks 0.)
void BuildMap(std::uint32_t* map, std::uint32_t devBlocks, std::uint32_t skipBlocks,
              std::uint32_t topBlocks, const BAD_BLK_ENTRY* list, std::uint32_t listed);

}  // namespace dps
}  // namespace codes
