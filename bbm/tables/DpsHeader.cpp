#include "bbm/tables/DpsHeader.h"

#include "bbm/BadBlockMgr.h"
#include "bbm/codes/Bch.h"
#include "bbm/codes/Hamming.h"

namespace codes {
namespace dps {

namespace {

constexpr std::uint32_t kBootFieldValues[][2] = {{40, 0xCB000002u}, {56, 1}, {60, 1}};

std::size_t UnitBytes(Seal s) { return s == Seal::Bch14 ? kChunkBytes : kSectorBytes; }

void SealSector(std::uint8_t* sector, bool spareCode) {
    const int code = make_ecc_512byte(sector);
    sector[518] = static_cast<std::uint8_t>(code);
    sector[519] = static_cast<std::uint8_t>(code >> 8);
    sector[520] = static_cast<std::uint8_t>(code >> 16);
    if (!spareCode) return;
    const int spare = make_ecc_3byte(sector + 512);
    sector[521] = static_cast<std::uint8_t>(spare);
    sector[522] = static_cast<std::uint8_t>(spare >> 8);
}

}  // namespace

std::size_t SpanBytes(const Format& f) {
    const std::size_t units = UnitBytes(f.seal) * f.sealUnits;
    const std::size_t fields = PageByte(f, RecordBlockOffset(kRecords - 1)) + 4;
    return units > fields ? units : fields;
}

std::uint32_t Field(const Format& f, const std::uint8_t* header, std::uint32_t logical) {
    return BadBlockMgr::GetLE32(header + PageByte(f, logical));
}

void SetField(const Format& f, std::uint8_t* header, std::uint32_t logical, std::uint32_t value) {
    BadBlockMgr::PutLE32(header + PageByte(f, logical), value);
}

void Rewrite(const Format& f, std::uint8_t* area, const SocketFields& fields) {
    if (f.bootFields)
        for (const auto& bf : kBootFieldValues) SetField(f, area, bf[0], bf[1]);
    SetField(f, area, kBlockField, fields.block);
    SetField(f, area, kCountField, fields.badCount);
    for (std::uint32_t j = 0; j < kRecords; ++j)
        if ((fields.recordMask >> j) & 1u) SetField(f, area, RecordBlockOffset(j), fields.records[j]);
    SealArea(f, area);
}

void SealArea(const Format& f, std::uint8_t* area) {
    for (std::uint32_t u = 0; u < f.sealUnits; ++u) {
        std::uint8_t* unit = area + std::size_t{u} * UnitBytes(f.seal);
        if (f.seal == Seal::Bch14) SealChunk(unit);
        else SealSector(unit, f.seal == Seal::HammingWithSpare);
    }
}

void SealChunk(std::uint8_t* chunk) {
    BchEncoder::NarrowSense(13, 0x201B, 8)
        .Encode(chunk, kChunkProtected, kInvertedLe16Words, chunk + kChunkProtected,
                kChunkBytes - kChunkProtected);
}

std::uint32_t TopWalk(std::uint32_t candidate, const BAD_BLK_ENTRY* list, std::uint32_t listed) {
    for (std::uint32_t i = listed; i-- > 0;) {
        if (list[i].block < candidate) break;
        if (candidate == 0) return kNoBlock;
        --candidate;
    }
    return candidate;
}

void BuildMap(std::uint32_t* map, std::uint32_t devBlocks, std::uint32_t skipBlocks,
              std::uint32_t topBlocks, const BAD_BLK_ENTRY* list, std::uint32_t listed) {
    for (std::uint32_t b = 0; b < devBlocks; ++b) map[b] = kNoBlock;
    std::uint32_t i = 0;
    std::uint32_t phys = 0;
    for (std::uint32_t logical = 0; logical < skipBlocks && logical < devBlocks; ++logical) {
        for (;;) {
            while (i < listed && list[i].block < phys) ++i;
            if (i == listed || list[i].block != phys) break;
            ++phys;
        }
        if (phys >= devBlocks) break;
        map[logical] = phys++;
    }
    const std::uint32_t top = topBlocks < devBlocks ? topBlocks : devBlocks;
    for (std::uint32_t b = devBlocks; b-- > devBlocks - top;) map[b] = TopWalk(b, list, listed);
}

}  // namespace dps
}  // namespace codes
