// A nandprog job's dumps set against what the scheme bench programs for the same job: the
// fixture's device, image and settings, with host socket n on DUT 4 - n.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_fixture.h"

namespace nandprog_test {

using BadBySocket = std::map<unsigned, std::vector<std::uint32_t>>;

inline bench::SchemeJob BenchJob(std::uint32_t scheme, const std::vector<std::uint8_t>& image,
                                 const std::map<std::string, std::uint32_t>& settings,
                                 const BadBySocket& bad) {
    bench::SchemeJob job;
    job.schemeId = scheme;
    job.geometry = {kBlocks, kPages, 2048, 64, 4, kBlocks, 8};
    job.image = host::Image::fromBytes(image);
    job.settings = settings;
    job.bad.resize(4);
    for (const auto& [n, blocks] : bad) job.bad[4 - n] = blocks;  // host socket n is DUT 4 - n
    return job;
}

// Every page of host socket n's dump equals DUT 4 - n's device on the bench.
inline void ExpectDumpEqualsBench(const std::vector<std::uint8_t>& d, bench::SchemeBench& b,
                                  unsigned n) {
    ASSERT_EQ(d.size(), std::size_t{kBlocks} * kBlockBytes);
    for (std::uint32_t blk = 0; blk < kBlocks; ++blk)
        for (std::uint32_t p = 0; p < kPages; ++p)
            ASSERT_EQ(BytesAt(d, std::size_t{blk} * kBlockBytes + std::size_t{p} * kPageBytes,
                              kPageBytes),
                      b.page(4 - n, blk, p))
                << "block " << blk << " page " << p;
}

}  // namespace nandprog_test
