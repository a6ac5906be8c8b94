// ZVAlgorithm::AlgorithmDestruct: what it destroys, whether it frees, and the scratch-heap pop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlashAlg.h"
#include "FlashAlg64.h"
#include "framework/ScratchHeap.h"
#include "platform/ose/ose_sim.h"
#include "tests/framework/door_fake_api.h"

namespace {

using AlgorithmTypes::ALGO_TYPE_E;

struct Counts {
    int destroyed = 0;
    int freed = 0;
};
Counts g_counts;

ALGO_TYPE_E type(std::uint32_t t) { return static_cast<ALGO_TYPE_E>(t); }

class CountingFlashAlg final : public FlashAlg {
public:
    CountingFlashAlg(std::uint32_t t)
        : FlashAlg(nullptr, nullptr, nullptr, type(t), PROG_API_FLASH) {}
    ~CountingFlashAlg() { ++g_counts.destroyed; }
    static void operator delete(void* p) {
        ++g_counts.freed;
        ::operator delete(p);
    }
};

class CountingDeletable final : public FlashAlgDeletable {
public:
    CountingDeletable(std::uint32_t t)
        : FlashAlgDeletable(nullptr, nullptr, nullptr, type(t), PROG_API_FLASH) {}
    ~CountingDeletable() override { ++g_counts.destroyed; }
    static void operator delete(void* p) {
        ++g_counts.freed;
        ::operator delete(p);
    }
};

class CountingAlg64 final : public FlashAlg64 {
public:
    CountingAlg64(std::uint32_t t) : FlashAlg64(nullptr, nullptr, nullptr, nullptr, nullptr, type(t)) {}
    ~CountingAlg64() override { ++g_counts.destroyed; }
    // As the concrete algorithm reports its kind: without the scratch-heap mark.
    ALGO_TYPE_E AlgoTypeGet() override { return type(m_AlgoType & 0xFFFFu); }
    static void operator delete(void* p) {
        ++g_counts.freed;
        ::operator delete(p);
    }
    // A member beyond the bases, so that a destructor run on the wrong object shows.
    std::vector<int> payload = std::vector<int>(16, 1);
};

class AlgorithmDestruct : public ::testing::Test {
protected:
    void SetUp() override { g_counts = {}; }
};

TEST_F(AlgorithmDestruct, DeletesByTypeAndLeavesOtherKindsAlone) {
    struct Row {
        std::uint32_t type;
        bool destroyed;
    };
    // Kinds 1, 2, 7 and unknown ones are not destroyed; 3 and 4 through their destructor after
    // the 26 operations; 5, 6, 8, 9 outside the scratch heap through their primary face.
    const Row rows[] = {{1, false}, {2, false}, {7, false}, {12, false}, {3, true},
                        {4, true},  {5, true},  {6, true},  {8, true},   {9, true}};
    for (const Row& r : rows) {
        g_counts = {};
        ZVAlgorithm* face = nullptr;
        FlashAlg* owner = nullptr;
        if (r.type == 3 || r.type == 4) {
            owner = new CountingDeletable(r.type);
        } else if (r.type == 5 || r.type == 6 || r.type == 8 || r.type == 9) {
            owner = new CountingAlg64(r.type);
        } else {
            owner = new CountingFlashAlg(r.type);
        }
        face = owner;
        ZVAlgorithm::AlgorithmDestruct(face);
        EXPECT_EQ(g_counts.destroyed, r.destroyed ? 1 : 0) << "type " << r.type;
        EXPECT_EQ(g_counts.freed, r.destroyed ? 1 : 0) << "type " << r.type;
        if (!r.destroyed) delete static_cast<CountingFlashAlg*>(owner);
    }
    ZVAlgorithm::AlgorithmDestruct(nullptr);
}

TEST_F(AlgorithmDestruct, ScratchHeapObjectIsDestroyedOnceAndItsElementPopped) {
    const int liveBefore = pQXCurPtrNum;
    void* below = LM_Phapi::AlignedBufGet(8);  // an older element that must survive
    ASSERT_NE(below, nullptr);
    CountingAlg64* alg = QxHeapNew<CountingAlg64>(5u);
    ASSERT_NE(alg, nullptr);
    alg->m_AlgoType |= AlgorithmTypes::ALGO_TYPE_ALIGNEDBUF;
    EXPECT_EQ(pQXCurPtrNum, liveBefore + 2);

    ose_sim::clearDebug();
    ZVAlgorithm::AlgorithmDestruct(static_cast<ZVAlgorithm*>(alg));
    EXPECT_EQ(g_counts.destroyed, 1);
    EXPECT_EQ(g_counts.freed, 0) << "scratch-heap storage is not freed";
    EXPECT_EQ(pQXCurPtrNum, liveBefore + 1) << "exactly one element popped";
    EXPECT_EQ(ose_sim::debugLines(),
              std::vector<std::string>{"ZVAlg Destruct: manual delete from LM_Phapi buffer\n"});
    LM_Phapi::AlignedBufFree(below);
    EXPECT_EQ(pQXCurPtrNum, liveBefore);
}

TEST_F(AlgorithmDestruct, ScratchHeapMarkOnAFlashObjectDestroysNothing) {
    const int liveBefore = pQXCurPtrNum;
    CountingFlashAlg* alg = QxHeapNew<CountingFlashAlg>(2u);
    ASSERT_NE(alg, nullptr);
    alg->m_AlgoType |= AlgorithmTypes::ALGO_TYPE_ALIGNEDBUF;
    ZVAlgorithm::AlgorithmDestruct(alg);
    EXPECT_EQ(g_counts.destroyed, 0);
    EXPECT_EQ(pQXCurPtrNum, liveBefore + 1);
    QxHeapDelete(alg);
    EXPECT_EQ(pQXCurPtrNum, liveBefore);
}

}  // namespace
