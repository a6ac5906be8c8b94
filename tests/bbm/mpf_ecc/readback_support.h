// Shared step of the table scheme tests: a bench that has run once is powered up again reading
// its tables back (detection 2), one DUT made fresh by erasing its table blocks, and programmed
// and verified again.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/support/SchemeBench.h"

namespace readback {

// Returns whether the fresh DUT was reported mixed (address 0x4242) on the way.
inline bool ReprogramWithFreshDut(bench::SchemeBench& b, unsigned fresh,
                                  std::initializer_list<std::uint32_t> tableBlocks) {
    for (std::uint32_t blk : tableBlocks) b.harness().die(fresh).eraseBlock(blk);
    b.harness().host().config().values["bad block detection"] = 2;
    const std::size_t before = b.failReports().size();
    EXPECT_EQ(b.initialize().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.harness().erase().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.program().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.verify().rc, 0u) << b.harness().last();
    bool mixed = false;
    for (std::size_t i = before; i < b.failReports().size(); ++i)
        mixed = mixed || ((b.failReports()[i].mask >> fresh & 1u) != 0 && b.failReports()[i].address == 0x4242);
    return mixed;
}

}  // namespace readback
