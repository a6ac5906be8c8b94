#include "bbm/tables/MtdBbt.h"

#include <cstring>

namespace codes {
namespace mtd {

namespace {

void SwapPairs(uint8_t* page, size_t bytes) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const uint8_t t = page[i];
        page[i] = page[i + 1];
        page[i + 1] = t;
    }
}

}  // namespace

void MarkBad(uint8_t* page, const MapLayout& layout, uint32_t block) {
    page[layout.ByteOffset(block / 4)] &= BadMask(block);
}

void MarkBadLowBit(uint8_t* page, const MapLayout& layout, uint32_t block) {
    page[layout.ByteOffset(block / 4)] &= LowBitMask(block);
}

void MarkBadList(uint8_t* page, const MapLayout& layout, const uint32_t* blocks, size_t count,
                 uint32_t maxBlocks) {
    for (size_t i = 0; i < count; ++i)
        if (blocks[i] < maxBlocks) MarkBad(page, layout, blocks[i]);
}

unsigned Entry(const uint8_t* page, const MapLayout& layout, uint32_t block) {
    return (page[layout.ByteOffset(block / 4)] >> (2 * (block & 3))) & 3u;
}

void SetMarkerInPrimBBT(uint8_t* workArea, uint32_t value, uint32_t block, size_t pageOffset) {
    uint8_t& byte = workArea[pageOffset + block / 4];
    const unsigned shift = 2 * (block & 3);
    byte = static_cast<uint8_t>((byte & ~(3u << shift)) | ((value & 3u) << shift));
}

void WriteSignature(uint8_t* dst, Copy copy, uint8_t version) {
    std::memcpy(dst, copy == Copy::Mirror ? kMirrorSignature : kMainSignature, kSignatureBytes);
    dst[kSignatureBytes] = version;
}

Copy SignatureAt(const uint8_t* src) {
    if (std::memcmp(src, kMainSignature, kSignatureBytes) == 0) return Copy::Main;
    if (std::memcmp(src, kMirrorSignature, kSignatureBytes) == 0) return Copy::Mirror;
    return Copy::None;
}

bool IsMainTable(const uint8_t* src) {
    return SignatureAt(src) == Copy::Main && src[4] == kVersion && src[5] == 0xFF;
}

void MarkBadSockets(const uint8_t* page, const MapLayout& layout, uint32_t blocks,
                    uint32_t ownBlock, uint8_t socketBit, uint8_t* perBlock) {
    ForEachBad(page, layout, blocks, ownBlock, [&](uint32_t b) { perBlock[b] |= socketBit; });
}

TableBlocks FindTableBlocks(uint32_t devBlocks, const uint32_t* badBlocks, size_t count) {
    TableBlocks t{devBlocks >= 1 ? devBlocks - 1 : 0, devBlocks >= 2 ? devBlocks - 2 : 0};
    bool mainSettled = false;
    bool mirrorSettled = false;
    for (size_t i = count; i-- > 0 && !mirrorSettled;) {
        const uint32_t b = badBlocks[i];
        if (!mainSettled) {
            if (b == t.main) {
                if (t.mirror == 0) break;  // nothing good left below
                --t.main;
                --t.mirror;
                continue;
            }
            if (b > t.main) continue;  // a duplicate or an entry already passed
            mainSettled = true;
            // The entry that settles main may still be the mirror's block.
        }
        if (b == t.mirror) {
            if (t.mirror == 0) break;
            --t.mirror;
        } else if (b < t.mirror) {
            mirrorSettled = true;
        }
    }
    return t;
}

void BuildTablePage(const TablePageFormat& format, Copy copy, uint8_t* page, size_t pageBytes,
                    const uint32_t* badBlocks, size_t count, uint32_t devBlocks) {
    if (format.startBlank) std::memset(page, 0xFF, pageBytes);
    if (format.signatureOffset != TablePageFormat::kNoSignature &&
        format.signatureOffset + kSignatureBytes + 1 + format.fillAfterVersion <= pageBytes) {
        WriteSignature(page + format.signatureOffset, copy, format.version);
        std::memset(page + format.signatureOffset + kSignatureBytes + 1, 0xFF, format.fillAfterVersion);
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t b = badBlocks[i];
        if (b >= devBlocks || format.map.ByteOffset(b / 4) >= pageBytes) continue;
        if (format.lowBitOnly) MarkBadLowBit(page, format.map, b);
        else MarkBad(page, format.map, b);
    }
    if (format.swapPairs) SwapPairs(page, pageBytes);
}

Copy RecognizeTablePage(const TablePageFormat& format, const uint8_t* page, size_t pageBytes,
                        bool requireMainForm) {
    const size_t at = format.signatureOffset;
    if (at == TablePageFormat::kNoSignature || at + kSignatureBytes + 2 > pageBytes) return Copy::None;
    if (requireMainForm) return IsMainTable(page + at) ? Copy::Main : Copy::None;
    return SignatureAt(page + at);
}

void BuildSignaturePage(uint8_t* page, size_t pageBytes, Copy copy, SignatureForm form) {
    static const char kStUboot[] = "STMicroelectronics U-Boot (stm24_0120)";
    static const char kStmTools[] = "STM NAND Tools (0.6.0)";
    std::memset(page, 0xFF, pageBytes);
    if (pageBytes < 84) return;
    WriteSignature(page, copy);
    std::memset(page + 5, form == SignatureForm::StUboot ? 0xFF : 0x00, 3);
    std::memset(page + 8, 0x10, 8);
    std::memset(page + 16, 0x20, 4);
    if (form == SignatureForm::StUboot) {
        std::memcpy(page + 20, kStUboot, sizeof kStUboot - 1);
        page[20 + sizeof kStUboot - 1] = 0x00;
    } else {
        std::memcpy(page + 20, kStmTools, sizeof kStmTools - 1);
        std::memset(page + 20 + sizeof kStmTools - 1, 0x00, 84 - (20 + sizeof kStmTools - 1));
    }
}

}  // namespace mtd
}  // namespace codes
