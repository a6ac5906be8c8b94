// The scratch heap: placement, rounding, both limits, refusals that change nothing, LIFO release.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/ScratchHeap.h"
#include "phapi_fakes.h"

using phapi_test::HostThrow;
using phapi_test::PhapiEnv;

namespace {

class Heap : public ::testing::Test {
protected:
    void SetUp() override { env.registerHost(); }

    // Offset of p from the start of the first element.
    static std::size_t off(const void* p) {
        return static_cast<std::size_t>(static_cast<const unsigned char*>(p) - pQxElements[0]);
    }
    static std::size_t freeOff() { return off(pQxElements[pQXCurPtrNum]); }

    // Expects the allocation to be refused with code 31 and the message, changing nothing.
    static void expectRefused(unsigned size, const std::string& message) {
        const int count = pQXCurPtrNum;
        unsigned char* const freeStart = pQxElements[count];
        unsigned char* const next = pQxElements[count < QX_MAX_ELEMENTS ? count + 1 : count];
        try {
            LM_Phapi::AlignedBufGet(size);
            FAIL() << "no throw for " << size;
        } catch (const HostThrow& t) {
            EXPECT_EQ(t.code, 31u);
            EXPECT_EQ(t.message, message);
            EXPECT_EQ(t.file, "..\\ScratchHeap");
        }
        EXPECT_EQ(pQXCurPtrNum, count);
        EXPECT_EQ(pQxElements[count], freeStart);
        EXPECT_EQ(pQxElements[count < QX_MAX_ELEMENTS ? count + 1 : count], next);
    }

    PhapiEnv env;
};

TEST_F(Heap, SizeHoldsTheSameNumberOfPointerSizedItems) {
    EXPECT_EQ(QX_HEAP_SIZE, sizeof(void*) == 4 ? 14336u : 28672u);
    EXPECT_EQ(sizeof(QxHeapBuff), QX_HEAP_SIZE);
}

TEST_F(Heap, ElementsFollowEachOtherRoundedUp) {
    // The algorithm, the bus object and a one-byte element.
    void* a = LM_Phapi::AlignedBufGet(528);
    void* b = LM_Phapi::AlignedBufGet(244);
    void* c = LM_Phapi::AlignedBufGet(1);
    EXPECT_EQ(off(a), 0u);
    EXPECT_EQ(off(b), 528u);
    if (sizeof(void*) == 4) {
        EXPECT_EQ(off(c), 772u);
        EXPECT_EQ(freeOff(), 776u);
    } else {
        EXPECT_EQ(off(c), 776u);
        EXPECT_EQ(freeOff(), 784u);
    }
    EXPECT_EQ(pQXCurPtrNum, 3);
}

TEST_F(Heap, EveryElementIsAligned) {
    for (unsigned size = 0; size < 12; ++size) {
        const auto a = reinterpret_cast<std::uintptr_t>(LM_Phapi::AlignedBufGet(size));
        EXPECT_EQ(a % 4, 0u) << size;
        EXPECT_EQ(a % sizeof(void*), 0u) << size;
    }
}

TEST_F(Heap, ZeroBytesTakeOneUnit) {
    void* a = LM_Phapi::AlignedBufGet(0);
    void* b = LM_Phapi::AlignedBufGet(0);
    EXPECT_EQ(off(b) - off(a), QX_HEAP_ALIGN);
    EXPECT_EQ(QX_HEAP_ALIGN, sizeof(void*) == 4 ? 4u : sizeof(void*));
}

TEST_F(Heap, AnElementMayEndExactlyAtTheEnd) {
    LM_Phapi::AlignedBufGet(100);
    const unsigned rest = static_cast<unsigned>(QX_HEAP_SIZE - freeOff());
    void* last = LM_Phapi::AlignedBufGet(rest);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(pQxElements[pQXCurPtrNum], QxHeapBuff + QX_HEAP_SIZE);
    expectRefused(1, "unable to alloc 1 bytes");
    LM_Phapi::AlignedBufFree(last);
    expectRefused(rest + 1, "unable to alloc " + std::to_string(rest + 1) + " bytes");
}

TEST_F(Heap, WholeBufferFitsOneByteMoreDoesNot) {
    const unsigned whole = static_cast<unsigned>(QX_HEAP_SIZE);
    expectRefused(whole + 1, "unable to alloc " + std::to_string(whole + 1) + " bytes");
    EXPECT_EQ(pQXCurPtrNum, 0);
    ASSERT_NE(LM_Phapi::AlignedBufGet(whole), nullptr);
    EXPECT_EQ(pQXCurPtrNum, 1);
}

TEST_F(Heap, HugeRequestIsRefusedWithoutWrapping) {
    LM_Phapi::AlignedBufGet(8);
    expectRefused(0xFFFFFFFFu, "unable to alloc 4294967295 bytes");
    expectRefused(0xFFFFFFFCu, "unable to alloc 4294967292 bytes");
}

TEST_F(Heap, ThirteenElementsAtMost) {
    for (int i = 0; i < 13; ++i) ASSERT_NE(LM_Phapi::AlignedBufGet(4), nullptr) << i;
    expectRefused(4, "too many elements allocated");
    EXPECT_EQ(pQXCurPtrNum, 13);
    LM_Phapi::AlignedBufFree(nullptr);
    EXPECT_NE(LM_Phapi::AlignedBufGet(4), nullptr);
}

TEST_F(Heap, ReleasePopsTheNewestWhateverPointer) {
    void* a = LM_Phapi::AlignedBufGet(16);
    LM_Phapi::AlignedBufGet(32);
    LM_Phapi::AlignedBufFree(a);  // pops the 32-byte element all the same
    EXPECT_EQ(pQXCurPtrNum, 1);
    EXPECT_EQ(off(LM_Phapi::AlignedBufGet(8)), 16u);
}

TEST_F(Heap, AfterAllReleasesTheNextStartsAtTheBeginning) {
    void* first = LM_Phapi::AlignedBufGet(40);
    for (int i = 0; i < 5; ++i) LM_Phapi::AlignedBufGet(100);
    for (int i = 0; i < 6; ++i) LM_Phapi::AlignedBufFree(nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(7), first);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 4, 0u);
}

