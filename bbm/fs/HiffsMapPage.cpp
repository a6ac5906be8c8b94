/*
 * Builds a map page in two steps: HIFFS_MAP_PAGE fills the main bytes and closes them with a
 * checksum, then SetSpareAreaValues derives the spare codes from them. Any later change to the
 * main bytes needs both the checksum and the codes redone.
 */
#include "bbm/fs/HiffsMapPage.h"

#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/codes/FsCodes.h"
#include "bbm/codes/Hamming.h"

namespace hiffs {

namespace {
constexpr std::uint32_t kEntriesAt = 12;
constexpr std::uint32_t kZerosAt = 492;
constexpr std::uint32_t kChecksumAt = 508;
}  // namespace

std::uint32_t MapChecksum(const std::uint8_t* page) {
    std::uint32_t sum = 0;
    for (std::uint32_t at = 0; at < kChecksumAt; at += 4) sum += BadBlockMgr::GetLE32(page + at);
    return sum;
}

void HIFFS_MAP_PAGE(std::uint8_t* out, std::uint32_t sequence, std::uint32_t page,
                    const std::uint32_t* table, std::uint32_t count, std::uint32_t adjust) {
    BadBlockMgr::PutLE32(out, kMagic);
    BadBlockMgr::PutLE32(out + 4, sequence);
    BadBlockMgr::PutLE32(out + 8, page);
    for (std::uint32_t i = 0; i < kEntriesPerPage; ++i) {
        // Computed in 64 bits so a large page index cannot wrap back into the table. With count =
        // 250, page 2 starts at k = 240 and holds 10 entries, then 110 fillers.
        const std::uint64_t k = std::uint64_t{page} * kEntriesPerPage + i;
        BadBlockMgr::PutLE32(out + kEntriesAt + 4 * i, k < count ? table[k] : 0xFFFFFFFFu);
    }
    std::memset(out + kZerosAt, 0, kChecksumAt - kZerosAt);
    BadBlockMgr::PutLE32(out + kChecksumAt, MapChecksum(out) + adjust);
}

void MakeECC(const std::uint8_t* main, std::uint8_t* ecc, std::uint32_t wordBytes) {
    codes::ECC_Word32_3BYTE(main, ecc, codes::WordParityView::Bytes,
                            wordBytes == 1 ? codes::kWordParityRotate8Bit : codes::kWordParityRotate16Bit);
}

void SetSpareAreaValues(const std::uint8_t* main, std::uint8_t* spare, std::uint32_t wordBytes) {
    std::memset(spare, 0xFF, 16);
    MakeECC(main, spare + 8, wordBytes);
    // Reads spare bytes 2-7, which still hold the 0xFF fill.
    std::uint8_t code[3];
    codes::ECC_SpareGen(spare + 2, code);
    spare[11] = code[0];
    spare[12] = code[1];
    spare[14] = code[2];
}

}  // namespace hiffs
