// Spare-area placement of the MTK parity codes for the File Trans and FDM 4.5 schemes: the
// controller checks these bytes on every page the schemes build. The schemes' member functions
// of the same names forward here with their page geometry.
//
// SetSpareAreaValues (GetECCVal of 512-byte sectors, sector i = page bytes 512i .. 512i + 511):
//   main area    header  sectors  ECC of sector i       then
//   2048 words   no      4        44 + 4i .. 47 + 4i    checksum in the last spare word
//   2048 words   yes     2        8 + 16i .. 11 + 16i   value (LE32) at 4 .. 7
//   other        no      1        8 .. 11               checksum
//   other        yes     1        0 .. 3                value at 12 .. 15
// The checksum is the sum mod 65536 of every little-endian 16-bit spare word but the last,
// stored low byte first in the last one. The main-area size is counted in bus words, so a
// 16-bit device with 2048-byte pages (1024 words) gets one sector.
//
// SetSpareAreaValues_Ver2 (make_ecc_256_ECC2 of each half-sector, make_ecc_8_ECC2 on headers):
//   sectors 4 (2048 words, no header), 2 (2048 words, header) or 1; field i at 16i + 8 on
//   2048-word pages, at 8 otherwise: bytes 0-2 the code of page bytes 512i .. 512i + 255, 3-5 of
//   512i + 256 .. 512i + 511, and on header pages 6-7 the 8-byte code of the 8 spare bytes just
//   before the field. No checksum, no value.
//
// A field that would not fit whole in the spare area (spare words x word size bytes) is not
// written; every other spare byte is left as it is.
#pragma once

#include <cstdint>

namespace codes {

struct MtkPageGeometry {
    uint32_t pageSizeWords;   // main-area bus words per page
    uint32_t spareSizeWords;  // spare-area bus words per page
    uint32_t devWordSize;     // bytes per bus word (1 or 2)
};

constexpr uint32_t kMtkSectoredPageWords = 2048;

void SetSpareAreaValues(const MtkPageGeometry& geometry, const uint8_t* page, uint8_t* spare,
                        bool header, uint32_t value);
// value is not used; kept so that both placements are called alike.
void SetSpareAreaValues_Ver2(const MtkPageGeometry& geometry, const uint8_t* page,
                             uint8_t* spare, bool header, uint32_t value);

}  // namespace codes