TEST_F(Heap, ReleaseOfAnEmptyHeapKeepsTheCountAtZero) {
    LM_Phapi::AlignedBufFree(nullptr);
    EXPECT_EQ(pQXCurPtrNum, 0);
    void* a = LM_Phapi::AlignedBufGet(4);
    EXPECT_EQ(off(a), 0u);
}

TEST_F(Heap, WithoutHostRefusalsReturnNullAndChangeNothing) {
    LM_Phapi::m_flashapi_p = nullptr;
    EXPECT_EQ(LM_Phapi::AlignedBufGet(static_cast<unsigned>(QX_HEAP_SIZE) + 1), nullptr);
    EXPECT_EQ(pQXCurPtrNum, 0);
    for (int i = 0; i < 13; ++i) LM_Phapi::AlignedBufGet(1);
    unsigned char* const freeStart = pQxElements[13];
    EXPECT_EQ(LM_Phapi::AlignedBufGet(1), nullptr);
    EXPECT_EQ(pQXCurPtrNum, 13);
    EXPECT_EQ(pQxElements[13], freeStart);
}

struct Tracked {
    explicit Tracked(int& d, int v) : dtors(d), value(v) {}
    ~Tracked() { ++dtors; }
    int& dtors;
    int value;
    void* pointer = nullptr;
};

TEST_F(Heap, ObjectsAreDestroyedOnceWithoutFreeingThenPopped) {
    int dtors = 0;
    Tracked* outer = QxHeapNew<Tracked>(dtors, 1);
    Tracked* inner = QxHeapNew<Tracked>(dtors, 2);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(static_cast<void*>(outer), pQxElements[0]);
    EXPECT_EQ(inner->value, 2);
    EXPECT_EQ(pQXCurPtrNum, 2);

    QxHeapDelete(inner);
    EXPECT_EQ(dtors, 1);
    EXPECT_EQ(pQXCurPtrNum, 1);
    QxHeapDelete(outer);
    EXPECT_EQ(dtors, 2);
    EXPECT_EQ(pQXCurPtrNum, 0);
}

}  // namespace
