// nandprog with "MTK WCT/SE2/CS5 Style" (ID 178), FMD4 and feature value 2: each socket's dump
// equals what the scheme bench programs for the same job, its region's pattern page carries its
// own bad-block count, and its list page its own blocks.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <sstream>

#include "bbm/fs/WctPages.h"
#include "tests/support/ByteFields.h"
#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kDevBlocks = 320;
constexpr std::uint32_t kTableAt = 30 * kBlockBytes + kPageBytes;  // block 30 page 1

using bytefield::Le32;
using bytefield::Get32;

// Header block 0 (not programmed: logical 1 lands on block 0); partitions 1-2, 3 (list pages),
// 4-6 and 7-9 (block lists), 10-11; the file system from logical 16 (eight blocks, pattern block
// 24) on physical 40 .. 295.
std::map<std::string, std::uint32_t> Settings() {
    struct P {
        std::uint32_t start, size, attr;
    };
    const P parts[] = {{1, 2, 0}, {3, 1, 0}, {4, 3, 1}, {7, 3, 1}, {10, 2, 2}};
    std::map<std::string, std::uint32_t> s = {
        {"Bad block handling type", 178}, {"FMD Version", 0x400}, {"ECC Version", 0}, {"Feature set", 2},
        {"Map Table Offset", kTableAt}, {"FielSystem Start Block", 16}, {"FielSystem Start Physical Block", 40},
        {"FileSystem Physical number of Blocks", 256}, {"Max Partitions", 5}};
    for (unsigned i = 0; i < 5; ++i) {
        const std::string k = "MTK Partition " + std::to_string(i) + " ";
        s[k + "Start"] = parts[i].start;
        s[k + "Size"] = parts[i].size;
        s[k + "Attribute"] = parts[i].attr;
        s[k + "Max Blks"] = 0;
    }
    return s;
}

class NandprogWct : public Nandprog {};

TEST_F(NandprogWct, DumpsHoldEachSocketsPatternAndListPages) {
    makeImage(31);
    image_.resize(std::size_t{kDevBlocks} * kBlockBytes, 0xFF);
    Le32(image_, kTableAt, 8);
    for (std::uint32_t j = 0; j < 8; ++j) Le32(image_, kTableAt + 4 + 4 * j, j);
    std::ofstream(dir_ / "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {{1, {}}, {2, {5}}, {3, {41, 44}}, {4, {2, 40}}};
    std::ostringstream settings;
    for (const auto& [name, value] : Settings()) settings << '"' << name << "\" = " << value << '\n';
    std::string device = kDevice;
    device.replace(device.find("blocks = 32"), 11, "blocks = 320");
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" + device + "[settings]\n" +
             settings.str() + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "MTK WCT/SE2/CS5 Style");

    bench::SchemeJob job;
    job.schemeId = 178;
    job.geometry = {kDevBlocks, kPages, 2048, 64, 4, kDevBlocks, 8};
    job.image = host::Image::fromBytes(image_);
    job.settings = Settings();
    job.bad.resize(4);
    for (const auto& [n, blocks] : bad) job.bad[4 - n] = blocks;
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    struct Want {
        std::uint32_t pattern, count, list[3];
    };
    const std::map<unsigned, Want> wants = {
        {1, {40, 0, {3, 6, 9}}}, {2, {40, 0, {3, 7, 10}}}, {3, {40, 2, {3, 6, 9}}}, {4, {41, 1, {4, 7, 10}}}};
    for (const auto& [n, w] : wants) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kDevBlocks} * kBlockBytes);
        for (std::uint32_t blk = 0; blk < kDevBlocks; ++blk)
            for (std::uint32_t p = 0; p < kPages; ++p)
                ASSERT_EQ(BytesAt(d, std::size_t{blk} * kBlockBytes + std::size_t{p} * kPageBytes, kPageBytes),
                          b.page(4 - n, blk, p))
                    << "block " << blk << " page " << p;
        // The pattern page: the image's page before the map table, the count + 12, the map-page
        // code of four sectors.
        Bytes pattern = BytesAt(image_, kTableAt - kPageBytes, kPageBytes);
        Le32(pattern, 64, w.count + 12);
        Le32(pattern, 320, w.count + 12);
        wctpages::SetSpare({2048, 64}, 0, wctpages::PageKind::Map, true, w.count + 12, pattern.data(),
                           pattern.data() + 2048);
        EXPECT_EQ(BytesAt(d, std::size_t{w.pattern} * kBlockBytes, kPageBytes), pattern);
        // The list page (page 2 of partition 1's block) names this socket's blocks.
        const std::uint32_t listBlock = static_cast<std::uint32_t>(b.map(4 - n)[3]);
        const Bytes list = BytesAt(d, std::size_t{listBlock} * kBlockBytes + 2 * kPageBytes, kPageBytes);
        for (std::uint32_t e = 0; e < 3; ++e) EXPECT_EQ(Get32(list, 8 + 16 * e), w.list[e]) << e;
        EXPECT_EQ(Get32(list, 160), 3u);
    }
}

}  // namespace

#endif
