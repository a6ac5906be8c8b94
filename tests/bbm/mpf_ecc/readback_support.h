// Shared step of the table scheme tests: a bench that has run once is powered up again reading
// its tables back (detection 2), one DUT made fresh by erasing its table blocks, and programmed
// and verified again.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace readback {

using Bytes = std::vector<std::uint8_t>;

// n bytes of b from at.
inline Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// The words the algorithm reads back from an 8-bit device: one byte per word.
inline std::vector<std::uint16_t> AsRead(const Bytes& page) { return std::vector<std::uint16_t>(page.begin(), page.end()); }

// A four-socket bench job of a table scheme: the factory bad blocks per DUT and the settings,
// reports of short sockets answered so that they stay in the job.
inline bench::SchemeJob Job(std::uint32_t id, const bench::Geometry& g, bench::SocketLists bad,
                            std::map<std::string, std::uint32_t> settings) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.geometry = g;
    job.bad = std::move(bad);
    job.settings = std::move(settings);
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    return job;
}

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
