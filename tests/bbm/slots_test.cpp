// Table positions of the scheme operations: the algorithm and every scheme family are built
// against this order, so a reordered or inserted declaration shifts every later operation. Read
// from pointers to virtual members, which under the Itanium C++ ABI (x86-64 and PowerPC alike)
// hold 1 + the byte offset of the entry in the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"

namespace bbm_test {
namespace {

template <class Pmf>
long entryOf(Pmf pmf) {
    static_assert(sizeof(Pmf) == 2 * sizeof(void*), "Itanium member-function pointer");
    std::uintptr_t word;
    std::memcpy(&word, &pmf, sizeof word);
    return static_cast<long>((word - 1) / sizeof(void*));
}

struct Row {
    const char* name;
    long entry;
    long slot;
};

using M = BadBlockMgr;

TEST(SchemeSlots, FortyTwoOperationsBeforeTheDestructorInOrder) {
    const Row rows[] = {
        {"Initialize", entryOf(&M::Initialize), 0},
        {"BlockNumTranslate", entryOf(static_cast<void (M::*)(std::uint32_t, std::uint32_t*)>(
                                  &M::BlockNumTranslate)),
         1},
        {"NumBlocksProgGet", entryOf(&M::NumBlocksProgGet), 2},
        {"NumBlocksReadGet", entryOf(&M::NumBlocksReadGet), 3},
        {"NumWordsProgPerPageGet", entryOf(&M::NumWordsProgPerPageGet), 4},
        {"NumWordsReadPerPageGet", entryOf(&M::NumWordsReadPerPageGet), 5},
        {"PageDataGet", entryOf(&M::PageDataGet), 6},
        {"PageDataGetRead", entryOf(&M::PageDataGetRead), 7},
        {"ReportBadBlock", entryOf(&M::ReportBadBlock), 8},
        {"ReportBackBadBlock", entryOf(&M::ReportBackBadBlock), 9},
        {"NewDevicesNotify", entryOf(&M::NewDevicesNotify), 10},
        {"BadBlocksReadNotify", entryOf(&M::BadBlocksReadNotify), 11},
        {"NewImageDataNotify", entryOf(&M::NewImageDataNotify), 12},
        {"GetBadBlockMarkOffset", entryOf(&M::GetBadBlockMarkOffset), 13},
        {"PostBadBlockInfo", entryOf(&M::PostBadBlockInfo), 14},
        {"GetBlocksToMarkBad", entryOf(&M::GetBlocksToMarkBad), 15},
        {"CleanUpGetBlocksToMarkBad", entryOf(&M::CleanUpGetBlocksToMarkBad), 16},
        {"FillBadBlocksWithZeros", entryOf(&M::FillBadBlocksWithZeros), 17},
        {"EraseBadBlockBeforeFillWithZeros", entryOf(&M::EraseBadBlockBeforeFillWithZeros), 18},
        {"HasSpecialBBmark", entryOf(&M::HasSpecialBBmark), 19},
        {"GetSpecialBBmark", entryOf(&M::GetSpecialBBmark), 20},
        {"GetNumBlocksPreProg", entryOf(&M::GetNumBlocksPreProg), 21},
        {"GetPreProgBlock", entryOf(&M::GetPreProgBlock), 22},
        {"BlockNumTranslate_Skip", entryOf(&M::BlockNumTranslate_Skip), 23},
        {"BBMgr_SwapEndian", entryOf(&M::BBMgr_SwapEndian), 24},
        {"BBMDisturbBlankCheck", entryOf(&M::BBMDisturbBlankCheck), 25},
        {"BBTable_Flexmemcpy", entryOf(&M::BBTable_Flexmemcpy), 26},
        {"BB_QueryStyle", entryOf(&M::BB_QueryStyle), 27},
        {"BB_InitialHandleBBMark", entryOf(&M::BB_InitialHandleBBMark), 28},
        {"BB_MarkQueryPage", entryOf(&M::BB_MarkQueryPage), 29},
        {"BB_MarkAnalyzePageResult", entryOf(&M::BB_MarkAnalyzePageResult), 30},
        {"BB_MarkGetNumPages", entryOf(&M::BB_MarkGetNumPages), 31},
        {"BB_TableQueryPage", entryOf(&M::BB_TableQueryPage), 32},
        {"BB_TableAnalyzeResult", entryOf(&M::BB_TableAnalyzeResult), 33},
        {"BB_TableGetNumPages", entryOf(&M::BB_TableGetNumPages), 34},
        {"BB_GetBadBlockInfo", entryOf(&M::BB_GetBadBlockInfo), 35},
        {"GetPIValue", entryOf(&M::GetPIValue), 36},
        {"QueryExpOnChipECCState", entryOf(&M::QueryExpOnChipECCState), 37},
        {"NeedBBMStyleErase", entryOf(&M::NeedBBMStyleErase), 38},
        {"ErrorBitsAllowedPerPage", entryOf(&M::ErrorBitsAllowedPerPage), 39},
        {"ErrorBitsAllowedPerSector", entryOf(&M::ErrorBitsAllowedPerSector), 40},
        {"TotallyErrorBitsAllowedInBlock", entryOf(&M::TotallyErrorBitsAllowedInBlock), 41},
    };
    for (const Row& r : rows) EXPECT_EQ(r.entry, r.slot) << r.name;
}

TEST(SchemeSlots, SkipAddsItsTranslationRightAfterTheDestructor) {
    // The destructor (slot 42) fills two entries, complete and deleting.
    using Skip3 = void (BBMgr_Skip::*)(std::uint32_t, std::uint32_t*, std::uint32_t);
    EXPECT_EQ(entryOf(static_cast<Skip3>(&BBMgr_Skip::BlockNumTranslate)) - 1, 43);
}

}  // namespace
}  // namespace bbm_test
