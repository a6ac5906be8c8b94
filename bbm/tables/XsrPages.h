// The management pages an XSR-style target reads from its reserved block area, byte by byte,
// and the 512-byte-sector assembly of its large pages. Pure functions over caller buffers; every
// multi-byte field little-endian. The layouts are in bbm/LAYOUT.md ("XSR management pages").
#pragma once

#include <cstddef>
#include <cstdint>

namespace codes {
namespace xsr {

constexpr std::size_t kSectorBytes = 512;
constexpr std::size_t kChunkBytes = 16;     // spare bytes of one sector in an assembled page
constexpr std::size_t kSectorsPerPage = 4;  // an assembled page: 2048 main + 64 spare bytes
constexpr std::size_t kAssembledMain = kSectorsPerPage * kSectorBytes;
constexpr std::size_t kAssembledSpare = kSectorsPerPage * kChunkBytes;
constexpr std::uint32_t kEntriesPerSector = 127;  // 4 + 127 x 4 = 512
constexpr std::uint32_t kMaxPartitions = 31;
constexpr std::size_t kEpiaTextBytes = 252;

constexpr char kUnlockedSignature[] = "ULOCKPCH";
constexpr char kLockedSignature[] = "LOCKPCHD";
constexpr std::uint8_t kMapHeader[4] = {0xFE, 0xFC, 0x01, 0x00};
constexpr std::uint8_t kMapHeaderLocked0[4] = {0xFE, 0xFC, 0x00, 0x00};  // one target's locked map

// Partition control block page: signature (8 ASCII), version 01 00, block field (low 16 bits),
// 8 zero bytes. Only those 20 bytes are written.
void BuildPcbPage(std::uint8_t* page, const char* signature, std::uint32_t block);

// One listed bad block and its replacement, as a map entry gives them.
struct MapEntry {
    std::uint32_t bad;
    std::uint32_t replacement;
};
// Block-map sectors at page bytes 0, 512, ...: each starts with the header, then entries
// (bad block, replacement - rba_start, low 16 bits each) up to 127 per sector in order; the
// rest of the sector is left as it is (0xFF in a prepared page). Returns the entries written.
std::uint32_t BuildMapSectors(std::uint8_t* page, std::size_t sectors, const MapEntry* entries,
                              std::uint32_t count, std::uint32_t rba_start,
                              const std::uint8_t* header = kMapHeader);

// The partition table's identity.
struct PartitionTableForm {
    char signature[8];      // "XSRPARTI"
    std::uint32_t version;  // 0x11000
};
constexpr PartitionTableForm kXsrParti = {{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'}, 0x11000};
struct Partition {
    std::uint32_t id, attribute, start, length;
};
// Signature, version, count, then 16 bytes per partition (ID, attribute, start, length).
// count is at most kMaxPartitions (the table then ends by byte 511).
void BuildPartitionTable(std::uint8_t* page, const PartitionTableForm& form,
                         const Partition* parts, std::uint32_t count);

// Information page: ID, size, then the 504 text bytes (two 252-byte fields) of info.
void BuildEpiaPage(std::uint8_t* page, std::uint32_t id, std::uint32_t size,
                   const std::uint8_t* info);
// A text setting into a 252-byte field: the text and its terminating zero, at most 252 bytes;
// the field's other bytes stay as they are.
void CopyEpiaText(std::uint8_t* field, const char* text);

// Small-page spare values (512 main bytes on the 8-bit bus). `page_number` < 0: bytes 0-2 are
// FE FF FF, the ECC at 3-5 and 00 00 at 6-7; else bytes 0-2 the 24-bit page number, 3-5 FE FF FF,
// the ECC at 6-8 and 00 00 at 9-10. The ECC is the plain 3-byte Hamming code of main[0..511].
void SmallPageSpare(std::uint8_t* spare, const std::uint8_t* main, std::int64_t page_number);

// Large-page spare values: bytes 0-4 FF, 5 FE, 6-7 FF.
void LargePageSpare(std::uint8_t* spare);

// One half of an assembled page: sectors 2h and 2h+1 of page (2048 main bytes, spare at 2048)
// both receive `sector` (512 bytes), chunks 2h and 2h+1 the first 16 bytes of `chunk`, and,
// with ecc, bytes 8-10 of both chunks the inverted 3-byte code of `sector`. A null sector makes
// the two sectors and their chunks all 0xFF.
void AssembleHalf(std::uint8_t* page, unsigned half, const std::uint8_t* sector,
                  const std::uint8_t* chunk, bool ecc);

// 16-bit word view of an assembled page (2048 main + 64 spare bytes): the word-parity code of
// sector c into chunk c as ECC byte 1, ECC byte 0, the chunk's byte 11, ECC byte 2 (bytes 8-11).
void WordParityChunks(std::uint8_t* page);

}  // namespace xsr
}  // namespace codes
