// The HiFFS map page: one 512-byte sector of a reserved-block table, written by the ADI HiFFS
// scheme (every page of its map-table copies) and the TD HiFFS scheme (its two map sectors).
//
//   0-3      magic 0E C7 B3 5D
//   4-7      sequence number
//   8-11     page index within the table
//   12-491   120 table entries (0xFFFFFFFF past the table's end)
//   492-507  0
//   508-511  sum of the 127 words at 0-507 (plus an adjustment)
// All integers little-endian.
#pragma once

#include <cstdint>

namespace hiffs {

constexpr std::uint32_t kMapPageBytes = 512;
constexpr std::uint32_t kEntriesPerPage = 120;
constexpr std::uint32_t kMagic = 0x5DB3C70Eu;

// Table entry values.
constexpr std::uint32_t kFree = 0x00FFFFFFu;
constexpr std::uint32_t kMapBlock = 0x00FFFFFCu;
constexpr std::uint32_t kBadReserved = 0x00FFFFF9u;

// Writes the map page of table[page * 120 ..] (count entries in the table) into out[0..511]; the
// checksum gets `adjust` added (modulo 2^32).
void HIFFS_MAP_PAGE(std::uint8_t* out, std::uint32_t sequence, std::uint32_t page,
                    const std::uint32_t* table, std::uint32_t count, std::uint32_t adjust = 0);
// The sum of the 127 little-endian words at bytes 0-507.
std::uint32_t MapChecksum(const std::uint8_t* page);

// The 3-byte page code of 512 main bytes (the byte view of the word-parity code, rotated for
// the bus: wordBytes 1 or 2).
void MakeECC(const std::uint8_t* main, std::uint8_t* ecc, std::uint32_t wordBytes);
// Spare bytes of a map page: 0-7 and 13, 15 0xFF, 8-10 MakeECC of the main bytes, 11-12 and 14
// ECC_SpareGen over spare bytes 2-7. Bytes from 16 on are left alone.
void SetSpareAreaValues(const std::uint8_t* main, std::uint8_t* spare, std::uint32_t wordBytes);

}  // namespace hiffs
