// The composite schemes (IDs 236, 279): two registered schemes side by side on one device, a
// front scheme (108 or 115) for the composite's own block numbers and FlashFX Pro 4.1 (210) for
// the area from A on, in its own numbering (block b of the area is the composite's A + b). Both
// are built through the registry in Initialize, each with a parameter record for its part of
// the device, live in the scratch heap above the composite and are deleted newest first.
//
// Requests are routed by logical block; page 0 of the two FlashFX map blocks (the composite's
// A + P - 2 and A + P - 1, P = the FlashFX scheme's NumBlocksProgGet) comes from the FlashFX
// scheme with its first eight spare bytes FF FF 8A 0C 13 0F BB BB, every other page from the
// front scheme. The FlashFX scheme talks to the host through ShiftedListApi, so its own
// program-list edits land on the composite's blocks.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "bbm/BadBlockMgr.h"

// Forwards every call to the host, with the block numbers of the host's block lists moved up by
// a fixed offset.
class ShiftedListApi final : public FlashProgAPI {
public:
    ShiftedListApi() = default;
    ShiftedListApi(const ShiftedListApi&) = delete;
    ShiftedListApi& operator=(const ShiftedListApi&) = delete;
    ~ShiftedListApi() = default;

    void Set(FlashProgAPI* host, std::uint32_t shift) {
        h_ = host;
        shift_ = shift;
    }

    bool BlockEnableGet(BLOCK_LIST_E list, std::uint32_t block) override {
        return h_->BlockEnableGet(list, block + shift_);
    }
    void BlockEnableSet(BLOCK_LIST_E list, std::uint32_t block, bool on) override {
        h_->BlockEnableSet(list, block + shift_, on);
    }

    bool Supply1Set(std::uint32_t level, bool apply) override { return h_->Supply1Set(level, apply); }
    bool Supply2Set(std::uint32_t level, bool apply) override { return h_->Supply2Set(level, apply); }
    bool Supply3Set(std::uint32_t level, bool apply) override { return h_->Supply3Set(level, apply); }
    bool PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, std::uint32_t a, std::uint32_t b) override {
        return h_->PinSet(pin, level, a, b);
    }
    std::uint32_t SysEvtChk() override { return h_->SysEvtChk(); }
    bool PinModeSet(PIN_NAME_E pin, std::uint32_t mode, PIN_LEVEL_E level) override {
        return h_->PinModeSet(pin, mode, level);
    }
    void DelayUS(std::uint32_t us) override { h_->DelayUS(us); }
    void DelayMS(std::uint32_t ms) override { h_->DelayMS(ms); }
    void* BaseAddrGet() override { return h_->BaseAddrGet(); }
    void* GangSktBaseAddrGet() override { return h_->GangSktBaseAddrGet(); }
    void* CompareDataRegGet() override { return h_->CompareDataRegGet(); }
    void* CompareMaskRegGet() override { return h_->CompareMaskRegGet(); }
    const char* SysParamStrGet(std::uint32_t index) override { return h_->SysParamStrGet(index); }
    std::uint32_t SysParamGet(std::uint32_t index) override { return h_->SysParamGet(index); }
    void* SingleSktBaseAddrGet() override { return h_->SingleSktBaseAddrGet(); }
    void CtrlPinsSet(std::uint32_t n, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                     PIN_NAME_E cle) override {
        h_->CtrlPinsSet(n, we, oe, ale, cle);
    }
    bool SktFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask, std::uint32_t address,
                       std::uint16_t value) override {
        return h_->SktFailReport(op, mask, address, value);
    }
    void BusTimingSet(std::uint32_t value) override { h_->BusTimingSet(value); }
    void* Malloc(std::uint32_t bytes) override { return h_->Malloc(bytes); }
    void Free(void* p) override { h_->Free(p); }
    bool SFValueGet(const char* name, unsigned long* value) override { return h_->SFValueGet(name, value); }
    bool SFStringGet(const char* name, char** value) override { return h_->SFStringGet(name, value); }
    void EvtLogPost(const char* line) override { h_->EvtLogPost(line); }
    bool PinValidGet(PIN_NAME_E pin) override { return h_->PinValidGet(pin); }
    [[noreturn]] void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                                     const char* msg) override {
        h_->ExceptionThrow(code, line, file, msg);
        std::abort();  // the host's throw does not return
    }
    void SktStateSet(std::uint32_t state, std::uint16_t socket) override { h_->SktStateSet(state, socket); }
    std::uint32_t* CurOpPtrGet() override { return h_->CurOpPtrGet(); }
    bool SktInUseGet(std::uint16_t socket) override { return h_->SktInUseGet(socket); }
    std::uint32_t WorkspaceGet(void** area) override { return h_->WorkspaceGet(area); }
    std::uint32_t ImageBufGet(std::uint32_t offset, std::uint8_t** dest, std::uint32_t bytes) override {
        return h_->ImageBufGet(offset, dest, bytes);
    }
    void SktModeSet(std::uint32_t mode) override { h_->SktModeSet(mode); }
    void* FPGARegPtrGet(std::uint32_t index) override { return h_->FPGARegPtrGet(index); }
    void BBScanDoneSet(bool done) override { h_->BBScanDoneSet(done); }
    void EnableDUTAccess(bool on) override { h_->EnableDUTAccess(on); }
    void BlockEnableUpdate() override { h_->BlockEnableUpdate(); }
    std::uint32_t JobTypeGet() override { return h_->JobTypeGet(); }
    bool MassStorageCtrl(std::uint32_t cmd, std::uint64_t* a, std::uint64_t* b, std::uint64_t* c) override {
        return h_->MassStorageCtrl(cmd, a, b, c);
    }

