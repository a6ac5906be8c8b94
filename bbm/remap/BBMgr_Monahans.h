// "Monahans BBM" (ID 108) and its variants (201, 230, 233, 248, 286): the relocation table in the
// last page of block 0 (RelocTable.h) with R from "MON: Number of Reserved blocks", E from
// "MON: Next Block of Reserved Area", force fill, and a spare-area code of the table page when
// "Spare area" is set: the 6-byte code, two Compute256 codes, erased controller-ECC fields, or
// the boot-ROM BCH parity. Large pages (64 spare bytes) only.
#pragma once

#include "bbm/remap/RelocTable.h"

namespace reloc {
// The reserved-area settings of the Monahans family, for schemes on other bases too. R from
// "MON: Number of Reserved blocks": required, at most the device, its 4 + 4R table bytes below
// the main area; file names the throws.
std::uint32_t ReadReservedCount(const BadBlockMgr& m, const char* file);
// "MON: Force filling FF to reserved bad block tables" (1 = on) and E from "MON: Next Block of
// Reserved Area" (the device end when missing; R .. D).
void ReadReserveTail(const BadBlockMgr& m, const char* file, std::uint32_t reserved,
                     std::uint8_t& forceFill, std::uint32_t& end);
}  // namespace reloc

class BBMgr_Monahans : public BBMgr_RelocTable {
public:
    explicit BBMgr_Monahans(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;

    std::uint8_t m_bUpdateEcc = 0;  // 1: the table page gets the scheme's spare code

protected:
    BBMgr_Monahans(const BB_SCHEME_PARAMS& p, const Names& names);
    // Steps of the variants inside Initialize.
    virtual void AfterBaseInitialize() {}
    virtual void AfterSpareArea() {}
    // The 6-byte code of every 512-byte chunk at spare 40 + 6j.
    void AddSpareCode(std::uint32_t s, std::uint8_t* page) override;

    // Six code bytes of chunk j into the page: in order on an 8-bit bus, each pair exchanged in
    // a 16-bit buffer unless `inOrder`.
    void PutSixBytes(std::uint8_t* page, std::uint32_t j, const std::uint8_t* ecc, bool inOrder) const;
    // The chunks whose six bytes fit in the spare area (four on a 2048 + 64 page).
    std::uint32_t SixByteChunks() const;
    // Spare bytes 8 + 16j .. 15 + 16j erased for a controller that writes its own ECC there.
    void EraseControllerEcc(std::uint8_t* page) const;
};

// ID 201: ECC_Monahans_2_3BByte at spare 40 + 6j; "ECC Byte Swap Enable" keeps the bytes in
// order on a 16-bit bus.
class BBMgr_Monahans_AtmelECC : public BBMgr_Monahans {
public:
    explicit BBMgr_Monahans_AtmelECC(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    std::uint8_t m_bEccByteSwap = 0;

protected:
    BBMgr_Monahans_AtmelECC(const BB_SCHEME_PARAMS& p, const Names& names);
    void AfterSpareArea() override;
    void AddSpareCode(std::uint32_t s, std::uint8_t* page) override;
};

// ID 286: as 108, and a bad block 4015 reports its socket once.
class BBMgr_Reserve_BBT : public BBMgr_Monahans {
public:
    static constexpr std::uint32_t kCheckedBlock = 4015;
    explicit BBMgr_Reserve_BBT(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

protected:
    bool CheckLists() override;
};

// ID 230: on-chip ECC on every block; the table page's controller-ECC fields erased.
class BBMgr_Monahans_InternalECC : public BBMgr_Monahans {
public:
    explicit BBMgr_Monahans_InternalECC(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    std::uint8_t QueryExpOnChipECCState(int blk) override;  // 0xF

protected:
    void AddSpareCode(std::uint32_t s, std::uint8_t* page) override;
};

// ID 233: the first "OMAP ECC Block Cnt" blocks (default 1) without on-chip ECC; the table page
// gets the 6-byte code, or erased controller-ECC fields when the count is 0 or less.
class BBMgr_Monahans_InternalECC_V2 : public BBMgr_Monahans {
public:
    explicit BBMgr_Monahans_InternalECC_V2(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    std::uint8_t QueryExpOnChipECCState(int blk) override;
    std::uint32_t m_dwOmapEccBlkCnt = 1;

protected:
    void AfterBaseInitialize() override;
    void AddSpareCode(std::uint32_t s, std::uint8_t* page) override;
};

// ID 248: the boot-ROM BCH parity of the page's first 2080 bytes, reversed at spare 32-61; on a
// 16-bit bus computed over a pair-exchanged copy (the device's byte order).
class BBMgr_Monahans_with_BCH_ECC : public BBMgr_Monahans {
public:
    explicit BBMgr_Monahans_with_BCH_ECC(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    void Initialize() override;

protected:
    void AddSpareCode(std::uint32_t s, std::uint8_t* page) override;
};
