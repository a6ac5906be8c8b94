#include "bbm/tables/XsrPages.h"

#include <cstring>

#include "bbm/codes/Hamming.h"

namespace codes {
namespace xsr {

namespace {

void Le16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Le32(std::uint8_t* p, std::uint32_t v) {
    Le16(p, v);
    Le16(p + 2, v >> 16);
}

}  // namespace

void BuildPcbPage(std::uint8_t* page, const char* signature, std::uint32_t block) {
    std::memcpy(page, signature, 8);
    page[8] = 0x01;
    page[9] = 0x00;
    Le16(page + 10, block);
    std::memset(page + 12, 0x00, 8);
}

std::uint32_t BuildMapSectors(std::uint8_t* page, std::size_t sectors, const MapEntry* entries,
                              std::uint32_t count, std::uint32_t rba_start,
                              const std::uint8_t* header) {
    std::uint32_t k = 0;
    for (std::size_t s = 0; s < sectors; ++s) {
        std::uint8_t* sector = page + s * kSectorBytes;
        std::memcpy(sector, header, sizeof kMapHeader);
        for (std::uint32_t e = 0; e < kEntriesPerSector && k < count; ++e, ++k) {
            Le16(sector + 4 + 4 * e, entries[k].bad);
            Le16(sector + 6 + 4 * e, entries[k].replacement - rba_start);
        }
    }
    return k;
}

void BuildPartitionTable(std::uint8_t* page, const PartitionTableForm& form,
                         const Partition* parts, std::uint32_t count) {
    std::memcpy(page, form.signature, 8);
    Le32(page + 8, form.version);
    Le32(page + 12, count);
    for (std::uint32_t k = 0; k < count && k < kMaxPartitions; ++k) {
        std::uint8_t* e = page + 16 + 16 * k;
        Le32(e, parts[k].id);
        Le32(e + 4, parts[k].attribute);
        Le32(e + 8, parts[k].start);
        Le32(e + 12, parts[k].length);
    }
}

void BuildEpiaPage(std::uint8_t* page, std::uint32_t id, std::uint32_t size,
                   const std::uint8_t* info) {
    Le32(page, id);
    Le32(page + 4, size);
    std::memcpy(page + 8, info, 2 * kEpiaTextBytes);
}

void CopyEpiaText(std::uint8_t* field, const char* text) {
    std::size_t n = 0;
    while (n < kEpiaTextBytes && text[n] != '\0') ++n;
    if (n < kEpiaTextBytes) ++n;  // the terminating zero, when it fits
    std::memcpy(field, text, n);
}

void SmallPageSpare(std::uint8_t* spare, const std::uint8_t* main, std::int64_t page_number) {
    EccGen3(main, false);
    std::size_t at = 0;
    if (page_number >= 0) {
        const std::uint32_t n = static_cast<std::uint32_t>(page_number);
        spare[0] = static_cast<std::uint8_t>(n);
        spare[1] = static_cast<std::uint8_t>(n >> 8);
        spare[2] = static_cast<std::uint8_t>(n >> 16);
        at = 3;
    }
    spare[at] = 0xFE;
    spare[at + 1] = 0xFF;
    spare[at + 2] = 0xFF;
    std::memcpy(spare + at + 3, ecc_gen, 3);
    spare[at + 6] = 0x00;
    spare[at + 7] = 0x00;
}

void LargePageSpare(std::uint8_t* spare) {
    std::memset(spare, 0xFF, 8);
    spare[5] = 0xFE;
}

void AssembleHalf(std::uint8_t* page, unsigned half, const std::uint8_t* sector,
                  const std::uint8_t* chunk, bool ecc) {
    for (unsigned k = 0; k < 2; ++k) {
        const unsigned s = 2 * half + k;
        std::uint8_t* dst = page + s * kSectorBytes;
        std::uint8_t* spare = page + kAssembledMain + s * kChunkBytes;
        if (sector == nullptr) {
            std::memset(dst, 0xFF, kSectorBytes);
            std::memset(spare, 0xFF, kChunkBytes);
            continue;
        }
        std::memmove(dst, sector, kSectorBytes);
        std::memmove(spare, chunk, kChunkBytes);
    }
    if (sector != nullptr && ecc) {
        EccGen3(page + 2 * half * kSectorBytes, true);
        for (unsigned k = 0; k < 2; ++k)
            std::memcpy(page + kAssembledMain + (2 * half + k) * kChunkBytes + 8, ecc_gen, 3);
    }
}

void WordParityChunks(std::uint8_t* page) {
    for (unsigned c = 0; c < kSectorsPerPage; ++c) {
        std::uint8_t ecc[3];
        ECC_Word32_3BYTE(page + c * kSectorBytes, ecc, WordParityView::Words16,
                         kWordParityRotateWords);
        std::uint8_t* chunk = page + kAssembledMain + c * kChunkBytes;
        chunk[10] = chunk[11];
        chunk[8] = ecc[1];
        chunk[9] = ecc[0];
        chunk[11] = ecc[2];
    }
}

}  // namespace xsr
}  // namespace codes
