// nandprog with "UBIFS Multiple Partition Style" (ID 282): a `run --dump` job whose dump of each
// socket holds its partitions' data on their first good blocks and the UBI erase-counter header
// page of the image's header block in page 0 of every spare block, as the scheme bench programs.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <algorithm>
#include <fstream>

#include "tests/support/ByteFields.h"
#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_bench.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

class NandprogUbi : public Nandprog {};

using bytefield::Le32;

// The erase-counter header page the image carries for partition i: header, then erased bytes.
Bytes EcPage(std::uint32_t i) {
    Bytes p(kPageBytes, 0xFF);
    const std::uint8_t head[24] = {'U', 'B', 'I', '#', 1, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x10, 0};
    std::copy(head, head + 24, p.begin());
    std::fill(p.begin() + 24, p.begin() + 64, 0);
    p[27] = static_cast<std::uint8_t>(i);
    return p;
}

TEST_F(NandprogUbi, DumpHoldsEachSocketsEraseCounterPages) {
    makeImage(kBlocks);
    // UBI data 1-3 on 1-8, not UBI 4-5 on 9-12, UBI 6-8 on 13-22; spare runs [9, 14), [14, 21).
    struct Part {
        std::uint32_t lstart, lsize, pstart, psize;
        bool ubi;
    };
    const Part parts[] = {{0, 3, 1, 8, true}, {3, 2, 9, 4, false}, {5, 3, 13, 10, true}};
    std::fill(image_.begin(), image_.begin() + kBlockBytes, 0xFF);
    std::fill(image_.begin() + 9 * kBlockBytes, image_.end(), 0xFF);
    Le32(image_, 4, 3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        Le32(image_, 512 + 16 * i, parts[i].lstart);
        Le32(image_, 516 + 16 * i, parts[i].lsize);
        Le32(image_, 520 + 16 * i, parts[i].pstart);
        Le32(image_, 524 + 16 * i, parts[i].psize);
        image_[752 + i] = parts[i].ubi ? 1 : 0;
    }
    for (std::uint32_t i : {0u, 2u}) {
        const Bytes p = EcPage(i);
        std::copy(p.begin(), p.end(), image_.begin() + (i + 1) * kPageBytes);
    }
    std::ofstream(dir_ / "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
    const BadBySocket bad = {{1, {}}, {2, {2}}, {3, {10, 15}}, {4, {5, 6, 20}}};
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" + std::string(kDevice) +
             "[settings]\n\"Bad block handling type\" = 282\n" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "UBIFS Multiple Partition Style");

    bench::SchemeBench b(BenchJob(282, image_, {}, bad));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ASSERT_NO_FATAL_FAILURE(ExpectDumpEqualsBench(d, b, n));
        // Each partition's good blocks in order: data first, then one header page per spare block.
        std::uint32_t run = 9;
        for (std::uint32_t i = 0; i < 3; ++i) {
            const Part& p = parts[i];
            std::vector<std::uint32_t> good;
            for (std::uint32_t blk = p.pstart; blk < p.pstart + p.psize; ++blk)
                if (std::find(blocks.begin(), blocks.end(), blk) == blocks.end()) good.push_back(blk);
            for (std::uint32_t k = 0; k < p.lsize; ++k)
                EXPECT_TRUE(PageEquals(d, good[k], image_, p.lstart + 1 + k, 0)) << "partition " << i;
            if (!p.ubi) continue;
            for (std::uint32_t k = p.lsize; k < good.size(); ++k) {
                EXPECT_EQ(BytesAt(d, std::size_t{good[k]} * kBlockBytes, kPageBytes), EcPage(i)) << good[k];
                EXPECT_EQ(BytesAt(d, std::size_t{good[k]} * kBlockBytes + kPageBytes, kPageBytes),
                          Bytes(kPageBytes, 0xFF));
            }
            run += p.psize - p.lsize;
        }
        EXPECT_EQ(run, 21u);
        EXPECT_EQ(BytesAt(d, 0, kPageBytes), Bytes(kPageBytes, 0xFF));  // the header block stays off
    }
}

}  // namespace

#endif
