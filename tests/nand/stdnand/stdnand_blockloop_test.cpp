// The block-loop descriptor check: whole descriptors pass, and each way of miswriting one is
// named (RunBlocks static_asserts the check, so such a descriptor does not build).
#include <gtest/gtest.h>

#include "nand/stdnand.h"

namespace stdnand_test {
namespace {

// Makes the nested descriptor type of StdNand reachable for the test.
struct Peek : StdNand {
    using StdNand::BlockLoop;
};
using L = Peek::BlockLoop;
using Fault = L::Fault;

struct Row {
    const char* name;
    L loop;
    Fault fault;
};

// The first number of a descriptor is the operation's code, and it decides which list is allowed.
// ProgramWithoutList also has kStopFirst set but expects WrongList, so the list check comes before
// the stop-first check. Read takes no list, which is why code 12 is used to reach the two
// WithoutList faults.
constexpr Row kRows[] = {
    {"ProgramPlain", {6, L::kProgramList | L::kDieStartOffset | L::kStopFirst | L::kChipEcc},
     Fault::None},
    {"VerifyEngine", {11, L::kProgramList | L::kEngine | L::kChipEcc | L::kEngineCompare},
     Fault::None},
    {"Erase", {10, L::kEraseList | L::kDieStartOffset}, Fault::None},
    {"BlankCheck", {3, L::kProgramList | L::kSchemeSockets}, Fault::None},
    {"Read", {12, 0}, Fault::None},
    {"NoOperationsCode", {7, L::kProgramList}, Fault::FailCode},
    {"EraseOnTheProgramList", {10, L::kProgramList}, Fault::WrongList},
    {"ProgramOnTheEraseList", {6, L::kEraseList}, Fault::WrongList},
    {"BothLists", {6, L::kProgramList | L::kEraseList}, Fault::WrongList},
    {"ReadWithAList", {12, L::kProgramList}, Fault::WrongList},
    {"ProgramWithoutList", {6, L::kStopFirst}, Fault::WrongList},
    {"OffsetWithoutList", {12, L::kDieStartOffset}, Fault::OffsetWithoutList},
    {"StopFirstWithoutList", {12, L::kStopFirst}, Fault::StopFirstWithoutList},
    {"CompareWithoutEngine", {11, L::kProgramList | L::kEngineCompare},
     Fault::CompareWithoutEngine},
    {"UnnamedBit", {6, L::kProgramList | (1u << 8)}, Fault::UnknownOption},
};

// Shows that Check works in a constant expression, for a good and a bad descriptor. The indices
// depend on the row order: row 6 is EraseOnTheProgramList.
static_assert(L::Check(kRows[0].loop) == Fault::None, "");
static_assert(L::Check(kRows[6].loop) == Fault::WrongList, "");

TEST(BlockLoopDescriptor, CheckNamesEachMiswrittenDescriptor) {
    // EXPECT rather than ASSERT, so one wrong row does not hide the others.
    for (const Row& r : kRows) EXPECT_EQ(L::Check(r.loop), r.fault) << r.name;
}

}  // namespace
}  // namespace stdnand_test
