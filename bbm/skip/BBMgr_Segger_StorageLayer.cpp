#include "bbm/skip/BBMgr_Segger_StorageLayer.h"

#include <cstring>

#include "bbm/codes/Bch.h"
#include "bbm/codes/Hamming.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(310, "Skip with Segger StorageLayer", "..\\BBMgr_Segger_StorageLayer",
                    &BBMgr_Segger_StorageLayer::Construct)

namespace {

constexpr std::uint32_t kMainBytes = 2048;
constexpr std::uint32_t kSectorBytes = 256;
constexpr std::uint32_t kSectors = kMainBytes / kSectorBytes;
// The eight codes fill spare bytes 8-15, 24-31, 40-47 and 56-63.
constexpr std::uint32_t kSpareBytes = 64;

// Where the storage layer writes H, L, T of sector i, before its pair exchange.
constexpr std::uint32_t StoreOffset(std::uint32_t i) { return 16u * (i / 2u) + (i % 2u ? 8u : 13u); }

}  // namespace

BBMgr_Segger_StorageLayer::BBMgr_Segger_StorageLayer(const BB_SCHEME_PARAMS& p,
                                                     std::uint32_t bb_mark_offset)
    : BBMgr_Skip(p, bb_mark_offset) {
    dbgprintf("BBMgr_Segger_StorageLayer: Ctor\n");
}

BBMgr_Segger_StorageLayer::~BBMgr_Segger_StorageLayer() {
    dbgprintf("BBMgr_Segger_StorageLayer: dtor\n");
    FreeHostBuffer(m_page);
}

BadBlockMgr* BBMgr_Segger_StorageLayer::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_Segger_StorageLayer>(params);
}

void BBMgr_Segger_StorageLayer::Initialize() {
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != kMainBytes)
        BB_THROW(EXC_GENERAL, "Current only support 2048 bytes devices.");
    // The codes of sectors 6 and 7 end at spare byte 63.
    if (m_spare_sz_bytes < kSpareBytes)
        BB_THROW(EXC_GENERAL, "Spare area of 64 bytes needed for the storage layer's ECC.");
    HostBuffer(m_page, m_page_buf_sz_bytes, EXC_GENERAL, __LINE__, HOST_FILE,
               "Malloc is not successful.\n");
    std::memset(m_page, 0xFF, m_page_buf_sz_bytes);
}

void BBMgr_Segger_StorageLayer::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    BlockNumTranslate_Skip(blk, phys, 0);
}

std::uint8_t BBMgr_Segger_StorageLayer::QueryExpOnChipECCState(int blk) {
    return blk == 0 ? 0x0 : 0xF;
}

void BBMgr_Segger_StorageLayer::PageDataGet(std::uint32_t blk, std::uint32_t page,
                                            DATA_MODE_E& mode, std::uint8_t* data[4],
                                            ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    mode = DATA_COMMON;
    if (blk != 0) return;
    std::memcpy(m_page, data[0], m_page_buf_sz_bytes);
    std::uint8_t* spare = m_page + kMainBytes;
    for (std::uint32_t i = 0; i < kSectors; ++i) {
        const std::uint32_t at = StoreOffset(i);
        FS__ECC256_Store(spare + at, FS__ECC256_Calc(data[0] + kSectorBytes * i));
        codes::SwapBytePairs(spare + (at & ~1u), 4);
    }
    for (int s = 0; s < 4; ++s) data[s] = m_page;
}

std::uint32_t BBMgr_Segger_StorageLayer::FS__ECC256_Calc(const std::uint8_t* data) {
    const codes::HammingSums sums = codes::HammingSumWordSwapped(data, kSectorBytes);
    std::uint32_t e = 0;
    for (unsigned k = 0; k < 8; ++k)
        e |= (sums.Lp(k, 0) << (2u * k)) | (sums.Lp(k, 1) << (2u * k + 1u));
    e |= static_cast<std::uint32_t>(codes::ColumnParityTable()[sums.columns] >> 2) << 18;
    return e ^ 0xFCFFFFu;
}

void BBMgr_Segger_StorageLayer::FS__ECC256_Store(std::uint8_t* dst, std::uint32_t ecc) {
    dst[0] = static_cast<std::uint8_t>(ecc >> 8);
    dst[1] = static_cast<std::uint8_t>(ecc);
    dst[2] = static_cast<std::uint8_t>((ecc >> 16) | 3u);
}
