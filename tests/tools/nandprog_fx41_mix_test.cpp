// nandprog with "Monahans_FX41_MIX" (ID 236): a `run --dump` job whose dump of each socket holds
// the front scheme's relocation table in the last page of block 0 and the FlashFX area's map
// pages with the composite's spare prefix.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

TEST(NandprogFx41Mix, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include <algorithm>

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

class NandprogFx41Mix : public Nandprog {};

// 256 blocks of 8 pages, A = 6, T = 4: Monahans reserve 252-255, the FlashFX area 6-251 (246
// blocks, R 5: its reserve is 247-251, its map blocks logical 247 and 248).
TEST_F(NandprogFx41Mix, DumpHoldsTheTableAndTheMapPages) {
    constexpr std::uint32_t kDevBlocks = 256;
    // The scheme places logical blocks 0-248; the image's blocks past them are erased.
    makeImage(249);
    image_.resize(std::size_t{kDevBlocks} * kBlockBytes, 0xFF);
    std::ofstream(dir_ / "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
    struct Socket {
        std::vector<std::uint32_t> bad;
        Bytes table;          // relocation table bytes from 0
        std::uint32_t copy0;  // physical block of map copy 0
        std::uint32_t moved, to;
    };
    const std::map<unsigned, Socket> sockets = {
        {1, {{}, {0x4E, 0x52, 0, 0}, 250, 0, 0}},
        {2, {{3}, {0x4E, 0x52, 1, 0, 3, 0, 255, 0}, 250, 3, 255}},
        // The front scheme hears of the area's bad block too; the area replaces it itself.
        {3, {{100}, {0x4E, 0x52, 1, 0, 100, 0, 255, 0}, 250, 100, 249}},
        {4, {{251}, {0x4E, 0x52, 1, 0, 251, 0, 255, 0}, 249, 0, 0}},
    };
    std::map<unsigned, std::vector<std::uint32_t>> bad;
    for (const auto& [n, s] : sockets) bad[n] = s.bad;
    std::string device = kDevice;
    device.replace(device.find("blocks = 32"), 11, "blocks = 256");
    writeJob(std::string("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n") + device +
             "[settings]\n\"Bad block handling type\" = 236\n\"MON: Number of Reserved blocks\" = 4\n" +
             SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Monahans_FX41_MIX");

    const Bytes sig = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    const Bytes prefix = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
    for (const auto& [n, s] : sockets) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kDevBlocks} * kBlockBytes);
        const std::size_t last = std::size_t{kPages - 1} * kPageBytes;
        Bytes want = BytesAt(image_, last, kPageBytes);
        std::fill(want.begin(), want.begin() + 20, 0xFF);
        std::copy(s.table.begin(), s.table.end(), want.begin());
        EXPECT_EQ(BytesAt(d, last, kPageBytes), want);
        for (std::uint32_t copy = 0; copy < 2; ++copy) {
            const std::size_t at = std::size_t{s.copy0 + copy} * kBlockBytes;
            EXPECT_EQ(BytesAt(d, at, 8), sig) << "copy " << copy;
            EXPECT_EQ(BytesAt(d, at + 2048, 8), prefix) << "copy " << copy;
            // Later pages are the image's pages of the logical map block.
            EXPECT_TRUE(PageEquals(d, s.copy0 + copy, image_, 247 + copy, 1)) << "copy " << copy;
        }
        for (std::uint32_t p = 0; s.moved != 0 && p < kPages; ++p)
            EXPECT_TRUE(PageEquals(d, s.to, image_, s.moved, p)) << p;
        EXPECT_TRUE(PageEquals(d, 9, image_, 9, 0));
    }
}

}  // namespace

#endif