private:
    FlashProgAPI* h_ = nullptr;
    std::uint32_t shift_ = 0;
};

class BBMgr_FxComposite : public BadBlockMgr {
public:
    static constexpr int kFxId = 210;
    static const std::uint8_t kBmpSparePrefix[8];

    struct Names {
        const char* file;          // "..\<file>" of the throws
        const char* init;          // "...::Initialize () m_dev_word_size = #%dByte\n"
        const char* dtor;          // "...: dtor\n"
        const char* frontMissing;  // "Monahans not contructed" / "QualcommMPF V2.1 not contructed"
        int frontId;               // 108 / 115
    };

    BBMgr_FxComposite(const BB_SCHEME_PARAMS& p, const Names& names);
    ~BBMgr_FxComposite() override;

    // The sub-scheme builder: the registration of id, constructed from params; failures throw
    // 553 through params' host, naming file.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, int id, const char* file);

    void Initialize() override;
    std::uint32_t NumBlocksProgGet() override;  // min(A + P, D, I)
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                     std::uint8_t* data[4], ImagePageInfo& ipi) override;
    void PageDataGetRead(std::uint32_t blk, std::uint32_t page, std::uint8_t*& dst,
                         ImagePageInfo& ipi) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

    // The composite's block of FlashFX map copy 0 (A + P - 2).
    std::uint32_t BmpBlock() const;

    BadBlockMgr* m_pFrontBBM = nullptr;
    BadBlockMgr* m_pFXBBM = nullptr;

protected:
    // The class's settings; A and the FlashFX area's end (exclusive) follow from them.
    virtual void ReadSettings() = 0;
    virtual std::uint32_t FxStart() const = 0;
    virtual std::uint32_t FxEnd() const = 0;
    // Run after the chain of BadBlocksReadNotify answered false.
    virtual void AfterChain() {}

    // The FlashFX scheme's translation of area block b, moved back to the composite's numbers.
    void FxTranslate(std::uint32_t b, std::uint32_t phys[4]);
    // The record of a sub-scheme over `blocks` device and `image` image blocks.
    BB_SCHEME_PARAMS Record(std::uint32_t blocks, std::uint32_t image, FlashProgAPI* host) const;

    const Names& m_names;
    ShiftedListApi m_fxHost;
};

// ID 236 "Monahans_FX41_MIX": Monahans BBM (108) on blocks 0 .. A - 1 and the top T blocks, the
// FlashFX area on A .. D - T - 1.
class BBMgr_Monahans_FX41_MIX : public BBMgr_FxComposite {
public:
    explicit BBMgr_Monahans_FX41_MIX(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    int ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) override;
    std::uint8_t QueryExpOnChipECCState(int blk) override;

    std::uint32_t m_MonahansBlocks = 6;  // A
    std::uint32_t m_ReservedBlocks = 5;  // T

protected:
    void ReadSettings() override;
    std::uint32_t FxStart() const override { return m_MonahansBlocks; }
    std::uint32_t FxEnd() const override { return m_dev_blocks - m_ReservedBlocks; }
};

// ID 279 "Qualcomm V2.1 FlashFXPro 4": QMP v2.1 (115) over the whole device, the FlashFX area
// from the start of the last QMP partition; image blocks A + O .. A + P - 3 carry the area's
// blocks 0 .. P - 3 - O (O = the data offset in blocks).
class BBMgr_QualcommMPF_21_FX4 : public BBMgr_FxComposite {
public:
    explicit BBMgr_QualcommMPF_21_FX4(const BB_SCHEME_PARAMS& p);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    int ReportBadBlock(std::uint16_t socket_mask, std::uint32_t blk) override;
    std::uint8_t QueryExpOnChipECCState(int blk) override;

    std::uint32_t m_FXstartBlock = 0;      // A
    std::uint32_t m_DataOffset = 0;        // "QMP Data Offset", bus words
    std::uint32_t m_DataOffsetBlocks = 0;  // O

protected:
    void ReadSettings() override;
    std::uint32_t FxStart() const override { return m_FXstartBlock; }
    std::uint32_t FxEnd() const override { return m_dev_blocks; }
    // The debug translations of blocks 1792 and 2048, where the device has them.
    void AfterChain() override;
};
