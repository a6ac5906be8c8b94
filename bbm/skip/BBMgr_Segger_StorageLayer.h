// "Skip with Segger StorageLayer": "Skip Bad Blocks" for a storage layer that keeps its own
// 3-byte ECC per 256 bytes in the spare area of logical block 0 and leaves every other block to
// the device's on-chip ECC.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Segger_StorageLayer : public BBMgr_Skip {
public:
    explicit BBMgr_Segger_StorageLayer(const BB_SCHEME_PARAMS& p, std::uint32_t bb_mark_offset = 0);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    // The skip translation from block 0; a block past the device throws 40 on an active socket
    // only.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    // 0 for logical block 0 (the programmer writes the ECC), 0xF for every other block.
    std::uint8_t QueryExpOnChipECCState(int blk) override;
    ~BBMgr_Segger_StorageLayer() override;

    // The storage layer's code of 256 bytes: bits 2k, 2k + 1 the line parities LPk(0), LPk(1)
    // over the address j XOR 3 (k = 0..7), bits 16-17 zero, bits 18-23 CP0..CP5; every bit but
    // 16 and 17 complemented.
    static std::uint32_t FS__ECC256_Calc(const std::uint8_t* data);
    // dst[0..2] = H (bits 8-15), L (bits 0-7), T (bits 16-23 with bits 0 and 1 set).
    static void FS__ECC256_Store(std::uint8_t* dst, std::uint32_t ecc);

private:
    std::uint8_t* m_page = nullptr;  // the working page, from the host
};
