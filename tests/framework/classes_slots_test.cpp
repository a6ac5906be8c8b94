// Table positions of the virtual operations: the host and the module call each other only by
// slot, so a reordered or inserted declaration breaks the other side silently. Read from
// pointers to virtual members, which under the Itanium C++ ABI (x86-64 and PowerPC alike) hold
// 1 + the byte offset of the entry in the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "FlashAlg64.h"
#include "FlashProgAPI.h"

namespace {

template <class Pmf>
long entryOf(Pmf pmf) {
    static_assert(sizeof(Pmf) == 2 * sizeof(void*), "Itanium member-function pointer");
    std::uintptr_t word;
    std::memcpy(&word, &pmf, sizeof word);
    return static_cast<long>((word - 1) / sizeof(void*));
}

// A virtual destructor fills two entries (complete and deleting); slots after it count as one.
template <class Pmf>
long slotAfterDestructor(Pmf pmf) {
    return entryOf(pmf) - 1;
}

struct Row {
    const char* name;
    long entry;
    long slot;
};

TEST(Slots, HostInterfaceOperationsSitAtTheirWords) {
    const Row rows[] = {
        {"Supply1Set", entryOf(&FlashProgAPI::Supply1Set), 4 - 3},
        {"Supply3Set", entryOf(&FlashProgAPI::Supply3Set), 6 - 3},
        {"PinSet", entryOf(&FlashProgAPI::PinSet), 8 - 3},
        {"SysEvtChk", entryOf(&FlashProgAPI::SysEvtChk), 9 - 3},
        {"PinModeSet", entryOf(&FlashProgAPI::PinModeSet), 12 - 3},
        {"DelayMS", entryOf(&FlashProgAPI::DelayMS), 14 - 3},
        {"BaseAddrGet", entryOf(&FlashProgAPI::BaseAddrGet), 15 - 3},
        {"CompareMaskRegGet", entryOf(&FlashProgAPI::CompareMaskRegGet), 18 - 3},
        {"SysParamStrGet", entryOf(&FlashProgAPI::SysParamStrGet), 19 - 3},
        {"SingleSktBaseAddrGet", entryOf(&FlashProgAPI::SingleSktBaseAddrGet), 21 - 3},
        {"CtrlPinsSet", entryOf(&FlashProgAPI::CtrlPinsSet), 22 - 3},
        {"SktFailReport", entryOf(&FlashProgAPI::SktFailReport), 23 - 3},
        {"BlockEnableGet", entryOf(&FlashProgAPI::BlockEnableGet), 26 - 3},
        {"BusTimingSet", entryOf(&FlashProgAPI::BusTimingSet), 28 - 3},
        {"Malloc", entryOf(&FlashProgAPI::Malloc), 30 - 3},
        {"SFValueGet", entryOf(&FlashProgAPI::SFValueGet), 32 - 3},
        {"SFStringGet", entryOf(&FlashProgAPI::SFStringGet), 33 - 3},
        {"EvtLogPost", entryOf(&FlashProgAPI::EvtLogPost), 34 - 3},
        {"ExceptionThrow", entryOf(&FlashProgAPI::ExceptionThrow), 36 - 3},
        {"SktStateSet", entryOf(&FlashProgAPI::SktStateSet), 37 - 3},
        {"CurOpPtrGet", entryOf(&FlashProgAPI::CurOpPtrGet), 39 - 3},
        {"SktInUseGet", entryOf(&FlashProgAPI::SktInUseGet), 40 - 3},
        {"WorkspaceGet", entryOf(&FlashProgAPI::WorkspaceGet), 43 - 3},
        {"ImageBufGet", entryOf(&FlashProgAPI::ImageBufGet), 44 - 3},
        {"SktModeSet", entryOf(&FlashProgAPI::SktModeSet), 50 - 3},
        {"FPGARegPtrGet", entryOf(&FlashProgAPI::FPGARegPtrGet), 54 - 3},
        {"BBScanDoneSet", entryOf(&FlashProgAPI::BBScanDoneSet), 61 - 3},
        {"EnableDUTAccess", entryOf(&FlashProgAPI::EnableDUTAccess), 62 - 3},
        {"BlockEnableUpdate", entryOf(&FlashProgAPI::BlockEnableUpdate), 64 - 3},
        {"JobTypeGet", entryOf(&FlashProgAPI::JobTypeGet), 71 - 3},
        {"MassStorageCtrl", entryOf(&FlashProgAPI::MassStorageCtrl), 88 - 3},
    };
    for (const Row& r : rows) EXPECT_EQ(r.entry, r.slot) << r.name;
}

TEST(Slots, ZVAlgorithmFaceHoldsTwentySixOperationsInOrder) {
    const Row rows[] = {
        {"ProgApiPtrSet", entryOf(&FlashAlg::ProgApiPtrSet), 0},
        {"Initialize", entryOf(&FlashAlg::Initialize), 1},
        {"GetDevParms", entryOf(&FlashAlg::GetDevParms), 2},
        {"GetDevPins", entryOf(&FlashAlg::GetDevPins), 3},
        {"AlgoTypeGet", entryOf(&FlashAlg::AlgoTypeGet), 4},
        {"APITypeGet", entryOf(&FlashAlg::APITypeGet), 5},
        {"PowerUp", entryOf(&FlashAlg::PowerUp), 6},
        {"PowerDown", entryOf(&FlashAlg::PowerDown), 7},
        {"IDCheck", entryOf(&FlashAlg::IDCheck), 8},
        {"BlankCheck", entryOf(&FlashAlg::BlankCheck), 9},
        {"Erase", entryOf(&FlashAlg::Erase), 10},
        {"Program", entryOf(&FlashAlg::Program), 11},
        {"Protect", entryOf(&FlashAlg::Protect), 12},
        {"Verify", entryOf(&FlashAlg::Verify), 13},
        {"GetDevSectors", entryOf(&FlashAlg::GetDevSectors), 14},
        {"GetNumSectors", entryOf(&FlashAlg::GetNumSectors), 15},
        {"Read", entryOf(&FlashAlg::Read), 16},
        {"Function1", entryOf(&FlashAlg::Function1), 17},
        {"Function3", entryOf(&FlashAlg::Function3), 19},
        {"Op1", entryOf(&FlashAlg::Op1), 20},
        {"Op3", entryOf(&FlashAlg::Op3), 22},
        {"EraseBlock", entryOf(&FlashAlg::EraseBlock), 23},
        {"ProgramBlock", entryOf(&FlashAlg::ProgramBlock), 24},
        {"ProtectBlock", entryOf(&FlashAlg::ProtectBlock), 25},
    };
    for (const Row& r : rows) EXPECT_EQ(r.entry, r.slot) << r.name;
}

TEST(Slots, ImagePagingAndRecordFacesInOrder) {
    using PagingOp = int (AlgImagePaging::*)(ImagePageInfo&);
    const Row rows[] = {
        {"Program", slotAfterDestructor(static_cast<PagingOp>(&AlgImagePaging::Program)), 1},
        {"Verify", slotAfterDestructor(static_cast<PagingOp>(&AlgImagePaging::Verify)), 2},
        {"VerifySecProt", slotAfterDestructor(&AlgImagePaging::VerifySecProt), 3},
        {"Read", slotAfterDestructor(static_cast<PagingOp>(&AlgImagePaging::Read)), 4},
        {"IsSupported", slotAfterDestructor(&AlgImagePaging::IsSupported), 5},
        {"ReadSecProt", slotAfterDestructor(&FlashAlg64::ReadSecProt), 6},
        {"GetDevSectorGroups", entryOf(&Alg64::GetDevSectorGroups), 0},
        {"GetDevParms64", entryOf(&Alg64::GetDevParms64), 1},
    };
    for (const Row& r : rows) EXPECT_EQ(r.entry, r.slot) << r.name;
}

}  // namespace
