#include "bbm/fs/WctPages.h"

#include <cstring>

#include "bbm/codes/Hamming.h"
#include "bbm/codes/MtkSpare.h"

namespace wctpages {

namespace {

constexpr std::uint32_t kLargeMain = 2048;

void Le32(std::uint8_t* p, std::uint32_t v) {
    for (unsigned b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

std::uint32_t Get32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool Fits(std::uint32_t at, std::uint32_t n, std::uint32_t spare) { return at <= spare && n <= spare - at; }

}  // namespace

void SetSpare(const PageBytes& g, std::uint32_t eccVersion, PageKind kind, bool writeValue,
              std::uint32_t value, const std::uint8_t* main, std::uint8_t* spare) {
    const bool large = g.main == kLargeMain;
    if (kind == PageKind::Data) {
        // The data-page places are those of the File Trans pages; the geometry is given in bytes.
        const codes::MtkPageGeometry geo{large ? codes::kMtkSectoredPageWords : g.main, g.spare, 1};
        if (eccVersion == 2) codes::SetSpareAreaValues_Ver2(geo, main, spare, false, 0);
        else codes::SetSpareAreaValues(geo, main, spare, false, 0);
        return;
    }
    const std::uint32_t sectors = large ? 4 : 1;
    for (std::uint32_t k = 0; k < sectors; ++k) {
        const std::uint8_t* sector = main + 512 * k;
        if (eccVersion == 2) {
            const std::uint32_t at = large ? 16 * k + 8 : 8;
            if (!Fits(at, 8, g.spare)) continue;
            codes::make_ecc_256_ECC2(spare + at, sector);
            codes::make_ecc_256_ECC2(spare + at + 3, sector + 256);
            codes::make_ecc_8_ECC2(spare + at + 6, spare + at - 8);
        } else {
            const std::uint32_t at = large ? 16 * k + 8 : 0;
            if (Fits(at, 4, g.spare)) codes::GetECCVal(sector, spare + at);
        }
    }
    if (eccVersion != 2 && writeValue) {
        const std::uint32_t at = large ? 4 : 12;
        if (Fits(at, 4, g.spare)) Le32(spare + at, value);
    }
}

void SwapPairs(std::uint8_t* p, std::uint32_t n) {
    for (std::uint32_t i = 0; i + 1 < n; i += 2) {
        const std::uint8_t t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

void MakeHeaderPage(std::uint8_t* page, const std::uint16_t blocks[6], bool xorRecords,
                    std::uint32_t exXor) {
    for (std::uint32_t r = 0; r < 8; ++r) {
        std::uint8_t* rec = page + 64 * r;
        if (xorRecords) Le32(rec + 24, Get32(rec + 24) ^ exXor);
        for (std::uint32_t k = 0; k < 6; ++k) {
            rec[50 + 2 * k] = static_cast<std::uint8_t>(blocks[k]);
            rec[51 + 2 * k] = static_cast<std::uint8_t>(blocks[k] >> 8);
        }
    }
}

std::uint32_t ExDataXor(const std::uint8_t* ex) {
    std::uint32_t x = 0;
    for (std::uint32_t w = 0; w < kExBytes / 4; ++w) x ^= Get32(ex + 4 * w);
    return x;
}

void MakeListHeaderPage(std::uint8_t* page) {
    static const char kText[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
    std::memcpy(page, kText, sizeof kText - 1);
}

void MakeSpacePage(std::uint8_t* page, std::uint32_t count, const SpaceEntry entries[kSpaceEntries],
                   const std::uint8_t slot[16]) {
    Le32(page + 4, count);
    std::uint8_t* at = page + 8;
    for (std::uint32_t e = 0; e < kSpaceEntries; ++e) {
        if (e == 10) {
            std::memcpy(at, slot, 16);
            at += 16;
        }
        const SpaceEntry& x = entries[e];
        Le32(at, x.used ? x.first : 0);
        Le32(at + 4, x.used ? x.last : 0);
        Le32(at + 8, x.used ? x.reserveLast : 0);
        at += 12;
    }
    std::memset(page + 192, 0, 268 - 192);
    std::uint32_t sum = 0;
    for (std::uint32_t w = 0; w < 67; ++w) sum += Get32(page + 4 * w);
    Le32(page + 268, sum);
}

void MakeListPage(std::uint8_t* page, const ListEntry entries[kListEntries], std::uint32_t count,
                  std::uint32_t countBytes, std::uint32_t entry0Block) {
    for (std::uint32_t e = 0; e < kListEntries; ++e) {
        std::uint8_t* at = page + 8 + 16 * e;
        if (entries[e].writeBlock) Le32(at, entries[e].block);
        if (entries[e].tag != ListTag::None) std::memcpy(at + 4, entries[e].tag == ListTag::ENFB ? "ENFB" : "RESB", 4);
    }
    if (entry0Block != kNone) Le32(page + 8, entry0Block);
    page[160] = static_cast<std::uint8_t>(count);
    page[161] = static_cast<std::uint8_t>(count >> 8);
    if (countBytes == 4) {
        page[162] = static_cast<std::uint8_t>(count >> 16);
        page[163] = static_cast<std::uint8_t>(count >> 24);
    }
}

void MakeExData(std::uint8_t* ex, const std::uint32_t blocks[10], std::uint32_t lastBlock) {
    for (std::uint32_t k = 0; k < 10; ++k)
        if (blocks[k] != kNone) Le32(ex + 32 + 4 * k, blocks[k]);
    Le32(ex + 72, lastBlock);
}

ExPlace PlaceEx(std::uint32_t addr, std::uint32_t mainBytes) {
    ExPlace x;
    x.page = addr / mainBytes;
    x.offset = addr - x.page * mainBytes;
    x.first = mainBytes - x.offset < kExBytes ? mainBytes - x.offset : kExBytes;
    return x;
}

void MakePatternPage(std::uint8_t* page, std::uint32_t value) {
    Le32(page + 64, value);
    Le32(page + 320, value);
}

bool PatchMappingTablePage(std::uint8_t* page, std::uint32_t mainBytes, std::uint32_t p,
                           std::uint32_t tableBytes, std::uint32_t region,
                           const FmdRemapRecord* records, std::uint32_t count) {
    const std::uint64_t lo = std::uint64_t{p} * mainBytes;
    const std::uint64_t hi = lo + mainBytes;
    auto inPage = [&](std::uint64_t off) { return off >= lo && off < hi; };
    // Every write stays inside the page: the group slots need 2 x group + 2 bytes from T - 16.
    if (tableBytes < 16) return false;
    const std::uint64_t groups = std::uint64_t{tableBytes} - 16;
    for (std::uint32_t i = 0; i < count; ++i) {
        const FmdRemapRecord& r = records[i];
        if (r.region != region) continue;
        const std::uint64_t at = 2u * std::uint64_t{r.index};
        if (inPage(at) && at + 2 > hi) return false;
        if (inPage(groups) && groups + 2u * r.group + 2 > hi) return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const FmdRemapRecord& r = records[i];
        if (r.region != region) continue;
        const std::uint64_t at = 2u * std::uint64_t{r.index};
        if (inPage(at)) {
            page[at - lo] = static_cast<std::uint8_t>(r.slot);
            page[at - lo + 1] = static_cast<std::uint8_t>(r.slot >> 8);
        }
        if (inPage(groups)) {
            const std::uint64_t g = groups - lo + 2u * r.group;
            page[g] = static_cast<std::uint8_t>(r.nextSlot);
            page[g + 1] = static_cast<std::uint8_t>(r.nextSlot >> 8);
        }
    }
    return true;
}

Fmd5RegionHeader ReadRegionHeader(const std::uint8_t* p) {
    Fmd5RegionHeader h;
    h.leading = Get32(p);
    h.groupNum = Get32(p + 4);
    h.physicalBlkNum = Get32(p + 8);
    h.dataBlkNum = Get32(p + 12);
    h.rvdBlkStartAddr = Get32(p + 20);
    h.rvdBlkStartLogAddr = Get32(p + 24);
    h.mappingTableSize = Get32(p + 28);
    return h;
}

std::uint64_t MainToImage(std::uint64_t a, const PageBytes& g) { return a + (a / g.main) * g.spare; }

}  // namespace wctpages
